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
#include <string>

namespace logs
{

namespace
{

constexpr std::size_t kMaxFileSize = 5 * 1024 * 1024;
constexpr std::size_t kMaxRotatedFiles = 3;
constexpr const char* kPattern = "[%Y-%m-%d %T][thread %t][%l]%v";
constexpr const char* kLineEnd = "\r\n"; // on every platform, as the file has always had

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
        m_Logger = std::make_shared<spdlog::logger>(detail::kLoggerName, std::move(sink));
        spdlog::register_logger(m_Logger);

        // After the registration, so the registered logger takes the pattern too.
        spdlog::set_formatter(std::make_unique<spdlog::pattern_formatter>(
            kPattern, spdlog::pattern_time_type::local, kLineEnd));
        m_Logger->flush_on(spdlog::level::err);
        m_Logger->set_level(spdlog::level::debug);
        spdlog::flush_every(std::chrono::seconds(3));
    }
    catch (const std::exception& e)
    {
        // spdlog::spdlog_ex when the file cannot be opened or rotated; anything else (memory or
        // threads exhausted) is treated alike: the host program must not fall over for its log.
        std::cout << "Log init failed: " << e.what() << std::endl;
    }
}

Log* Log::getInstance()
{
    if (m_instance == nullptr)
        m_instance = new Log();
    return m_instance;
}

void Log::Destroy()
{
    if (m_instance == nullptr)
        return;
    spdlog::drop(detail::kLoggerName);
    delete m_instance;
    m_instance = nullptr;
}

void Log::Flush()
{
    if (std::shared_ptr<spdlog::logger> logger = spdlog::get(detail::kLoggerName))
        logger->flush();
}

} // namespace logs
