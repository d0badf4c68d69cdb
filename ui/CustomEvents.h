// The nine events that the main dialog posts to itself: its buttons' deferred work and the source's
// notifications.
#pragma once

#include <QEvent>

#include <string>

// Every event is made on the heap and posted to the dialog; Qt's queue owns it from then on and
// deletes it after delivery, or with the dialog when that goes first.
const QEvent::Type QEventIncNbOfImagesAcquiredType = static_cast<QEvent::Type>(QEvent::User + 1);
const QEvent::Type QEventXRayCanBeSentType = static_cast<QEvent::Type>(QEvent::User + 2);
const QEvent::Type QEventButtonCancelClickedType = static_cast<QEvent::Type>(QEvent::User + 3);
const QEvent::Type QEventButtonScanClickedType = static_cast<QEvent::Type>(QEvent::User + 4);
const QEvent::Type QEventButtonSaveClickedType = static_cast<QEvent::Type>(QEvent::User + 5);
const QEvent::Type QEventDoXferReadyType = static_cast<QEvent::Type>(QEvent::User + 6);
const QEvent::Type QEventEndLastTransferType = static_cast<QEvent::Type>(QEvent::User + 7);
const QEvent::Type QEventAcquisitionFailedType = static_cast<QEvent::Type>(QEvent::User + 8);
const QEvent::Type QEventShowScanErrorsType = static_cast<QEvent::Type>(QEvent::User + 9);

// One more image of a scan from the dialog was transferred.
class QEventIncNbOfImagesAcquired : public QEvent
{
public:
    QEventIncNbOfImagesAcquired();
};

// The X-ray-ready lamp's new state: true when the sensors are armed and waiting for an exposure.
class QEventXRayCanBeSent : public QEvent
{
public:
    explicit QEventXRayCanBeSent(bool bXRayCanBeSent);
    bool XRayCanBeSent() const { return m_bXRayCanBeSent; }

private:
    bool m_bXRayCanBeSent;
};

// The Cancel button's work.
class QEventButtonCancelClicked : public QEvent
{
public:
    QEventButtonCancelClicked();
};

// The Scan button's work.
class QEventButtonScanClicked : public QEvent
{
public:
    QEventButtonScanClicked();
};

// The Save button's work.
class QEventButtonSaveClicked : public QEvent
{
public:
    QEventButtonSaveClicked();
};

// A sensor delivered the image of a scan started from the dialog: tell the application. Posted on
// the acquisition thread. It carries the dialog's scan number at posting: a scan cancelled since
// (Cancel, closing, a new scan) makes the event stale, and a stale one must not move the source to
// transfer-ready.
class QEventDoXferReady : public QEvent
{
public:
    explicit QEventDoXferReady(unsigned int uScanTag);
    unsigned int ScanTag() const { return m_uScanTag; }

private:
    unsigned int m_uScanTag;
};

// The last pending transfer of a scan from the dialog has ended.
class QEventEndLastTransfer : public QEvent
{
public:
    QEventEndLastTransfer();
};

// A sensor of the dialog's scan failed: its acquisition thread ended in an error (an unplugged
// sensor, an SDK failure), or the sensors could not be armed again after a transfer. The scan ends
// with it only when no other sensor still waits. Posted on the acquisition thread or the
// application's. It carries the dialog's scan number at posting (a scan cancelled since makes it
// stale, as QEventDoXferReady) and the sensor's error text ("" when none was recorded).
class QEventAcquisitionFailed : public QEvent
{
public:
    QEventAcquisitionFailed(unsigned int uScanTag, std::string strError);
    unsigned int ScanTag() const { return m_uScanTag; }
    const std::string& ErrorText() const { return m_strError; }

private:
    unsigned int m_uScanTag;
    std::string m_strError;
};

// The errors of sensors that failed while the scan went on, shown once the scan is over. Posted by
// the dialog to itself, so that the box runs its loop outside the source's call that ended the scan.
// It carries the scan number at posting, as QEventDoXferReady, and the texts, one a line.
class QEventShowScanErrors : public QEvent
{
public:
    QEventShowScanErrors(unsigned int uScanTag, std::string strErrors);
    unsigned int ScanTag() const { return m_uScanTag; }
    const std::string& ErrorText() const { return m_strErrors; }

private:
    unsigned int m_uScanTag;
    std::string m_strErrors;
};
