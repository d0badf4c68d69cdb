// The options of twain-acquire and their parser.
#include "tools/twain-acquire/AcquireOptions.h"

#include "tools/twain-acquire/OutputFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace tools
{
namespace
{
// A whole decimal number within [low, high], or false.
bool parseNumber(const std::string& text, long low, long high, int& value)
{
    // Only plain digits pass, so a sign, a space or "1e3" is refused before strtol sees it; strtol
    // alone would accept "+5" or " 5" and stop quietly at "5x".
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // strtol sets errno only on failure, so it is cleared first; a digit string too long for a
    // long gives ERANGE and is refused rather than clamped.
    errno = 0;
    const long number = std::strtol(text.c_str(), nullptr, 10);
    // For --count, "65535" parses but lies above the high bound 65534, and "0" lies below the low
    // bound 1: both give false.
    if (errno != 0 || number < low || number > high)
        return false;
    // `value` is written only here, so every false return leaves the caller's field as it was.
    value = static_cast<int>(number);
    return true;
}

// The format that a file name's extension names (".bmp", ".tif", ".tiff" in any case). False, with
// the extension, for one that names no format this program writes; true with `bNamed` false for a
// name without an extension.
bool formatOfName(const std::string& name, bool& bNamed, ImageFileFormat& format, std::string& extension)
{
    // The extension is the last dot and what follows it: "scan.TIFF" gives ".TIFF", "scan" gives
    // "", and ".bmp" alone also gives "", as a leading dot starts a stem.
    extension = std::filesystem::path(name).extension().string();
    std::string lower = extension;
    // Each byte goes through unsigned char because tolower of a negative char is undefined;
    // `extension` keeps the original case for the caller's message.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    bNamed = !lower.empty();
    if (lower == ".bmp")
        format = ImageFileFormat::Bmp;
    else if (lower == ".tif" || lower == ".tiff")
        format = ImageFileFormat::Tiff;
    else
        return !bNamed;
    return true;
}
} // namespace

// One pass over the arguments fills `options`, and the checks that need every option seen come
// after the loop; the first error stops the parse with `options` half filled.
bool ParseAcquireOptions(const std::vector<std::string>& args, AcquireOptions& options, std::string& error)
{
    // Remembers an explicit --format, which the default Bmp could not tell apart from one given.
    bool bFormatGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        std::string name = args[i];
        std::string value;
        bool bHasValue = false;
        const std::size_t equals = name.find('=');
        // Only an argument that starts with "--" is split, at its first '=', so "--output=a=b.tif"
        // gives the value "a=b.tif"; "-x=1" stays whole and is reported below as unknown.
        if (name.rfind("--", 0) == 0 && equals != std::string::npos)
        {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            bHasValue = true;
        }

        // --dialog and --no-dialog write the same field, so whichever comes last wins.
        const bool bFlag = name == "--identity" || name == "--dialog" || name == "--no-dialog" ||
                           name == "--setup" || name == "--help";
        if (bFlag)
        {
            // "--help=yes" and the like are refused rather than read as the flag.
            if (bHasValue)
            {
                error = "option " + name + " takes no value";
                return false;
            }
            if (name == "--identity")
                options.bIdentity = true;
            else if (name == "--help")
                options.bHelp = true;
            else if (name == "--setup")
                options.bSetup = true;
            else
                options.bShowDialog = name == "--dialog";
            continue;
        }

        const bool bTakesValue = name == "--source" || name == "--mechanism" || name == "--format" ||
                                 name == "--depth" || name == "--count" || name == "--output" ||
                                 name == "--appdata";
        if (!bTakesValue)
        {
            // A leading '-' marks an unknown option, anything else a stray argument; the whole
            // argument, including any "=value", is quoted.
            error = (name.rfind("-", 0) == 0 ? "unknown option " : "unexpected argument ") + args[i];
            return false;
        }
        if (!bHasValue)
        {
            // The value is whatever comes next, even if it starts with "--": "--output --help"
            // names an output called "--help".
            if (i + 1 >= args.size())
            {
                error = "option " + name + " needs a value";
                return false;
            }
            // The increment consumes the value, so the loop does not see it again as an option
            // name.
            value = args[++i];
        }
        // Catches both "--output=" and an empty separate argument.
        if (value.empty())
        {
            error = "option " + name + " needs a value";
            return false;
        }

        // These three are kept as given; only Output is checked further, after the loop.
        if (name == "--source")
            options.SourcePath = value;
        else if (name == "--output")
            options.Output = value;
        else if (name == "--appdata")
            options.AppFolder = value;
        else if (name == "--mechanism")
        {
            // Matching is exact and case-sensitive: "Native" is refused.
            if (value == "native")
                options.Mechanism = XferMechanism::Native;
            else if (value == "memory")
                options.Mechanism = XferMechanism::Memory;
            else if (value == "file")
                options.Mechanism = XferMechanism::File;
            else
            {
                error = "--mechanism must be native, memory or file, not " + value;
                return false;
            }
        }
        else if (name == "--format")
        {
            // Set before the value is checked, but a bad value returns at once, so it never
            // counts.
            bFormatGiven = true;
            if (value == "bmp")
                options.Format = ImageFileFormat::Bmp;
            else if (value == "tiff")
                options.Format = ImageFileFormat::Tiff;
            else
            {
                error = "--format must be bmp or tiff, not " + value;
                return false;
            }
        }
        else if (name == "--depth")
        {
            if (value != "8" && value != "16")
            {
                error = "--depth must be 8 or 16, not " + value;
                return false;
            }
            // Only "8" and "16" get here, so BitDepth is one of those two.
            options.BitDepth = value == "8" ? 8 : 16;
        }
        else if (name == "--count" && !parseNumber(value, 1, 65534, options.ImageCount))
        {
            error = "--count must be a number from 1 to 65534, not " + value;
            return false;
        }
    }
    // Checked after the loop, so the two are refused in either order.
    if (options.bIdentity && options.bSetup)
    {
        error = "--identity and --setup cannot go together: choose one";
        return false;
    }
    // A viewer goes by a file's name: the name of a file (not of a folder) and its format agree, and
    // without --format the name's extension chooses the format, as with scanimage.
    bool bNamed = false;
    // A folder has no extension to agree with, so only a file name such as "out/scan.tif" enters
    // this check.
    if (!OutputFiles::NamesFolder(options.Output))
    {
        ImageFileFormat named = ImageFileFormat::Bmp;
        std::string extension;
        // For "scan.png" this returns false with extension ".png"; for "scan" it returns true with
        // bNamed false.
        if (!formatOfName(options.Output, bNamed, named, extension))
        {
            error = "--output " + options.Output + ": a name ending in " + extension +
                    " is no BMP or TIFF file; end it in .bmp, .tif or .tiff";
            return false;
        }
        // "--output a.bmp --format tiff" is refused; "--output a.TIF --format tiff" passes, as the
        // comparison is of formats, not spellings.
        if (bNamed && bFormatGiven && named != options.Format)
        {
            error = "--output " + options.Output + " names a " +
                    (named == ImageFileFormat::Bmp ? "BMP" : "TIFF") + " file, but --format asks for " +
                    (options.Format == ImageFileFormat::Bmp ? "bmp" : "tiff") + ": end the name in " +
                    (options.Format == ImageFileFormat::Bmp ? ".bmp" : ".tif or .tiff") +
                    ", or leave --format out";
            return false;
        }
        // With --format given and a matching name this changes nothing; without --format the name
        // decides.
        if (bNamed)
            options.Format = named;
    }
    // BMP has no 16-bit grey: 16-bit images go to TIFF files unless BMP was asked for by name.
    if (options.BitDepth == 16 && !bFormatGiven && !bNamed)
        options.Format = ImageFileFormat::Tiff;
    // Reaches the error only through an explicit --format bmp or a ".bmp" name, since the default
    // format has just been moved to TIFF for 16 bits.
    if (options.BitDepth == 16 && options.Format == ImageFileFormat::Bmp)
    {
        // The message points at the file name when the name chose BMP, else at --format.
        error = bNamed ? "--depth 16 needs a TIFF file: " + options.Output +
                             " names a BMP file, which holds no 16-bit grey image; end it in .tif or .tiff"
                       : "--depth 16 needs --format tiff: a BMP file holds no 16-bit grey image";
        return false;
    }
    return true;
}

// The defaults and ranges in this text repeat those of AcquireOptions and ParseAcquireOptions, so
// a change to either belongs in both.
std::string AcquireUsage()
{
    return "Usage: twain-acquire [options]\n"
           "Loads a TWAIN data source through our own Data Source Manager, opens it, and prints its\n"
           "identity or acquires images and writes each one to a file.\n"
           "\n"
           "  --source PATH      the data source file (default: the quorviktwain.ds of the build tree\n"
           "                     or of the installation this program belongs to)\n"
           "  --identity         print the source's identity, then close it\n"
           "  --mechanism NAME   transfer mechanism: native, memory or file (default native)\n"
           "  --format NAME      image file format: bmp or tiff (default: the extension of an --output\n"
           "                     file name, .bmp, .tif or .tiff; else bmp for 8 bits, tiff for 16)\n"
           "  --depth BITS       bits per pixel: 8 or 16 (default 8)\n"
           "  --count N          number of images, 1 to 65534 (default 1); with --dialog, the dialog's\n"
           "                     own count and Auto Scan decide how many images a scan takes, and the\n"
           "                     program ends once it has N images\n"
           "  --output PATH      a folder for the images (one that exists, or a path ending in /,\n"
           "                     made when missing), named image-NNN.bmp (.tif) numbered on after the\n"
           "                     highest image-NNN there; or a new file name, the second and later\n"
           "                     images with -2, -3... before the extension, which must be the\n"
           "                     format's (default: the working folder). No file is ever replaced\n"
           "  --appdata DIR      the common application-data folder (sets QUORVIK_COMMON_APPDATA)\n"
           "  --dialog           enable the source with its dialog, and acquire the images that\n"
           "                     are scanned there until the count is reached or the dialog closes\n"
           "  --no-dialog        enable the source without its dialog (default)\n"
           "  --setup            show the source's dialog for its settings only (no images); ends\n"
           "                     when the dialog is closed, and says whether it was closed with\n"
           "                     its settings accepted (MSG_CLOSEDSOK) or not (MSG_CLOSEDSREQ)\n"
           "  --help             show this text\n"
           "\n"
           "The output is checked before any exposure: a folder that cannot be made or written, a\n"
           "file name that exists, or a file system without room for the images asked for (each as\n"
           "large as the largest image the source can give) ends the program with status 1.\n"
           "Every image is written in the chosen format, whatever the mechanism, to a temporary file\n"
           "beside its name that gets the name once it is whole; one line per image gives its size,\n"
           "depth, mechanism, the time from enabling to the image, and its file. Without the dialog,\n"
           "\"the sensor is armed: waiting for an exposure\" comes before each image it asks for.\n"
           "An exposed image that cannot be written where asked (a disk that filled up, a folder that\n"
           "became read-only, a name another program took meanwhile) is kept as\n"
           "<name>-kept-<date>-<time>.<ext>: beside its name when only the name was taken, else in\n"
           "twain-acquire/ in the pictures folder (XDG_PICTURES_DIR, else ~/Pictures), else in $TMPDIR\n"
           "(else /tmp) as twain-acquire-<name>-kept-...; the program says why and where, and ends.\n"
           "While the source is enabled this program passes it its events every few milliseconds.\n"
           "Ctrl-C (or SIGTERM) stops the wait: the source is disabled, closed and unloaded and the\n"
           "program ends with status 1; when the source does not return within 4 seconds, the program\n"
           "says so and ends at once with status 130 (143 for SIGTERM), the source left as it is.\n"
           "With QV_ACQUIRE_PRESS_SCAN=1 in the environment, --dialog answers the source's flat-field\n"
           "question with Yes and its result with OK, and presses the dialog's Scan button once it is\n"
           "shown (for scripted runs).\n"
           "\n"
           "Exit status:\n"
           "  0    every image asked for was written\n"
           "  1    the source failed, or the output was refused before any exposure, or interrupted\n"
           "  2    bad command line\n"
           "  3    an exposed image could not be written where asked and was kept elsewhere\n"
           "  4    an exposed image could not be written anywhere: it is lost\n"
           "  130  SIGINT (143: SIGTERM) and the source did not return within 4 seconds\n";
}

} // namespace tools
