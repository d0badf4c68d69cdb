// The noise-free pictures of the simulated sensors, drawn once per sensor and image size.
#include "sensa2sim/SignalCache.h"

#include "sensa2sim/SyntheticImage.h"

#include <algorithm>

namespace sensa2sim
{

// A host may end its process while an acquisition thread that its source could not stop still
// reads an image: the table is emptied under its lock, so that the end of the process comes after
// that thread's last use of the table instead of racing with it. A signal the thread holds stays.
SignalCache::~SignalCache()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_mapEntries.clear();
}

std::shared_ptr<const SignalCache::Signal> SignalCache::Get(std::uint32_t u32AnatomySeed, int iWidth,
                                                            int iHeight)
{
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::shared_ptr<Entry>& slot = m_mapEntries[Key(u32AnatomySeed, iWidth, iHeight)];
        if (!slot)
            slot = std::make_shared<Entry>();
        slot->u64LastUse = ++m_u64Uses;
        entry = slot;
        while (m_mapEntries.size() > kCapacity)
            m_mapEntries.erase(std::min_element(m_mapEntries.begin(), m_mapEntries.end(),
                                                [](const auto& a, const auto& b)
                                                { return a.second->u64LastUse < b.second->u64LastUse; }));
    }
    // A drawing that throws (out of memory) leaves the flag unset: the next reader tries again.
    std::call_once(entry->drawn,
                   [&]
                   {
                       const SyntheticImage image(iWidth, iHeight, u32AnatomySeed, 0);
                       auto signal = std::make_shared<Signal>(std::size_t(iWidth) * std::size_t(iHeight));
                       for (int y = 0; y < iHeight; ++y)
                           image.SignalRow(y, signal->data() + std::size_t(y) * std::size_t(iWidth));
                       entry->signal = std::move(signal);
                   });
    return entry->signal;
}

} // namespace sensa2sim
