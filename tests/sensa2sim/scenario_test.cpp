// The simulated SDK's scenario files: what they describe, and the errors that refuse them.
#include "tests/sensa2sim/Sensa2SimTest.h"

#include <cstdlib>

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

TEST_F(Sensa2SimTest, ScenarioErrorsNameTheLineAndKeepInitLibFailing)
{
    struct Case
    {
        const char* pszText;
        const char* pszError;
    } cases[] = {
        {"sensor\nsenzor\n", "line 2: unknown directive senzor"},
        {"sensor id=12345\n", "line 1: id=12345 is not 8 hexadecimal digits"},
        {"sensor id=0000000G\n", "not 8 hexadecimal digits"},
        {"sensor size=64\n", "is not WIDTHxHEIGHT"},
        {"sensor size=4x64\n", "width=4 is not a number from 8 to 8192"},
        {"sensor exposure=soon\n", "exposure=soon is not a number"},
        {"sensor plugged=maybe\n", "plugged=maybe is not yes or no"},
        {"sensor colour=red\n", "unknown sensor key colour"},
        {"sensor name=\"open\n", "unterminated quoted value of name"},
        {"sensor name=a name=b\n", "key name given twice"},
        {"sensor id=00000001\nsensor id=00000001\n", "sensors 0 and 1 have the same id"},
        {"fail text=x\n", "fail needs function="},
        {"fail function=Sensa2_Nothing\n", "unknown function Sensa2_Nothing"},
        {"fail function=Sensa2_GetLastErrorText\n", "cannot be scripted"},
        {"fail function=Sensa2_ArmDevice count=0\n", "count must be -1 or above 0"},
        {"sensor\nfail function=Sensa2_ArmDevice sensor=1\n", "names sensor 1, which does not exist"},
        {"delay function=Sensa2_ArmDevice\n", "delay needs ms="},
        {"delay function=Sensa2_ArmDevice ms=5 text=x\n", "unknown delay key text"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszText);
        EXPECT_FALSE(sim.LoadScenario(c.pszText));
        const std::string strError = sim.LastErrorText();
        EXPECT_NE(strError.find(c.pszError), std::string::npos) << strError;
        EXPECT_EQ(sim.InitLib(0), 0);
        EXPECT_EQ(sim.LastErrorText(), strError);
    }

    EXPECT_EQ(sim.Reset("/nonexistent/scenario.txt"), 0);
    EXPECT_NE(sim.LastErrorText().find("cannot be read"), std::string::npos);

    // The variable names the scenario when no path is given; an empty one means the built-in sensor.
    ASSERT_TRUE(sim.LoadScenario("sensor id=ABCDEF01 size=16x16\nsensor id=ABCDEF02 size=16x16\n"));
    setenv("SENSA2_SIM_SCENARIO", "", 1);
    ASSERT_EQ(sim.Reset(nullptr), 1);
    ASSERT_EQ(sim.InitLib(0), 1);
    EXPECT_EQ(Search().size(), 1u);
}
