// CScanner_Quorvik: the sensor set of one source: search, configuration, arming, the acquisition wait and
// the preparation of the image for transfer.
#pragma once

#include "source/AcquisitionScan.h"
#include "source/DeviceImage.h"
#include "source/DialogNotifications.h"
#include "source/GuiDeviceParameters.h"
#include "source/MessageBox.h"
#include "source/SQuorvik.h"
#include "source/imageprocessing.h"
#include "twain/twain.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSettings;
class QuorvikDevice;

// The open sensors of one source instance, its scan settings (the SQuorvik base), its processing
// settings and the binding of the processing bridge. The concrete source holds it by value.
//
// Releasing a sensor: its SDK handle is closed first, then its threads are waited for (bounded) and
// the object deleted. A sensor whose handle the SDK refuses to close, or whose threads do not end
// within their bound, is logged and handed to LeftOpenDevices, which deletes it once its threads have
// ended. A sensor that a stop of the whole scan could not stop (the application ending it, the losers
// stopped after the first image, the end of a series) is released from the set at once; the user's
// cancel releases none (it may run inside a wait that walks the list), the next of those stops does.
//
// Threads: every member runs on the application's thread. The sensors' acquisition threads touch
// their own sensor and the scan they share with the set (AcquisitionScan, under its own lock); the
// sensors' event threads mark their own sensor exposed, under the sensor's lock. The set reads a
// sensor's image and flags only after its thread has ended or while polling its atomic flags; of the
// locks it takes only the scan's (opening and closing it) and, through a sensor's arming, launch,
// stop or release, that sensor's exposure lock (never while holding the scan's).
//
// Files: CScanner_Quorvik.cpp construction, the release of the sensors, arming and the acquisition
// threads; CScanner_QuorvikSearch.cpp the search and configuration of the sensors;
// CScanner_QuorvikImage.cpp the processing bridge and the preparation of the current image.
class CScanner_Quorvik : public QObject, public SQuorvik
{
    Q_OBJECT

public:
    // The most sensors a search offers room for, and so the most that take part in a scan.
    static constexpr int kMaxDevices = 2;
    // Why an exposed image that no transfer will take is dropped: the end of the warning line.
    static constexpr const char* kApplicationEnded = "because the application ended the acquisition";
    static constexpr const char* kNoTransferLeft = "because no transfer is left for it";

    // Opens the settings object on "processing.ini"; loads nothing and opens no sensor.
    CScanner_Quorvik();
    // Cancels what may still run and releases the sensors; unloads the processing bridge.
    ~CScanner_Quorvik() override;

    CScanner_Quorvik(const CScanner_Quorvik&) = delete;
    CScanner_Quorvik& operator=(const CScanner_Quorvik&) = delete;

    // Scan settings back to their defaults, then the sensors released. Always true.
    bool resetScanner();
    // Releases every sensor and forgets the current image.
    void CloseQuorvikDevices();
    // 16-bit images are shifted left by four bits (the settings file's switch).
    void SetShift16bitMsb(bool bShift) { m_bShift16bitMsb = bShift; }

    CSettings& GetSettings() { return *m_pSettings; }
    SQuorvik getSetting() const { return *this; }
    void setSetting(const SQuorvik& settings) { static_cast<SQuorvik&>(*this) = settings; }
    bool getDeviceOnline() const { return true; }
    // The way to this source's dialog, for the source and the sensors (each sensor gets it when it is
    // opened).
    DialogNotifications& Notifications() { return *m_pNotifications; }

    // Arms every sensor that has not failed in this enabling. A sensor that refuses is left out of this
    // scan, its error on the standard error stream, in the log and (when another sensor was armed)
    // told to the dialog; the others are armed all the same. False when no sensor was armed. A sensor
    // still reading out the last scan's exposure is waited for first.
    bool armDevices();
    // The error text of the last arming or thread start that failed since the last arming began;
    // "" when it went through (or failed without a text).
    const std::string& LastArmError() const { return m_strLastArmError; }
    // Disarms every sensor, then waits until no acquisition thread runs. False when one could not
    // be disarmed; the others are disarmed all the same.
    bool disarmDevices();
    // Waits, at most QuorvikDevice::kThreadEndBoundMs for all, until no acquisition thread runs; a
    // sensor whose thread still runs then is released from the set.
    void WaitUntilAcquisitionThreadsFinished();
    // A new scan: no sensor holds an image; one acquisition thread started per sensor that armDevices
    // armed. False when a thread could not be started: the scan is then cancelled, no sensor is left
    // armed or waiting.
    bool LaunchAllAcquisitionThreads();
    // Polls until a sensor holds the scan's image, every acquisition thread has ended without one,
    // or *pbCanceled is set, processing the dialog's events between the polls when the dialog started
    // the scan; then waits for the thread of the sensor that holds the image and stops the sensors
    // still waiting for an exposure. Another sensor that reads an image out goes on, unwaited for:
    // its image serves the next transfer.
    // A sensor whose thread ends without an image (unplugged, its SDK wait failed) ends nothing: the
    // others go on waiting, and one that is reading its image out is never cancelled. The cancel
    // flag ends the wait for an exposure, never an exposure already taken: while a sensor reads its
    // image out the wait goes on, and an image a sensor holds is the result. True when a sensor
    // holds an image. The wait for the exposure itself has no bound: it ends with the exposure, the
    // cancel flag, or the SDK's failure on every sensor.
    bool WaitForAllAcquisitionThreads(bool* pbCanceled, bool bGuiStartScan);
    // The application ends the acquisition (or the scan could not start): the scan is closed, an image
    // a sensor holds is dropped, every armed sensor is disarmed and its thread waited for, at most
    // QuorvikDevice::kThreadEndBoundMs for all. A read-out is not cut short (nothing can stop it);
    // its image is dropped when it comes. Each dropped image gets a warning naming its sensor and
    // ending with `pszReason`. A sensor that could not be stopped (its thread still runs, or its
    // disarm failed and its handle had to be closed) is released from the set.
    void CancelPendingAcquisition(bool bProcessEvents, const char* pszReason);
    // The series is over with no transfer left: as CancelPendingAcquisition for kNoTransferLeft, but a
    // sensor reading an image out stays in the set, unwaited for; the next arming waits for its end.
    void EndScan(bool bProcessEvents);
    // The user's cancel: disarms every sensor that still waits for its exposure and waits for its
    // thread, at most QuorvikDevice::kThreadEndBoundMs for all, or until it turns out to read an image
    // out. A sensor that holds its image or reads it out is left as it is, unwaited for: that exposure
    // is transferred. Releases no sensor, since it may run inside a wait that walks the list: one
    // that could not be stopped is released later, by that wait or by the next cancel of the whole
    // scan (the disable at the latest).
    void CancelAcquisitionAwaitingExposure(bool bProcessEvents);
    // An acquisition thread of the scan has not ended yet: its sensor waits for the exposure, or reads
    // its image out.
    bool AnyAcquisitionThreadRunning() const;
    // A sensor that could take the next exposure sits idle: it has not failed, is not armed and runs
    // no acquisition thread (it was stopped when another sensor's image came first).
    bool HasIdleSensor() const;
    // A sensor was exposed and its image is not handed over yet: it reads it out, or holds it.
    bool HasExposureTaken() const;
    // How many sensors are so.
    int CountExposuresTaken() const;
    // The sensors whose exposure of the current scan is lost, their acquisition thread having failed
    // after it (HasLostItsExposure), each by name and serial number, separated by ", "; "" when none.
    std::string DescribeLostExposures() const;

    // ---- The search (CScanner_QuorvikSearch.cpp) ----

    // Releases the sensors of the last enabling, then searches (up to six times, one second apart),
    // opens and configures the connected sensors. True when at least one is ready; false leaves the
    // list empty. Refused (false, nothing touched) while an acquisition thread of the last scan runs.
    bool updateDevicesList();
    // Top and left 0, bottom the largest height and right the largest width of the open sensors;
    // all 0 without a sensor.
    void GetImageMaxSize(int& nTop, int& nBottom, int& nLeft, int& nRight) const;
    // Dots per inch of the images the open sensors deliver now: the first sensor's, which is the
    // other's too unless their binning differs (each image states its own sensor's, UpdateImageInfos).
    // The native one without a sensor.
    float GetResolution() const;
    // Dots per inch of the image the next transfer hands over, once one is there (the current image,
    // else the first held); without one, GetResolution.
    float GetResolutionOfNextImage() const;
    // Empties the list, then one entry per open sensor in the order they were found.
    void GetGuiParameters(std::vector<GuiDeviceParameters>& vecDeviceParameters) const;

    // ---- The image (CScanner_QuorvikImage.cpp) ----

    // Loads the processing bridge from the application's "processing/x64" folder.
    bool LoadProcessingLibrary();
    // Makes the sensor that holds the image the current one (the current one while it still holds it,
    // else the one whose image came first), takes over its size and resolution, and prepares its image: the
    // size only when bGetImageInfo, else also the pixels (processing, rotation, 8-bit reduction or 16-bit
    // alignment), once per image however often this is asked. False when no sensor holds an image or the
    // image could not be turned to match the size it reports (the transfer must then fail).
    bool UpdateImageInfos(bool bGetImageInfo);
    // The end of a transfer: the image it was for (the current one, else the first held) is
    // forgotten and none is current. An image another sensor holds stays, for the next transfer.
    void ResetDevicesImageAvailable();
    // The current sensor's image, as far as it has been prepared: once its pixels are, the size and
    // depth are those of the scan settings. All zero without a current sensor.
    DeviceImage GetDeviceImage() const;
    // The current sensor's image bytes; null without a current sensor.
    const char* GetImage() const;
    // False without a current sensor, else its size.
    bool GetImageInfo(TW_UINT16& u16Width, TW_UINT16& u16Height) const;
    // Bytes of the current sensor's raw image, width x height x 2; 0 without a current sensor.
    std::size_t GetImageSize() const;
    // Some sensor holds the image of the scan, not yet handed over.
    bool IsDevicesImageAvailable() const;

protected:
    // Prepares the current sensor's image; false only when its pixels cannot be made to match the
    // size reported for it.
    bool preScanPrep(bool bGetImageInfo);

private:
    // Closes the sensor's handle (unless a cancel closed it already) and deletes the sensor once its
    // threads have ended; a sensor whose handle cannot be closed, or whose threads do not end within
    // their bound, goes to LeftOpenDevices instead. Its failures are logged under `pszCaller`.
    static void ReleaseDevice(std::unique_ptr<QuorvikDevice> pDevice, const char* pszCaller);
    // Releases the sensors that a cancel could not stop, or that are unusable after it; with
    // `bSpareExposures`, not one that reads an exposure out or holds its image.
    void ReleaseUnusableDevices(bool bSpareExposures);
    // Closes the scan: from now on no image is kept. Every image a sensor holds is dropped, each with a
    // warning that ends with `pszReason`; none is current.
    void CloseScan(const char* pszReason);
    // The sensor whose image the next transfer hands over: the current one while it holds its image,
    // else the one whose image came first; null when none holds one.
    QuorvikDevice* NextImageDevice() const;
    // Opens and configures the sensor of one search entry and appends it to the list. A sensor that
    // cannot be opened or configured is left out; a failed device-information query throws.
    void AddDevice(const char* pszEntry);
    void DisplayMessageBoxCheckQtApp(_tErrorType eKind, const QString& strText);
    // The sensor of the current image, or null when m_nCurrentDevice names none.
    QuorvikDevice* CurrentDevice() const;
    // No image is current, and nothing is known about how it was prepared.
    void ForgetCurrentImage();

    // Shared with the sensors: one kept beyond this set (LeftOpenDevices) still holds it, so a thread
    // of that sensor never reaches a destroyed object.
    std::shared_ptr<DialogNotifications> m_pNotifications = std::make_shared<DialogNotifications>();
    // The scan of these sensors, shared with them for the same reason.
    std::shared_ptr<AcquisitionScan> m_pScan = std::make_shared<AcquisitionScan>();
    std::vector<std::unique_ptr<QuorvikDevice>> m_vecDevices; // in the order they were found
    int m_nCurrentDevice = -1;                                // index into m_vecDevices, or -1
    std::unique_ptr<CSettings> m_pSettings;
    bool m_bShift16bitMsb = false;
    imageprocessing m_ImageProcessing;
    std::string m_strLastArmError; // see LastArmError

    // How the current image was prepared. The rotation is fixed when the image's size is first
    // reported, so that a later change of the setting cannot make the pixels disagree with it.
    bool m_bRotationFixed = false;
    int m_nImageRotation = 0;
    bool m_bPixelsPrepared = false;
};
