// The event thread of one open sensor: waits in the SDK for the sensor's events and signals them.
#pragma once

#include <QObject>
#include <QThread>

#include <atomic>

class QuorvikDevice;

// Waits in Sensa2_GetEvent for as long as the sensor's handle is open and emits xrayevent for the
// X-ray and temperature codes (1 to 3); any other code is dropped. An X-ray is first told to the
// sensor itself, on this thread (QuorvikDevice::TakeXrayDetected): from that moment nothing may
// stop the sensor, and the signal reaches it only once the application's thread processes its
// events. Closing the handle makes the pending wait fail, which ends the thread.
//
// Threads: the object belongs to the application's thread (its owner, the sensor, creates, waits
// for and deletes it there); run is the event thread and reads only the handle, which does not
// change, and calls the sensor's TakeXrayDetected, which takes the sensor's own lock. xrayevent is
// emitted on the event thread, so a connection to an object of the application's thread is
// delivered queued, when that thread processes its events.
class xraydetectedthread : public QThread
{
    Q_OBJECT

public:
    // hDevice: the sensor's SDK handle, borrowed; the sensor set closes it, which ends the thread.
    // pDevice: the sensor, also the Qt parent; it waits for this thread before it goes.
    xraydetectedthread(void* hDevice, QuorvikDevice* pDevice);
    // The owner closes the handle and waits for run to end (bounded) before it deletes the object.
    ~xraydetectedthread() override;

signals:
    void xrayevent(int nEventCode);

private:
    void run() override;

    void* const m_hDevice;
    QuorvikDevice* const m_pDevice; // the owner: outlives run (see the constructor)
    // Set as the last act of run; read after the wait, so what run did is seen by the destroying
    // thread through a standard atomic as well as through QThread's own lock.
    std::atomic<bool> m_bRunEnded{false};
};
