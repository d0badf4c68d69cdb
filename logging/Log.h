// The process-wide file logger and its formatted Info, Warn and Error calls.
#pragma once

#include <fmt/core.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <type_traits>

namespace logs
{

namespace detail
{

// The name under which the file logger lives in spdlog's registry. Every call looks it up
// there, so a call made while logging is off, or after Destroy, finds nothing and returns.
inline constexpr const char* kLoggerName = "file_logger";

// fmt 9 no longer formats enumerations by themselves: hand it their number instead. The unary
// plus keeps a char-based enumeration from being written as a character. Every other argument
// goes through untouched, by reference.
template <typename T> decltype(auto) FormatArg(const T& value)
{
    if constexpr (std::is_enum_v<T>)
        return +static_cast<std::underlying_type_t<T>>(value);
    else
        return (value);
}

template <typename... Args> void Write(spdlog::level::level_enum level, const char* text, const Args&... args)
{
    std::shared_ptr<spdlog::logger> logger = spdlog::get(kLoggerName);
    if (!logger)
        return;
    // spdlog catches its own formatting and write errors and hands them to its error handler,
    // so neither a bad format text nor a full disk reaches the caller.
    if constexpr (sizeof...(Args) == 0)
        logger->log(level, spdlog::string_view_t(text)); // written as it stands, braces too
    else
        logger->log(level, fmt::runtime(text), FormatArg(args)...);
}

} // namespace detail

// The one diagnostic log of the process: "quorvik_twain_log.txt" in the home folder, written
// only when that file already exists, rotated at 5 MiB and at every build of the object.
//
// Threads: getInstance and Destroy run on the application's thread (the first getInstance
// before any worker exists). Info, Warn, Error and Flush may run on any thread; they take no
// lock of their own: spdlog's registry, the sink's mutex and the atomic levels guard them.
class Log
{
public:
    // Builds the logger when the log file exists; spdlog's errors do not leave it.
    Log();
    ~Log() = default;
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // The single object; built on the first call and again on the first call after Destroy.
    static Log* getInstance();
    // Unregisters the logger and deletes the object; nothing when there is no object.
    static void Destroy();

    // Puts every entry written so far into the file; nothing while logging is off.
    void Flush();

    template <typename... Args> void Info(const char* text, const Args&... args)
    {
        detail::Write(spdlog::level::info, text, args...);
    }
    template <typename... Args> void Warn(const char* text, const Args&... args)
    {
        detail::Write(spdlog::level::warn, text, args...);
    }
    template <typename... Args> void Error(const char* text, const Args&... args)
    {
        detail::Write(spdlog::level::err, text, args...);
    }

private:
    // Empty while logging is off; the registry holds the other reference.
    std::shared_ptr<spdlog::logger> m_Logger;

    static Log* m_instance;
};

} // namespace logs
