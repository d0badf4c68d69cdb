// A host that logs through spdlog itself, the shared library the source uses too: its loggers keep
// their pattern and their names while the source logs and after it is gone, and spdlog's
// process-wide defaults stay as the host set them. Each test is a process of its own.
#include "tests/support/InstalledAppFolder.h"
#include "tests/support/ManagerWithBuiltSource.h"

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace
{

// A logger of the host's, registered under its name, writing into a string.
struct HostLogger
{
    explicit HostLogger(const std::string& name, const std::string& pattern)
        : logger(
              std::make_shared<spdlog::logger>(name, std::make_shared<spdlog::sinks::ostream_sink_mt>(out)))
    {
        logger->set_pattern(pattern);
        spdlog::register_logger(logger);
    }
    std::ostringstream out;
    std::shared_ptr<spdlog::logger> logger;
};

class HostLogging : public ::testing::Test
{
protected:
    // The source loaded, opened and closed by one application (logging on), then unloaded; the
    // host logs once while the source is open.
    void RunTheSource(const std::shared_ptr<spdlog::logger>& host)
    {
        m_Folder.EnableLog();
        dsm::DataSourceManager& dsm = m_Manager.Dsm();
        ASSERT_TRUE(m_Manager.IsLoaded()) << m_Manager.LastError();
        const TW_UINT32 app = m_Manager.AddApplication();
        ASSERT_EQ(dsm.OpenSource(app), TWRC_SUCCESS) << m_Manager.LastError();
        host->info("while");
        ASSERT_EQ(dsm.CloseSource(app), TWRC_SUCCESS);
        dsm.UnloadSource();
    }

    std::string SourceLog() const { return qvtest::ReadTextFile(m_Folder.LogPath()); }

    qvtest::InstalledAppFolder m_Folder;
    qvtest::ManagerWithBuiltSource m_Manager;
};

TEST_F(HostLogging, TheHostsPatternAndSpdlogsDefaultsOutliveTheSource)
{
    HostLogger host("host", "HOST %v");
    host.logger->info("before");
    RunTheSource(host.logger);
    host.logger->info("after");

    EXPECT_EQ(host.out.str(), "HOST before\nHOST while\nHOST after\n");
    EXPECT_NE(SourceLog().find("][info]\nDS_Entry:  First time quorviktwain DS is opened\r\n"),
              std::string::npos)
        << SourceLog();
    // A logger the host makes afterwards through spdlog's registry gets spdlog's own pattern.
    std::ostringstream later;
    auto pLater = spdlog::create<spdlog::sinks::ostream_sink_mt>("later", later);
    pLater->info("made later");
    EXPECT_NE(later.str().find("] [later] [info] made later\n"), std::string::npos) << later.str();
    EXPECT_EQ(spdlog::get_level(), spdlog::level::info);
}

TEST_F(HostLogging, AHostLoggerUnderTheSourcesOldNameStaysTheHostsAndGetsNoSourceLine)
{
    HostLogger twin("file_logger", "TWIN %v");
    RunTheSource(twin.logger);

    EXPECT_EQ(twin.out.str(), "TWIN while\n");
    EXPECT_EQ(spdlog::get("file_logger"), twin.logger) << "the source dropped the host's logger";
    EXPECT_NE(SourceLog().find("DS_Entry:  First time quorviktwain DS is opened"), std::string::npos)
        << SourceLog();
    EXPECT_NE(SourceLog().find("ds: DS_Entry Log::Destroy()"), std::string::npos) << SourceLog();
}

} // namespace
