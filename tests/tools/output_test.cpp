// twain-acquire never loses an exposed image: its output is checked before the source is enabled, and
// each image is written whole under a name that no file had. The built program on the built source and
// the simulated sensor, as a child process, with the SDK's call log telling whether the sensor was armed.
#include "tests/support/InstalledAppFolder.h"
#include "tests/tools/FolderEntries.h"
#include "tests/tools/RunTool.h"
#include "tests/tools/SmallFileSystem.h"
#include "tools/twain-acquire/OutputFiles.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using qvtest::quoted;

// The small file system below holds an 8-bit BMP of this sensor (20278 bytes), but not an image as large
// as the source can give, which is what the check before arming asks room for.
const char* const kScenario = "sensor size=160x120 exposure=0\n";

// One row: what is there before the run, how the program is run, and what must come of it.
struct OutputCase
{
    const char* name;
    std::map<std::string, std::string> files; // relative to the test's folder, with their bytes
    std::vector<std::string> readOnlyFolders; // made, then left without write permission
    const char* fullFolder;                   // a folder on a file system that is full at once, or null
    std::string args;                         // after --output; {root} is the test's folder
    int status;
    std::string message; // in standard error (status 1) or output (status 0); {root} is the folder
    bool bArmed;         // the source was enabled and armed the sensor
    // The folder whose entries must be exactly the ones listed afterwards.
    std::string folder;
    std::vector<std::string> entries;
};

void PrintTo(const OutputCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string withRoot(std::string text, const std::string& root)
{
    for (std::size_t at = text.find("{root}"); at != std::string::npos; at = text.find("{root}"))
        text.replace(at, 6, root);
    return text;
}

class OutputTable : public ::testing::TestWithParam<OutputCase>
{
protected:
    void SetUp() override
    {
        qvtest::WriteTextFile(Root() + "/scenario.txt", kScenario);
        setenv("SENSA2_SIM_SCENARIO", (Root() + "/scenario.txt").c_str(), 1);
        // The call log may be written by the user that a row runs the program as.
        qvtest::WriteTextFile(CallLog(), "");
        chmod(CallLog().c_str(), 0666);
        setenv("SENSA2_SIM_CALL_LOG", CallLog().c_str(), 1);
    }
    const std::string& Root() const { return m_Installed.Root(); }
    std::string CallLog() const { return Root() + "/calls.txt"; }

    qvtest::InstalledAppFolder m_Installed;
    qvtest::SmallFileSystem m_FullDisk;
};
} // namespace

TEST_P(OutputTable, RefusesBeforeEnablingOrWritesWholeWithoutReplacing)
{
    const OutputCase& c = GetParam();
    const std::string& root = Root();
    for (const auto& [name, bytes] : c.files)
        qvtest::WriteTextFile(root + "/" + name, bytes);
    std::string prefix;
    if (!c.readOnlyFolders.empty())
    {
        // Root writes into any folder whatever its mode: the program runs as another user then, for
        // whom the test's folder must be open.
        if (qvtest::IsRoot())
        {
            chmod(root.c_str(), 0755);
            prefix = qvtest::AsUnprivilegedUser();
        }
        for (const std::string& folder : c.readOnlyFolders)
        {
            fs::create_directories(root + "/" + folder);
            chmod((root + "/" + folder).c_str(), 0555);
        }
    }
    if (c.fullFolder != nullptr && !m_FullDisk.Mount(root + "/" + c.fullFolder, "16k"))
        GTEST_SKIP() << "mounting a small file system needs root with the right to mount; this row is "
                        "skipped here (scripts/test.sh runs it as root)";

    const qvtest::RunResult result =
        qvtest::RunCommand(prefix + quoted(QV_TWAIN_ACQUIRE) + " --source " + quoted(QV_BUILT_SOURCE) +
                               " --appdata " + quoted(root) + " --output " + withRoot(c.args, root),
                           root + "/stderr.txt");
    const std::string message = withRoot(c.message, root);
    const bool bArmed = qvtest::ReadTextFile(CallLog()).find("Sensa2_ArmDevice") != std::string::npos;
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE((c.status == 0 ? result.out : result.err).find(message), std::string::npos)
        << "expected: " << message << "\nout: " << result.out << "\nerr: " << result.err;
    EXPECT_EQ(bArmed, c.bArmed);
    // The earlier files have their bytes, and the folder holds nothing else than it should: no partial
    // image, no temporary file.
    for (const auto& [name, bytes] : c.files)
        EXPECT_EQ(qvtest::ReadTextFile(root + "/" + name), bytes) << name;
    EXPECT_EQ(qvtest::EntriesOf(root + "/" + c.folder), c.entries) << c.folder;
    std::cout << "[ row ] " << c.name << ": status " << result.status << ", sensor "
              << (bArmed ? "armed" : "not armed") << ", " << (c.status == 0 ? result.out : result.err);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OutputTable,
    ::testing::Values(
        OutputCase{"MissingParent",
                   {},
                   {},
                   nullptr,
                   "{root}/missing/shot.bmp",
                   1,
                   "twain-acquire: cannot write {root}/missing/shot.bmp: No such file or directory\n",
                   false,
                   ".",
                   {"calls.txt", "quorvik_twain", "scenario.txt", "stderr.txt"}},
        OutputCase{"ReadOnlyFolder",
                   {},
                   {"ro"},
                   nullptr,
                   "{root}/ro/",
                   1,
                   "twain-acquire: cannot write in the output folder {root}/ro/: Permission denied\n",
                   false,
                   "ro",
                   {}},
        OutputCase{"NoRoomForTheLargestImage",
                   {},
                   {},
                   "full",
                   "{root}/full/",
                   1,
                   "twain-acquire: cannot write in the output folder {root}/full/: not enough room for the "
                   "image (images of up to 1852 x 2574 pixels at 8 bits: up to 4.8 MB; 16 kB free)\n",
                   false,
                   "full",
                   {}},
        OutputCase{"ExistingFile",
                   {{"shot.bmp", "an earlier image"}},
                   {},
                   nullptr,
                   "{root}/shot.bmp",
                   1,
                   "twain-acquire: cannot write {root}/shot.bmp: File exists (an existing file is never "
                   "replaced)\n",
                   false,
                   ".",
                   {"calls.txt", "quorvik_twain", "scenario.txt", "shot.bmp", "stderr.txt"}},
        OutputCase{"ExistingLaterName",
                   {{"shot-3.bmp", "an earlier third image"}},
                   {},
                   nullptr,
                   "{root}/shot.bmp --count 3",
                   1,
                   "twain-acquire: cannot write {root}/shot-3.bmp: File exists (an existing file is never "
                   "replaced)\n",
                   false,
                   ".",
                   {"calls.txt", "quorvik_twain", "scenario.txt", "shot-3.bmp", "stderr.txt"}},
        OutputCase{"ExistingNumberedImages",
                   {{"images/image-001.bmp", "first"},
                    {"images/image-007.tif", "seventh, another format"},
                    {"images/image-x.bmp", "not numbered"}},
                   {},
                   nullptr,
                   "{root}/images/",
                   0,
                   "image 1: 160 x 120, 8 bits, native, ",
                   true,
                   "images",
                   {"image-001.bmp", "image-007.tif", "image-008.bmp", "image-x.bmp"}}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

// A failure that no check before enabling can rule out, without a file system to fill: the file size
// limit makes every write past it fail. No partial file may stay (the program keeps the image elsewhere
// from the bytes it still holds), and the name stays free.
TEST(OutputFiles, AFailedWriteLeavesNoFileAndTheNextNameFree)
{
    qvtest::TempHome home;
    const std::string folder = home.Root() + "/out/";
    tools::OutputFiles files(folder, "bmp", 2);
    std::string error;
    ASSERT_TRUE(files.Prepare(error)) << error;
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::string path;
    tools::OutputFiles::Failure failure;
    EXPECT_FALSE(files.Write(std::string(5000, 'x'), path, failure));
    EXPECT_EQ(failure.Path, folder + "image-001.bmp");
    EXPECT_EQ(failure.Reason, "File too large");
    EXPECT_EQ(failure.Leftover, ""); // the bytes are still in memory: nothing partial is kept
    EXPECT_TRUE(qvtest::EntriesOf(folder).empty());
    // The name was never given: the next image takes it.
    EXPECT_TRUE(files.Write("a small image", path, failure)) << failure.Reason;
    EXPECT_EQ(path, folder + "image-001.bmp");
    EXPECT_EQ(qvtest::ReadTextFile(path), "a small image");
}
