// An image exposed while twain-acquire's output fails is kept, whole and visible, or said to be lost.
// The program runs in the test's process on the built source, whose simulated sensor exposes only when
// the test says so: once "the sensor is armed: waiting for an exposure" is printed, the test fills the
// output's file system, makes it read-only or takes the image's name, and then exposes.
#include "tests/support/InstalledAppFolder.h"
#include "tests/support/ManagerWithBuiltSource.h"
#include "tests/support/Sensa2SimLibrary.h"
#include "tests/tools/FolderEntries.h"
#include "tests/tools/ImageFile.h"
#include "tests/tools/RunTool.h"
#include "tests/tools/SmallFileSystem.h"
#include "tools/twain-acquire/ImagingProgram.h"

#include <gtest/gtest.h>

#ifdef QV_SERIAL_OPENCV
#include <opencv2/core/utility.hpp>
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <ostream>
#include <regex>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tools::ImageFileFormat;
using tools::XferMechanism;

constexpr const char* kWaitingLine = "the sensor is armed: waiting for an exposure\n";
constexpr const char* kNameTaken =
    "File exists (a file of that name was made meanwhile, and no file is replaced)";

// What the program prints, readable from another thread while it prints: no buffer of its own, so
// every character goes through the lock.
class SharedText : public std::streambuf
{
public:
    std::string Text() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Text;
    }

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Text += traits_type::to_char_type(c);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Text.append(s, static_cast<std::size_t>(n));
        return n;
    }

private:
    mutable std::mutex m_Mutex;
    std::string m_Text;
};

// What happens to the output while the sensor waits.
enum class Damage
{
    FillDisk,     // its file system fills up
    MakeReadOnly, // its file system becomes read-only
    TakeName      // another program makes a file of the image's name
};

// Where the fallback places are: the home folder (for its pictures folder) and $TMPDIR on the
// test's own disk, or on the output's file system, which the damage then reaches too.
enum class Places
{
    Intact,            // the image is kept in the pictures folder
    PicturesDamaged,   // only the temporary folder is left
    EveryPlaceDamaged, // the image is lost
};

struct KeptCase
{
    const char* name;
    XferMechanism mechanism;
    ImageFileFormat format;
    int depth;
    Damage damage;
    Places places;
    int status;
    const char* reason; // why the output did not take it, after the path
    const char* kept;   // a regular expression of where it is kept, after the test's folder; "" when lost
};

void PrintTo(const KeptCase& c, std::ostream* os)
{
    *os << c.name;
}

// Writes to a new file on the file system until it has no room left; true when it came to that.
bool FillFileSystem(const std::string& file)
{
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::string chunk(64 * 1024, 'x');
    std::size_t size = chunk.size();
    int problem = 0;
    while (problem == 0)
    {
        const ssize_t n = write(fd, chunk.data(), size);
        if (n < 0)
            problem = errno;
        else if (static_cast<std::size_t>(n) < size)
            size = 1; // the last blocks, a byte at a time until none is left
    }
    close(fd);
    return problem == ENOSPC;
}

class ExposedImage : public ::testing::TestWithParam<KeptCase>
{
protected:
    void SetUp() override
    {
#ifdef QV_SERIAL_OPENCV
        // The bridge's OpenCV hands its loops to TBB workers, which ThreadSanitizer cannot follow.
        cv::setNumThreads(1);
#endif
        qvtest::WriteTextFile(Root() + "/scenario.txt", "sensor size=160x120 exposure=manual\n");
        setenv("SENSA2_SIM_SCENARIO", (Root() + "/scenario.txt").c_str(), 1);
        // The pictures folder is the home folder's Pictures/, with no user-dirs.dirs to move it.
        unsetenv("XDG_CONFIG_HOME");
        fs::create_directories(Root() + "/tmp");
        setenv("TMPDIR", (Root() + "/tmp").c_str(), 1);
    }
    const std::string& Root() const
    {
        return m_Installed.Root();
    }

    // Does the case's damage to the output; true when it is done.
    bool BreakOutput(const KeptCase& c, const std::string& takenName)
    {
        switch (c.damage)
        {
        case Damage::FillDisk:
            return FillFileSystem(m_Disk.Folder() + "/filler");
        case Damage::MakeReadOnly:
            return m_Disk.MakeReadOnly();
        case Damage::TakeName:
            qvtest::WriteTextFile(takenName, "another program's file");
            return true;
        }
        return false;
    }

    qvtest::InstalledAppFolder m_Installed;
    qvtest::SmallFileSystem m_Disk;
};
} // namespace

TEST_P(ExposedImage, AnImageExposedWhileTheOutputFailsIsKeptWholeAndVisibleOrSaidToBeLost)
{
    const KeptCase& c = GetParam();
    const std::string root = Root();
    const std::string extension = c.format == ImageFileFormat::Tiff ? "tif" : "bmp";
    tools::AcquireOptions options;
    options.SourcePath = qvtest::BuiltDataSource();
    options.Mechanism = c.mechanism;
    options.Format = c.format;
    options.BitDepth = c.depth;
    std::string outputFolder = root + "/out";
    std::string intended = outputFolder + "/shot." + extension;
    if (c.damage == Damage::TakeName)
        options.Output = intended;
    else
    {
        // Room for one image as large as the source can give (the check before arming asks for that),
        // not much more. Mounted while the process has one thread, before the program's.
        if (!m_Disk.Mount(root + "/disk", "16m"))
            GTEST_SKIP()
                << "mounting a small file system needs root with the right to mount; scripts/test.sh "
                   "runs this as root";
        outputFolder = root + "/disk/out";
        intended = outputFolder + "/image-001." + extension;
        options.Output = outputFolder + "/";
        if (c.places != Places::Intact)
        {
            fs::create_directories(root + "/disk/home");
            setenv("HOME", (root + "/disk/home").c_str(), 1);
        }
        if (c.places == Places::EveryPlaceDamaged)
        {
            fs::create_directories(root + "/disk/tmp");
            setenv("TMPDIR", (root + "/disk/tmp").c_str(), 1);
        }
    }
    fs::create_directories(outputFolder);

    Sensa2SimLibrary sim(m_Installed.SdkLibrary());
    ASSERT_TRUE(sim.IsLoaded());
    SharedText outText;
    SharedText errText;
    std::ostream out(&outText);
    std::ostream err(&errText);
    bool bDamaged = false;
    // Made before the program's own threads: it does not have SIGINT and SIGTERM blocked as they do,
    // which matters only to a signal that no test sends.
    std::thread person(
        [&]
        {
            const bool bArmed = qvtest::WaitUntil([&] { return outText.Text() == kWaitingLine; }, 60s) &&
                                sim.WaitArmed(0, 60000) != 0;
            bDamaged = bArmed && BreakOutput(c, intended);
            // Whatever came of it: a sensor that is never exposed would keep the program waiting.
            sim.Expose(0);
        });
    tools::ImagingProgram program(options, out, err);
    const int status = program.Run();
    person.join();
    const std::string errors = errText.Text();
    std::cout << "[ row ] " << c.name << ": status " << status << "\n" << errors;

    ASSERT_TRUE(bDamaged) << outText.Text() << errors;
    EXPECT_EQ(status, c.status) << errors;
    EXPECT_EQ(outText.Text(), kWaitingLine); // no line of a written image
    // Not the words of the check before the exposure.
    const std::string failed = "twain-acquire: image 1 was exposed, but could not be written to " + intended +
                               ": " + c.reason + "\n";
    EXPECT_EQ(errors.rfind(failed, 0), 0u) << errors;

    if (std::string(c.kept).empty())
    {
        EXPECT_NE(errors.find("twain-acquire: image 1 is lost: no place could take it ("), std::string::npos)
            << errors;
        EXPECT_EQ(qvtest::EntriesOf(outputFolder), std::vector<std::string>());
        return;
    }
    std::smatch match;
    ASSERT_TRUE(std::regex_search(errors, match, std::regex("twain-acquire: image 1 is kept as (\\S+)")))
        << errors;
    const std::string kept = match[1];
    const std::regex where(std::regex_replace(root, std::regex("[.^$|()\\[\\]{}*+?\\\\]"), "\\$&") + c.kept +
                           "-kept-[0-9]{8}-[0-9]{6}\\." + extension);
    EXPECT_TRUE(std::regex_match(kept, where)) << kept;
    EXPECT_EQ(c.places == Places::PicturesDamaged,
              errors.find(kept + " (a temporary folder: move it before the computer restarts)\n") !=
                  std::string::npos)
        << errors;
    // In a folder that other users can read, a patient's image is readable by this user alone.
    struct stat info
    {
    };
    ASSERT_EQ(stat(kept.c_str(), &info), 0) << kept;
    if (c.places == Places::PicturesDamaged)
    {
        EXPECT_EQ(info.st_mode & 0777, 0600u) << kept;
    }
    const qvtest::ImageFileInfo file = qvtest::readImageFile(kept);
    EXPECT_EQ(file.format, c.format == ImageFileFormat::Tiff ? "tiff" : "bmp");
    EXPECT_EQ(file.width, 160u);
    EXPECT_EQ(file.height, 120u);
    EXPECT_EQ(file.bits, c.depth);
    EXPECT_TRUE(file.bComplete);
    EXPECT_TRUE(file.bHasContrast);

    // Nothing of the image is left in the output folder, visible or hidden, but a kept image beside a
    // name that another program took; that program's file is as it wrote it.
    std::vector<std::string> expected;
    if (c.damage == Damage::TakeName)
    {
        expected = {fs::path(intended).filename().string(), fs::path(kept).filename().string()};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(qvtest::ReadTextFile(intended), "another program's file");
    }
    EXPECT_EQ(qvtest::EntriesOf(outputFolder), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExposedImage,
    ::testing::Values(
        KeptCase{"NativeDiskFills", XferMechanism::Native, ImageFileFormat::Bmp, 8, Damage::FillDisk,
                 Places::Intact, 3, "No space left on device", "/Pictures/twain-acquire/image-001"},
        KeptCase{"MemoryFolderTurnsReadOnly", XferMechanism::Memory, ImageFileFormat::Tiff, 16,
                 Damage::MakeReadOnly, Places::Intact, 3, "Read-only file system",
                 "/Pictures/twain-acquire/image-001"},
        // The source writes the file itself: it cannot, and still holds the image for another file.
        KeptCase{"FileDiskFills", XferMechanism::File, ImageFileFormat::Bmp, 8, Damage::FillDisk,
                 Places::Intact, 3,
                 "the source could not write the file (TWRC_FAILURE, condition code 22 TWCC_FILEWRITEERROR)",
                 "/Pictures/twain-acquire/image-001"},
        KeptCase{"FileFolderAndPicturesTurnReadOnly", XferMechanism::File, ImageFileFormat::Tiff, 8,
                 Damage::MakeReadOnly, Places::PicturesDamaged, 3, "Read-only file system",
                 "/tmp/twain-acquire-image-001"},
        KeptCase{"NativeEveryPlaceReadOnly", XferMechanism::Native, ImageFileFormat::Bmp, 8,
                 Damage::MakeReadOnly, Places::EveryPlaceDamaged, 4, "Read-only file system", ""},
        // The name was free when the run began: the whole image stays beside it, visible.
        KeptCase{"NativeNameTaken", XferMechanism::Native, ImageFileFormat::Bmp, 8, Damage::TakeName,
                 Places::Intact, 3, kNameTaken, "/out/shot"},
        KeptCase{"FileNameTaken", XferMechanism::File, ImageFileFormat::Tiff, 16, Damage::TakeName,
                 Places::Intact, 3, kNameTaken, "/out/shot"}),
    [](const ::testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });
