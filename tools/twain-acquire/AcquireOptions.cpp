// The options of twain-acquire and their parser.
#include "tools/twain-acquire/AcquireOptions.h"

#include <cerrno>
#include <cstdlib>

namespace tools
{
namespace
{
// A whole decimal number within [low, high], or false.
bool parseNumber(const std::string& text, long low, long high, int& value)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    const long number = std::strtol(text.c_str(), nullptr, 10);
    if (errno != 0 || number < low || number > high)
        return false;
    value = static_cast<int>(number);
    return true;
}
} // namespace

bool ParseAcquireOptions(const std::vector<std::string>& args, AcquireOptions& options, std::string& error)
{
    bool bFormatGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        std::string name = args[i];
        std::string value;
        bool bHasValue = false;
        const std::size_t equals = name.find('=');
        if (name.rfind("--", 0) == 0 && equals != std::string::npos)
        {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            bHasValue = true;
        }

        const bool bFlag = name == "--identity" || name == "--dialog" || name == "--no-dialog" ||
                           name == "--setup" || name == "--help";
        if (bFlag)
        {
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
            error = (name.rfind("-", 0) == 0 ? "unknown option " : "unexpected argument ") + args[i];
            return false;
        }
        if (!bHasValue)
        {
            if (i + 1 >= args.size())
            {
                error = "option " + name + " needs a value";
                return false;
            }
            value = args[++i];
        }
        if (value.empty())
        {
            error = "option " + name + " needs a value";
            return false;
        }

        if (name == "--source")
            options.SourcePath = value;
        else if (name == "--output")
            options.Output = value;
        else if (name == "--appdata")
            options.AppFolder = value;
        else if (name == "--mechanism")
        {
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
            options.BitDepth = value == "8" ? 8 : 16;
        }
        else if (name == "--count" && !parseNumber(value, 1, 65534, options.ImageCount))
        {
            error = "--count must be a number from 1 to 65534, not " + value;
            return false;
        }
    }
    if (options.bIdentity && options.bSetup)
    {
        error = "--identity and --setup cannot go together: choose one";
        return false;
    }
    // BMP has no 16-bit grey: 16-bit images go to TIFF files unless BMP was asked for by name.
    if (options.BitDepth == 16 && !bFormatGiven)
        options.Format = ImageFileFormat::Tiff;
    if (options.BitDepth == 16 && options.Format == ImageFileFormat::Bmp)
    {
        error = "--depth 16 needs --format tiff: a BMP file holds no 16-bit grey image";
        return false;
    }
    return true;
}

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
           "  --format NAME      image file format: bmp or tiff (default bmp for 8 bits, tiff for 16)\n"
           "  --depth BITS       bits per pixel: 8 or 16 (default 8)\n"
           "  --count N          number of images, 1 to 65534 (default 1); with --dialog, the dialog's\n"
           "                     own count and Auto Scan decide how many images a scan takes, and the\n"
           "                     program ends once it has N images\n"
           "  --output PATH      a folder for the images (one that exists, or a path ending in /,\n"
           "                     made when missing), named image-NNN.bmp (.tif) numbered on after the\n"
           "                     highest image-NNN there; or a new file name, the second and later\n"
           "                     images with -2, -3... before the extension (default: the working\n"
           "                     folder). No file is ever replaced\n"
           "  --appdata DIR      the common application-data folder (sets QUORVIK_COMMON_APPDATA)\n"
           "  --dialog           enable the source with its dialog, and acquire the images that\n"
           "                     are scanned there until the count is reached or the dialog closes\n"
           "  --no-dialog        enable the source without its dialog (default)\n"
           "  --setup            show the source's dialog for its settings only (no images); ends\n"
           "                     when the dialog is closed, and says whether it was closed with\n"
           "                     its settings accepted (MSG_CLOSEDSOK) or not (MSG_CLOSEDSREQ)\n"
           "  --help             show this text\n"
           "\n"
           "The output is checked before the source is loaded: a folder that cannot be made or\n"
           "written, or a file name that exists, ends the program with status 1 before any exposure.\n"
           "Every image is written in the chosen format, whatever the mechanism, to a temporary file\n"
           "beside its name that gets the name once it is whole; one line per image gives its size,\n"
           "depth, mechanism, the time from enabling to the image, and its file. Without the dialog,\n"
           "\"the sensor is armed: waiting for an exposure\" comes before each exposure.\n"
           "While the source is enabled this program passes it its events every few milliseconds.\n"
           "Ctrl-C (or SIGTERM) stops the wait: the source is disabled, closed and unloaded and the\n"
           "program ends with status 1; when the source does not return within 4 seconds, the program\n"
           "says so and ends at once with status 130 (143 for SIGTERM), the source left as it is.\n"
           "With QV_ACQUIRE_PRESS_SCAN=1 in the environment, --dialog answers the source's flat-field\n"
           "question with Yes and its result with OK, and presses the dialog's Scan button once it is\n"
           "shown (for scripted runs).\n";
}

} // namespace tools
