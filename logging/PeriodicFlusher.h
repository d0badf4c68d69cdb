// A thread of the logging module that flushes one logger at a fixed period.
#pragma once

#include <spdlog/logger.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace logs
{

// Flushes its logger every period until it is destroyed: the source's own form of spdlog's
// flush_every, which would flush every logger of the process, the host's included.
//
// Threads: made and destroyed by its owner (the Log object, on the application's thread); the
// destructor wakes the flusher thread and joins it, so no thread of the logging module outlives
// the object, nor the library that holds the code. The logger is shared with its writers; the
// sink's mutex serialises the flushes with their writes. m_bStop is guarded by m_Mutex.
class PeriodicFlusher
{
public:
    // Starts the thread; throws std::system_error when no thread can be made.
    PeriodicFlusher(std::shared_ptr<spdlog::logger> logger, std::chrono::milliseconds period);
    ~PeriodicFlusher();
    PeriodicFlusher(const PeriodicFlusher&) = delete;
    PeriodicFlusher& operator=(const PeriodicFlusher&) = delete;

private:
    void Run();

    const std::shared_ptr<spdlog::logger> m_Logger;
    const std::chrono::milliseconds m_Period;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_bStop = false;
    std::thread m_Thread; // last: started once every member it reads exists
};

} // namespace logs
