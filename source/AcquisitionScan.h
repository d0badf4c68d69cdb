// AcquisitionScan: one sensor set's scan: which images its sensors may still keep, and which one announces
// it.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// The sensors of one set read their images out on their own acquisition threads; this object decides,
// for each image read out, what becomes of it:
// - the first image of an open scan is announced (transfer-ready to the dialog);
// - a later one is kept without a word: it serves a transfer still pending (an exposure is the
//   patient's, and no image is thrown away while the application still takes images);
// - once the scan is closed (the series has ended, the application disables, closes or resets) an image
//   still read out is dropped, with a warning line that says why.
// Each kept image gets a number in the order the images came, so that they are handed over in that order.
//
// Threads: Open and Close run on the application's thread; KeepImage on an acquisition thread, which
// raises its sensor's image flag (the `keep` it passes) under the scan's lock, so that the application's
// thread, once Close has returned, sees every image kept before it and no image kept after it. Nothing
// else is done under the lock (the dialog is notified after it).
//
// Ownership: made by the sensor set and shared with each of its sensors (a sensor kept beyond its set
// still reaches it); a sensor made alone has one of its own.
class AcquisitionScan
{
public:
    enum class Arrival
    {
        First,  // the scan's first image: it is announced
        Queued, // a later image, kept for the next transfer
        Dropped // the scan is closed (or the sensor left its set): the image goes
    };

    AcquisitionScan() = default;
    AcquisitionScan(const AcquisitionScan&) = delete;
    AcquisitionScan& operator=(const AcquisitionScan&) = delete;

    // A new scan: no image announced yet, images kept from now on.
    void Open();
    // The scan ends: an image that a sensor still reads out is dropped from now on. `strReason` ends
    // the warning line of such an image ("because ...").
    void Close(const std::string& strReason);

    // What becomes of an image just read out. A sensor `bDetached` from its set keeps nothing. A kept
    // image's number, in the order they came, is handed to `keep`, which runs under the lock; a
    // dropped one's reason ("because ...") goes to `strReason`.
    Arrival KeepImage(bool bDetached, const std::function<void(std::uint64_t u64Order)>& keep,
                      std::string& strReason);

private:
    std::mutex m_Mutex;
    // Guarded by m_Mutex: an image of this scan has been announced.
    bool m_bImageAcquired = false;
    // Guarded by m_Mutex: images are kept; false before the first Open and after Close.
    bool m_bOpen = false;
    std::string m_strCloseReason;     // guarded by m_Mutex
    std::uint64_t m_u64NextOrder = 0; // guarded by m_Mutex; never reset, so numbers only grow
};
