// InterruptWatch: SIGINT and SIGTERM for twain-acquire, taken by a thread of their own, with a bound.
#pragma once

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace tools
{

// While it exists, SIGINT and SIGTERM do not interrupt any thread: they are blocked in the thread that
// made the watch and so in every thread made after it from there (the source's and Qt's included),
// and a thread of the watch takes them from a signal descriptor. The first one sets Interrupted() and
// makes WakeDescriptor() readable, so a Qt event loop that runs inside one of the source's calls
// (a modal box) can notice it; the program then stops waiting and winds the source down.
//
// A source that does not return from the call it is in cannot be wound down: once the bound has passed
// after the first signal (or at a second signal), the watch's thread says that the source did not
// return and ends the process at once with 128 + the signal's number (130 for SIGINT, 143 for SIGTERM)
// through _exit, which runs no exit handler and no static destructor: the source's own exit-time
// teardown must not run while the program's thread is still inside one of its calls.
// A signal that is ignored when the watch starts (a background job of a shell) stays ignored.
//
// Ownership: ImagingProgram::Run makes one for its duration; it owns its thread and descriptors.
// Threads: made and destroyed on the program's thread, which must be the only thread of the process
// then (a thread that already exists keeps the signals unblocked); Interrupted() and Signal() are
// read from any thread; the watch's thread touches only atomics and its descriptors.
class InterruptWatch
{
public:
    static constexpr std::chrono::milliseconds kBound{4000};

    explicit InterruptWatch(std::chrono::milliseconds bound = kBound);
    // Stops the watch's thread and gives the thread its earlier signal mask back.
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // A SIGINT or SIGTERM came.
    bool Interrupted() const { return m_Signal.load(std::memory_order_acquire) != 0; }
    // The first signal's number, 0 before one came.
    int Signal() const { return m_Signal.load(std::memory_order_acquire); }
    // Readable from the first signal on, and stays so (nothing reads it): a descriptor for a Qt
    // socket notifier made at any time. -1 when the watch could not be set up.
    int WakeDescriptor() const { return m_WakeRead; }

private:
    void watch();

    const std::chrono::milliseconds m_Bound;
    sigset_t m_OldMask{};
    int m_SignalFd = -1;
    int m_StopRead = -1;
    int m_StopWrite = -1;
    int m_WakeRead = -1;
    int m_WakeWrite = -1;
    std::atomic<int> m_Signal{0};
    std::thread m_Thread;
};

} // namespace tools
