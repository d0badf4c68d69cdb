// Runs a program as a child process with a bound, collects what it wrote and when it wrote its lines.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace qvtest
{

struct ChildResult
{
    bool bStarted = false; // the program could be started
    bool bKilled = false;  // the bound ran out: the child was killed
    int exitStatus = -1;   // the status it exited with; -1 when it did not exit normally
    int signal = 0;        // the signal that ended it, 0 when it exited
    std::string out;       // its standard output
    std::string err;       // its standard error
    // The arrival of each whole line of standard output, and the end of the child, on the steady clock.
    std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> lines;
    std::chrono::steady_clock::time_point ended;

    // How long after the line `mark` the child ended; a negative duration when the line never came.
    std::chrono::milliseconds EndedAfter(const std::string& mark) const;
    // How long after the line `from` the line `to` came; negative when either never came.
    std::chrono::milliseconds Between(const std::string& from, const std::string& to) const;
    // A sanitizer's report or a runtime error in what it wrote on standard error.
    bool HasSanitizerReport() const;
    // What a failing test prints: how it ended and what it wrote.
    std::string Describe() const;
};

// Runs `program` with `arguments` (no shell), inheriting the environment, and waits for it at most
// `bound`; a child still running then is killed (and reported so), so a hang never holds the test.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     std::chrono::milliseconds bound);

// Waits at most `bound` for `pid`, a child this process forked; a child still running then is killed
// (and reported so). Only bStarted, bKilled, exitStatus, signal and ended are filled.
ChildResult WaitForChild(pid_t pid, std::chrono::milliseconds bound);

} // namespace qvtest
