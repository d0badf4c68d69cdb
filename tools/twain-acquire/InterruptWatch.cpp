// InterruptWatch: SIGINT and SIGTERM for twain-acquire, taken by a thread of their own, with a bound.
#include "tools/twain-acquire/InterruptWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace tools
{
namespace
{
const char* signalName(int signal)
{
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

// Waits for one of the two descriptors; 0 for the first, 1 for the second, -1 when the time ran out.
int waitFor(int first, int second, int timeoutMs)
{
    pollfd fds[2] = {{first, POLLIN, 0}, {second, POLLIN, 0}};
    for (;;)
    {
        const int n = poll(fds, 2, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        // Stopping wins: the program is past its last call of the source.
        if (fds[1].revents != 0)
            return 1;
        return 0;
    }
}

// The number of the signal the descriptor holds, 0 when none could be read.
int readSignal(int signalFd)
{
    signalfd_siginfo info{};
    for (;;)
    {
        const ssize_t n = read(signalFd, &info, sizeof info);
        if (n < 0 && errno == EINTR)
            continue;
        return n == static_cast<ssize_t>(sizeof info) ? static_cast<int>(info.ssi_signo) : 0;
    }
}

[[noreturn]] void endNow(const std::string& message, int signal)
{
    // Straight to the descriptor: the program's thread may be inside the standard streams.
    const std::string text = "twain-acquire: " + message + "\n";
    ssize_t written = write(STDERR_FILENO, text.data(), text.size());
    (void)written;
    _exit(128 + signal);
}
} // namespace

InterruptWatch::InterruptWatch(std::chrono::milliseconds bound) : m_Bound(bound)
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, &m_OldMask);
    int stop[2] = {-1, -1};
    int wake[2] = {-1, -1};
    m_SignalFd = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (m_SignalFd < 0 || pipe2(stop, O_CLOEXEC) != 0 || pipe2(wake, O_CLOEXEC) != 0)
    {
        // Without a watch the signals do what they always do: end the process.
        for (int fd : {m_SignalFd, stop[0], stop[1], wake[0], wake[1]})
            if (fd >= 0)
                close(fd);
        m_SignalFd = -1;
        pthread_sigmask(SIG_SETMASK, &m_OldMask, nullptr);
        return;
    }
    m_StopRead = stop[0];
    m_StopWrite = stop[1];
    m_WakeRead = wake[0];
    m_WakeWrite = wake[1];
    m_Thread = std::thread(&InterruptWatch::watch, this);
}

InterruptWatch::~InterruptWatch()
{
    if (m_Thread.joinable())
    {
        ssize_t written = write(m_StopWrite, "s", 1);
        (void)written;
        m_Thread.join();
    }
    for (int fd : {m_SignalFd, m_StopRead, m_StopWrite, m_WakeRead, m_WakeWrite})
        if (fd >= 0)
            close(fd);
    // A signal that came after the thread stopped is delivered now, as to any program.
    pthread_sigmask(SIG_SETMASK, &m_OldMask, nullptr);
}

void InterruptWatch::watch()
{
    int signal = 0;
    while (signal == 0)
    {
        if (waitFor(m_SignalFd, m_StopRead, -1) != 0)
            return;
        signal = readSignal(m_SignalFd);
    }
    m_Signal.store(signal, std::memory_order_release);
    ssize_t written = write(m_WakeWrite, "i", 1);
    (void)written;

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + m_Bound;
    const std::string bound = m_Bound.count() % 1000 == 0 ? std::to_string(m_Bound.count() / 1000) + " s"
                                                          : std::to_string(m_Bound.count()) + " ms";
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const int woken =
            left.count() > 0 ? waitFor(m_SignalFd, m_StopRead, static_cast<int>(left.count())) : -1;
        if (woken == 1)
            return;
        if (woken == -1)
            endNow(std::string("interrupted by ") + signalName(signal) +
                       ": the source did not return within " + bound + ", so it is left open; ending at once",
                   signal);
        const int second = readSignal(m_SignalFd);
        if (second != 0)
            endNow(std::string("interrupted again by ") + signalName(second) +
                       ": ending at once, the source left open",
                   second);
    }
}

} // namespace tools
