// A fresh temporary folder that HOME and QUORVIK_COMMON_APPDATA point at for one test.
#pragma once

#include "tests/support/TempFolder.h"

#include <initializer_list>
#include <string>

namespace qvtest
{

// Makes a unique temporary folder and points HOME and QUORVIK_COMMON_APPDATA at it, so the log
// file, the settings and the application folder of the code under test all land there. Each test
// runs in its own process, so the environment need not be restored.
// Ownership: owns the folder and removes it when destroyed. Thread: the test's main thread; the
// destructor ends the process's logger, so every thread that logs must have ended by then.
class TempHome
{
public:
    // Whether the folder starts with the empty log file, which switches on a logger built after it.
    enum class LogFile
    {
        Absent,
        Present
    };

    // With a leaf name the root is a folder of that name inside the temporary one (a name with a
    // space or letters beyond ASCII, say).
    explicit TempHome(LogFile logFile = LogFile::Absent, const std::string& leaf = std::string());
    // Ends the process's logger first: it keeps the log file in this folder open.
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& Root() const { return m_root; }
    // The application folder as the source computes it, with its trailing '/'.
    std::string AppFolder() const { return m_root + "/quorvik_twain/"; }
    // The log file in the home folder; logging is on only when it exists before the logger is built.
    std::string LogPath() const { return m_root + "/quorvik_twain_log.txt"; }
    // Everything the process's logger wrote so far (flushed first).
    std::string LogText() const;

private:
    TempFolder m_temporary; // removed whole, after the logger has ended
    std::string m_root;
};

// Writes a whole file, making its folders first.
void WriteTextFile(const std::string& path, const std::string& text);
// A whole file's bytes; "" when it cannot be read.
std::string ReadTextFile(const std::string& path);
// The lines of `text` (a log, a captured stream) that hold every one of `parts`.
int CountLines(const std::string& text, std::initializer_list<std::string> parts);
// Whether `text` (a program's output, a path) ends with `end`.
bool EndsWith(const std::string& text, const std::string& end);

} // namespace qvtest
