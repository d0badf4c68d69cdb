// AcquisitionScan: one sensor set's scan: which images its sensors may still keep, and which one announces
// it.
#include "source/AcquisitionScan.h"

void AcquisitionScan::Open()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bImageAcquired = false;
    m_bOpen = true;
    m_strCloseReason.clear();
}

void AcquisitionScan::Close(const std::string& strReason)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_bOpen)
        return; // the first reason given stays
    m_bOpen = false;
    m_strCloseReason = strReason;
}

AcquisitionScan::Arrival AcquisitionScan::KeepImage(bool bDetached,
                                                    const std::function<void(std::uint64_t u64Order)>& keep,
                                                    std::string& strReason)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_bOpen)
    {
        strReason = m_strCloseReason.empty() ? "because the scan had ended" : m_strCloseReason;
        return Arrival::Dropped;
    }
    // A sensor released from its set meanwhile must not take the place of the image of a later scan of
    // the sensors that remain.
    if (bDetached)
    {
        strReason = "because the device no longer belongs to a sensor set";
        return Arrival::Dropped;
    }
    keep(++m_u64NextOrder);
    if (m_bImageAcquired)
        return Arrival::Queued;
    m_bImageAcquired = true;
    return Arrival::First;
}
