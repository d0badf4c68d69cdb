// The noise-free pictures of the simulated sensors, drawn once per sensor and image size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

namespace sensa2sim
{

// Drawing a sensor's anatomy takes far longer than a USB transfer would, and it is the same for
// every exposure of the sensor; only the quantum noise changes. Reads therefore share one drawn
// signal per anatomy seed and size and add their exposure's noise to it.
//
// Threads: Get runs on any thread (several acquisition threads read at once). m_Mutex guards the
// table only; a signal is drawn without it, once per key (other readers of that key wait for the
// drawing, readers of other keys do not). A signal never changes once drawn and lives as long as a
// reader holds it, even after the table dropped it.
class SignalCache
{
public:
    // width x height noise-free samples, row after row (SyntheticImage::SignalRow).
    using Signal = std::vector<double>;

    // At most this many signals stay in the table (the least recently used goes first): a full-size
    // signal takes about 38 MB, and a scenario rarely reads more sensors and sizes at once.
    static constexpr std::size_t kCapacity = 4;

    SignalCache() = default;
    ~SignalCache();
    SignalCache(const SignalCache&) = delete;
    SignalCache& operator=(const SignalCache&) = delete;

    std::shared_ptr<const Signal> Get(std::uint32_t u32AnatomySeed, int iWidth, int iHeight);

private:
    struct Entry
    {
        std::once_flag drawn;
        std::shared_ptr<const Signal> signal; // set once, inside drawn
        std::uint64_t u64LastUse = 0;         // m_Mutex
    };
    using Key = std::tuple<std::uint32_t, int, int>;

    std::mutex m_Mutex;
    std::map<Key, std::shared_ptr<Entry>> m_mapEntries;
    std::uint64_t m_u64Uses = 0;
};

} // namespace sensa2sim
