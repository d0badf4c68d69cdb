// A thread of the logging module that flushes one logger at a fixed period.
#include "logging/PeriodicFlusher.h"

#include <utility>

namespace logs
{

PeriodicFlusher::PeriodicFlusher(std::shared_ptr<spdlog::logger> logger, std::chrono::milliseconds period)
    : m_Logger(std::move(logger)), m_Period(period), m_Thread(&PeriodicFlusher::Run, this)
{
}

PeriodicFlusher::~PeriodicFlusher()
{
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_bStop = true;
    }
    m_Wake.notify_one();
    m_Thread.join();
}

void PeriodicFlusher::Run()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (!m_Wake.wait_for(lock, m_Period, [this] { return m_bStop; }))
    {
        // Not under our mutex: a flush may wait for the sink while a writer holds it.
        lock.unlock();
        m_Logger->flush();
        lock.lock();
    }
}

} // namespace logs
