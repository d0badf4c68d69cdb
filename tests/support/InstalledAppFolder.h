// A fresh temporary application folder with the built SDK and bridge libraries installed in it.
#pragma once

#include "tests/support/TempHome.h"

#include <string>

namespace qvtest
{

// The build's application tree (build/apptree), where the build leaves the SDK and bridge
// libraries in their installed folders (quorvik_sdk/x64, processing/x64); "" when not known.
std::string BuiltAppTree();

// Lays out "<commonAppData>/quorvik_twain/" as an installation: every file of the build's
// quorvik_sdk/x64 and processing/x64 folders is linked (symbolically) into the same folder there.
// Linking keeps the library's identity: a test that loads the built SDK by its own path gets the
// very instance the source loads, so the simulator's controls steer the source's sensors. Removing
// a link removes nothing of the build. False when the build's tree is missing or a link fails.
bool InstallBuiltLibraries(const std::string& commonAppData);

// What a host program that a test runs as a child process finds of the folder the test laid out
// (QUORVIK_COMMON_APPDATA): the application folder "<root>/quorvik_twain/", and the SDK library
// installed in it. The root is "" where the variable is unset.
std::string AppFolderOfHost();
std::string SdkLibraryOfHost();

// TempHome (HOME and QUORVIK_COMMON_APPDATA at a new temporary folder) with the built
// libraries installed; throws std::runtime_error when they cannot be.
class InstalledAppFolder : public TempHome
{
public:
    explicit InstalledAppFolder(const std::string& leaf = std::string());

    // The installed SDK folder, "<root>/quorvik_twain/quorvik_sdk/x64", and its library.
    std::string SdkFolder() const;
    std::string SdkLibrary() const;
    // The installed bridge folder, "<root>/quorvik_twain/processing/x64".
    std::string ProcessingFolder() const;
    // Creates the empty log file: the source's logger writes only when the file exists when it is built.
    void EnableLog() const;
};

} // namespace qvtest
