// Runs a command-line tool as a child process through the shell and collects what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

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

} // namespace qvtest
