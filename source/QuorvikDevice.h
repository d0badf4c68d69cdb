// One open sensor of the SDK: arming, acquisition and event threads, parameter and flat-field files.
#pragma once

#include "source/AcquisitionScan.h"
#include "source/DeviceImage.h"
#include "source/Sensa2Types.h"
#include "source/SensorResolution.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class DialogNotifications;
class QDataStream;
struct ProcessingValues;
class xraydetectedthread;

// The parameter file's layout: 19 big-endian 32-bit integers, the 18 fields in order with Param10
// twice (the reader keeps the second copy, at byte 44).
QDataStream& operator<<(QDataStream& stream, const _tDeviceParameters& parameters);
QDataStream& operator>>(QDataStream& stream, _tDeviceParameters& parameters);

// One sensor that the sensor set opened. The object holds the SDK handle (borrowed: the sensor set
// closes it), a copy of the SDK's device information, the acquisition parameters, the serial number,
// the image size and the buffer of the last image it kept. It is itself the acquisition thread of a
// scan (run); its event thread lives as long as the handle is open.
//
// Threads:
// - The application's thread runs everything but run, TakeXrayDetected and the event thread:
//   construction, arming, launching, cancelling, the parameters, the flat field, OnXrayEvent (queued
//   from the event thread) and destruction. The event thread calls TakeXrayDetected.
// - run (the acquisition thread) writes m_pImage, its size and the flags; the application's thread
//   reads the image only after IsImageAvailable gave true or the thread has ended
//   (IsAcquisitionThreadRunning false), both of which publish what the thread wrote. m_hDevice, the
//   device information and the scan's size and resolution are written only while no acquisition
//   thread runs; the sensor's current size and resolution (SetParameters) are not read by run.
// - m_bArmed, m_bImageAvailable, m_bThreadStarted, m_bThreadRunning, m_bReadingOut and
//   m_bXrayDetected are atomic: written on one thread and read on the other without a lock.
// - The exposure lock (m_MutexExposure) makes the moment the sensor is exposed and the decision to
//   stop it one or the other: the event thread (TakeXrayDetected) and the acquisition thread (its
//   wait's end) mark the exposure under it, and a stop (Disarm, RequestAcquisitionStop's close)
//   decides under it. A sensor exposed while its acquisition thread runs (IsReadingOut) is never
//   disarmed. One whose X-ray came before its thread was launched is read out once the thread runs;
//   only a scan that could not launch its threads disarms it first, and that drops the exposure
//   (told; when that disarm fails, the next scan reads the image out without arming it again).
//   Once a stop has decided, an X-ray of the same arming no longer exposes the sensor: the stop's
//   disarm drops it in the SDK. Such a lost exposure is told (TellExposureLost) once the SDK has
//   reported its X-ray, the stop's disarm (or close) has gone through and the arming's wait has
//   ended without the image, whichever of the three threads sees the last of these; an X-ray of an
//   earlier arming whose image was read out before its event came is no loss, and a later arming
//   starts afresh (see Arm). No SDK call is made under that lock. What no lock can order: an X-ray
//   event that the SDK has not yet handed to the event thread when the handle is closed is never
//   told (the close ends the event wait), and one not yet handed when the sensor is armed again
//   counts for the new arming.
// - The scan's lock (AcquisitionScan, one per sensor set) orders the images the set's sensors read
//   out: the first of a scan announces transfer-ready, a later one is kept for the next transfer, and
//   once the scan is closed an image is dropped with a warning. The thread decides and raises
//   m_bImageAvailable under that lock. A thread that ends in an error announces it without the lock,
//   once it no longer counts as running (m_bThreadRunning cleared), so that the dialog, asking what
//   still waits, never counts it; it then touches only copies (the text, the shared notifications).
//   A detached sensor (m_bDetached, atomic, set on the application's thread) takes and announces
//   nothing from then on. m_bFailed (atomic) is raised by the thread that failed and never cleared:
//   the sensor set arms the sensor no more (HasFailed).
//
// Stopping: the acquisition thread is stopped by disarming the sensor (or closing its handle), the
// event thread by closing the handle (or terminating the SDK); then each is waited for, never longer
// than kThreadEndBoundMs. Delete the object only once HasRunningThreads is false: a thread that the
// SDK keeps beyond the bound keeps its object (the sensor set hands it to LeftOpenDevices).
class QuorvikDevice : public QThread
{
    Q_OBJECT

public:
    // How long the application's thread waits for a thread of the sensor to end once it was asked to
    // (disarm, close, termination of the SDK): a thread still running then is left running.
    static constexpr int kThreadEndBoundMs = 1000;
    // How long LaunchAcquisitionThread waits for the new thread to report that it runs.
    static constexpr int kThreadStartBoundMs = 5000;
    // How long the application's thread waits for a sensor that is reading its image out to finish
    // (the read-out is the patient's exposure, never cut short): far above any sensor's read-out.
    static constexpr int kReadOutBoundMs = 10000;
    // How long after an image whose X-ray event had not come yet that event is still awaited: the SDK
    // reports the X-ray before or with the image, so only a busy event thread is later, and never by
    // this much. The next arming waits for it until then (and only then).
    static constexpr int kLateXrayEventBoundMs = 500;

    // `pId` holds the sensor's `idCount` identification bytes, which make its serial number.
    QuorvikDevice(void* hDevice, const Sensa2_DEVICE_INFO& info, const char* pId, std::size_t idCount,
                  unsigned short u16Width, unsigned short u16Height);
    ~QuorvikDevice() override;

    QuorvikDevice(const QuorvikDevice&) = delete;
    QuorvikDevice& operator=(const QuorvikDevice&) = delete;

    // Where this sensor's notifications go: its source's dialog. Set by the sensor set right after
    // opening, before any thread of the sensor starts; null (the default) notifies nobody. Shared
    // with the sensor set, so that a sensor kept beyond its set (LeftOpenDevices) never reaches
    // notifications that went with the set.
    void SetNotifications(std::shared_ptr<DialogNotifications> pNotifications)
    {
        m_pNotifications = std::move(pNotifications);
    }
    // The scan of the sensor set this sensor belongs to, shared by all its sensors. Set by the sensor
    // set right after opening, before any thread of the sensor starts; a sensor made alone has its own.
    void SetScan(std::shared_ptr<AcquisitionScan> pScan) { m_pScan = std::move(pScan); }
    // The sensor no longer belongs to a sensor set (it is kept until its threads end): an image
    // that still comes is dropped without a word to anyone, and never takes the place of the image
    // of a later scan of the sensors that remain.
    void Detach() { m_bDetached = true; }

    // Arms the sensor for one exposure; false (and not armed) when the SDK refuses. Takes the
    // exposure lock: a new arming, whose X-ray counts for it alone. Before the SDK's arming, which
    // drops an image it still holds: an exposure that no thread read out (HasXrayUnread) is told
    // lost; and the X-ray event still owed by the last image (its wait gave the image first) is
    // waited for, at most until kLateXrayEventBoundMs after that image, and then forgotten.
    bool Arm();
    // Armed in the SDK as far as this object knows: from a successful Arm until the acquisition
    // thread's wait gives the image, or a disarm (or the close after a failed one) goes through. The
    // X-ray does not clear it: a sensor exposed before its thread was launched is still launched with
    // the armed ones, and reads its image out.
    bool IsArmed() const { return m_bArmed; }
    // Disarms an armed sensor (no SDK call when it is not armed) and forgets the image-available
    // state; true when the sensor is not armed afterwards, or reads its exposure out. A sensor exposed
    // while its acquisition thread runs (IsReadingOut) is left armed and answers true: its read-out
    // goes on, and IsArmed says true until its wait returns. One whose X-ray came before any thread
    // was launched for it is disarmed, which drops that exposure: told as lost (TellExposureLost).
    bool Disarm();
    // Disarms an armed sensor and waits for a running acquisition thread, every 50 ms up to
    // kThreadEndBoundMs, processing the dialog's events in between when `bProcessEvents`. True when no
    // acquisition thread runs afterwards. The two halves follow.
    bool CancelAcquisition(bool bProcessEvents);
    // The asking half of the cancel: disarms an armed sensor that was not exposed. When the disarm
    // fails while the thread still waits in the SDK, the handle is closed so that the wait ends; the
    // sensor is then unusable (IsUsable false) and, once its thread has ended, GetHandle gives null.
    // Not when the X-ray came during the failed disarm: the sensor is then exposed, and its wait gives
    // the image. A failure of the thread from now on is the stop's, not the sensor's, unless it comes
    // once the sensor was exposed.
    void RequestAcquisitionStop();
    // The waiting half: polls every 50 ms (processing the dialog's events when `bProcessEvents`) until
    // the acquisition thread has ended or the deadline has passed. True when it has ended.
    bool WaitForAcquisitionEnd(const QDeadlineTimer& deadline, bool bProcessEvents);
    // The waiting half of a stop that spares an exposure: as WaitForAcquisitionEnd, but it also ends
    // as soon as the sensor reads an image out (an exposure came right before the disarm): that
    // read-out goes on. True when the thread has ended or reads out.
    bool WaitUntilStoppedOrExposed(const QDeadlineTimer& deadline, bool bProcessEvents);
    // Waits until the acquisition thread of the last scan has ended, at most until the deadline;
    // false (logged) when it still runs then.
    bool WaitForLastThread(const QDeadlineTimer& deadline);
    // Starts the acquisition thread and returns once it runs; a thread of the previous scan that is
    // still ending is waited for first (WaitForLastThread, kThreadEndBoundMs). False (logged) when no
    // thread could be started.
    bool LaunchAcquisitionThread();
    // Before the threads of a scan are launched: no sensor of the scan has kept an image yet (opens
    // the scan that this sensor shares with its set).
    void PrepareAcquisition();
    void ResetImageAvailable();
    // This sensor holds an image of the scan, not yet handed over.
    bool IsImageAvailable() const;
    // The number the scan gave the image this sensor holds: of two images held, the lower came first.
    std::uint64_t GetImageOrder() const { return m_u64ImageOrder; }
    // The sensor failed in this enabling (its acquisition thread ended in an error that no stop asked
    // for: unplugged, its wait or read-out failed): no later scan of the enabling arms it again. One
    // that stayed armed in the SDK (its disarm failed too) may still be exposed: the sensor set keeps
    // launching its acquisition thread, so that such an exposure is read out. The next search opens
    // it afresh.
    bool HasFailed() const { return m_bFailed; }
    // The acquisition thread of the current scan has not ended yet (false when none was launched).
    bool IsAcquisitionThreadRunning() const;
    // The sensor has been exposed (the SDK reported its X-ray, or its wait ended with the image) and
    // its acquisition thread has not yet kept the image: the patient's exposure, which nothing stops
    // and only the thread's end (with the image, or failing) settles.
    bool IsReadingOut() const;
    // On the event thread, as soon as the SDK reports the sensor's X-ray: an armed sensor that no stop
    // has been decided for is exposed from now on, whatever its acquisition thread is doing. The late
    // event of an exposure whose image the wait has already given counts for nothing (until the next
    // arming forgets it, see Arm); one that comes after a stop was decided for the arming is the
    // exposure that stop drops (TellExposureLost).
    void TakeXrayDetected();
    // The SDK reported this arming's X-ray but no acquisition thread reads its image out: none runs
    // (the X-ray came before the launch, or while no scan ran). One launched for it reads it out.
    bool HasXrayUnread() const { return m_bXrayDetected && !IsAcquisitionThreadRunning(); }
    // Before the sensor set closes the handle: an exposure that no thread reads out (HasXrayUnread)
    // goes with it, and is told as lost. On the application's thread.
    void TellUnreadExposureLost();
    // The sensor was exposed and its image is not yet handed over: it reads it out, or holds it.
    bool HasExposureTaken() const { return IsReadingOut() || IsImageAvailable(); }
    // Says in the log, as a warning, that this scan's exposed image is dropped, naming the sensor by
    // its name and serial number, with the reason ("because ..."): once, whoever drops it (the
    // acquisition thread, or the application's thread giving up a held image or a read-out). Either
    // thread.
    void TellImageDropped(const std::string& strReason);
    // The acquisition thread of the current scan failed after the sensor was exposed (its X-ray came,
    // or its wait gave the image): that exposure's image is lost. Cleared at each launch, and when a
    // scan of its sensor set begins (ForgetLostExposure) while no thread of the sensor runs.
    bool HasLostItsExposure() const { return m_bExposureLost; }
    void ForgetLostExposure() { m_bExposureLost = false; }
    // The acquisition thread or the event thread still runs, in our code or in the SDK's.
    bool HasRunningThreads() const;
    // Waits until both threads have ended, at most until the deadline; true when they have.
    bool WaitForThreadsEnd(const QDeadlineTimer& deadline);
    // The handle can still be used: it was not closed by a cancel whose disarm failed.
    bool IsUsable() const { return !m_bUnusable; }
    // Frees the kept image now; nothing while the acquisition thread runs (it may be writing it).
    void ReleaseImage();

    // Null once a cancel has closed the handle.
    void* GetHandle() const { return m_bHandleClosed ? nullptr : m_hDevice; }
    Sensa2_DEVICE_INFO GetDeviceInfo() const { return m_DeviceInfo; }
    std::string GetSerialNumber() const { return m_strSerialNumber; }
    // "<name> (serial number <serial>)", as the warnings about its images name the sensor: two sensors
    // of one model differ in the number alone. Either thread.
    std::string GetNameAndSerialNumber() const;
    unsigned short GetWidth() const { return m_u16Width; }
    unsigned short GetHeight() const { return m_u16Height; }
    // Dots per inch of the images the sensor delivers now: its native resolution divided by the
    // binning of the parameters in force, read together with the size.
    float GetResolution() const { return m_fResolutionDpi; }
    // The last image this sensor kept, GetImageWidth x GetImageHeight 16-bit values; null when none.
    // Still owned by the object, valid until its next acquisition or its destruction.
    const char* GetImage() const { return m_pImage.get(); }
    // The size the kept image was taken at: the sensor's size when its scan was launched. A later
    // change of the parameters (binning) changes GetWidth and GetHeight, never the image's.
    unsigned short GetImageWidth() const { return m_u16ImageWidth; }
    unsigned short GetImageHeight() const { return m_u16ImageHeight; }
    // Dots per inch of the kept image: the sensor's resolution when its scan was launched.
    float GetImageResolution() const { return m_fImageResolutionDpi; }
    // The same image as delivered: its own width x height 16-bit values (the SDK's file may be
    // longer). The preparation in place does not change the record; the sensor set, which runs it,
    // describes the result. All zero without an image.
    DeviceImage GetDeviceImage() const;

    // With `bApply`, applies the record to the sensor first; false when that failed, and the record
    // in force stays. Otherwise (or after the apply) the record becomes the one in force, and the
    // current image size is read from the sensor, and the resolution that goes with it.
    bool SetParameters(const _tDeviceParameters& parameters, bool bApply);
    const _tDeviceParameters GetParameters() const { return m_Parameters; }

    // Creates and starts the event thread; once per sensor, as the last step of its set-up.
    void StartThreadXrayDetected();

    // The parameter file, the flat-field file and the application folder that holds them
    // (QuorvikDeviceFiles.cpp), on the application's thread.

    // Fills `parameters` from the sensor's parameter file, else from the default parameter file; a
    // file that cannot be opened or holds fewer than 76 bytes does not count. False when neither did.
    bool LoadParameters(_tDeviceParameters& parameters);
    // Writes the sensor's own parameter file whole, or leaves the old one; false when that failed,
    // and GetFileError tells why.
    bool SaveParameters(const _tDeviceParameters& parameters);
    // The sensor's flat-field file exists.
    bool CheckFfcExist() const;
    // Loads the flat-field file into the SDK.
    bool LoadFfc();
    // Downloads the flat-field image from the sensor's flash, replaces the file with it (whole, or
    // not at all) and loads it into the SDK; true when the SDK took it. An image that could not be
    // stored is loaded all the same, for as long as the sensor stays open: true, and GetFileError
    // tells why the file was not written. False when the download or the load failed, and
    // GetFileError gives the SDK's own reason.
    bool DownloadFfcFromFlash(tSensa2FfcLocation eFfcLocation);
    bool IsFfcLoaded() const { return m_bFfcLoaded; }
    // What went wrong in the last SaveParameters or DownloadFfcFromFlash, for the user's box: a file
    // not written ("<path>: <reason>", with the group to join when this user is outside the group that
    // may change the shared data), or the SDK's reason for a failed download; "" when nothing did.
    const std::string& GetFileError() const { return m_strFileError; }
    // Recomputes the application folder; true when it is known. Creates nothing.
    static bool CreateTwainAppFolder();
    // Recomputes the application folder and makes its data sub-folders ("sensors_ffc",
    // "sensors_parameters", "processing_parameters"); true when all exist. Run by the process-wide set-up.
    static bool CreateDefaultTwainAppFolders();
    // The application folder followed by `sub` and, when `bSlash`, one '/'. A name that would leave
    // the application folder ("..", or absolute) gives "" and logs an error.
    static std::string GetTwainAppFolder(const std::string& sub, bool bSlash);

    // The processing step and the 8- and 16-bit reductions of the kept image (QuorvikDeviceProcessing.cpp),
    // run on the application's thread once no acquisition thread runs.

    // Runs the switched-on steps of the bridge (`pProcessing`, borrowed for the call) over the image with
    // the SDK's corner-zone mask. True when the whole chain ran and the processed image is in place.
    // False when the bridge is not loaded (nothing happens, nothing is logged) or any step failed (logged;
    // the image stays unprocessed, rotation included). The image is still whole and can be transferred
    // as it is, unless the caller has already reported the size of a rotation that did not happen.
    // `values` gives the switches and parameters; `nRotation` is the image's turn as the settings
    // count it (0, 1, 2, 3: none, 90, 180, 270 degrees), fixed for the image, which decides the rotation
    // step in place of the record's own rotation switch and turn.
    bool DoProcessing(class imageprocessing* pProcessing, int width, int height,
                      const ProcessingValues& values, int nRotation);
    // In place: the first width x height bytes become the 8-bit image (each value's top 8 of 12 bits,
    // 255 above 4095), the bytes after them up to twice that become 0. Nothing without an image.
    void ConvertMono12ToMono8(std::uint32_t width, std::uint32_t height);
    // In place: each of the width x height values moves up by four bits, so its 12 bits fill the top
    // of the 16-bit word. Nothing without an image.
    void Shift16bitMsb(std::uint32_t width, std::uint32_t height);

signals:
    // Declared for the dialog; nothing emits it.
    void SignalImageAcquired();

public slots:
    // Runs on the application's thread: 1 (X-ray detected) turns the dialog's X-ray-ready lamp to not
    // ready, 2 and 3 (temperature) sound the beep, any other code does nothing.
    void OnXrayEvent(int nEventCode);

protected:
    // The acquisition thread: waits for the sensor's image, fetches it and keeps it: the first of the
    // scan announces transfer-ready, a later one waits for the next transfer, and once the scan is
    // closed it is dropped with a warning that names the sensor and the reason. A wait or fetch that fails
    // without a stop having been asked for (an unplugged sensor, an SDK failure), or once the sensor was
    // exposed, is an error: on the standard error stream, in the log, and announced to the dialog with
    // its text once the thread counts as ended. The failed wait that a stop asked for brings is logged as
    // information only; when the stop dropped an exposure, it is told as lost.
    void run() override;

private:
    // Writes two upper-case hexadecimal digits per byte into `pszOut` (bounded by `outSize`);
    // gives the length written.
    static int DecToHexString(char* pszOut, std::size_t outSize, const char* pBytes, int count);
    // `value` in upper-case hexadecimal, left-filled with '0' to `width` digits or cut to them.
    static void Int2HexStr(unsigned long value, int width, char* pszOut, std::size_t outSize);

    // Polls every 50 ms until `done` or the deadline, processing the dialog's events in between when
    // `bProcessEvents` (not for a detached sensor, which belongs to no dialog).
    void PollUntil(const std::function<bool()>& done, const QDeadlineTimer& deadline, bool bProcessEvents);
    // The sensor's name as its device information holds it.
    std::string GetName() const;

    // The stop of the current arming, as far as it went.
    enum class ArmingStop
    {
        None,      // no stop decided (or its disarm failed, and the SDK keeps the arming)
        Disarming, // decided while the arming could still be exposed; its disarm (or close) is under way
        Disarmed   // that disarm (or close) went through: an exposure not read out is gone with it
    };
    // The exposure lock held. Decides a stop of the current arming: false (nothing decided) when the
    // sensor counts as exposed (IsReadingOut); else no X-ray exposes the arming from now on.
    bool DecideStopLocked();
    // The exposure lock held. The stop's SDK call went through (`bStopped`) or failed. When it
    // failed, the SDK keeps the arming: an X-ray reported meanwhile exposed the sensor, else it
    // awaits its exposure again. True when a loss is now to be told (TakeLossLocked).
    bool SettleStopLocked(bool bStopped);
    // The exposure lock held. True, once per arming, when the arming's exposure is lost: its X-ray
    // came, the stop's disarm went through, its wait is over and gave no image.
    bool TakeLossLocked();
    // The warning and the standard error's line for a lost exposure, naming the sensor by its name
    // and serial number. Outside the exposure lock; either thread.
    void TellExposureLost();
    QString GetParameterFilePath(const std::string& strName) const;
    QString GetFfcFilePath() const;

    std::atomic<bool> m_bArmed{false};
    std::atomic<bool> m_bImageAvailable{false};
    std::atomic<bool> m_bThreadStarted{false};
    // Set before the acquisition thread starts, cleared (releasing its writes) at the end of run,
    // before only the announcement of its failure.
    std::atomic<bool> m_bThreadRunning{false};
    // Set by the acquisition thread once its wait ends with the exposure, cleared once the image is
    // kept (after m_bImageAvailable) or dropped, or at the end of a run that failed: a thread that
    // reads out is never between the two unseen. Set under m_MutexExposure.
    std::atomic<bool> m_bReadingOut{false};
    // Guards the sensor's passage from armed to exposed against a stop (see the class comment).
    std::mutex m_MutexExposure;
    // Guarded by m_MutexExposure: armed for this scan, and no stop decided: an X-ray now exposes it.
    // Stays set after a wait that failed without a stop (the sensor may still be armed in the SDK).
    bool m_bAwaitingExposure = false;
    // Set (under m_MutexExposure) by the event thread when the X-ray came while the sensor awaited
    // it, or by a failed disarm for an X-ray that came during it; cleared when the next arming begins
    // and when the acquisition thread ends or has kept the image. Counts as the exposure being read
    // out only while the thread runs (IsReadingOut).
    std::atomic<bool> m_bXrayDetected{false};
    // Guarded by m_MutexExposure, and started afresh by each Arm: the current arming's stop, whether
    // its X-ray came after that stop was decided, whether a thread launched for it may still get the
    // image from its wait, whether its wait gave the image, and whether its loss was told.
    ArmingStop m_eStop = ArmingStop::None;
    bool m_bXrayAtStop = false;
    bool m_bWaitPending = false;
    bool m_bImageWaited = false;
    bool m_bLossTold = false;
    // Guarded by m_MutexExposure: images the wait gave before the SDK reported their X-ray. That many
    // X-ray events still to come are those images' own, late, and count for no later arming. Owed
    // until the next arming, which waits for them until m_tLateXrayEventsDue (kLateXrayEventBoundMs
    // after the last such image) and then forgets them: an event the SDK never gives must not hide
    // the X-ray of a later arming. Each late event taken notifies m_LateXrayEventTaken.
    int m_nLateXrayEvents = 0;
    std::chrono::steady_clock::time_point m_tLateXrayEventsDue;
    std::condition_variable m_LateXrayEventTaken;
    // The application's thread asked the current scan's thread to stop (a disarm, a cancel): the
    // SDK's failed wait that follows is that stop, no failure to tell the dialog of.
    std::atomic<bool> m_bStopRequested{false};
    // A cancel whose disarm failed while the thread waited tried to close the handle to end the wait
    // (m_bUnusable), and succeeded (m_bHandleClosed). Application's thread only.
    bool m_bUnusable = false;
    bool m_bHandleClosed = false;
    Sensa2_DEVICE_INFO m_DeviceInfo;
    _tDeviceParameters m_Parameters;
    void* m_hDevice;
    std::unique_ptr<char[]> m_pImage; // the last image kept, as many bytes as the SDK's image file; or null
    std::string m_strSerialNumber;
    unsigned short m_u16Width;
    unsigned short m_u16Height;
    float m_fResolutionDpi = kSensorNativeResolutionDpi; // changes with m_u16Width and m_u16Height
    // The size and resolution of the scan's image, taken when its thread is launched (run reads
    // them, never the current ones, which the parameters may change meanwhile), and those of the
    // image kept, written by run with m_pImage and published with it.
    unsigned short m_u16ScanWidth = 0;
    unsigned short m_u16ScanHeight = 0;
    float m_fScanResolutionDpi = kSensorNativeResolutionDpi;
    unsigned short m_u16ImageWidth = 0;
    unsigned short m_u16ImageHeight = 0;
    float m_fImageResolutionDpi = kSensorNativeResolutionDpi;
    // Also a Qt child of this object: the destructor waits for it and deletes it before Qt would
    // delete the children (a deleted child leaves its parent's list, so it is never deleted twice).
    std::unique_ptr<xraydetectedthread> m_ThreadXrayDetected;
    bool m_bFfcLoaded = false;
    std::string m_strFileError; // see GetFileError; application's thread only
    // Shared with the sensor set; written before the threads start, never changed while they run.
    std::shared_ptr<DialogNotifications> m_pNotifications;
    std::atomic<bool> m_bDetached{false};
    std::atomic<bool> m_bFailed{false}; // see HasFailed
    // The acquisition thread has told a failure since the last arming: a sensor left armed after its
    // failure and relaunched tells a repeated failure only in the log. Cleared by Arm.
    std::atomic<bool> m_bFailureTold{false};
    std::atomic<bool> m_bDropWarned{false};   // see TellImageDropped; cleared at each launch
    std::atomic<bool> m_bExposureLost{false}; // see HasLostItsExposure; cleared at each launch
    // Shared with the sensor set; written before the threads start, never changed while they run.
    std::shared_ptr<AcquisitionScan> m_pScan = std::make_shared<AcquisitionScan>();
    // The scan's number of the image held (GetImageOrder); written by run before m_bImageAvailable,
    // which publishes it.
    std::uint64_t m_u64ImageOrder = 0;
};
