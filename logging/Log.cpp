// The process-wide file logger: building it over the rotating log file, flushing, destroying.
#include "logging/Log.h"

#include "platform/LocalPath.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include <chrono>
#include <exception>
#include <iostream>
#include <mutex>
#include <new>
#include <string>
#include <utility>

namespace logs
{

namespace
{

// The logger is in no registry and its name appears in no entry; still, a name that no host
// would give its own loggers keeps it apart in spdlog's error reports.
constexpr const char* kLoggerName = "quorviktwain.ds:file_logger";
constexpr std::size_t kMaxFileSize = 5 * 1024 * 1024;
constexpr std::size_t kMaxRotatedFiles = 3;
constexpr const char* kPattern = "[%Y-%m-%d %T][thread %t][%l]%v";
constexpr const char* kLineEnd = "\r\n"; // on every platform, as the file has always had
constexpr std::chrono::seconds kFlushPeriod{3};

// Guards Log::m_instance, g_bFinished and the object's logger as the writers read it. A mutex
// with nothing to destroy: it must still work in the library's last destructor.
std::mutex g_Mutex;
// Set by Finish: from then on getInstance gives the object below and builds nothing.
bool g_bFinished = false;
// The object with logging off that getInstance gives after Finish (a worker thread that the host's
// exit left running may still log). It holds no resource, so it is never destroyed.
alignas(Log) unsigned char g_FinishedStorage[sizeof(Log)];

// The log file's full path, or an empty string when there is no home folder.
QString LogFilePath()
{
    QString path = QDir::toNativeSeparators(QDir::homePath());
    if (path.isEmpty())
        return path;
    if (!path.endsWith(QDir::separator()))
        path += QDir::separator();
    return path + QString("%1_twain_log.txt").arg("quorvik");
}

} // namespace

Log* Log::m_instance = nullptr;

Log::Log()
{
    try
    {
        const QString path = LogFilePath();
        // Logging is switched on by the user creating the file: never create it ourselves.
        if (path.isEmpty() || !QFileInfo::exists(path))
            return;

        // Rotate-on-open starts every run of the source in a fresh file.
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            platform::ToLocalPath(path), kMaxFileSize, kMaxRotatedFiles, true);
        auto logger = std::make_shared<spdlog::logger>(kLoggerName, std::move(sink));
        // The logger's own formatter: spdlog::set_pattern would re-pattern the host's loggers too.
        logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
            kPattern, spdlog::pattern_time_type::local, kLineEnd));
        logger->flush_on(spdlog::level::err);
        logger->set_level(spdlog::level::debug);
        m_pFlusher = std::make_unique<PeriodicFlusher>(logger, kFlushPeriod);
        m_Logger = std::move(logger);
    }
    catch (const std::exception& e)
    {
        // spdlog::spdlog_ex when the file cannot be opened or rotated; anything else (memory or
        // threads exhausted) is treated alike: the host program must not fall over for its log.
        std::cout << "Log init failed: " << e.what() << std::endl;
    }
}

Log::Log(LoggingOff) {}

Log::~Log()
{
    // The flusher goes first: it holds the logger too. The last reference closes the file,
    // which writes what was buffered.
    m_pFlusher.reset();
}

Log* Log::getInstance()
{
    const std::lock_guard<std::mutex> lock(g_Mutex);
    if (m_instance == nullptr)
        m_instance = g_bFinished ? new (g_FinishedStorage) Log(LoggingOff{}) : new Log();
    return m_instance;
}

void Log::Destroy()
{
    Log* pLog = nullptr;
    {
        const std::lock_guard<std::mutex> lock(g_Mutex);
        if (m_instance == nullptr || g_bFinished)
            return;
        std::swap(pLog, m_instance);
    }
    // Outside the lock: writers on other threads go on finding no logger meanwhile.
    delete pLog;
}

void Log::Finish()
{
    Log* pLog = nullptr;
    {
        const std::lock_guard<std::mutex> lock(g_Mutex);
        if (g_bFinished)
            return;
        g_bFinished = true;
        std::swap(pLog, m_instance);
    }
    delete pLog;
}

void Log::Flush()
{
    if (const std::shared_ptr<spdlog::logger> logger = CurrentLogger())
        logger->flush();
}

std::shared_ptr<spdlog::logger> Log::CurrentLogger()
{
    const std::lock_guard<std::mutex> lock(g_Mutex);
    return m_instance != nullptr ? m_instance->m_Logger : nullptr;
}

namespace
{
// The library's unloading (dlclose, or the process's exit) ends logging. The lowest priority
// makes this the last of the library's destructors, so the lines that the others write on their
// way out (the entry point's unload handler, say) still reach the file.
__attribute__((destructor(101))) void FinishLoggingAtUnload()
{
    Log::Finish();
}
} // namespace

} // namespace logs
