// The simulated SDK's scenario files: what they describe, and the errors that refuse them.
#include "tests/sensa2sim/Sensa2SimTest.h"

#include <cstdlib>
#include <filesystem>
#include <string>

TEST_F(Sensa2SimTest, ScenarioDescribesSensorsAndScript)
{
    Start("# two sensors and a flaky first open\n"
          "\n"
          "sensor name=\"Lab #1 sensor\" id=00c0ffee size=120x90 type=6 exposure=manual   # comment after\n"
          "sensor type=5 plugged=no\r\n"
          "  fail function=Sensa2_GetDeviceInfo count=1 text=\"first \\\"read\\\" fails\"\n"
          "delay function=Sensa2_SearchDevices ms=1\n");
    std::vector<std::string> vecEntries = Search();
    ASSERT_EQ(vecEntries.size(), 1u);
    EXPECT_EQ(vecEntries[0], "sensa2sim:00C0FFEE");

    Sensa2_DEVICE_INFO info;
    EXPECT_EQ(sim.GetDeviceInfo(vecEntries[0].c_str(), &info), 0);
    EXPECT_EQ(sim.LastErrorText(), "first \"read\" fails");
    ASSERT_EQ(sim.GetDeviceInfo(vecEntries[0].c_str(), &info), 1);
    EXPECT_STREQ(info.szName, "Lab #1 sensor");
    EXPECT_EQ(info.u16Width, 120);
    EXPECT_EQ(info.u16Height, 90);

    // A type alone gives that model's name and size.
    ASSERT_EQ(sim.Plug(1), 1);
    vecEntries = Search();
    ASSERT_EQ(vecEntries.size(), 2u);
    ASSERT_EQ(sim.GetDeviceInfo(vecEntries[1].c_str(), &info), 1);
    EXPECT_STREQ(info.szName, "SENSA2 Size2");
    EXPECT_EQ(info.eSensorType, tSensorType::Size2);
    EXPECT_EQ(info.u16Width, 1800);
    EXPECT_EQ(info.u16Height, 2500);

    // Manual exposure: arming alone never delivers.
    SENSA2_HANDLE hDevice = nullptr;
    ASSERT_EQ(sim.OpenDevice(vecEntries[0].c_str(), &hDevice, 0), 1);
    ASSERT_EQ(sim.ArmDevice(hDevice, 0), 1);
    EXPECT_EQ(sim.WaitForImage(hDevice, 0), 0);

    // A file without sensors has none.
    Start("# nothing connected\n");
    EXPECT_TRUE(Search().empty());
}

namespace
{
// Scenario files written without loading them, so that the test knows their paths.
class RefusedScenario : public Sensa2SimTest
{
protected:
    std::string Write(const std::string& strText)
    {
        const std::string strPath = sim.WriteScenario(strText);
        EXPECT_FALSE(strPath.empty());
        return strPath;
    }
    // The folder that holds the scenario file.
    std::string Folder() { return std::filesystem::path(Write("")).parent_path().string(); }

    // Loads the scenario at the path (null: the variable's) and initialises the library, both of
    // which must fail with the text; the loading alone writes it to standard error, once.
    void ExpectRefused(const char* pszPath, const std::string& strError)
    {
        testing::internal::CaptureStderr();
        const int iReset = sim.Reset(pszPath);
        const std::string strResetError = sim.LastErrorText();
        const int iInit = sim.InitLib(0);
        const std::string strInitError = sim.LastErrorText();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "sensa2sim: " + strError + "\n");
        EXPECT_EQ(iReset, 0);
        EXPECT_EQ(strResetError, strError);
        EXPECT_EQ(iInit, 0);
        EXPECT_EQ(strInitError, strError);
    }
};
} // namespace

TEST_F(RefusedScenario, NamesTheFileLineAndReasonOnStandardErrorAndInInitLib)
{
    struct Case
    {
        const char* pszText;
        int iLine; // counted from 1, comments and blank lines included
        const char* pszReason;
    } cases[] = {
        {"sensor\nsenzor\n", 2, "unknown directive senzor"},
        {"# one sensor\n\nsensor id=12345\n", 3, "id=12345 is not 8 hexadecimal digits"},
        {"sensor id=0000000G\n", 1, "id=0000000G is not 8 hexadecimal digits"},
        {"sensor size=64\n", 1, "size=64 is not WIDTHxHEIGHT"},
        {"sensor size=4x64\n", 1, "width=4 is not a number from 8 to 8192"},
        {"sensor exposure=soon\n", 1, "exposure=soon is not a number from 0 to 600000"},
        {"sensor plugged=maybe\n", 1, "plugged=maybe is not yes or no"},
        {"sensor colour=red\n", 1, "unknown sensor key colour"},
        {"sensor name=\"open\n", 1, "unterminated quoted value of name"},
        {"sensor name=a name=b\n", 1, "key name given twice"},
        {"sensor id=00000001\nsensor id=00000001\n", 2,
         "sensor 1 has the id 00000001 of sensor 0 (line 1); give each sensor an id of its own"},
        // A sensor without an id takes a default one, which an earlier line may have taken.
        {"sensor id=53321002\r\n# next\r\nsensor\r\n", 3,
         "sensor 1 has the id 53321002 of sensor 0 (line 1); give each sensor an id of its own"},
        {"fail text=x\n", 1, "fail needs function="},
        {"fail function=Sensa2_Nothing\n", 1, "unknown function Sensa2_Nothing"},
        {"fail function=Sensa2_GetLastErrorText\n", 1, "Sensa2_GetLastErrorText cannot be scripted"},
        {"fail function=Sensa2_ArmDevice count=0\n", 1, "count must be -1 or above 0"},
        {"delay function=Sensa2_ArmDevice\n", 1, "delay needs ms="},
        {"delay function=Sensa2_ArmDevice ms=5 text=x\n", 1, "unknown delay key text"},
        // Sensors count from 0; a rule may come before the sensor lines, which all count.
        {"sensor size=16x16\nfail function=Sensa2_WaitForImage sensor=1\n", 2,
         "fail: sensor=1 names no sensor of the scenario (it has 1; sensors count from 0)"},
        {"delay function=Sensa2_ArmDevice sensor=2 ms=5\n"
         "sensor\n"
         "sensor\n"
         "fail function=Sensa2_ArmDevice sensor=1\n",
         1, "delay: sensor=2 names no sensor of the scenario (it has 2; sensors count from 0)"},
        {"fail function=Sensa2_OpenDevice sensor=0\n", 1,
         "fail: sensor=0 names no sensor of the scenario (it has none; sensors count from 0)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszText);
        Start("sensor\n"); // initialised, with a sensor that the refused file must not leave
        const std::string strPath = Write(c.pszText);
        ExpectRefused(strPath.c_str(), strPath + ":" + std::to_string(c.iLine) + ": " + c.pszReason);
        Sensa2_DEVICE_ENTRY entry;
        std::int32_t i32Count = 1;
        EXPECT_EQ(sim.SearchDevices(&entry, &i32Count, SENSA2_SEARCH_ALL), 1) << sim.LastErrorText();
        EXPECT_EQ(i32Count, 0);
    }
}

TEST_F(RefusedScenario, AnUnreadableFileSaysWhyAndTheVariableNamesTheFile)
{
    const std::string strFolder = Folder();
    const std::string strMissing = strFolder + "/missing.txt";
    ExpectRefused(strMissing.c_str(),
                  "the scenario " + strMissing + " cannot be read: No such file or directory");
    // A folder opens like a file and fails only at the first read.
    ExpectRefused(strFolder.c_str(), "the scenario " + strFolder + " cannot be read: Is a directory");

    // Without a path the variable names the scenario, refused alike; empty, it means the built-in sensor.
    const std::string strPath = Write("sensor\nfail function=Sensa2_ArmDevice sensor=1\n");
    setenv("SENSA2_SIM_SCENARIO", strPath.c_str(), 1);
    ExpectRefused(nullptr,
                  strPath +
                      ":2: fail: sensor=1 names no sensor of the scenario (it has 1; sensors count from 0)");
    setenv("SENSA2_SIM_SCENARIO", "", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sim.Reset(nullptr), 1);
    EXPECT_EQ(sim.InitLib(0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Search().size(), 1u);
}
