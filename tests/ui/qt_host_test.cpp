// Hosts built on Qt that treat the source's dialog roughly, each in a child process (source_qt_host):
// the host disables, closes and unloads the source from a timer while one of the dialog's boxes runs
// its own loop, and a host deletes its QApplication before it disables the source. Each host must end
// with status 0, without a sanitizer's report, every box gone when the disable returns.
#include "tests/support/ChildProcess.h"
#include "tests/support/FlatFieldFiles.h"
#include "tests/support/InstalledAppFolder.h"
#include "tests/support/SourceDialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>

namespace
{

const char* const kSerial = "001AB2FF";

class QtHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qvtest::UseScreen(qvtest::ScreenOfTest()))
            GTEST_SKIP() << "no X server for this x11 test (scripts/test.sh starts one)";
        const std::string scenario = m_Folder.Root() + "/scenario.txt";
        qvtest::WriteTextFile(scenario,
                              std::string("sensor id=") + kSerial + " size=150x200 type=6 exposure=manual\n");
        setenv("SENSA2_SIM_SCENARIO", scenario.c_str(), 1);
        std::filesystem::create_directories(m_Folder.AppFolder() + "processing_parameters");
        qvtest::WriteTextFile(m_Folder.AppFolder() + "processing_parameters/processing.ini",
                              "[%General]\nAutoScan=false\n");
    }

    // Runs the host; its result, described on failure.
    qvtest::ChildResult Run(const std::vector<std::string>& arguments)
    {
        const qvtest::ChildResult result = qvtest::RunChild(QV_QT_HOST, arguments, std::chrono::seconds(120));
        EXPECT_TRUE(result.bStarted);
        EXPECT_FALSE(result.bKilled) << "the host hung\n" << result.Describe();
        EXPECT_EQ(result.exitStatus, 0) << result.Describe();
        EXPECT_FALSE(result.HasSanitizerReport()) << result.Describe();
        return result;
    }

    qvtest::InstalledAppFolder m_Folder;
};

// ---- A box open while the host tears the source down ------------------------------------------

struct Box
{
    const char* pszName; // the host's name of the box
    bool bFlatField;     // the sensor has its flat-field file (else the dialog asks for it)
    bool bBlockFile;     // the sensor's parameter file cannot be written
    const char* pszText; // its title and text (a message box's), or its title and object name
};

void PrintTo(const Box& box, std::ostream* pStream)
{
    *pStream << box.pszName;
}

const Box kBoxes[] = {
    {"question", false, false, "Warning | Calibration file not found for sensor ("},
    {"success", false, false, "Calibration file | Calibration file successfuly downloaded"},
    {"about", true, false, "About | About"},
    {"parameters", true, false, "Error | Error writing parameters"},
    {"setup-save", true, true, "Error | Error saving parameters"},
};
const char* const kEndings[] = {"disable", "close", "unload"};

class QtHostUnderABox : public QtHost, public ::testing::WithParamInterface<std::tuple<Box, const char*>>
{
};

TEST_P(QtHostUnderABox, EveryBoxIsGoneWhenTheDisableReturnsAndTheHostEndsCleanly)
{
    const Box& box = std::get<0>(GetParam());
    const std::string ending = std::get<1>(GetParam());
    if (box.bFlatField)
    {
        ASSERT_TRUE(qvtest::WriteFlatFieldFiles(m_Folder.SdkLibrary(), m_Folder.AppFolder()));
    }
    if (box.bBlockFile)
    {
        // The file's name taken by a folder: nobody, root included, can write it.
        std::filesystem::create_directories(m_Folder.AppFolder() + "sensors_parameters/" + kSerial + ".bin");
    }

    const qvtest::ChildResult result = Run({box.pszName, ending});
    const std::string shown = std::string(box.pszName) == "success" ? "box 1: " : "box 0: ";
    EXPECT_NE(result.out.find(shown), std::string::npos) << result.Describe();
    EXPECT_NE(result.out.find(box.pszText), std::string::npos) << result.Describe();
    EXPECT_NE(result.out.find("disable 0\nvisible windows after the disable: 0\n"), std::string::npos)
        << result.Describe();
    if (ending != "disable")
    {
        EXPECT_NE(result.out.find("close 0\n"), std::string::npos) << result.Describe();
    }
    EXPECT_NE(result.out.find("the host's loop returned\n"), std::string::npos) << result.Describe();
}

std::string RowName(const ::testing::TestParamInfo<std::tuple<Box, const char*>>& info)
{
    std::string name = std::string(std::get<0>(info.param).pszName) + "_" + std::get<1>(info.param);
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, QtHostUnderABox,
                         ::testing::Combine(::testing::ValuesIn(kBoxes), ::testing::ValuesIn(kEndings)),
                         RowName);

// ---- The host's QApplication deleted before the disable ---------------------------------------

TEST_F(QtHost, AnApplicationDeletedBeforeTheDisableLeavesTheDisableTheCloseAndTheNextEnableWorking)
{
    ASSERT_TRUE(qvtest::WriteFlatFieldFiles(m_Folder.SdkLibrary(), m_Folder.AppFolder()));
    const qvtest::ChildResult result = Run({"app-deleted"});
    EXPECT_NE(result.out.find("application deleted\ndisable 0\nclose 0\n"), std::string::npos)
        << result.Describe();
    EXPECT_NE(result.out.find("shown again\n"), std::string::npos) << result.Describe();
    EXPECT_NE(result.out.find("done\n"), std::string::npos) << result.Describe();
}

} // namespace
