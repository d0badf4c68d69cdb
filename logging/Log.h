// The process-wide file logger and its formatted Info, Warn and Error calls.
#pragma once

#include "logging/PeriodicFlusher.h"

#include <fmt/core.h>
#include <spdlog/logger.h>

#include <memory>
#include <type_traits>

namespace logs
{

namespace detail
{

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

} // namespace detail

// The one diagnostic log of the process: "quorvik_twain_log.txt" in the home folder, written
// only when that file already exists, rotated at 5 MiB and at every build of the object.
//
// The source lives in a host that may use spdlog itself, through the same shared library. So the
// logger touches nothing of spdlog's process-wide state: it is not in spdlog's registry (a host's
// logger of any name stays the host's, and ours cannot be dropped or re-patterned by the host),
// its pattern is its own formatter's and its periodic flush its own thread's (PeriodicFlusher).
//
// Threads: getInstance (every logger() call), Info, Warn, Error and Flush run on any thread, the
// sensors' acquisition and event threads included. Destroy and Finish run on the application's
// thread: DS_Entry destroys the object once the last source object is gone and no sensor's thread
// runs, Finish comes with the library's unloading. m_instance and the current logger are guarded
// by one mutex of the module, held only to read or change them (getInstance builds the object
// under it); the logger itself is shared, so a worker that logs while Destroy runs writes into a
// logger that lives until its call is done, or finds none and drops the line. A log call after
// Destroy, on whatever thread, builds the object again (the file is rotated once more and a new
// flusher thread starts), which lives until the next Destroy or Finish; after Finish the line is
// dropped. The sink's mutex and the atomic levels guard the writes.
class Log
{
public:
    // Builds the logger when the log file exists; spdlog's errors do not leave it.
    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // The single object; built on the first call and again on the first call after Destroy. After
    // Finish it is an object with logging off, which holds nothing.
    static Log* getInstance();
    // Closes the log (flushing it), stops the flusher and deletes the object; nothing when there is
    // no object.
    static void Destroy();
    // Destroy for good, when the library goes: nothing the module made may survive its unloading.
    static void Finish();

    // Puts every entry written so far into the file; nothing while logging is off.
    void Flush();

    // None of them uses the object: a call through a pointer that Destroy is deleting on another
    // thread still finds the current logger, or none.
    template <typename... Args> void Info(const char* text, const Args&... args)
    {
        Write(spdlog::level::info, text, args...);
    }
    template <typename... Args> void Warn(const char* text, const Args&... args)
    {
        Write(spdlog::level::warn, text, args...);
    }
    template <typename... Args> void Error(const char* text, const Args&... args)
    {
        Write(spdlog::level::err, text, args...);
    }

private:
    struct LoggingOff
    {
    };
    explicit Log(LoggingOff);

    // The logger of the current object while logging is on, else empty.
    static std::shared_ptr<spdlog::logger> CurrentLogger();

    template <typename... Args>
    static void Write(spdlog::level::level_enum level, const char* text, const Args&... args)
    {
        const std::shared_ptr<spdlog::logger> logger = CurrentLogger();
        if (!logger)
            return;
        // spdlog catches its own formatting and write errors and hands them to the logger's error
        // handler, so neither a bad format text nor a full disk reaches the caller.
        if constexpr (sizeof...(Args) == 0)
            logger->log(level, spdlog::string_view_t(text)); // written as it stands, braces too
        else
            logger->log(level, fmt::runtime(text), detail::FormatArg(args)...);
    }

    // Empty while logging is off.
    std::shared_ptr<spdlog::logger> m_Logger;
    // Flushes m_Logger every 3 seconds while logging is on; joined by the destructor.
    std::unique_ptr<PeriodicFlusher> m_pFlusher;

    static Log* m_instance;
};

// The log every module writes to: `logger()->Info(...)` after `using logs::logger;`.
inline Log* logger()
{
    return Log::getInstance();
}

} // namespace logs
