// The nine events that the main dialog posts to itself: its buttons' deferred work and the source's
// notifications.
#include "ui/CustomEvents.h"

#include <utility>

// Each constructor gives QEvent its own type from CustomEvents.h, so the dialog can tell the
// events apart by type() before it casts one to read its data.
QEventIncNbOfImagesAcquired::QEventIncNbOfImagesAcquired() : QEvent(QEventIncNbOfImagesAcquiredType) {}

QEventXRayCanBeSent::QEventXRayCanBeSent(bool bXRayCanBeSent)
    : QEvent(QEventXRayCanBeSentType), m_bXRayCanBeSent(bXRayCanBeSent)
{
}

QEventButtonCancelClicked::QEventButtonCancelClicked() : QEvent(QEventButtonCancelClickedType) {}

QEventButtonScanClicked::QEventButtonScanClicked() : QEvent(QEventButtonScanClickedType) {}

QEventButtonSaveClicked::QEventButtonSaveClicked() : QEvent(QEventButtonSaveClickedType) {}

// The scan tag is stored as passed; comparing it with the dialog's current scan number is left to
// the dialog.
QEventDoXferReady::QEventDoXferReady(unsigned int uScanTag)
    : QEvent(QEventDoXferReadyType), m_uScanTag(uScanTag)
{
}

QEventEndLastTransfer::QEventEndLastTransfer() : QEvent(QEventEndLastTransferType) {}

// The text is taken by value and moved into the member, so a caller that passes a temporary string
// makes no copy.
QEventAcquisitionFailed::QEventAcquisitionFailed(unsigned int uScanTag, std::string strError)
    : QEvent(QEventAcquisitionFailedType), m_uScanTag(uScanTag), m_strError(std::move(strError))
{
}

QEventShowScanErrors::QEventShowScanErrors(unsigned int uScanTag, std::string strErrors)
    : QEvent(QEventShowScanErrorsType), m_uScanTag(uScanTag), m_strErrors(std::move(strErrors))
{
}
