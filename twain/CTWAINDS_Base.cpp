// CTWAINDS_Base: the abstract data source: triplet dispatcher, state, condition code, notifications.
#include "twain/CTWAINDS_Base.h"

#include "logging/Log.h"
#include "twain/CTWAINContainer.h"
#include "twain/DSMInterface.h"

#include <cstring>

namespace
{
using logs::logger;

// The handler's closing line: its success value, or the return code as an error.
void logLeave(const char* handler, TW_INT16 twrc, TW_INT16 successValue = TWRC_SUCCESS)
{
    // A transfer handler passes TWRC_XFERDONE as successValue. For that handler, a plain
    // TWRC_SUCCESS or a TWRC_CANCEL is logged as an error with its number. Every other handler
    // takes the default.
    if (twrc == successValue)
        logger()->Info("Leave CTWAINDS_Base::{} SUCCESS", handler);
    else
        logger()->Error("Leave CTWAINDS_Base::{} twrc={}", handler, twrc);
}
} // namespace

// The source starts in dsState_Loaded with every record zeroed, so m_App.Id stays 0 and
// m_hImageData stays null until an open and a transfer fill them. The destructor relies on that
// null to free nothing when no image was ever prepared.
CTWAINDS_Base::CTWAINDS_Base()
    : QObject(nullptr), m_ConditionCode(TWCC_SUCCESS), m_MyIdentity{}, m_App{},
      m_CurrentState(dsState_Loaded), m_CurFileXferName{}, m_DefFileXferName{}, m_ImageInfo{}, m_Xfers{},
      m_nDestScanLine(0), m_hImageData(nullptr), m_bAppIsTwain2(false), m_bDsmIsTwain2(false),
      m_bSaveImagesToFile(false), m_nImageCounter(0)
{
    logger()->Info("!!! CTWAINDS_Base::CTWAINDS_Base: NewState=dsState_Loaded");
}

CTWAINDS_Base::~CTWAINDS_Base()
{
    // The identities are wiped before the containers and the image go. Clearing the map destroys
    // every container, since each unique_ptr owns its one.
    std::memset(&m_MyIdentity, 0, sizeof(m_MyIdentity));
    std::memset(&m_App, 0, sizeof(m_App));
    m_CapabilityMap.clear();
    // The image is a manager handle, so it goes back through _DSM_Free and not through delete or
    // free. The null check skips a source that never transferred.
    if (m_hImageData != nullptr)
    {
        _DSM_Free(m_hImageData);
        m_hImageData = nullptr;
    }
}

// Routing has two levels: the data group and then the data argument type pick one dat_ handler,
// which then picks an operation by message. Every refusal here sets the condition code first, so
// the application's following DAT_STATUS reads why.
TW_UINT16 CTWAINDS_Base::DS_Entry(TW_IDENTITY* pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                                  TW_MEMREF pData)
{
    // Only the identity query and the close may come without the caller's identity; anything
    // else from an unknown caller is refused before a handler could read through it.
    const bool bNeedsNoOrigin =
        DG == DG_CONTROL && DAT == DAT_IDENTITY && (MSG == MSG_GET || MSG == MSG_CLOSEDS);
    // For example, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS with a null origin stops here with
    // TWCC_BADVALUE, while MSG_GET and MSG_CLOSEDS with a null origin go on to dat_identity.
    if (pOrigin == nullptr && !bNeedsNoOrigin)
    {
        logger()->Error("\nCTWAINDS_Base::DS_Entry  pOrigin is NULL _DG={} _DAT={} _MSG={}", DG, DAT, MSG);
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }

    switch (DG)
    {
    case DG_CONTROL:
        switch (DAT)
        {
        case DAT_CAPABILITY:
            logger()->Info("\nCTWAINDS_Base::DS_Entry  DG_CONTROL:DAT_CAPABILITY");
            // The untyped pData is cast to the record this data argument type names. Whether a
            // null record is refused is up to each handler.
            return dat_capability(MSG, static_cast<TW_CAPABILITY*>(pData));
        case DAT_EVENT:
            // Sent for every event of the application's loop: not logged.
            return dat_event(MSG, static_cast<TW_EVENT*>(pData));
        case DAT_IDENTITY:
            logger()->Info("\nCTWAINDS_Base::DS_Entry  DG_CONTROL:DAT_IDENTITY");
            return dat_identity(pOrigin, MSG, static_cast<TW_IDENTITY*>(pData));
        case DAT_PENDINGXFERS:
            logger()->Info("\nCTWAINDS_Base::DS_Entry  DG_CONTROL:DAT_PENDINGXFERS");
            return dat_pendingxfers(MSG, static_cast<TW_PENDINGXFERS*>(pData));
        case DAT_SETUPMEMXFER:
            logger()->Info("\nCTWAINDS_Base::DS_Entry  DG_CONTROL:DAT_SETUPMEMXFER");
            return dat_setupmemxfer(MSG, static_cast<TW_SETUPMEMXFER*>(pData));
        case DAT_SETUPFILEXFER:
            logger()->Info("\nCTWAINDS_Base::DS_Entry  DG_CONTROL:DAT_SETUPFILEXFER");
            return dat_setupfilexfer(MSG, static_cast<TW_SETUPFILEXFER*>(pData));
        case DAT_STATUS:
            logger()->Info("\nCTWAINDS_Base::DS_Entry  DG_CONTROL:DAT_STATUS");
            return dat_status(MSG, static_cast<TW_STATUS*>(pData));
        case DAT_USERINTERFACE:
            logger()->Info("\nCTWAINDS_Base::DS_Entry  DG_CONTROL:DAT_USERINTERFACE");
            return dat_userinterface(MSG, static_cast<TW_USERINTERFACE*>(pData));
        case DAT_XFERGROUP:
            logger()->Info("\nCTWAINDS_Base::DS_Entry  DG_CONTROL:DAT_XFERGROUP");
            return dat_xfergroup(MSG, static_cast<TW_UINT32*>(pData));
        case DAT_CUSTOMDSDATA:
            logger()->Info("\nCTWAINDS_Base::DS_Entry  DG_CONTROL:DAT_CUSTOMDSDATA");
            return dat_customdsdata(MSG, static_cast<TW_CUSTOMDSDATA*>(pData));
        case DAT_ENTRYPOINT:
            logger()->Info("\nCTWAINDS_Base::DS_Entry  DG_CONTROL:DAT_ENTRYPOINT");
            return dat_entrypoint(MSG, static_cast<TW_ENTRYPOINT*>(pData));
        default:
            // An unknown control type is a protocol error, unlike the unknown image type and
            // unknown group below, which answer TWCC_CAPUNSUPPORTED.
            logger()->Error("\nCTWAINDS_Base::DS_Entry  DG_CONTROL:default _DAT={}", DAT);
            setConditionCode(TWCC_BADPROTOCOL);
            return TWRC_FAILURE;
        }

    case DG_IMAGE:
        switch (DAT)
        {
        case DAT_IMAGEINFO:
            logger()->Info("\nCTWAINDS_Base::DS_Entry  DG_IMAGE:DAT_IMAGEINFO");
            return dat_imageinfo(MSG, static_cast<TW_IMAGEINFO*>(pData));
        case DAT_IMAGELAYOUT:
            logger()->Error("DAT_IMAGELAYOUT called but we don't support ICAP_FRAMES");
            // The base handler refuses this with TWCC_CAPUNSUPPORTED. The call still goes through
            // the virtual handler, so a concrete source can take it.
            return dat_imagelayout(MSG, static_cast<TW_IMAGELAYOUT*>(pData));
        case DAT_IMAGEMEMXFER:
            logger()->Info("\nCTWAINDS_Base::DS_Entry  DG_IMAGE:DAT_IMAGEMEMXFER");
            return dat_imagememxfer(MSG, static_cast<TW_IMAGEMEMXFER*>(pData));
        case DAT_IMAGENATIVEXFER:
            logger()->Info("\nCTWAINDS_Base::DS_Entry  DG_IMAGE:DAT_IMAGENATIVEXFER");
            // The data is the application's handle variable that the transfer fills.
            if (pData == nullptr)
            {
                setConditionCode(TWCC_BADVALUE);
                return TWRC_FAILURE;
            }
            // pData points at the application's TW_MEMREF variable, not at the image. Passing that
            // variable by reference lets transferNativeImage store the new handle straight into
            // it, which is why a null pData must be refused before the dereference.
            return dat_imagenativexfer(MSG, *static_cast<TW_MEMREF*>(pData));
        case DAT_IMAGEFILEXFER:
            logger()->Info("\nCTWAINDS_Base::DS_Entry  DG_IMAGE:DAT_IMAGEFILEXFER");
            // No record is passed on: the file to write is the one already named through
            // DAT_SETUPFILEXFER.
            return dat_imagefilexfer(MSG);
        case DAT_EXTIMAGEINFO:
            logger()->Error("DAT_IMAGELAYOUT called but we don't support extended image metedata");
            return dat_extimageinfo(MSG, static_cast<TW_EXTIMAGEINFO*>(pData));
        default:
            logger()->Error("\nCTWAINDS_Base::DS_Entry  DG_IMAGE:default _DAT={}", DAT);
            setConditionCode(TWCC_CAPUNSUPPORTED);
            return TWRC_FAILURE;
        }

    default:
        logger()->Error("\nCTWAINDS_Base::DS_Entry  _DG:default _DG={}", DG);
        setConditionCode(TWCC_CAPUNSUPPORTED);
        return TWRC_FAILURE;
    }
}

// A null record fails with TWCC_BADVALUE, which replaces whatever code was waiting to be read.
// Only MSG_GET is taken.
TW_INT16 CTWAINDS_Base::dat_status(TW_UINT16 MSG, TW_STATUS* pStatus)
{
    logger()->Info("Enter CTWAINDS_Base::dat_status");
    TW_INT16 twrc = TWRC_FAILURE;
    if (pStatus == nullptr)
    {
        setConditionCode(TWCC_BADVALUE);
    }
    else if (MSG == MSG_GET)
    {
        logger()->Info("\n\tCTWAINDS_Base::dat_status MSG_GET");
        // Reading the code hands it over: the next query answers TWCC_SUCCESS.
        pStatus->ConditionCode = static_cast<TW_UINT16>(getConditionCode());
        setConditionCode(TWCC_SUCCESS);
        twrc = TWRC_SUCCESS;
    }
    else
    {
        logger()->Error("\n\tCTWAINDS_Base::dat_status default");
        setConditionCode(TWCC_BADPROTOCOL);
    }
    logLeave("dat_status", twrc);
    return twrc;
}

// Anything but MSG_PROCESSEVENT is a protocol error. processEvent alone decides whether the event
// belongs to the source and what it returns.
TW_INT16 CTWAINDS_Base::dat_event(TW_UINT16 MSG, TW_EVENT* pEvent)
{
    // Called for every event of the application's loop, so it logs nothing.
    if (pEvent == nullptr)
    {
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    if (MSG == MSG_PROCESSEVENT)
        return processEvent(pEvent);
    setConditionCode(TWCC_BADPROTOCOL);
    return TWRC_FAILURE;
}

// MSG_GET copies the whole identity record, Id included, into the caller's record, and MSG_CLOSEDS
// needs no record at all. That is why the dispatcher lets both through without an origin.
TW_INT16 CTWAINDS_Base::dat_identity(TW_IDENTITY* pOrigin, TW_UINT16 MSG, TW_IDENTITY* pData)
{
    logger()->Info("Enter CTWAINDS_Base::dat_identity");
    TW_INT16 twrc = TWRC_FAILURE;
    switch (MSG)
    {
    case MSG_GET:
        logger()->Info("\n\tCTWAINDS_Base::dat_identity MSG_GET");
        if (pData == nullptr)
        {
            setConditionCode(TWCC_BADVALUE);
            break;
        }
        *pData = m_MyIdentity;
        twrc = TWRC_SUCCESS;
        break;
    case MSG_OPENDS:
        logger()->Info("\n\tCTWAINDS_Base::dat_identity MSG_OPENDS");
        if (pData == nullptr || pOrigin == nullptr)
        {
            setConditionCode(TWCC_BADVALUE);
            break;
        }
        {
            // The manager's Id for this source travels in the record. A refused open (a repeated
            // one on an open source, say) keeps the Id the source is known by.
            const TW_UINT32 previousId = m_MyIdentity.Id;
            // The Id is set before openDS, so that openDS, and any manager call it makes with
            // m_MyIdentity as origin, already carries the new Id. Example: a source known as Id 5
            // that refuses a repeated open carrying Id 9 keeps Id 5.
            m_MyIdentity.Id = pData->Id;
            twrc = openDS(pOrigin);
            if (twrc != TWRC_SUCCESS)
                m_MyIdentity.Id = previousId;
        }
        break;
    case MSG_CLOSEDS:
        logger()->Info("\n\tCTWAINDS_Base::dat_identity MSG_CLOSEDS");
        twrc = closeDS();
        break;
    default:
        setConditionCode(TWCC_BADPROTOCOL);
        break;
    }
    logLeave("dat_identity", twrc);
    return twrc;
}

TW_INT16 CTWAINDS_Base::dat_pendingxfers(TW_UINT16 MSG, TW_PENDINGXFERS* pXfers)
{
    // The operations check the record themselves: the end of a transfer changes the state even
    // without one.
    logger()->Info("Enter CTWAINDS_Base::dat_pendingxfers");
    TW_INT16 twrc = TWRC_FAILURE;
    switch (MSG)
    {
    case MSG_GET:
        logger()->Info("\n\tCTWAINDS_Base::dat_pendingxfers MSG_GET getXfer");
        // getXfer, resetXfer and endXfer all get pXfers unchecked, null included.
        twrc = getXfer(pXfers);
        break;
    case MSG_RESET:
        logger()->Info("\n\tCTWAINDS_Base::dat_pendingxfers MSG_RESET resetXfer");
        {
            // Dropped transfers, an aborted one included, leave no image behind: the next transfer
            // starts a fresh one. A refused reset (in state 7, say) keeps the transfer where it was.
            twrc = resetXfer(pXfers);
            // The state is read after resetXfer and twrc is not looked at, so only where the reset
            // left the source decides whether the image is dropped.
            const bool bTransferring =
                m_CurrentState == dsState_XferReady || m_CurrentState == dsState_Xferring;
            if (!bTransferring)
                startNewImage();
            break;
        }
    case MSG_ENDXFER:
        logger()->Info("\n\tCTWAINDS_Base::dat_pendingxfers MSG_ENDXFER endXfer");
        {
            // Out of order (no transfer under way), or refused, the image of a transfer still to
            // come stays.
            const bool bTransferring =
                m_CurrentState == dsState_XferReady || m_CurrentState == dsState_Xferring;
            twrc = endXfer(pXfers);
            // Any code but TWRC_FAILURE counts as an ended transfer.
            if (bTransferring && twrc != TWRC_FAILURE)
                startNewImage();
            break;
        }
    default:
        logger()->Error("\n\tCTWAINDS_Base::dat_pendingxfers default");
        setConditionCode(TWCC_BADPROTOCOL);
        break;
    }
    logLeave("dat_pendingxfers", twrc);
    return twrc;
}

TW_INT16 CTWAINDS_Base::dat_userinterface(TW_UINT16 MSG, TW_USERINTERFACE* pData)
{
    logger()->Info("Enter CTWAINDS_Base::dat_userinterface");
    TW_INT16 twrc = TWRC_FAILURE;
    // The record is checked before the message, so even an unknown message with a null record
    // answers TWCC_BADVALUE rather than TWCC_BADPROTOCOL.
    if (pData == nullptr)
    {
        setConditionCode(TWCC_BADVALUE);
        logLeave("dat_userinterface", twrc);
        return twrc;
    }
    switch (MSG)
    {
    case MSG_DISABLEDS:
        logger()->Info("\n\tCTWAINDS_Base::dat_userinterface MSG_DISABLEDS");
        twrc = disableDS(pData);
        break;
    case MSG_ENABLEDS:
        logger()->Info("\n\tCTWAINDS_Base::dat_userinterface MSG_ENABLEDS");
        twrc = enableDS(pData);
        break;
    case MSG_ENABLEDSUIONLY:
        logger()->Info("\n\tCTWAINDS_Base::dat_userinterface MSG_ENABLEDSUIONLY");
        twrc = enableDSOnly(pData);
        break;
    default:
        logger()->Error("\n\tCTWAINDS_Base::dat_userinterface default");
        setConditionCode(TWCC_BADPROTOCOL);
        break;
    }
    logLeave("dat_userinterface", twrc);
    return twrc;
}

TW_INT16 CTWAINDS_Base::dat_setupfilexfer(TW_UINT16 MSG, TW_SETUPFILEXFER* pData)
{
    logger()->Info("Enter CTWAINDS_Base::dat_setupfilexfer");
    TW_INT16 twrc = TWRC_FAILURE;
    // pData goes to each operation unchecked; only the four messages below are taken.
    switch (MSG)
    {
    case MSG_GET:
        logger()->Info("\n\tCTWAINDS_Base::dat_setupfilexfer MSG_GET");
        twrc = getFileXfer(pData);
        break;
    case MSG_GETDEFAULT:
        logger()->Info("\n\tCTWAINDS_Base::dat_setupfilexfer MSG_GETDEFAULT");
        twrc = getDefaultFileXfer(pData);
        break;
    case MSG_SET:
        logger()->Info("\n\tCTWAINDS_Base::dat_setupfilexfer MSG_SET");
        twrc = setFileXfer(pData);
        break;
    case MSG_RESET:
        logger()->Info("\n\tCTWAINDS_Base::dat_setupfilexfer MSG_RESET");
        twrc = resetFileXfer(pData);
        break;
    default:
        logger()->Error("\n\tCTWAINDS_Base::dat_setupfilexfer default");
        setConditionCode(TWCC_BADPROTOCOL);
        break;
    }
    logLeave("dat_setupfilexfer", twrc);
    return twrc;
}

TW_INT16 CTWAINDS_Base::dat_setupmemxfer(TW_UINT16 MSG, TW_SETUPMEMXFER* pData)
{
    logger()->Info("Enter CTWAINDS_Base::dat_setupmemxfer");
    TW_INT16 twrc = TWRC_FAILURE;
    // The application only reads the memory transfer setup; any other message is a protocol error.
    if (MSG == MSG_GET)
    {
        logger()->Info("\n\tCTWAINDS_Base::dat_setupmemxfer MSG_GET");
        twrc = getMemoryXfer(pData);
    }
    else
    {
        logger()->Error("\n\tCTWAINDS_Base::dat_setupmemxfer default");
        setConditionCode(TWCC_BADPROTOCOL);
    }
    logLeave("dat_setupmemxfer", twrc);
    return twrc;
}

// The success of a native transfer is TWRC_XFERDONE, so the leave line is written here rather than
// through logLeave. TWRC_CANCEL is logged as an error too.
TW_INT16 CTWAINDS_Base::dat_imagenativexfer(TW_UINT16 MSG, TW_MEMREF& hImage)
{
    logger()->Info("Enter CTWAINDS_Base::dat_imagenativexfer");
    TW_INT16 twrc = TWRC_FAILURE;
    if (MSG == MSG_GET)
    {
        logger()->Info("\n\tCTWAINDS_Base MSG_GET transferNativeImage");
        twrc = transferNativeImage(hImage);
    }
    else
    {
        logger()->Error("\n\tCTWAINDS_Base::dat_imagenativexfer default");
        setConditionCode(TWCC_BADPROTOCOL);
    }
    if (twrc == TWRC_XFERDONE)
        logger()->Info("Leave CTWAINDS_Base::dat_imagenativexfer TWRC_XFERDONE");
    else
        logger()->Error("Leave CTWAINDS_Base::dat_imagenativexfer twrc={}", twrc);
    return twrc;
}

TW_INT16 CTWAINDS_Base::dat_imagefilexfer(TW_UINT16 MSG)
{
    logger()->Info("Enter CTWAINDS_Base::dat_imagefilexfer");
    TW_INT16 twrc = TWRC_FAILURE;
    if (MSG == MSG_GET)
    {
        // The clipped function name "dat_imagefilexfe" is the log's own text, kept on purpose.
        logger()->Info("\n\tCTWAINDS_Base::dat_imagefilexfe MSG_GET saveImageFile");
        twrc = saveImageFile();
    }
    else
    {
        logger()->Error("\n\tCTWAINDS_Base::dat_imagefilexfer default");
        setConditionCode(TWCC_BADPROTOCOL);
    }
    // TWRC_XFERDONE is this handler's success for the log.
    logLeave("dat_imagefilexfer", twrc, TWRC_XFERDONE);
    return twrc;
}

TW_INT16 CTWAINDS_Base::dat_imagememxfer(TW_UINT16 MSG, TW_IMAGEMEMXFER* pData)
{
    logger()->Info("Enter CTWAINDS_Base::dat_imagememxfer");
    TW_INT16 twrc = TWRC_FAILURE;
    if (MSG == MSG_GET)
    {
        logger()->Info("\n\tCTWAINDS_Base::dat_imagememxfer MSG_GET transferMemoryBuffers");
        twrc = transferMemoryBuffers(pData);
    }
    else
    {
        logger()->Error("\n\tCTWAINDS_Base::dat_imagememxfer default");
        setConditionCode(TWCC_BADPROTOCOL);
    }
    // Under the protocol, a strip that is not the last returns TWRC_SUCCESS, which logLeave's
    // default logs as SUCCESS. Only the last strip's TWRC_XFERDONE takes the line above, and any
    // other code is logged as an error.
    if (twrc == TWRC_XFERDONE)
        logger()->Info("Leave CTWAINDS_Base::dat_imagememxfer TWRC_XFERDONE");
    else
        logLeave("dat_imagememxfer", twrc);
    return twrc;
}

TW_INT16 CTWAINDS_Base::dat_imagelayout(TW_UINT16 MSG, TW_IMAGELAYOUT* pData)
{
    // The sensors have a fixed image area: no frames to lay out.
    setConditionCode(TWCC_CAPUNSUPPORTED);
    return TWRC_FAILURE;
}

TW_INT16 CTWAINDS_Base::dat_imageinfo(TW_UINT16 MSG, TW_IMAGEINFO* pImageInfo)
{
    logger()->Info("Enter CTWAINDS_Base::dat_imageinfo");
    TW_INT16 twrc = TWRC_FAILURE;
    if (MSG == MSG_GET)
    {
        logger()->Info("\n\tCTWAINDS_Base::dat_imageinfo MSG_GET getImageInfo");
        twrc = getImageInfo(pImageInfo);
    }
    else
    {
        logger()->Error("\n\tCTWAINDS_Base::dat_imageinfo default");
        setConditionCode(TWCC_BADPROTOCOL);
    }
    logLeave("dat_imageinfo", twrc);
    return twrc;
}

TW_INT16 CTWAINDS_Base::dat_extimageinfo(TW_UINT16 MSG, TW_EXTIMAGEINFO* pData)
{
    // As with the layout, every message fails with TWCC_CAPUNSUPPORTED and the record is never
    // read.
    setConditionCode(TWCC_CAPUNSUPPORTED);
    return TWRC_FAILURE;
}

TW_INT16 CTWAINDS_Base::dat_entrypoint(TW_UINT16 MSG, TW_ENTRYPOINT* pEntryPoints)
{
    // Taken in any state: a manager of protocol 2 sends it before it opens the source.
    logger()->Info("Enter CTWAINDS_Base::dat_entrypoint");
    TW_INT16 twrc = TWRC_FAILURE;
    // Only MSG_SET is taken; a MSG_GET is a protocol error like any other message.
    if (MSG == MSG_SET)
    {
        logger()->Info("\n\tCTWAINDS_Base::dat_entrypoint MSG_SET setEntryPoints");
        // A missing record is refused and changes nothing: it must not silently withdraw the
        // callbacks that allocated the handles the application holds.
        if (pEntryPoints == nullptr)
        {
            setConditionCode(TWCC_BADVALUE);
        }
        else
        {
            setEntryPoints(pEntryPoints);
            twrc = TWRC_SUCCESS;
        }
    }
    else
    {
        logger()->Error("\n\tCTWAINDS_Base::dat_entrypoint default");
        setConditionCode(TWCC_BADPROTOCOL);
    }
    logLeave("dat_entrypoint", twrc);
    return twrc;
}

TW_INT16 CTWAINDS_Base::dat_xfergroup(TW_UINT16 MSG, TW_UINT32* pGroup)
{
    logger()->Info("Enter CTWAINDS_Base::dat_xfergroup");
    // The record is checked before the message, so a null pGroup answers TWCC_BADVALUE for every
    // message.
    if (pGroup == nullptr)
    {
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    TW_INT16 twrc = TWRC_FAILURE;
    switch (MSG)
    {
    case MSG_GET:
        *pGroup = DG_IMAGE;
        twrc = TWRC_SUCCESS;
        break;
    case MSG_SET:
        // Images are the only group the source transfers.
        if (*pGroup != DG_IMAGE)
        {
            setConditionCode(TWCC_BADVALUE);
            return TWRC_FAILURE;
        }
        twrc = TWRC_SUCCESS;
        break;
    default:
        setConditionCode(TWCC_BADPROTOCOL);
        break;
    }
    logLeave("dat_xfergroup", twrc);
    return twrc;
}

TW_INT16 CTWAINDS_Base::dat_customdsdata(TW_UINT16 MSG, TW_CUSTOMDSDATA* pData)
{
    logger()->Info("Enter CTWAINDS_Base::dat_customdsdata");
    // The state is checked before the message, so outside dsState_Open every message fails with
    // TWCC_SEQERROR. In dsState_Open the base operations still fail with TWCC_BADPROTOCOL, so only
    // an override of GetGustomDSData or SetGustomDSData can succeed.
    if (m_CurrentState != dsState_Open)
    {
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    TW_INT16 twrc = TWRC_FAILURE;
    switch (MSG)
    {
    case MSG_GET:
        twrc = GetGustomDSData(pData);
        break;
    case MSG_SET:
        twrc = SetGustomDSData(pData);
        break;
    default:
        setConditionCode(TWCC_BADPROTOCOL);
        break;
    }
    logLeave("dat_customdsdata", twrc);
    return twrc;
}

void CTWAINDS_Base::fillIdentityStructure(TW_IDENTITY& identity)
{
    // This body of a pure virtual fills only the three name fields, each short enough for its
    // fixed-size field. It leaves Version, the protocol numbers and Id as they were, and an
    // override can call it for these defaults.
    std::strcpy(identity.Manufacturer, "Unknown");
    std::strcpy(identity.ProductFamily, "Unknown");
    std::strcpy(identity.ProductName, "Unknown");
}

// The image transfers and the file-transfer setup: CTWAINDS_BaseTransfers.cpp.

bool CTWAINDS_Base::DoXferReadyEvent()
{
    logger()->Info("\nEnter CTWAINDS_Base::DoXferReadyEvent: state={}  expectedState={}",
                   static_cast<int>(m_CurrentState), static_cast<int>(dsState_Enabled));
    // Only an enabled source may announce an image. From any other state nothing is sent and the
    // condition code is TWCC_SEQERROR.
    if (m_CurrentState != dsState_Enabled)
    {
        setConditionCode(TWCC_SEQERROR);
        // The misspelt "DoXferReadyEventds" is the log's own text, kept on purpose.
        logger()->Error("Leave CTWAINDS_Base::DoXferReadyEventds State_Enabled != m_CurrentState\n");
        logger()->Error("Leave CTWAINDS_Base::DoXferReadyEvent bRC=false\n");
        return false;
    }
    // State 6 before the call: a manager may let the application ask for the image from
    // inside the notification.
    m_CurrentState = dsState_XferReady;
    logger()->Info("!!! CTWAINDS_Base::DoXferReadyEvent: NewState=dsState_XferReady");
    const bool bRC =
        _DSM_Entry(&m_MyIdentity, &m_App, DG_CONTROL, DAT_NULL, MSG_XFERREADY, nullptr) == TWRC_SUCCESS;
    // The state is checked again because the manager may have let the application act during the
    // call. If the application already moved the source on, say to dsState_Xferring, a failed
    // return must not rewind it to dsState_Enabled.
    if (!bRC && m_CurrentState == dsState_XferReady)
    {
        // The application never heard of the image, so it still takes the source for enabled:
        // go back there, so that it can disable the source.
        m_CurrentState = dsState_Enabled;
        logger()->Info("!!! CTWAINDS_Base::DoXferReadyEvent: NewState=dsState_Enabled");
    }
    if (bRC)
        logger()->Info("Leave CTWAINDS_Base::DoXferReadyEvent bRC=true\n");
    else
        logger()->Error("Leave CTWAINDS_Base::DoXferReadyEvent bRC=false\n");
    return bRC;
}

bool CTWAINDS_Base::DoCloseDSOkEvent()
{
    logger()->Info("\nEnter CTWAINDS_Base::DoCloseDSOkEvent: state = {}  expectedState = {}",
                   static_cast<int>(m_CurrentState), static_cast<int>(dsState_Enabled));
    bool bRC = false;
    // Nothing here changes the state: the source stays in dsState_Enabled, and under the protocol
    // the application answers the message by disabling it.
    if (m_CurrentState != dsState_Enabled)
        setConditionCode(TWCC_SEQERROR);
    else
        bRC = _DSM_Entry(&m_MyIdentity, &m_App, DG_CONTROL, DAT_NULL, MSG_CLOSEDSOK, nullptr) == TWRC_SUCCESS;
    if (bRC)
        logger()->Info("Leave CTWAINDS_Base::DoCloseDSOkEvent bRC=true\n");
    else
        logger()->Error("Leave CTWAINDS_Base::DoCloseDSOkEvent bRC=false\n");
    return bRC;
}

bool CTWAINDS_Base::DoCloseDSRequestEvent()
{
    logger()->Info("\nEnter CTWAINDS_Base::DoCloseDSRequestEvent: state = {}  expectedState = {}",
                   static_cast<int>(m_CurrentState), static_cast<int>(dsState_Enabled));
    bool bRC = false;
    // The same sequence rule as DoCloseDSOkEvent applies: outside dsState_Enabled nothing is sent
    // and the result is false.
    if (m_CurrentState != dsState_Enabled)
        setConditionCode(TWCC_SEQERROR);
    else
        bRC =
            _DSM_Entry(&m_MyIdentity, &m_App, DG_CONTROL, DAT_NULL, MSG_CLOSEDSREQ, nullptr) == TWRC_SUCCESS;
    if (bRC)
        logger()->Info("Leave CTWAINDS_Base::DoCloseDSRequestEvent bRC=true\n");
    else
        logger()->Error("Leave CTWAINDS_Base::DoCloseDSRequestEvent bRC=false\n");
    return bRC;
}

bool CTWAINDS_Base::DoDeviceEvent()
{
    // The base reports no device events: it returns false, sends nothing and leaves the condition
    // code untouched.
    return false;
}

TW_INT16 CTWAINDS_Base::getConditionCode() const
{
    return m_ConditionCode;
}

void CTWAINDS_Base::setConditionCode(TW_INT16 conditionCode)
{
    // Every refusal in this file goes through this virtual setter, so an override sees each code
    // before DAT_STATUS reads it.
    m_ConditionCode = conditionCode;
}

TW_INT16 CTWAINDS_Base::GetGustomDSData(TW_CUSTOMDSDATA* pData)
{
    // Reached only from dat_customdsdata in dsState_Open; the record is not read.
    setConditionCode(TWCC_BADPROTOCOL);
    return TWRC_FAILURE;
}

TW_INT16 CTWAINDS_Base::SetGustomDSData(TW_CUSTOMDSDATA* pData)
{
    // Like the get, it always refuses with TWCC_BADPROTOCOL and never reads the record.
    setConditionCode(TWCC_BADPROTOCOL);
    return TWRC_FAILURE;
}
