// How long the process's one Simulation lives: from the first call until the library's static objects
// go and no call runs any more, whichever comes later.
#pragma once

namespace sensa2sim
{

class Simulation;

// Held by every exported call for as long as it runs (each Call holds one). A real SDK's globals are
// not freed under a call that still runs; ours would be, since a host may end the process (exit, a
// return from main) with a thread still inside a call, an acquisition thread fetching its image for
// example, while the exit handlers destroy the library's static objects. So the simulation is not a
// static object: the end of the statics (at the library's unloading or the process's exit) frees it
// when no call runs, otherwise the last call to leave does. A call that comes after the end finds a
// fresh simulation (no sensor open), freed again when it leaves.
//
// Threads: any; one lock of its own, which is never destroyed and never held while waiting.
class SimulationLifetime
{
public:
    SimulationLifetime();
    ~SimulationLifetime();
    SimulationLifetime(const SimulationLifetime&) = delete;
    SimulationLifetime& operator=(const SimulationLifetime&) = delete;

    // The library's static objects are going (its unloading, or the process's exit): frees the
    // simulation now when no call runs, otherwise leaves that to the last call.
    static void StaticsEnd();
};

} // namespace sensa2sim
