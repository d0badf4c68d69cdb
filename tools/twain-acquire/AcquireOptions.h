// The options of twain-acquire and their parser.
#pragma once

#include <string>
#include <vector>

namespace tools
{

enum class XferMechanism
{
    Native,
    Memory,
    File
};

enum class ImageFileFormat
{
    Bmp,
    Tiff
};

struct AcquireOptions
{
    std::string SourcePath; // empty: the source of the build tree, beside bin/
    bool bIdentity = false; // print the source's identity instead of acquiring
    XferMechanism Mechanism = XferMechanism::Native;
    // From --format, else from the extension of an --output file name, else TIFF for 16 bits, else BMP.
    ImageFileFormat Format = ImageFileFormat::Bmp;
    int BitDepth = 8;   // 8 or 16
    int ImageCount = 1; // 1 to 65534 (65535 would mean "unlimited" to the source)
    // A folder (one that exists, or a path ending in '/') or a file name; empty: the working folder.
    std::string Output;
    std::string AppFolder; // becomes QUORVIK_COMMON_APPDATA; empty: the environment's value stays
    bool bShowDialog = false;
    bool bSetup = false; // enable for setup only (the dialog without transfers) instead of acquiring
    bool bHelp = false;
};

// Parses the arguments that follow the program name ("--name value" or "--name=value"; a later
// option overrides an earlier one). An --output that names a file (not a folder that exists or a
// path ending in '/') with the extension .bmp, .tif or .tiff (in any case) chooses the format when
// --format is not given. False, with a one-line reason in `error`, for an unknown option or
// argument, a missing value, a value out of range, 16 bits with BMP, a file name whose extension is
// not the format's, or --identity with --setup.
bool ParseAcquireOptions(const std::vector<std::string>& args, AcquireOptions& options, std::string& error);

std::string AcquireUsage();

} // namespace tools
