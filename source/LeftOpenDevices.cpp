// LeftOpenDevices: the sensors that could not be released at once, kept until their threads have ended.
#include "source/LeftOpenDevices.h"

#include "logging/Log.h"
#include "source/QuorvikDevice.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
// Exists only while it holds a sensor (see the class comment).
std::vector<std::unique_ptr<QuorvikDevice>>* g_pDevices = nullptr;
} // namespace

void LeftOpenDevices::Keep(std::unique_ptr<QuorvikDevice> pDevice)
{
    if (pDevice == nullptr)
        return;
    pDevice->ReleaseImage();
    // Its sensor set goes; its threads may still run, and must not announce an image to anyone.
    pDevice->Detach();
    if (g_pDevices == nullptr)
        g_pDevices = new std::vector<std::unique_ptr<QuorvikDevice>>;
    g_pDevices->push_back(std::move(pDevice));
    logs::logger()->Warn("LeftOpenDevices::Keep {} sensor(s) wait for their threads to end",
                         g_pDevices->size());
}

bool LeftOpenDevices::DeleteEnded(const QDeadlineTimer& deadline)
{
    if (g_pDevices == nullptr)
        return true;
    auto ended = [&deadline](const std::unique_ptr<QuorvikDevice>& pDevice)
    { return pDevice->WaitForThreadsEnd(deadline); };
    const auto firstKept = std::stable_partition(g_pDevices->begin(), g_pDevices->end(), ended);
    const auto count = static_cast<std::size_t>(firstKept - g_pDevices->begin());
    // Erasing deletes them: their threads have ended.
    g_pDevices->erase(g_pDevices->begin(), firstKept);
    if (count > 0)
        logs::logger()->Info("LeftOpenDevices::DeleteEnded {} sensor(s) deleted, {} left", count,
                             g_pDevices->size());
    if (!g_pDevices->empty())
        return false;
    delete g_pDevices;
    g_pDevices = nullptr;
    return true;
}

std::size_t LeftOpenDevices::Count()
{
    return g_pDevices == nullptr ? 0 : g_pDevices->size();
}
