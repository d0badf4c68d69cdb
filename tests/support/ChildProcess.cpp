// Runs a program as a child process with a bound, collects what it wrote and when it wrote its lines.
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <thread>

// posix_spawn below is given this, so the child inherits the test's environment, including any
// variables the test set.
extern char** environ;

namespace qvtest
{
namespace
{
using Clock = std::chrono::steady_clock;

// Reads what is there without blocking; false once the pipe is closed.
bool Drain(int fd, std::string& text)
{
    char buffer[4096];
    for (;;)
    {
        // A read that returns 0 is end of file and ends the loop with false. EAGAIN means the pipe
        // is empty but still open, so the result is true. Other errors are also reported as false.
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
        {
            text.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

const std::pair<std::string, Clock::time_point>* FindLine(const ChildResult& result, const std::string& line)
{
    // Only the first line equal to the text counts; later repeats of it are never looked at.
    for (const auto& entry : result.lines)
        if (entry.first == line)
            return &entry;
    return nullptr;
}
} // namespace

std::chrono::milliseconds ChildResult::EndedAfter(const std::string& mark) const
{
    const auto* entry = FindLine(*this, mark);
    // A missing mark gives -1 ms. For a line seen at t and an end seen at t + 120 ms, the result
    // is 120.
    if (entry == nullptr)
        return std::chrono::milliseconds(-1);
    return std::chrono::duration_cast<std::chrono::milliseconds>(ended - entry->second);
}

std::chrono::milliseconds ChildResult::Between(const std::string& from, const std::string& to) const
{
    const auto* first = FindLine(*this, from);
    const auto* second = FindLine(*this, to);
    if (first == nullptr || second == nullptr)
        return std::chrono::milliseconds(-1);
    // The result is negative when the `to` line arrived before the `from` line.
    return std::chrono::duration_cast<std::chrono::milliseconds>(second->second - first->second);
}

bool ChildResult::HasSanitizerReport() const
{
    // Only standard error is searched, for any of these texts anywhere in it.
    for (const char* text : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer",
                             "ThreadSanitizer: ", "runtime error: "})
        if (err.find(text) != std::string::npos)
            return true;
    return false;
}

std::string ChildResult::Describe() const
{
    std::string text;
    if (!bStarted)
        return "the program could not be started";
    if (bKilled)
        text = "killed after the bound ran out";
    else if (signal != 0)
        text = std::string("ended by signal ") + std::to_string(signal) + " (" + strsignal(signal) + ")";
    else
        text = "exited with status " + std::to_string(exitStatus);
    return text + "\n--- standard output:\n" + out + "\n--- standard error:\n" + err;
}

ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     std::chrono::milliseconds bound)
{
    ChildResult result;
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    // The close-on-exec flag keeps the pipe ends out of the child. The child keeps only the copies
    // made on descriptors 1 and 2.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        return result;

    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into words, so words must outlive the posix_spawn call. The vector ends with the
    // null entry that exec requires.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    pid_t pid = -1;
    // posix_spawn returns an error number instead of setting errno, so only the zero test matters
    // here.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write ends. Otherwise the pipes never reach end of file and Drain never
    // returns false.
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0)
    {
        close(outPipe[0]);
        close(errPipe[0]);
        return result;
    }
    result.bStarted = true;
    // Non-blocking reads let Drain stop at an empty pipe instead of waiting inside read.
    fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
    fcntl(errPipe[0], F_SETFL, O_NONBLOCK);

    const Clock::time_point deadline = Clock::now() + bound;
    bool bOutOpen = true;
    bool bErrOpen = true;
    bool bReaped = false;
    int status = 0;
    std::size_t lineStart = 0;
    // The loop runs until the child is reaped and both pipes have hit end of file, or until the
    // break below.
    while (!bReaped || bOutOpen || bErrOpen)
    {
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        // A short poll: the child's end is noticed by waitpid, which has no descriptor to poll.
        poll(fds, 2, 5);
        if (bOutOpen)
            bOutOpen = Drain(outPipe[0], result.out);
        if (bErrOpen)
            bErrOpen = Drain(errPipe[0], result.err);
        const Clock::time_point now = Clock::now();
        // lineStart keeps its place across rounds, so a line without its newline waits for a later
        // round. Each line takes the time of the round in which it was completed, so times are
        // only as fine as the 5 ms poll. Only standard output is split into lines.
        for (std::size_t end = result.out.find('\n', lineStart); end != std::string::npos;
             end = result.out.find('\n', lineStart))
        {
            result.lines.emplace_back(result.out.substr(lineStart, end - lineStart), now);
            lineStart = end + 1;
        }
        if (!bReaped && waitpid(pid, &status, WNOHANG) == pid)
        {
            bReaped = true;
            result.ended = now;
        }
        // Past the bound the child is killed and then waited for without WNOHANG, so it is always
        // reaped. ended is taken after the kill.
        if (!bReaped && now > deadline)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            bReaped = true;
            result.bKilled = true;
            result.ended = Clock::now();
        }
        // A grandchild that kept the pipes open must not hold the test either.
        if (bReaped && now > deadline)
            break;
    }
    close(outPipe[0]);
    close(errPipe[0]);
    // A child killed here reports SIGKILL as its signal. bKilled lets callers tell this apart from
    // a signal the child got on its own.
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

ChildResult WaitForChild(pid_t pid, std::chrono::milliseconds bound)
{
    ChildResult result;
    // The pid comes from the caller's own fork, so the child is taken as started.
    result.bStarted = true;
    const Clock::time_point deadline = Clock::now() + bound;
    int status = 0;
    // waitpid with WNOHANG returns 0 while the child is still running. The sleep below checks
    // every 10 ms, so ended can be up to about 10 ms late.
    while (waitpid(pid, &status, WNOHANG) == 0)
    {
        if (Clock::now() > deadline)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.bKilled = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    result.ended = Clock::now();
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

} // namespace qvtest
