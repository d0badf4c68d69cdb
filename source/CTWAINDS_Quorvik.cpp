// CTWAINDS_Quorvik: the concrete data source over the sensors: construction, identity, open, close, enabling
// and scan control.
#include "source/CTWAINDS_Quorvik.h"

#include "logging/Log.h"
#include "settings/CSettings.h"
#include "settings/ReadSettingsFile.h"
#include "source/QuorvikDevice.h"
#include "twain/CTWAINContainer.h"
#include "twain/CTWAINContainerBool.h"
#include "twain/CTWAINContainerFix32.h"
#include "twain/CTWAINContainerInt.h"

#include <cstring>
#include <iostream>
#include <string>

namespace
{
logs::Log* logger()
{
    return logs::Log::getInstance();
}

// A TW_STR32 of the application's identity, read within its field: the application may have
// filled it to the end without a terminating NUL.
std::string identityText(const char (&field)[sizeof(TW_STR32)])
{
    return std::string(field, strnlen(field, sizeof(field)));
}

// The file name that file transfers use until the application sets one.
constexpr const char* kDefaultFileXferName = "sample.bmp";

// Query masks of the table: read-only capabilities, and those the application may also set and reset.
constexpr int kQueriesGet = TWQC_GET | TWQC_GETDEFAULT | TWQC_GETCURRENT;
constexpr int kQueriesAll = kQueriesGet | TWQC_SET | TWQC_RESET;

// The sensors' pitch, stored bit for bit: 1814.2857666015625 dots per inch, and the physical size of
// the large sensor at that pitch, 1852 x 2574 pixels, in inches.
float floatFromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
const float kResolutionDpi = floatFromBits(0x44E2C925u);
const float kPhysicalWidthInches = floatFromBits(0x3F82A929u);
const float kPhysicalHeightInches = floatFromBits(0x3FB59947u);

// The order of CAP_SUPPORTEDCAPS, which MSG_RESETALL walks too.
const int kSupportedCaps[] = {
    CAP_DEVICEONLINE,       CAP_INDICATORS,       CAP_ENABLEDSUIONLY,
    CAP_SUPPORTEDCAPS,      CAP_SUPPORTEDDATS,    CAP_UICONTROLLABLE,
    CAP_XFERCOUNT,          ICAP_BITDEPTH,        ICAP_BITORDER,
    ICAP_COMPRESSION,       ICAP_IMAGEFILEFORMAT, ICAP_PHYSICALHEIGHT,
    ICAP_PHYSICALWIDTH,     ICAP_PIXELFLAVOR,     ICAP_PIXELTYPE,
    ICAP_PLANARCHUNKY,      ICAP_UNITS,           ICAP_XFERMECH,
    ICAP_XNATIVERESOLUTION, ICAP_XRESOLUTION,     ICAP_YNATIVERESOLUTION,
    ICAP_YRESOLUTION,       CAP_CUSTOMDSDATA,
};

// CAP_SUPPORTEDDATS: data group in the upper 16 bits. The first entry (DG_CONTROL with 0x0010) is
// the value this source has always listed for DAT_NULL; applications compare the list as it is.
const int kSupportedDats[] = {
    0x00010010, 0x00010001, 0x00010403, 0x00010002, 0x00010003, 0x00010005, 0x00010007, 0x00010006,
    0x00010008, 0x00010009, 0x00020101, 0x00020102, 0x00020105, 0x00020103, 0x00020104,
};

// The settings' transfer count as CAP_XFERCOUNT holds it: 65535 when unlimited. A stored count
// that the dialog could never have written (outside 1..32767 and not -1) would otherwise turn
// into a count the negotiation itself refuses, or into zero images: it is taken as 1.
[[maybe_unused]] int settingsXferCount(const CSettings& settings)
{
    if (settings.getXferCountInfinite())
        return 65535;
    const int count = settings.getXferCount();
    if (count == -1)
        return 65535;
    if (count < 1 || count > 32767)
    {
        logs::Log::getInstance()->Warn("CTWAINDS_Quorvik transfer count {} out of range => 1", count);
        return 1;
    }
    return count & 0xFFFF;
}

// The 32-bit item of a one-value request; false for any other container type.
bool oneValueItem(TW_UINT16 conType, const TW_UINT8* pContainer, TW_UINT32& item)
{
    if (conType != TWON_ONEVALUE || pContainer == nullptr)
        return false;
    TW_ONEVALUE oneValue{};
    std::memcpy(&oneValue, pContainer, sizeof oneValue);
    item = oneValue.Item;
    return true;
}
} // namespace

CTWAINDS_Quorvik::CTWAINDS_Quorvik(TW_IDENTITY AppID) : m_AppID(AppID)
{
    // TODO: pass gbShift16bitMs to the sensor set's SetShift16bitMsb, with the sensor set.
    m_bSaveImagesToFile = gbSaveImagesToFile;
    m_MyIdentity = CTWAINDS_Base::m_TheIdentity;
    // TODO: m_pGUI = CreateUI(this), with the dialog's Qt hosting.
}

CTWAINDS_Quorvik::~CTWAINDS_Quorvik()
{
    logger()->Info("Enter CTWAINDS_Quorvik~CTWAINDS_Quorvik");
    // TODO: DestroyUI(m_pGUI) (closes a dialog still shown), with the dialog's Qt hosting.
    m_pGUI = nullptr;
    for (auto& entry : m_BitDepthMap)
        delete entry.second;
    m_BitDepthMap.clear();
}

void CTWAINDS_Quorvik::fillIdentityStructure(TW_IDENTITY& identity)
{
    identity = CTWAINDS_Base::m_TheIdentity;
}

TW_INT16 CTWAINDS_Quorvik::Initialize()
{
    // TODO: load the processing bridge first (the sensor set's LoadProcessingLibrary; failure:
    // TWCC_LOWMEMORY, TWRC_FAILURE, no capability built), with the sensor set.
    const bool bShowAll = (m_AppID.SupportedGroups & DF_APP2) != 0;
    const char* failed = nullptr;

    // Each row: make the container, store it, add its values; the first failure stops the build.
    auto intRow = [&](const char* name, TW_UINT16 capId, TW_UINT16 itemType, TW_UINT16 getType, int queries,
                      std::initializer_list<std::pair<int, bool>> values)
    {
        if (failed != nullptr)
            return;
        auto* pContainer = new (std::nothrow)
            CTWAINContainerInt(capId, itemType, getType, queries, TWON_ONEVALUE, TWON_ONEVALUE);
        if (pContainer == nullptr)
        {
            failed = name;
            return;
        }
        if (capId == ICAP_BITDEPTH)
            m_BitDepthMap[TWPT_GRAY] = pContainer;
        else
            m_CapabilityMap[capId] = pContainer;
        for (const auto& value : values)
            if (!pContainer->Add(value.first, value.second))
            {
                failed = name;
                return;
            }
    };
    auto listRow =
        [&](const char* name, TW_UINT16 capId, TW_UINT16 itemType, const int* first, const int* last)
    {
        if (failed != nullptr)
            return;
        auto* pContainer = new (std::nothrow)
            CTWAINContainerInt(capId, itemType, TWON_ARRAY, kQueriesGet, TWON_ARRAY, TWON_ARRAY);
        if (pContainer == nullptr)
        {
            failed = name;
            return;
        }
        m_CapabilityMap[capId] = pContainer;
        for (const int* p = first; p != last; ++p)
            if (!pContainer->Add(*p))
            {
                failed = name;
                return;
            }
    };
    auto boolRow = [&](const char* name, TW_UINT16 capId, int queries,
                       std::initializer_list<std::pair<bool, bool>> values)
    {
        if (failed != nullptr)
            return;
        auto* pContainer = new (std::nothrow) CTWAINContainerBool(capId, bShowAll, queries);
        if (pContainer == nullptr)
        {
            failed = name;
            return;
        }
        m_CapabilityMap[capId] = pContainer;
        for (const auto& value : values)
            if (!pContainer->Add(value.first, value.second))
            {
                failed = name;
                return;
            }
    };
    auto fix32Row = [&](const char* name, TW_UINT16 capId, TW_UINT16 getType, int queries, float value)
    {
        if (failed != nullptr)
            return;
        auto* pContainer =
            new (std::nothrow) CTWAINContainerFix32(capId, getType, queries, TWON_ONEVALUE, TWON_ONEVALUE);
        if (pContainer == nullptr)
        {
            failed = name;
            return;
        }
        m_CapabilityMap[capId] = pContainer;
        if (!pContainer->Add(value, true))
            failed = name;
    };

    listRow("CAP_SUPPORTEDCAPS", CAP_SUPPORTEDCAPS, TWTY_UINT16, std::begin(kSupportedCaps),
            std::end(kSupportedCaps));
    listRow("CAP_SUPPORTEDDATS", CAP_SUPPORTEDDATS, TWTY_UINT32, std::begin(kSupportedDats),
            std::end(kSupportedDats));
    intRow("ICAP_COMPRESSION", ICAP_COMPRESSION, TWTY_UINT16, TWON_ENUMERATION, kQueriesAll,
           {{TWCP_NONE, true}});
    intRow("ICAP_PLANARCHUNKY", ICAP_PLANARCHUNKY, TWTY_UINT16, TWON_ENUMERATION, kQueriesAll,
           {{TWPC_CHUNKY, true}});
    intRow("ICAP_UNITS", ICAP_UNITS, TWTY_UINT16, TWON_ENUMERATION, kQueriesAll,
           {{TWUN_INCHES, true},
            {TWUN_PIXELS, false},
            {TWUN_CENTIMETERS, false},
            {TWUN_PICAS, false},
            {TWUN_POINTS, false},
            {TWUN_TWIPS, false}});
    intRow("ICAP_XFERMECH", ICAP_XFERMECH, TWTY_UINT16, TWON_ENUMERATION, kQueriesAll,
           {{TWSX_FILE, false}, {TWSX_MEMORY, false}, {TWSX_NATIVE, true}});
    intRow("ICAP_PIXELTYPE", ICAP_PIXELTYPE, TWTY_UINT16, TWON_ENUMERATION, kQueriesAll, {{TWPT_GRAY, true}});
    boolRow("CAP_UICONTROLLABLE", CAP_UICONTROLLABLE, kQueriesGet, {{true, true}});
    boolRow("CAP_ENABLEDSUIONLY", CAP_ENABLEDSUIONLY, kQueriesGet, {{true, true}});
    if (failed == nullptr)
    {
        const int xferCount = settingsXferCountNow();
        logger()->Info("CTWAINDS_Quorvik::Initialize CAP_XFERCOUNT={}", xferCount);
        intRow("CAP_XFERCOUNT", CAP_XFERCOUNT, TWTY_INT16, TWON_ONEVALUE, kQueriesAll, {{xferCount, true}});
    }
    intRow("ICAP_BITORDER", ICAP_BITORDER, TWTY_UINT16, TWON_ENUMERATION, kQueriesAll,
           {{TWBO_LSBFIRST, true}, {TWBO_MSBFIRST, false}});
    intRow("ICAP_IMAGEFILEFORMAT", ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWON_ENUMERATION, kQueriesAll,
           {{TWFF_BMP, true}, {TWFF_TIFF, false}});
    if (failed == nullptr)
    {
        // Set right after the file formats, whose default the name's extension matches.
        std::strncpy(m_CurFileXferName, kDefaultFileXferName, sizeof(m_CurFileXferName) - 1);
        m_CurFileXferName[sizeof(m_CurFileXferName) - 1] = '\0';
        std::strncpy(m_DefFileXferName, kDefaultFileXferName, sizeof(m_DefFileXferName) - 1);
        m_DefFileXferName[sizeof(m_DefFileXferName) - 1] = '\0';
    }
    intRow("ICAP_PIXELFLAVOR", ICAP_PIXELFLAVOR, TWTY_UINT16, TWON_ENUMERATION, kQueriesAll,
           {{TWPF_CHOCOLATE, true}});
    boolRow("CAP_DEVICEONLINE", CAP_DEVICEONLINE, kQueriesGet, {{true, true}, {false, false}});
    boolRow("CAP_INDICATORS", CAP_INDICATORS, kQueriesAll, {{false, true}});
    boolRow("CAP_CUSTOMDSDATA", CAP_CUSTOMDSDATA, kQueriesGet, {{true, true}});
    intRow("ICAP_BITDEPTH", ICAP_BITDEPTH, TWTY_UINT16, TWON_ENUMERATION, kQueriesAll,
           {{8, true}, {16, false}});
    fix32Row("ICAP_XNATIVERESOLUTION", ICAP_XNATIVERESOLUTION, TWON_ONEVALUE, kQueriesGet, kResolutionDpi);
    fix32Row("ICAP_YNATIVERESOLUTION", ICAP_YNATIVERESOLUTION, TWON_ONEVALUE, kQueriesGet, kResolutionDpi);
    fix32Row("ICAP_XRESOLUTION", ICAP_XRESOLUTION, TWON_ENUMERATION, kQueriesAll, kResolutionDpi);
    fix32Row("ICAP_YRESOLUTION", ICAP_YRESOLUTION, TWON_ENUMERATION, kQueriesAll, kResolutionDpi);
    fix32Row("ICAP_PHYSICALWIDTH", ICAP_PHYSICALWIDTH, TWON_ONEVALUE, kQueriesGet, kPhysicalWidthInches);
    fix32Row("ICAP_PHYSICALHEIGHT", ICAP_PHYSICALHEIGHT, TWON_ONEVALUE, kQueriesGet, kPhysicalHeightInches);

    if (failed != nullptr)
    {
        // The containers built so far stay in their maps and go with the object.
        std::cerr << "Could not create " << failed << std::endl;
        setConditionCode(TWCC_LOWMEMORY);
        return TWRC_FAILURE;
    }
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Quorvik::openDS(TW_IDENTITY* pOrigin)
{
    logger()->Info("Enter CTWAINDS_Quorvik::openDS");
    if (pOrigin == nullptr)
    {
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    const TW_UINT32 supportedGroups = pOrigin->SupportedGroups;
    const bool bAppIsTwain2 = (supportedGroups & DF_APP2) != 0;
    const bool bDsmIsTwain2 = (supportedGroups & DF_DSM2) != 0;
    logger()->Info("CTWAINDS_Quorvik::openDS _pOrigin->Manufacturer={}", identityText(pOrigin->Manufacturer));
    logger()->Info("CTWAINDS_Quorvik::openDS _pOrigin->ProductFamily={}",
                   identityText(pOrigin->ProductFamily));
    logger()->Info("CTWAINDS_Quorvik::openDS _pOrigin->SupportedGroups=0x{0:x}", supportedGroups);
    logger()->Info("CTWAINDS_Quorvik::openDS _pOrigin->SupportedGroups DF_APP2={}", bAppIsTwain2 ? 1 : 0);
    logger()->Info("CTWAINDS_Quorvik::openDS _pOrigin->SupportedGroups DF_DSM2={}", bDsmIsTwain2 ? 1 : 0);
    logger()->Info("CTWAINDS_Quorvik::openDS _pOrigin->ProtocolMajor={}", TW_UINT16(pOrigin->ProtocolMajor));
    logger()->Info("CTWAINDS_Quorvik::openDS _pOrigin->ProtocolMinor={}", TW_UINT16(pOrigin->ProtocolMinor));

    // The state comes first: a repeated open of an open source is a sequence error of its own
    // application and must leave that source exactly as it was (the entry point keeps it open).
    if (m_CurrentState != dsState_Loaded)
    {
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    if (m_App.Id != 0)
    {
        setConditionCode(TWCC_MAXCONNECTIONS);
        return TWRC_FAILURE;
    }
    m_bAppIsTwain2 = bAppIsTwain2;
    m_bDsmIsTwain2 = bDsmIsTwain2;
    m_App = *pOrigin;

    // TODO: reset the sensor set (resetScanner: scan settings back to their defaults, sensors of an
    // earlier use released); when it fails: TWCC_BUMMER, TWRC_FAILURE, state unchanged, m_App cleared.
    m_CurrentState = dsState_Open;
    logger()->Info("!!! CTWAINDS_Quorvik::openDS: NewState=dsState_Open");
    logger()->Info("Leave CTWAINDS_Quorvik::openDS ret:{}", TWRC_SUCCESS);
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Quorvik::closeDS()
{
    logger()->Info("Enter CTWAINDS_Quorvik::closeDS");
    if (m_CurrentState != dsState_Open)
    {
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    // The sensors are released with the sensor set when the entry point deletes this object.
    std::memset(&m_App, 0, sizeof(m_App));
    logger()->Info("Leave CTWAINDS_Quorvik::closeDS success");
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Quorvik::enableDS(TW_USERINTERFACE* pData)
{
    logger()->Info("Enter CTWAINDS_Quorvik::enableDS _pData->ShowUI={}",
                   pData != nullptr ? TW_BOOL(pData->ShowUI) : TW_BOOL(0));
    if (m_CurrentState != dsState_Open || pData == nullptr)
    {
        setConditionCode(pData == nullptr ? TWCC_BADVALUE : TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    // TODO: with the sensor set and the dialog: search, open and configure the sensors
    // (updateDevicesList; failure: TWCC_SEQERROR, state 4); m_nImageCounter = 0; state 5; clear
    // m_bAcquisitionError, m_bCanceled and m_bScanningFromGui; UpdateXferCount;
    // updateScannerFromCaps (false: TWCC_BADVALUE, state 4); then without the dialog
    // ArmAllDevices, AcquireAllDevices and DoXferReadyEvent, with it DisplayTWAINGUI.
    logger()->Error("CTWAINDS_Quorvik::enableDS no sensor set to enable");
    setConditionCode(TWCC_OPERATIONERROR);
    return TWRC_FAILURE;
}

TW_INT16 CTWAINDS_Quorvik::enableDSOnly(TW_USERINTERFACE* pData)
{
    m_bScanningFromGui = false;
    logger()->Info("Enter CTWAINDS_Quorvik::enableDSOnly");
    if (m_CurrentState != dsState_Open || pData == nullptr)
    {
        setConditionCode(pData == nullptr ? TWCC_BADVALUE : TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    // TODO: with the sensor set and the dialog: updateDevicesList (failure: TWCC_SEQERROR), state 5,
    // UpdateXferCount, the dialog's parameters, DisplayTWAINGUI in its settings-only mode
    // (failure: state 4, TWCC_OPERATIONERROR).
    logger()->Error("CTWAINDS_Quorvik::enableDSOnly no sensor set to enable");
    setConditionCode(TWCC_OPERATIONERROR);
    return TWRC_FAILURE;
}

TW_INT16 CTWAINDS_Quorvik::disableDS(TW_USERINTERFACE* pData)
{
    logger()->Info("Enter CTWAINDS_Quorvik::disableDS");
    if (m_CurrentState != dsState_Enabled)
    {
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    // TODO: cancel the pending acquisition of every sensor (the sensor set's
    // CancelPendingAcquisition with m_bScanningFromGui), with the sensor set.
    logger()->Info("CTWAINDS_Quorvik::disableDS m_pGUI->DestroyTWAINGUI");
    // TODO: m_pGUI->DestroyTWAINGUI() (closes the dialog), with the dialog controller.
    m_CurrentState = dsState_Open;
    logger()->Info("!!! CTWAINDS_Quorvik::disableDS: NewState=dsState_Open");
    logger()->Info("Leave CTWAINDS_Quorvik::disableDS success");
    logger()->Flush();
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Quorvik::processEvent(TW_EVENT* pEvent)
{
    // Called for every event of the application's loop, so it logs nothing.
    if (m_CurrentState < dsState_Enabled)
    {
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    if (pEvent == nullptr)
    {
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    // TODO: with a dialog controller, let it run the dialog's posted events (its processEvent) and
    // answer TWRC_DSEVENT when it says the event was the source's.
    pEvent->TWMessage = MSG_NULL;
    return TWRC_NOTDSEVENT;
}

bool CTWAINDS_Quorvik::DoCloseDSOkEvent()
{
    logger()->Info("Enter DoCloseDSOkEvent");
    if (m_CurrentState != dsState_Enabled)
    {
        setConditionCode(TWCC_SEQERROR);
        return false;
    }
    return CTWAINDS_Base::DoCloseDSOkEvent();
}

TW_INT16 CTWAINDS_Quorvik::refuseUnbuilt(DS_State first, DS_State last, TW_INT16 conditionCode)
{
    setConditionCode(m_CurrentState < first || m_CurrentState > last ? TWCC_SEQERROR : conditionCode);
    return TWRC_FAILURE;
}

// TODO: the image information, the transfers and the end of transfers, with the sensor set's
// acquisition. Until then each refuses in the states it will accept, after the sequence check.
TW_INT16 CTWAINDS_Quorvik::getImageInfo(TW_IMAGEINFO* pImageInfo)
{
    return refuseUnbuilt(dsState_XferReady, dsState_Xferring, TWCC_BADPROTOCOL);
}

TW_INT16 CTWAINDS_Quorvik::getMemoryXfer(TW_SETUPMEMXFER* pData)
{
    return refuseUnbuilt(dsState_Open, dsState_XferReady, TWCC_BADPROTOCOL);
}

TW_INT16 CTWAINDS_Quorvik::endXfer(TW_PENDINGXFERS* pXfers)
{
    return refuseUnbuilt(dsState_XferReady, dsState_Xferring, TWCC_BADPROTOCOL);
}

TW_INT16 CTWAINDS_Quorvik::getXfer(TW_PENDINGXFERS* pXfers)
{
    return refuseUnbuilt(dsState_XferReady, dsState_XferReady, TWCC_BADPROTOCOL);
}

TW_INT16 CTWAINDS_Quorvik::resetXfer(TW_PENDINGXFERS* pXfers)
{
    return refuseUnbuilt(dsState_Open, dsState_Xferring, TWCC_BADPROTOCOL);
}

TW_INT16 CTWAINDS_Quorvik::transfer()
{
    return refuseUnbuilt(dsState_XferReady, dsState_XferReady, TWCC_BADPROTOCOL);
}

TW_INT16 CTWAINDS_Quorvik::WaitForImage(bool bGetImageInfo)
{
    setConditionCode(TWCC_BADPROTOCOL);
    return TWRC_FAILURE;
}

CTWAINContainer* CTWAINDS_Quorvik::findCapability(TW_UINT16 capId)
{
    if (capId == CAP_DEVICEONLINE)
    {
        auto* pOnline = dynamic_cast<CTWAINContainerBool*>(CTWAINDS_Base::findCapability(capId));
        if (pOnline != nullptr)
            pOnline->SetCurrent(true); // TODO: the sensor set's getDeviceOnline (always true)
        return pOnline;
    }
    if (capId == ICAP_BITDEPTH)
        return getICAP_BITDEPTH();
    return CTWAINDS_Base::findCapability(capId);
}

CTWAINContainer* CTWAINDS_Quorvik::getICAP_BITDEPTH()
{
    auto it = m_CapabilityMap.find(ICAP_PIXELTYPE);
    auto* pPixelType = it != m_CapabilityMap.end() ? dynamic_cast<CTWAINContainerInt*>(it->second) : nullptr;
    int pixelType = 0;
    if (pPixelType == nullptr || !pPixelType->GetCurrent(pixelType))
        return nullptr;
    auto depth = m_BitDepthMap.find(pixelType);
    return depth != m_BitDepthMap.end() ? depth->second : nullptr;
}

TW_INT16 CTWAINDS_Quorvik::validateCapabilitySet(TW_UINT16 capId, TW_UINT16 conType, TW_UINT8* pContainer)
{
    logger()->Info("Enter CTWAINDS_Quorvik::validateCapabilitySet");
    TW_INT16 twrc = CTWAINDS_Base::validateCapabilitySet(capId, conType, pContainer);
    if (twrc != TWRC_SUCCESS)
        return twrc;

    // BMP files hold 8-bit gray only: 16 bits and BMP are refused from either side.
    if (capId == ICAP_IMAGEFILEFORMAT || capId == ICAP_BITDEPTH)
    {
        const bool bFormat = capId == ICAP_IMAGEFILEFORMAT;
        TW_UINT32 requested = 0;
        int other = 0;
        auto* pOther =
            dynamic_cast<CTWAINContainerInt*>(findCapability(bFormat ? ICAP_BITDEPTH : ICAP_IMAGEFILEFORMAT));
        if (!oneValueItem(conType, pContainer, requested))
        {
            setConditionCode(TWCC_BADVALUE);
            twrc = TWRC_FAILURE;
        }
        else if (pOther == nullptr || !pOther->GetCurrent(other))
        {
            setConditionCode(TWCC_OPERATIONERROR);
            twrc = TWRC_FAILURE;
        }
        else if (bFormat && other == 16 && requested == TWFF_BMP)
        {
            logger()->Error(
                "CTWAINDS_Base::updatePreDependencies setting bmp foramt for 16bit is not allowed");
            setConditionCode(TWCC_BADVALUE);
            twrc = TWRC_FAILURE;
        }
        else if (!bFormat && requested == 16 && other == TWFF_BMP)
        {
            logger()->Error(
                "CTWAINDS_Base::updatePreDependencies setting 16bit for bmp format is not allowed");
            setConditionCode(TWCC_BADVALUE);
            twrc = TWRC_FAILURE;
        }
    }
    logger()->Info("Leave CTWAINDS_Quorvik::validateCapabilitySet twrc={}", twrc);
    return twrc;
}

bool CTWAINDS_Quorvik::updateScannerFromCaps()
{
    // TODO: with the containers and the sensor set: copy ICAP_PIXELTYPE, the resolutions,
    // ICAP_BITDEPTH, ICAP_IMAGEFILEFORMAT and the largest sensor size into the scan settings.
    return false;
}

void CTWAINDS_Quorvik::UpdateXferCount()
{
    auto* pCount = dynamic_cast<CTWAINContainerInt*>(findCapability(CAP_XFERCOUNT));
    if (pCount == nullptr)
    {
        m_Xfers.Count = static_cast<TW_UINT16>(settingsXferCountNow());
        return;
    }
    int count = -1;
    if (!pCount->GetCurrent(count))
        count = -1;
    logger()->Info("CTWAINDS_Quorvik::UpdateXferCount CAP_XFERCOUNT = {}", count);
    // -1 and 65535 both give 65535: unlimited.
    m_Xfers.Count = static_cast<TW_UINT16>(count & 0xFFFF);

    // TODO: with the sensor set's settings object, which the dialog reads: a stored count of -1
    // becomes the unlimited switch with a count of 1; any other count leaves the user's switch alone.
}

int CTWAINDS_Quorvik::settingsXferCountNow()
{
    // STAND-IN until the sensor set lands, which owns the settings object for the source's life:
    // then settingsXferCount(m_Scanner.GetSettings()). Until then the settings' default count, 1.
    // (A CSettings made inside this module crashed the host at exit, in Qt's settings cache after
    // the module was unloaded; the sensor set's object must be checked for that.)
    return 1;
}

void CTWAINDS_Quorvik::UpdateGuiParameters()
{
    // TODO: with the sensor set and the dialog parameter records: the settings object and one
    // entry per open sensor into m_GuiParameters.
}

bool CTWAINDS_Quorvik::ArmAllDevices()
{
    logger()->Info("Enter CTWAINDS_Quorvik::ArmAllDevices");
    // TODO: the sensor set's armDevices (every sensor armed, or none), with the sensor set.
    const bool bSuccess = false;
    logger()->Info("Leave CTWAINDS_Quorvik::ArmAllDevices bSuccess={}", bSuccess);
    return bSuccess;
}

void CTWAINDS_Quorvik::AcquireAllDevices()
{
    logger()->Info("Enter CTWAINDS_Quorvik::AcquireAllDevices");
    m_bAcquisitionError = false;
    // TODO: the sensor set's LaunchAllAcquisitionThreads, with the sensor set.
    logger()->Info("CTWAINDS_Quorvik::AcquireAllDevices m_pGUI->NotifyXrayCanBeSent(true)");
    // TODO: MainForm::NotifyXRayCanBeSent(true), with the dialog's notifications.
    logger()->Info("Leave CTWAINDS_Quorvik::AcquireAllDevices");
}

bool CTWAINDS_Quorvik::StartScanning()
{
    m_bScanningFromGui = true;
    m_bCanceled = false;
    m_Xfers.Count = static_cast<TW_UINT16>(settingsXferCountNow());
    return true;
}

void CTWAINDS_Quorvik::StopScanning()
{
    logger()->Info("Enter CTWAINDS_Quorvik::StopScanning");
    m_bCanceled = true;
    // TODO: the sensor set's CancelPendingAcquisition with m_bScanningFromGui, with the sensor set.
    logger()->Info("Leave CTWAINDS_Quorvik::StopScanning");
}
