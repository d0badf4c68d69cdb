// Special files where the source reads its own: "settings.ini", the sensor's parameter file, its
// flat-field file and "processing.ini" as a FIFO (open() would wait for a writer for ever), as a
// link to /dev/zero (a read that never ends) or far too large. The source skips each, says so in
// its log, and an image still goes the whole road. Each run is a child process that the test waits
// for with a bound, so a source that hangs fails the test instead of hanging it.
#include "tests/support/ChildProcess.h"
#include "tests/support/EndToEnd.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace
{
namespace fs = std::filesystem;

// Runs body in a forked child and gives its exit status, or nothing when it did not end within
// the bound (it is killed then).
std::optional<int> RunInChild(const std::function<int()>& body, std::chrono::seconds bound)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    const qvtest::ChildResult result = qvtest::WaitForChild(pid, bound);
    if (result.bKilled)
        return std::nullopt;
    return result.exitStatus >= 0 ? result.exitStatus : 128 + result.signal;
}

enum class Kind
{
    Fifo,
    ZeroLink,
    Huge, // a regular file far beyond any bound (sparse: it takes no space)
};

struct Case
{
    const char* name;
    const char* file; // under the application folder
    Kind kind;
    // The log line that tells the file was skipped: this, the file's path, then the second part
    // and the reason.
    const char* logBefore;
    const char* logAfter;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const Case kCases[] = {
    {"SettingsFifo", "settings/settings.ini", Kind::Fifo, "ReadSettingsFile=>", " skipped: "},
    {"SettingsZero", "settings/settings.ini", Kind::ZeroLink, "ReadSettingsFile=>", " skipped: "},
    {"SettingsHuge", "settings/settings.ini", Kind::Huge, "ReadSettingsFile=>", " skipped: "},
    {"ParametersFifo", "sensors_parameters/001AB2FF.bin", Kind::Fifo,
     "QuorvikDevice::LoadParameters skipped ", ": "},
    {"ParametersZero", "sensors_parameters/001AB2FF.bin", Kind::ZeroLink,
     "QuorvikDevice::LoadParameters skipped ", ": "},
    {"FfcFifo", "sensors_ffc/001AB2FF.FFC", Kind::Fifo, "QuorvikDevice::LoadFfc skipped ", ": "},
    {"FfcZero", "sensors_ffc/001AB2FF.FFC", Kind::ZeroLink, "QuorvikDevice::LoadFfc skipped ", ": "},
    {"ProcessingFifo", "processing_parameters/processing.ini", Kind::Fifo, "CSettings skipped ", ": "},
    {"ProcessingZero", "processing_parameters/processing.ini", Kind::ZeroLink, "CSettings skipped ", ": "},
    {"ProcessingHuge", "processing_parameters/processing.ini", Kind::Huge, "CSettings skipped ", ": "},
};

class SpecialFile : public qvtest::EndToEndTest, public ::testing::WithParamInterface<Case>
{
protected:
    // A device that reads zeros for ever. A source that wrongly saves "processing.ini" through the
    // link would replace the device itself (Qt's saving resolves links and renames over the target,
    // which root may do in /dev), so the test makes a private one where it may; the readers that
    // never write get /dev/zero itself otherwise. "" when there is no device to use.
    std::string ZeroDevice(const Case& c)
    {
        const std::string own = m_Folder.Root() + "/zero";
        if (mknod(own.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0)
            return own;
        return std::string(c.file).rfind("processing_parameters/", 0) == 0 ? std::string() : "/dev/zero";
    }
};

TEST_P(SpecialFile, IsSkippedAndLoggedAndTheImageStillComes)
{
    const Case& c = GetParam();
    m_Folder.EnableLog();
    const std::string path = m_Folder.AppFolder() + c.file;
    fs::create_directories(fs::path(path).parent_path());
    switch (c.kind)
    {
    case Kind::Fifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
    case Kind::ZeroLink:
    {
        const std::string zero = ZeroDevice(c);
        if (zero.empty())
            GTEST_SKIP() << "making a device node of the test's own needs privileges";
        fs::create_symlink(zero, path);
        break;
    }
    case Kind::Huge:
        qvtest::WriteTextFile(path, "[General]\n");
        fs::resize_file(path, 1024 * 1024 * 1024);
        break;
    }

    const std::optional<int> status = RunInChild(
        [this]
        {
            const TW_UINT32 app = OpenApplication();
            Enable(app);
            qvtest::Pixels got;
            EXPECT_EQ(Native(app, got), TWRC_XFERDONE);
            EXPECT_EQ(got.width, 150);
            EXPECT_EQ(got.height, 200);
            TW_PENDINGXFERS xfers{};
            EXPECT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
            // The last close ends the logger, which writes every entry to the file.
            Release(app);
            return ::testing::Test::HasFailure() ? 1 : 0;
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << "the source did not finish within the bound: it hangs on " << c.file;
    EXPECT_EQ(*status, 0) << "the acquisition failed in the child; its failures are printed above";

    const std::string log = qvtest::ReadTextFile(m_Folder.LogPath());
    const std::string reason = c.kind == Kind::Huge ? "larger than the bound" : "not a regular file";
    EXPECT_NE(log.find(c.logBefore + path + c.logAfter + reason), std::string::npos) << log;
    // What lay there is left as it was.
    struct stat after
    {
    };
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_EQ(S_ISFIFO(after.st_mode), c.kind == Kind::Fifo);
    EXPECT_EQ(S_ISLNK(after.st_mode), c.kind == Kind::ZeroLink);
}

INSTANTIATE_TEST_SUITE_P(Files, SpecialFile, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info)
                         { return std::string(info.param.name); });

} // namespace
