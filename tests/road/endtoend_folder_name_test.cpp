// An application folder whose path holds letters beyond ASCII and a space: every file of the source
// (the SDK, the bridge, the sensor's parameter and flat-field files, the log) is found under it, and
// an image goes the whole road.
#include "tests/support/EndToEnd.h"
#include "tests/support/ParameterFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

// "Dätä Ordner", spelled in UTF-8 bytes so the test does not depend on the source file's encoding.
const std::string kFolderName = "D\xC3\xA4t\xC3\xA4 Ordner";

class FolderName : public qvtest::EndToEndTest
{
protected:
    FolderName() : EndToEndTest(kFolderName) {}

    // The first sensor's own parameters and flat-field image, as the SDK gives them.
    struct SensorFiles
    {
        _tDeviceParameters parameters{};
        std::string ffc;
    };
    SensorFiles ReadSensor()
    {
        SensorFiles files;
        EXPECT_EQ(m_Sim.InitLib(0), 1);
        Sensa2_DEVICE_ENTRY entries[8] = {};
        std::int32_t found = 8;
        EXPECT_EQ(m_Sim.SearchDevices(entries, &found, 0x1FF), 1);
        SENSA2_HANDLE hDevice = nullptr;
        if (found < 1 || m_Sim.OpenDevice(entries[0], &hDevice, 0) != 1)
        {
            ADD_FAILURE() << "no sensor: " << m_Sim.LastErrorText();
            return files;
        }
        EXPECT_EQ(m_Sim.GetParameters(hDevice, &files.parameters), 1);
        int size = 0;
        EXPECT_EQ(m_Sim.GetFfcSize(hDevice, &size), 1);
        files.ffc.resize(static_cast<std::size_t>(size));
        EXPECT_EQ(m_Sim.DownloadFfc(hDevice, tSensa2FfcLocation::Location0, files.ffc.data(), size), 1);
        m_Sim.CloseDevice(hDevice);
        EXPECT_TRUE(m_Sim.LoadScenario(Scenario()));
        return files;
    }
};

TEST_F(FolderName, EveryFileIsFoundAndAnImageGoesTheWholeRoad)
{
    m_Folder.EnableLog();
    ASSERT_NE(m_Folder.AppFolder().find(kFolderName), std::string::npos);
    const SensorFiles files = ReadSensor();
    const std::string parameterFile = m_Folder.AppFolder() + "sensors_parameters/001AB2FF.bin";
    const std::string ffcFile = m_Folder.AppFolder() + "sensors_ffc/001AB2FF.FFC";
    qvtest::WriteTextFile(parameterFile, qvtest::ParameterFileBytes(files.parameters));
    qvtest::WriteTextFile(ffcFile, files.ffc);

    std::vector<qvtest::RawImage> raws = qvtest::TakeExposures(m_Sim, Scenario(), 1);
    ASSERT_EQ(raws.size(), 1u);
    qvtest::Pixels expected;
    {
        qvtest::Bridge bridge(m_Folder.ProcessingFolder());
        ASSERT_TRUE(bridge.IsLoaded());
        expected = qvtest::Expected(bridge, m_Sim, raws[0], 8);
    }

    // The manager hands DAT_ENTRYPOINT before MSG_OPENDS; both need the SDK and the bridge loaded.
    const TW_UINT32 app = OpenApplication();
    Enable(app);
    qvtest::Pixels got;
    ASSERT_EQ(Native(app, got), TWRC_XFERDONE) << "condition " << m_Manager.ConditionCode(app);
    qvtest::ExpectSameImage(got, expected, "image");
    TW_PENDINGXFERS xfers{};
    ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    // The last close destroys the logger, which puts every entry into the file.
    Release(app);
    m_Opened.clear();

    const std::string log = qvtest::ReadTextFile(m_Folder.LogPath());
    EXPECT_NE(log.find("LoadParameters open file " + parameterFile), std::string::npos) << log;
    EXPECT_NE(log.find("CheckFfcExist FFC found: true"), std::string::npos) << log;
    EXPECT_NE(log.find("LoadFfc success for device"), std::string::npos) << log;
    EXPECT_NE(log.find("imageprocessing::LoadProcessingLibrary " + m_Folder.ProcessingFolder()),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("m_pLibrary->load()"), std::string::npos) << log;
    EXPECT_EQ(log.find("error opening file"), std::string::npos) << log;
}

} // namespace
