// The event thread of one open sensor: waits in the SDK for the sensor's events and signals them.
#include "source/xraydetectedthread.h"

#include "logging/Log.h"
#include "source/DynamicLoadQuorvik.h"
#include "source/QuorvikDevice.h"

#include <QDeadlineTimer>

#include <cstdint>

xraydetectedthread::xraydetectedthread(void* hDevice, QuorvikDevice* pDevice)
    : QThread(pDevice), m_hDevice(hDevice), m_pDevice(pDevice)
{
}

xraydetectedthread::~xraydetectedthread()
{
    // The owner has waited for the thread's end before deleting it; this only collects it.
    wait(QDeadlineTimer(QuorvikDevice::kThreadEndBoundMs));
    m_bRunEnded.load(std::memory_order_acquire);
}

void xraydetectedthread::run()
{
    for (;;)
    {
        std::int32_t nCode = 0;
        // Fails once the handle is closed (or on any other SDK failure): the thread ends quietly.
        if (gpDynamicLoadQuorvik->m_Sensa2_GetEvent(m_hDevice, &nCode, SENSA2_INFINITE) != SENSA2_SUCCESS)
        {
            m_bRunEnded.store(true, std::memory_order_release);
            return;
        }
        if (nCode != SENSA2_EVENT_XRAY_DETECTED && nCode != SENSA2_EVENT_MAX_TEMPERATURE_ALERT &&
            nCode != SENSA2_EVENT_TEMPERATURE_BELOW_MAX)
            continue;
        // The sensor is exposed from here on, before anything the application's thread may decide.
        if (nCode == SENSA2_EVENT_XRAY_DETECTED)
            m_pDevice->TakeXrayDetected();
        logs::logger()->Info("xraydetectedthread::run Sensa2_GetEvent nCode={}", nCode);
        emit xrayevent(nCode);
    }
}
