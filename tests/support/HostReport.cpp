/*
 * Unbuffered step lines on standard output, and one sticky flag of any failed step.
 */
#include "tests/support/HostReport.h"

#include <unistd.h>

#include <cstdio>

namespace qvtest
{

namespace
{
bool g_bFailed = false;
}

void Say(const std::string& text)
{
    const std::string line = text + "\n";
    // write skips stdio's buffer, so the test sees each line at once.
    if (write(STDOUT_FILENO, line.data(), line.size()) < 0)
        std::perror("write");
}

void Expect(bool bOk, const std::string& text)
{
    if (bOk)
        return;
    g_bFailed = true;
    Say("host failed: " + text);
}

int HostStatus()
{
    return g_bFailed ? 1 : 0;
}

} // namespace qvtest
