// The parameter and flat-field files in data folders that a group shares, laid out as an installation
// leaves them: every member writes files that the group may replace, whatever the member's umask; a
// user outside the group still reads them, gets a downloaded flat-field image for as long as the
// sensor stays open, and is told, for each file not written, its path, the system's reason and the
// group to join. Each user is a child process made for the test (root only).
#include "tests/support/DeviceFixture.h"
#include "tests/support/SharedDataUsers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace
{

using qvtest::StatOf;

const char* const kScenario = "sensor id=001AB2FF size=64x48 type=6 exposure=manual\n";

class DeviceSharedFiles : public qvtest::DeviceTest
{
protected:
    // Nothing is loaded here: each user's child process loads the SDK and opens the sensor itself.
    void SetUp() override
    {
        if (!users.Made())
            GTEST_SKIP() << users.Error();
        users.LayOutAsInstalled(env.AppFolder());
    }

    // In the child: the SDK, and the sensor opened as the sensor search opens it.
    void OpenSensor()
    {
        ASSERT_NO_FATAL_FAILURE(LoadSdk());
        ASSERT_NO_FATAL_FAILURE(Start(kScenario));
        device = Open();
        ASSERT_TRUE(device);
    }
    // In the child, at its end: the sensor released and the log written out; the log's text.
    std::string CloseSensor(const std::string& home)
    {
        device.reset();
        logs::Log::getInstance()->Flush();
        return qvtest::ReadTextFile(home + "/quorvik_twain_log.txt");
    }

    std::string ParameterFile() const { return env.AppFolder() + "sensors_parameters/001AB2FF.bin"; }
    std::string FfcFile() const { return env.AppFolder() + "sensors_ffc/001AB2FF.FFC"; }

    qvtest::SharedDataUsers users;
    qvtest::DevicePtr device;
};

// Two members under a umask that keeps everybody else out: each one's parameter and flat-field files
// are writable by the group and the group's; the second member replaces the first one's files.
TEST_F(DeviceSharedFiles, MembersWriteFilesOfTheGroupThatTheOtherMembersReplace)
{
    std::string previousFfc;
    for (int member = 0; member < 2; ++member)
    {
        SCOPED_TRACE("member " + std::to_string(member));
        const std::string home = users.MakeHome(env.Root(), users.Member(member));
        const qvtest::ChildResult result =
            users.RunAs(users.Member(member), 077, home,
                        [&]
                        {
                            ASSERT_NO_FATAL_FAILURE(OpenSensor());
                            _tDeviceParameters parameters{};
                            parameters.IntegrationTime = 100 + member;
                            EXPECT_TRUE(device->SaveParameters(parameters));
                            EXPECT_EQ(device->GetFileError(), "");
                            EXPECT_TRUE(device->DownloadFfcFromFlash(
                                member == 0 ? tSensa2FfcLocation::Location0 : tSensa2FfcLocation::Location1));
                            EXPECT_EQ(device->GetFileError(), "");
                            CloseSensor(home);
                        });
        ASSERT_EQ(result.exitStatus, 0);
        for (const std::string& path : {ParameterFile(), FfcFile()})
        {
            EXPECT_EQ(StatOf(path).st_uid, users.Member(member).Uid) << path;
            EXPECT_EQ(StatOf(path).st_gid, users.Group()) << path;
            EXPECT_EQ(StatOf(path).st_mode & 07777, 0664u) << path;
        }
        // Big-endian IntegrationTime at offset 4.
        EXPECT_EQ(qvtest::ReadTextFile(ParameterFile()).substr(4, 4),
                  std::string("\0\0\0", 3) + char(100 + member));
        const std::string ffc = qvtest::ReadTextFile(FfcFile());
        EXPECT_NE(ffc, previousFfc);
        previousFfc = ffc;
    }
}

// A member stored the sensor's parameters; the user outside the group opens the sensor with them,
// cannot store changed ones, and gets a downloaded flat-field image loaded although its file cannot be
// stored: each refusal with the path, the system's reason and the group to join, in the text the
// dialog shows and in the log.
TEST_F(DeviceSharedFiles, AUserOutsideTheGroupGetsTheFlatFieldForTheSessionAndIsToldWhyNothingIsStored)
{
    const std::string memberHome = users.MakeHome(env.Root(), users.Member(0));
    ASSERT_EQ(users
                  .RunAs(users.Member(0), 022, memberHome,
                         [&]
                         {
                             ASSERT_NO_FATAL_FAILURE(OpenSensor());
                             _tDeviceParameters parameters{};
                             parameters.IntegrationTime = 321;
                             EXPECT_TRUE(device->SaveParameters(parameters));
                             CloseSensor(memberHome);
                         })
                  .exitStatus,
              0);
    const std::string stored = qvtest::ReadTextFile(ParameterFile());

    const std::string remedy = ": Permission denied; ask your administrator to add you to the group " +
                               users.GroupName() + ", then log in again";
    const std::string home = users.MakeHome(env.Root(), users.Outsider());
    const qvtest::ChildResult result = users.RunAs(
        users.Outsider(), 022, home,
        [&]
        {
            ASSERT_NO_FATAL_FAILURE(OpenSensor());
            _tDeviceParameters parameters{};
            EXPECT_TRUE(device->LoadParameters(parameters));
            EXPECT_EQ(parameters.IntegrationTime, 321);
            parameters.IntegrationTime = 654;
            EXPECT_FALSE(device->SaveParameters(parameters));
            EXPECT_EQ(device->GetFileError(), ParameterFile() + remedy);

            EXPECT_FALSE(device->CheckFfcExist());
            EXPECT_TRUE(device->DownloadFfcFromFlash(tSensa2FfcLocation::Location0));
            EXPECT_TRUE(device->IsFfcLoaded());
            EXPECT_EQ(device->GetFileError(), FfcFile() + remedy);

            const std::string log = CloseSensor(home);
            EXPECT_EQ(qvtest::CountLines(log, "[error]QuorvikDevice::SaveParameters error opening file " +
                                                  ParameterFile() + remedy + "\r"),
                      1)
                << log;
            EXPECT_EQ(qvtest::CountLines(log, "[error]QuorvikDevice::LoadFfc error opening file " +
                                                  FfcFile() + remedy + "\r"),
                      1)
                << log;
        });
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(qvtest::ReadTextFile(ParameterFile()), stored);
    EXPECT_FALSE(std::filesystem::exists(FfcFile()));
}

} // namespace
