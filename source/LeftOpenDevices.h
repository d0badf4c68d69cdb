// LeftOpenDevices: the sensors that could not be released at once, kept until their threads have ended.
#pragma once

#include <cstddef>
#include <memory>

class QDeadlineTimer;
class QuorvikDevice;

// A sensor is released by closing its handle, which ends its event thread, and deleting it once
// its threads have ended. Where the SDK refuses the close, or a thread of the sensor does not end
// within its bound, deleting the object would either wait for ever or pull it from under a running
// thread: it is kept here instead, whole, and deleted as soon as its threads have ended (they end at
// the latest when the SDK is terminated, which closes every handle). Its image is freed at once
// where no thread can still write it.
//
// Ownership: the list is a plain pointer to a heap vector that exists only while it holds a sensor,
// so nothing of it is destroyed among the process's exit handlers and nothing is left behind when it
// is empty.
//
// Threads: the application's thread only (where sensors are released and the SDK torn down).
class LeftOpenDevices
{
public:
    LeftOpenDevices() = delete;

    // Takes the sensor over; its handle is either closed or refused closing.
    static void Keep(std::unique_ptr<QuorvikDevice> pDevice);
    // Deletes every kept sensor whose threads have ended; waits for the others at most until the
    // deadline (an expired one: not at all). True when none is left.
    static bool DeleteEnded(const QDeadlineTimer& deadline);
    static std::size_t Count();
};
