// twain-acquire's option parser: defaults, each option's values, every kind of bad input, and the
// format that an output file's name chooses or must match.
#include "tools/twain-acquire/AcquireOptions.h"

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using tools::AcquireOptions;
using tools::ImageFileFormat;
using tools::XferMechanism;

TEST(AcquireOptions, NoArgumentsGiveTheDefaults)
{
    AcquireOptions options;
    std::string error;
    ASSERT_TRUE(tools::ParseAcquireOptions({}, options, error)) << error;
    EXPECT_EQ(options.SourcePath, "");
    EXPECT_FALSE(options.bIdentity);
    EXPECT_EQ(options.Mechanism, XferMechanism::Native);
    EXPECT_EQ(options.Format, ImageFileFormat::Bmp);
    EXPECT_EQ(options.BitDepth, 8);
    EXPECT_EQ(options.ImageCount, 1);
    EXPECT_FALSE(options.bShowDialog);
    EXPECT_FALSE(options.bSetup);
}

// Each case pairs an argument list with a predicate on the parsed result, and most options appear
// in both the two-word and the `=` form. Two cases show that a later option wins: `--mechanism
// file` then `native` gives Native, and `--no-dialog` clears an earlier `--dialog`. `--depth=16`
// with no `--format` gives TIFF, and `--setup` alone leaves bIdentity false.
TEST(AcquireOptions, EachOptionSetsItsValueInBothForms)
{
    // A local aggregate, so the table below can be written as brace lists.
    struct Case
    {
        std::vector<std::string> args;
        std::function<bool(const AcquireOptions&)> holds;
    } cases[] = {
        {{"--source", "/x/q.ds"}, [](const AcquireOptions& o) { return o.SourcePath == "/x/q.ds"; }},
        {{"--source=/x/q.ds"}, [](const AcquireOptions& o) { return o.SourcePath == "/x/q.ds"; }},
        {{"--identity"}, [](const AcquireOptions& o) { return o.bIdentity; }},
        {{"--mechanism", "memory"},
         [](const AcquireOptions& o) { return o.Mechanism == XferMechanism::Memory; }},
        {{"--mechanism=file"}, [](const AcquireOptions& o) { return o.Mechanism == XferMechanism::File; }},
        {{"--mechanism", "file", "--mechanism", "native"},
         [](const AcquireOptions& o) { return o.Mechanism == XferMechanism::Native; }},
        {{"--format", "tiff"}, [](const AcquireOptions& o) { return o.Format == ImageFileFormat::Tiff; }},
        {{"--depth=16"},
         [](const AcquireOptions& o) { return o.BitDepth == 16 && o.Format == ImageFileFormat::Tiff; }},
        {{"--depth=8", "--format", "tiff"},
         [](const AcquireOptions& o) { return o.BitDepth == 8 && o.Format == ImageFileFormat::Tiff; }},
        {{"--count", "65534"}, [](const AcquireOptions& o) { return o.ImageCount == 65534; }},
        {{"--output", "images/"}, [](const AcquireOptions& o) { return o.Output == "images/"; }},
        {{"--appdata", "/tmp/a"}, [](const AcquireOptions& o) { return o.AppFolder == "/tmp/a"; }},
        {{"--dialog"}, [](const AcquireOptions& o) { return o.bShowDialog; }},
        {{"--dialog", "--no-dialog"}, [](const AcquireOptions& o) { return !o.bShowDialog; }},
        {{"--setup"}, [](const AcquireOptions& o) { return o.bSetup && !o.bIdentity; }},
        {{"--help"}, [](const AcquireOptions& o) { return o.bHelp; }},
    };
    // Each case starts from a fresh AcquireOptions, so a value set by one case cannot make a later
    // case pass; the failure messages name the case by its first argument.
    for (const Case& c : cases)
    {
        AcquireOptions options;
        std::string error;
        EXPECT_TRUE(tools::ParseAcquireOptions(c.args, options, error)) << c.args[0] << ": " << error;
        EXPECT_TRUE(c.holds(options)) << c.args[0];
    }
}

// Each case only needs its fragment to appear somewhere in the error text, so the wording around
// it may change. The `--count` cases fix the accepted range: 0, 65535, -1, trailing letters and a
// number too large for any integer type are all refused, while 65534 is taken in the test above.
TEST(AcquireOptions, BadInputIsRefusedWithTheReason)
{
    struct Case
    {
        std::vector<std::string> args;
        const char* reason; // a part of the error text
    } cases[] = {
        {{"--depth", "12"}, "--depth"},
        {{"--depth"}, "needs a value"},
        {{"--output="}, "needs a value"},
        {{"--count", "0"}, "--count"},
        {{"--count", "65535"}, "--count"},
        {{"--count", "-1"}, "--count"},
        {{"--count", "3x"}, "--count"},
        {{"--count", "99999999999999999999"}, "--count"},
        {{"--mechanism", "twain"}, "--mechanism"},
        {{"--format", "png"}, "--format"},
        {{"--format", "bmp", "--depth", "16"}, "--format tiff"},
        {{"--identity=yes"}, "takes no value"},
        {{"--setup=yes"}, "takes no value"},
        {{"--identity", "--setup"}, "--identity and --setup"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"stray"}, "unexpected argument stray"},
    };
    for (const Case& c : cases)
    {
        AcquireOptions options;
        std::string error;
        // The parse must fail, and the error must be non-empty enough to contain the reason.
        EXPECT_FALSE(tools::ParseAcquireOptions(c.args, options, error)) << c.args[0];
        // find returns npos when the fragment is absent; printing the whole error on failure shows
        // the wording actually produced.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.args[0] << ": " << error;
    }
}

// A viewer goes by a file's name: an --output file name's extension chooses the format when --format
// is not given, and one that names another format is refused; a folder's name says nothing of it.
TEST(AcquireOptions, AnOutputFileNameAndItsFormatAgree)
{
    // TempHome gives the test a scratch root for real paths.
    qvtest::TempHome home;
    const std::string folderLikeAFile = home.Root() + "/images.bmp";
    // This directory's name ends in .bmp, yet the case using it with `--format tiff` must be
    // accepted: an existing folder's name is not read as an extension.
    std::filesystem::create_directory(folderLikeAFile);
    struct Case
    {
        std::vector<std::string> args;
        ImageFileFormat format;
        // When reason is set, format is ignored, since a refused parse is only checked for its
        // error text.
        const char* reason; // a part of the error text; null when the arguments are taken
    } cases[] = {
        {{"--output", "x.bmp"}, ImageFileFormat::Bmp, nullptr},
        {{"--output", "x.BMP"}, ImageFileFormat::Bmp, nullptr},
        {{"--output", "x.tif"}, ImageFileFormat::Tiff, nullptr},
        {{"--output", "d/x.TIFF", "--depth", "16"}, ImageFileFormat::Tiff, nullptr},
        {{"--output", "x.tiff", "--format", "tiff"}, ImageFileFormat::Tiff, nullptr},
        // Neither a format nor an extension: 8-bit images go to BMP, 16-bit ones to TIFF.
        {{"--output", "x"}, ImageFileFormat::Bmp, nullptr},
        {{"--output", "x", "--depth", "16"}, ImageFileFormat::Tiff, nullptr},
        {{"--output", "x", "--format", "tiff"}, ImageFileFormat::Tiff, nullptr},
        {{"--output", "out.bmp/", "--format", "tiff"}, ImageFileFormat::Tiff, nullptr},
        {{"--output", folderLikeAFile, "--format", "tiff"}, ImageFileFormat::Tiff, nullptr},
        {{"--output", "x.bmp", "--format", "tiff"},
         ImageFileFormat::Bmp,
         "--output x.bmp names a BMP file, but --format asks for tiff: end the name in .tif or .tiff, or "
         "leave --format out"},
        {{"--format", "bmp", "--output", "x.TIF"}, ImageFileFormat::Bmp, "x.TIF names a TIFF file"},
        {{"--output", "x.png"}, ImageFileFormat::Bmp, "a name ending in .png is no BMP or TIFF file"},
        {{"--output", "x.png", "--format", "bmp"}, ImageFileFormat::Bmp, "is no BMP or TIFF file"},
        {{"--output", "x.bmp", "--depth", "16"}, ImageFileFormat::Bmp, "--depth 16 needs a TIFF file"},
    };
    // Each case parses into its own AcquireOptions, as in the tests above.
    for (const Case& c : cases)
    {
        AcquireOptions options;
        std::string error;
        // The result is kept before branching, because both branches check it.
        const bool bTaken = tools::ParseAcquireOptions(c.args, options, error);
        // Builds a failure label from the first two or three arguments. Every case has at least
        // two, so c.args[1] is always in range; a fourth argument such as the 16 of `--depth 16`
        // is left out of the label.
        const std::string args = c.args[0] + " " + c.args[1] + (c.args.size() > 2 ? " " + c.args[2] : "");
        // A null reason means accepted with the expected format. For example, `--output x --depth
        // 16` gives TIFF because there is no extension and the depth is 16. A non-null reason
        // means refused with that text, as in x.bmp with `--depth 16`.
        if (c.reason == nullptr)
        {
            EXPECT_TRUE(bTaken) << args << ": " << error;
            EXPECT_EQ(options.Format, c.format) << args;
        }
        else
        {
            // Only refusal is checked here; the options' contents after a failed parse are not
            // relied on.
            EXPECT_FALSE(bTaken) << args;
            EXPECT_NE(error.find(c.reason), std::string::npos) << args << ": " << error;
        }
    }
}
