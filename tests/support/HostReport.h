// What a host program run by a test as a child process reports: one line per step on its standard
// output, and whether every step went as the source promises (its exit status).
// Threads: the host's main thread.
#pragma once

#include <string>

namespace qvtest
{

// One line on standard output, written at once (the test reads, and may time, the lines as they come).
void Say(const std::string& text);

// A step that went wrong is said ("host failed: ...") and remembered; the host goes on.
void Expect(bool bOk, const std::string& text);

// The host's exit status: 1 once a step went wrong, else 0.
int HostStatus();

} // namespace qvtest
