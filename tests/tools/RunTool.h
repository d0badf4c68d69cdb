// Runs a command-line tool as a child process through the shell and collects what it printed.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace qvtest
{

struct RunResult
{
    int status = -1; // the exit status; -1 when the tool did not exit normally or could not start
    std::string out;
    std::string err;
};

// The text as one shell word.
inline std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// Runs the command line (already quoted) with its standard error sent to errFile, which is read back.
inline RunResult RunCommand(const std::string& commandLine, const std::string& errFile)
{
    RunResult result;
    const std::string command = commandLine + " 2>" + quoted(errFile);
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[512];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream errStream(errFile);
    std::stringstream errText;
    errText << errStream.rdbuf();
    result.err = errText.str();
    return result;
}

// Starts the command line (already quoted) through the shell, which is replaced by it, so the id is
// the tool's own and a signal sent to it reaches the tool (a shell's background job would ignore
// SIGINT). Its standard output and error go to the files. The child's id, or -1.
inline pid_t StartCommand(const std::string& commandLine, const std::string& outFile,
                          const std::string& errFile)
{
    const std::string script = "exec " + commandLine + " >" + quoted(outFile) + " 2>" + quoted(errFile);
    const pid_t pid = fork();
    if (pid == 0)
    {
        execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Checks the condition every 10 ms until it holds, for at most `bound`; true when it held.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The user that the tests run a tool as where root would pass any permission check ("nobody").
constexpr int kUnprivilegedId = 65534;

// Only root can become another user (and mount a file system).
inline bool IsRoot()
{
    return geteuid() == 0;
}

// The command prefix that runs the rest of a command line as that user, without root's groups.
inline std::string AsUnprivilegedUser()
{
    const std::string id = std::to_string(kUnprivilegedId);
    return "setpriv --reuid=" + id + " --regid=" + id + " --clear-groups -- ";
}

} // namespace qvtest
