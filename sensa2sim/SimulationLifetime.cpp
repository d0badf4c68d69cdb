// How long the process's one Simulation lives.
#include "sensa2sim/SimulationLifetime.h"

#include "sensa2sim/Simulation.h"

#include <mutex>
#include <type_traits>

namespace sensa2sim
{
namespace
{
// None of these has a destructor: they stay usable after the library's static objects went.
static_assert(std::is_trivially_destructible_v<std::mutex>, "the lock outlives the static objects");
std::mutex g_Mutex;
Simulation* g_pSimulation = nullptr; // guarded by g_Mutex
int g_iCalls = 0;                    // guarded by g_Mutex
bool g_bStaticsGone = false;         // guarded by g_Mutex

// The one static object with a destructor: it marks the end of the library's static objects.
struct StaticsEnd
{
    StaticsEnd() = default;
    StaticsEnd(const StaticsEnd&) = delete;
    StaticsEnd& operator=(const StaticsEnd&) = delete;
    ~StaticsEnd() { SimulationLifetime::StaticsEnd(); }
} g_StaticsEnd;
} // namespace

Simulation& Simulation::Instance()
{
    const std::lock_guard<std::mutex> lock(g_Mutex);
    return *g_pSimulation;
}

SimulationLifetime::SimulationLifetime()
{
    const std::lock_guard<std::mutex> lock(g_Mutex);
    if (g_pSimulation == nullptr)
        g_pSimulation = new Simulation();
    ++g_iCalls;
}

SimulationLifetime::~SimulationLifetime()
{
    const std::lock_guard<std::mutex> lock(g_Mutex);
    if (--g_iCalls == 0 && g_bStaticsGone)
    {
        delete g_pSimulation;
        g_pSimulation = nullptr;
    }
}

void SimulationLifetime::StaticsEnd()
{
    const std::lock_guard<std::mutex> lock(g_Mutex);
    g_bStaticsGone = true;
    if (g_iCalls == 0)
    {
        delete g_pSimulation;
        g_pSimulation = nullptr;
    }
}

} // namespace sensa2sim
