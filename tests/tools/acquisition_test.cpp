// twain-acquire run as a child process on the built source and the simulated sensor: the files it
// writes for every mechanism, depth and format, several images, and a failed acquisition.
#include "tests/support/DeadDisplay.h"
#include "tests/support/InstalledAppFolder.h"
#include "tests/tools/ImageFile.h"
#include "tests/tools/RunTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace
{
// A small sensor that exposes at once keeps every run short.
constexpr int kWidth = 160;
constexpr int kHeight = 120;
// What the program says before each exposure it waits for without the dialog.
constexpr const char* kWaitingLine = "the sensor is armed: waiting for an exposure\n";

using qvtest::quoted;
using qvtest::RunResult;

using qvtest::ImageFileInfo;
using qvtest::readImageFile;

class TwainAcquisition : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string scenario = m_Installed.Root() + "/scenario.txt";
        qvtest::WriteTextFile(scenario, m_Scenario);
        setenv("SENSA2_SIM_SCENARIO", scenario.c_str(), 1);
    }

    // Runs the tool on the built source with the test's application folder and the arguments; `prefix`
    // goes before the command (another user).
    RunResult Acquire(const std::string& args, const std::string& prefix = std::string())
    {
        return qvtest::RunCommand(prefix + quoted(QV_TWAIN_ACQUIRE) + " --source " + quoted(QV_BUILT_SOURCE) +
                                      " --appdata " + quoted(m_Installed.Root()) + " " + args,
                                  m_Installed.Root() + "/stderr.txt");
    }

    std::string OutputFolder() const { return m_Installed.Root() + "/out/"; }

    std::string m_Scenario =
        "sensor size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " exposure=0\n";
    qvtest::InstalledAppFolder m_Installed;
};

struct AcquisitionCase
{
    const char* mechanism;
    int depth;
    const char* format;
};

// Names the case in the test list instead of its bytes.
void PrintTo(const AcquisitionCase& c, std::ostream* os)
{
    *os << c.mechanism << " " << c.depth << " " << c.format;
}

class AcquisitionTable : public TwainAcquisition, public ::testing::WithParamInterface<AcquisitionCase>
{
};
} // namespace

TEST_P(AcquisitionTable, WritesTheImageAndPrintsItsLine)
{
    const AcquisitionCase& c = GetParam();
    const RunResult result =
        Acquire(std::string("--mechanism ") + c.mechanism + " --depth " + std::to_string(c.depth) +
                " --format " + c.format + " --output " + quoted(OutputFolder()));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");

    const std::string extension = std::string(c.format) == "tiff" ? "tif" : "bmp";
    const std::string path = OutputFolder() + "image-001." + extension;
    const std::regex line(std::string(kWaitingLine) + "image 1: " + std::to_string(kWidth) + " x " +
                          std::to_string(kHeight) + ", " + std::to_string(c.depth) + " bits, " + c.mechanism +
                          ", [0-9]+ ms after enabling, " + path + "\n");
    EXPECT_TRUE(std::regex_match(result.out, line)) << result.out;

    const ImageFileInfo file = readImageFile(path);
    EXPECT_EQ(file.format, c.format);
    EXPECT_EQ(file.width, std::uint32_t{kWidth});
    EXPECT_EQ(file.height, std::uint32_t{kHeight});
    EXPECT_EQ(file.bits, c.depth);
    EXPECT_TRUE(file.bComplete);
    EXPECT_TRUE(file.bHasContrast);
    // The sensor's 14 µm pitch: a BMP's nearest whole pixels per metre, a TIFF's exact 12700/7 dots per
    // inch, whoever wrote the file.
    const bool bTiff = extension == "tif";
    const std::uint32_t resolution = bTiff ? 12700 : 71428;
    const std::uint32_t denominator = bTiff ? 7 : 1;
    EXPECT_EQ(file.xResolution, resolution);
    EXPECT_EQ(file.xDenominator, denominator);
    EXPECT_EQ(file.yResolution, resolution);
    EXPECT_EQ(file.yDenominator, denominator);
}

INSTANTIATE_TEST_SUITE_P(
    MechanismDepthFormat, AcquisitionTable,
    ::testing::Values(AcquisitionCase{"native", 8, "bmp"}, AcquisitionCase{"native", 8, "tiff"},
                      AcquisitionCase{"native", 16, "tiff"}, AcquisitionCase{"memory", 8, "bmp"},
                      AcquisitionCase{"memory", 8, "tiff"}, AcquisitionCase{"memory", 16, "tiff"},
                      AcquisitionCase{"file", 8, "bmp"}, AcquisitionCase{"file", 8, "tiff"},
                      AcquisitionCase{"file", 16, "tiff"}),
    [](const ::testing::TestParamInfo<AcquisitionCase>& info)
    { return std::string(info.param.mechanism) + std::to_string(info.param.depth) + info.param.format; });

TEST_F(TwainAcquisition, TakesEveryImageOfTheCountUnderOneFileName)
{
    const std::string name = m_Installed.Root() + "/shot.bmp";
    const RunResult result = Acquire("--count 3 --output " + quoted(name));
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> paths = {name, m_Installed.Root() + "/shot-2.bmp",
                                      m_Installed.Root() + "/shot-3.bmp"};
    std::string lines;
    for (std::size_t i = 0; i < paths.size(); ++i)
    {
        lines += std::string(kWaitingLine) + "image " + std::to_string(i + 1) +
                 ": 160 x 120, 8 bits, native, [0-9]+ ms after enabling, " + paths[i] + "\n";
        const ImageFileInfo file = readImageFile(paths[i]);
        EXPECT_TRUE(file.bComplete && file.bHasContrast) << paths[i];
    }
    EXPECT_TRUE(std::regex_match(result.out, std::regex(lines))) << result.out;
    EXPECT_FALSE(std::filesystem::exists(m_Installed.Root() + "/shot-4.bmp"));
}

// As with scanimage, a file name's extension chooses the format, for every image of the run; a name
// whose extension is not the format asked for is refused before the source is loaded.
TEST_F(TwainAcquisition, TheFileNameChoosesTheFormatAndMustMatchAFormatGiven)
{
    const std::string name = m_Installed.Root() + "/shot.TIF";
    RunResult result = Acquire("--count 2 --mechanism file --output " + quoted(name));
    ASSERT_EQ(result.status, 0) << result.err;
    for (const std::string& path : {name, m_Installed.Root() + "/shot-2.TIF"})
    {
        const ImageFileInfo file = readImageFile(path);
        EXPECT_EQ(file.format, "tiff") << path;
        EXPECT_TRUE(file.bComplete) << path;
    }

    const std::string mismatch = m_Installed.Root() + "/other.bmp";
    result = Acquire("--format tiff --output " + quoted(mismatch));
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "twain-acquire: --output " + mismatch +
                              " names a BMP file, but --format asks for tiff: end the name in .tif or .tiff, "
                              "or leave --format out\nTry 'twain-acquire --help'.\n");
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(std::filesystem::exists(mismatch));
}

// A scenario that the simulated SDK refuses stops the source at its start; the SDK's own line, which
// names the file's line, reaches the user's terminal once, beside the program's.
TEST_F(TwainAcquisition, ARefusedScenarioNamesItsLineOnStandardError)
{
    const std::string scenario = m_Installed.Root() + "/scenario.txt";
    qvtest::WriteTextFile(scenario, "sensor exposure=0\nfail function=Sensa2_WaitForImage sensor=1\n");
    const RunResult result = Acquire("--output " + quoted(OutputFolder()));
    EXPECT_EQ(result.status, 1);
    const std::string line =
        "sensa2sim: " + scenario +
        ":2: fail: sensor=1 names no sensor of the scenario (it has 1; sensors count from 0)\n";
    const std::size_t at = result.err.find(line);
    EXPECT_NE(at, std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("sensa2sim: "), at) << result.err;
    EXPECT_EQ(result.err.find("sensa2sim: ", at + 1), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}

// Where the source's "no sensor" box can go: no display at all, or a display whose server does not
// run (Qt would abort the host in its application's constructor). Either way the box is written to
// standard error and the program ends with the failure.
struct DisplayCase
{
    const char* name;
    bool bDeadServer; // DISPLAY names a server that does not run; else no display variable at all
};

void PrintTo(const DisplayCase& c, std::ostream* os)
{
    *os << c.name;
}

class NoSensor : public TwainAcquisition, public ::testing::WithParamInterface<DisplayCase>
{
};

TEST_P(NoSensor, FailsWithTheConditionCodeAndTheBoxOnStandardError)
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        unsetenv(name);
    if (GetParam().bDeadServer)
        setenv("DISPLAY", qvtest::DeadDisplay().c_str(), 1);
    // The source searches for a while before it gives up; these are the tests that wait for that.
    qvtest::WriteTextFile(m_Installed.Root() + "/scenario.txt", "sensor plugged=no\n");
    const RunResult result = Acquire("--output " + quoted(OutputFolder()));
    EXPECT_EQ(result.status, 1) << "-1: the program did not end by itself\n" << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("Error: Quorvik Twain: No sensor detected."), std::string::npos) << result.err;
    EXPECT_NE(
        result.err.find("twain-acquire: the source could not be enabled (TWRC_FAILURE, condition code "),
        std::string::npos)
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(OutputFolder() + "image-001.bmp"));
}

INSTANTIATE_TEST_SUITE_P(Display, NoSensor,
                         ::testing::Values(DisplayCase{"NoDisplay", false}, DisplayCase{"DeadServer", true}),
                         [](const ::testing::TestParamInfo<DisplayCase>& info)
                         { return std::string(info.param.name); });

// When the source refuses to open or to be enabled, the program says what it can see for itself, then
// where the source's log is or how to switch it on.
TEST_F(TwainAcquisition, RefusalsSayWhatTheProgramCanSee)
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        unsetenv(name);
    const std::string log = m_Installed.LogPath();
    const std::string logOff = "twain-acquire: the source writes its log only into an existing " + log +
                               ": create it (touch " + log +
                               ") and try again to see the source's reasons there\n";

    // The SDK is not installed.
    std::filesystem::rename(m_Installed.SdkLibrary(), m_Installed.Root() + "/sdk-elsewhere");
    RunResult result = Acquire("--output " + quoted(OutputFolder()));
    EXPECT_EQ(result.status, 1);
    for (const std::string& line :
         {"twain-acquire: cannot open the data source " + std::string(QV_BUILT_SOURCE),
          "twain-acquire: the sensor SDK " + m_Installed.SdkLibrary() +
              " cannot be read: No such file or directory\n",
          logOff})
        EXPECT_NE(result.err.find(line), std::string::npos) << line << "\nin:\n" << result.err;
    std::filesystem::rename(m_Installed.Root() + "/sdk-elsewhere", m_Installed.SdkLibrary());

    // No display opens for the dialog.
    setenv("DISPLAY", qvtest::DeadDisplay().c_str(), 1);
    result = Acquire("--dialog --output " + quoted(OutputFolder()));
    unsetenv("DISPLAY");
    EXPECT_EQ(result.status, 1);
    for (const std::string& line :
         {std::string("twain-acquire: the source could not be enabled (TWRC_FAILURE, condition code 5 "
                      "TWCC_OPERATIONERROR)\n"),
          "twain-acquire: no display opens (DISPLAY is " + qvtest::DeadDisplay() +
              "): the source's dialog needs one\n",
          logOff})
        EXPECT_NE(result.err.find(line), std::string::npos) << line << "\nin:\n" << result.err;

    // A user who may not write the application folder, whose source cannot make its data folders; the
    // log is on, and the source's own line there names the folder and the reason too. Root passes any
    // permission check: the program then runs as another user.
    std::string user;
    if (qvtest::IsRoot())
    {
        user = qvtest::AsUnprivilegedUser();
        chmod(m_Installed.Root().c_str(), 0755);
    }
    m_Installed.EnableLog();
    chmod(log.c_str(), 0666);
    chmod(OutputFolder().c_str(), 0777); // made by the runs above
    const std::string app = m_Installed.AppFolder();
    // The runs above made the data folders: one is made again where it cannot be written, one cannot
    // be made.
    for (const char* sub : {"sensors_ffc", "sensors_parameters", "processing_parameters"})
        std::filesystem::remove_all(app + sub);
    std::filesystem::create_directory(app + "sensors_parameters");
    chmod((app + "sensors_parameters").c_str(), 0555);
    chmod(app.c_str(), 0555);
    result = Acquire("--output " + quoted(OutputFolder()), user);
    chmod(app.c_str(), 0755);
    EXPECT_EQ(result.status, 1);
    for (const std::string& line :
         {"twain-acquire: the source's folder " + app + "sensors_ffc cannot be made in " +
              app.substr(0, app.size() - 1) + ": Permission denied\n",
          "twain-acquire: the source's folder " + app +
              "sensors_parameters is not writable: Permission denied\n",
          "twain-acquire: the source's log is " + log + "\n"})
        EXPECT_NE(result.err.find(line), std::string::npos) << line << "\nin:\n" << result.err;
    const std::string sourceLog = qvtest::ReadTextFile(log);
    for (const std::string& line : {"[error]CTwainAppFolder::CreateDefaultFolders cannot make " + app +
                                        "sensors_ffc: Permission denied\r\n",
                                    "[warning]CTwainAppFolder::CreateDefaultFolders " + app +
                                        "sensors_parameters is not writable: Permission denied\r\n"})
        EXPECT_NE(sourceLog.find(line), std::string::npos) << line << "\nin:\n" << sourceLog;
}
