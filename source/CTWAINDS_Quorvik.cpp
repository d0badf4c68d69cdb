// CTWAINDS_Quorvik: the concrete data source over the sensors: construction, identity, open, close, enabling
// and scan control.
#include "source/CTWAINDS_Quorvik.h"

#include "logging/Log.h"
#include "settings/CSettings.h"
#include "settings/ReadSettingsFile.h"
#include "source/DialogNotifications.h"
#include "source/QuorvikDevice.h"
#include "twain/Conversions.h"
#include "twain/DSMInterface.h"
#include "twain/CTWAINContainer.h"
#include "twain/CTWAINContainerBool.h"
#include "twain/CTWAINContainerFix32.h"
#include "twain/CTWAINContainerInt.h"

#include <algorithm>
#include <cstdint>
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
int settingsXferCount(const CSettings& settings)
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
    m_Scanner.SetShift16bitMsb(gbShift16bitMs);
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
    if (!m_Scanner.LoadProcessingLibrary())
    {
        setConditionCode(TWCC_LOWMEMORY);
        return TWRC_FAILURE;
    }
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

    if (!m_Scanner.resetScanner())
    {
        std::memset(&m_App, 0, sizeof(m_App));
        setConditionCode(TWCC_BUMMER);
        logger()->Info("Leave CTWAINDS_Quorvik::openDS ret:{}", TWRC_FAILURE);
        return TWRC_FAILURE;
    }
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

TW_INT16 CTWAINDS_Quorvik::backToOpen(const char* line, TW_INT16 conditionCode)
{
    m_CurrentState = dsState_Open;
    logger()->Info(line);
    setConditionCode(conditionCode);
    return TWRC_FAILURE;
}

TW_INT16 CTWAINDS_Quorvik::enableDS(TW_USERINTERFACE* pData)
{
    logger()->Info("Enter CTWAINDS_Quorvik::enableDS _pData->ShowUI={}",
                   pData != nullptr ? TW_BOOL(pData->ShowUI) : TW_BOOL(0));
    if (pData == nullptr)
    {
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    if (m_CurrentState != dsState_Open || !m_Scanner.updateDevicesList())
    {
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    m_nImageCounter = 0;
    m_CurrentState = dsState_Enabled;
    logger()->Info("!!! CTWAINDS_Quorvik::enableDS: NewState=dsState_Enabled");
    m_bAcquisitionError = false;
    m_bCanceled = false;
    m_bScanningFromGui = false;

    UpdateXferCount();
    logger()->Info("CTWAINDS_Quorvik::enableDS  m_Xfers.Count={}", m_Xfers.Count);

    if (!updateScannerFromCaps())
    {
        std::cerr << "ds: There was an error while prepping the image for scanning" << std::endl;
        m_CurrentState = dsState_Open;
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }

    if (pData->ShowUI == 0)
    {
        if (!ArmAllDevices())
            return backToOpen("!!! CTWAINDS_Quorvik::enableDS: NewState=dsState_Open", TWCC_SEQERROR);
        AcquireAllDevices();
        if (!DoXferReadyEvent())
        {
            m_Scanner.CancelPendingAcquisition(false);
            return backToOpen("!!! CTWAINDS_Quorvik::enableDS: NewState=dsState_Open", TWCC_SEQERROR);
        }
        logger()->Info("Leave CTWAINDS_Quorvik::enableDS success");
        return TWRC_SUCCESS;
    }

    // TODO: with the dialog's controller: read CAP_INDICATORS, UpdateGuiParameters and show the dialog
    // (m_pGUI->DisplayTWAINGUI). Until a source has a controller it cannot show its dialog.
    logger()->Error("CTWAINDS_Quorvik::enableDS no dialog to show");
    return backToOpen("!!! CTWAINDS_Quorvik::enableDS: NewState=dsState_Open", TWCC_OPERATIONERROR);
}

TW_INT16 CTWAINDS_Quorvik::enableDSOnly(TW_USERINTERFACE* pData)
{
    m_bScanningFromGui = false;
    logger()->Info("Enter CTWAINDS_Quorvik::enableDSOnly");
    if (pData == nullptr)
    {
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    if (m_CurrentState != dsState_Open || !m_Scanner.updateDevicesList())
    {
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    m_CurrentState = dsState_Enabled;
    logger()->Info("!!! CTWAINDS_Quorvik::enableDSOnly: NewState=dsState_Enabled");
    UpdateXferCount();
    UpdateGuiParameters();
    // The settings-only mode is the dialog itself; until a source has a controller it cannot show it.
    // TODO: m_pGUI->DisplayTWAINGUI(*pData, true, false, &m_GuiParameters), with the controller.
    logger()->Error("CTWAINDS_Quorvik::enableDSOnly no dialog to show");
    return backToOpen("!!! CTWAINDS_Quorvik::enableDSOnly: NewState=dsState_Open", TWCC_OPERATIONERROR);
}

TW_INT16 CTWAINDS_Quorvik::disableDS(TW_USERINTERFACE* /*pData*/)
{
    logger()->Info("Enter CTWAINDS_Quorvik::disableDS");
    if (m_CurrentState != dsState_Enabled)
    {
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    m_Scanner.CancelPendingAcquisition(m_bScanningFromGui);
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

TW_INT16 CTWAINDS_Quorvik::WaitForImage(bool bGetImageInfo)
{
    logger()->Info("Enter CTWAINDS_Quorvik::WaitForImage bGetImageInfo={}", bGetImageInfo);
    if (m_Scanner.WaitForAllAcquisitionThreads(&m_bCanceled, m_bScanningFromGui))
    {
        // The sensor set refuses an image whose pixels cannot be made to match the size it
        // reports (a failed rotation): sending it would shear it.
        if (!m_Scanner.UpdateImageInfos(bGetImageInfo))
        {
            m_bAcquisitionError = true;
            setConditionCode(TWCC_OPERATIONERROR);
            logger()->Error("Leave CTWAINDS_Quorvik::WaitForImage => image not prepared");
            return TWRC_FAILURE;
        }
        const TW_INT16 twrc = UpdateImageInfo();
        if (twrc == TWRC_SUCCESS)
            logger()->Info("Leave CTWAINDS_Quorvik::WaitForImage twrc=TWRC_SUCCESS");
        return twrc;
    }
    if (m_bCanceled)
    {
        logger()->Info("Leave CTWAINDS_Quorvik::WaitForImage => Cancel");
        return TWRC_CANCEL;
    }
    m_bAcquisitionError = true;
    setConditionCode(TWCC_OPERATIONERROR);
    logger()->Error("Leave CTWAINDS_Quorvik::WaitForImage => Error");
    return TWRC_FAILURE;
}

TW_INT16 CTWAINDS_Quorvik::UpdateImageInfo()
{
    logger()->Info("Enter CTWAINDS_Quorvik::UpdateImageInfo");
    const SQuorvik settings = m_Scanner.getSetting();

    auto* pUnits = dynamic_cast<CTWAINContainerInt*>(findCapability(ICAP_UNITS));
    int units = 0;
    if (pUnits == nullptr || !pUnits->GetCurrent(units))
    {
        setConditionCode(TWCC_OPERATIONERROR);
        return TWRC_FAILURE;
    }
    m_ImageInfo.XResolution =
        FloatToFIX32(ConvertUnits(settings.m_fXResolution, units, TWUN_INCHES, settings.m_fXResolution));
    m_ImageInfo.YResolution =
        FloatToFIX32(ConvertUnits(settings.m_fYResolution, units, TWUN_INCHES, settings.m_fYResolution));
    m_ImageInfo.ImageWidth = settings.m_nRight - settings.m_nLeft;
    m_ImageInfo.ImageLength = settings.m_nBottom - settings.m_nTop;
    if (settings.m_nPixelType == TWPT_GRAY)
    {
        m_ImageInfo.PixelType = TWPT_GRAY;
        m_ImageInfo.SamplesPerPixel = 1;
        m_ImageInfo.BitsPerSample[0] = static_cast<TW_INT16>(settings.m_nPixelDepth);
        m_ImageInfo.BitsPerPixel = static_cast<TW_INT16>(settings.m_nPixelDepth);
    }
    m_ImageInfo.Planar = 0; // chunky: one sample per pixel anyway
    m_ImageInfo.Compression = TWCP_NONE;
    logger()->Info(
        "Leave CTWAINDS_Quorvik::UpdateImageInfo m_ImageInfo.ImageWidth={} m_ImageInfo.ImageLength={}",
        m_ImageInfo.ImageWidth, m_ImageInfo.ImageLength);
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Quorvik::getImageInfo(TW_IMAGEINFO* pImageInfo)
{
    logger()->Info("Enter CTWAINDS_Quorvik::getImageInfo");
    if (pImageInfo == nullptr)
    {
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    std::memset(pImageInfo, 0, sizeof(*pImageInfo));
    TW_INT16 twrc = TWRC_FAILURE;
    if (m_CurrentState == dsState_XferReady)
    {
        logger()->Info(
            "CTWAINDS_Quorvik::getImageInfo state(6) dsState_XferReady => Wait for end of acquisition "
            "before returning image size");
        twrc = WaitForImage(true);
    }
    else if (m_CurrentState == dsState_Xferring)
    {
        logger()->Info(
            "CTWAINDS_Quorvik::getImageInfo state(7) dsState_Xferring => Return image size that has "
            "just been transferred");
        twrc = UpdateImageInfo();
    }
    else
    {
        logger()->Error("CTWAINDS_Quorvik::getImageInfo  dsState_XferReady > {}", m_CurrentState);
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    if (twrc == TWRC_SUCCESS)
        *pImageInfo = m_ImageInfo;
    return twrc;
}

TW_INT16 CTWAINDS_Quorvik::getMemoryXfer(TW_SETUPMEMXFER* pData)
{
    logger()->Info("Enter CTWAINDS_Quorvik::getMemoryXfer");
    if (m_CurrentState < dsState_Open || m_CurrentState > dsState_XferReady)
    {
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    if (pData == nullptr)
    {
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    TW_UINT32 bitsPerRow = 0;
    if (m_CurrentState == dsState_XferReady)
    {
        // The transfer-ready notice comes before the image: until an image of this series has been
        // waited for, m_ImageInfo is empty or describes an earlier image (another depth or size).
        TW_UINT16 width = 0, height = 0;
        if (!m_Scanner.GetImageInfo(width, height))
        {
            const TW_INT16 twrc = WaitForImage(true);
            if (twrc != TWRC_SUCCESS)
                return twrc;
        }
        bitsPerRow = TW_UINT32(m_ImageInfo.BitsPerPixel) * TW_UINT32(m_ImageInfo.ImageWidth);
    }
    else
    {
        auto* pDepth = dynamic_cast<CTWAINContainerInt*>(getICAP_BITDEPTH());
        int depth = 0;
        if (pDepth == nullptr || !pDepth->GetCurrent(depth))
        {
            std::cerr << "Could not get ICAP_BITDEPTH" << std::endl;
            setConditionCode(TWCC_BUMMER);
            return TWRC_FAILURE;
        }
        int top = 0, bottom = 0, left = 0, right = 0;
        m_Scanner.GetImageMaxSize(top, bottom, left, right);
        bitsPerRow = TW_UINT32(depth) * TW_UINT32(right);
    }
    const TW_UINT32 minBufSize = ((bitsPerRow + 31) / 32) * 4;
    pData->MinBufSize = minBufSize;
    pData->MaxBufSize = std::max<TW_UINT32>(minBufSize, 0x10000);
    pData->Preferred = pData->MaxBufSize;
    logger()->Info(
        "CTWAINDS_Quorvik::getMemoryXfer m_CurrentState={} _pData->MinBufSize={} _pData->MaxBufSize={} "
        "_pData->Preferred ={}",
        m_CurrentState, pData->MinBufSize, pData->MaxBufSize, pData->Preferred);
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Quorvik::transfer()
{
    logger()->Info("Enter CTWAINDS_Quorvik::transfer");
    if (m_bCanceled)
    {
        logger()->Warn("Leave CTWAINDS_Quorvik::transfer => m_bCanceled  return TWRC_CANCEL");
        m_bCanceled = false;
        return TWRC_CANCEL;
    }
    if (m_CurrentState != dsState_XferReady)
    {
        logger()->Error("Leave CTWAINDS_Quorvik::transfer => Error0 m_CurrentState={} != dsState_XferReady",
                        m_CurrentState);
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    m_nDestScanLine = 0;
    const std::uint64_t rowBytes = (std::uint64_t(std::max<int>(m_ImageInfo.BitsPerPixel, 0)) *
                                        std::uint64_t(std::max<TW_INT32>(m_ImageInfo.ImageWidth, 0)) +
                                    7) /
                                   8;
    const std::uint64_t imageSize = rowBytes * std::uint64_t(std::max<TW_INT32>(m_ImageInfo.ImageLength, 0));
    const char* pImage = m_Scanner.GetImage();
    logger()->Info("CTWAINDS_Quorvik::transfer => u32ImageSize={} pcImage={} m_ImageInfo.BitsPerPixel={} "
                   "m_ImageInfo.ImageLength={} m_ImageInfo.ImageWidth={}",
                   imageSize, static_cast<const void*>(pImage), m_ImageInfo.BitsPerPixel,
                   m_ImageInfo.ImageLength, m_ImageInfo.ImageWidth);
    if (imageSize == 0 || pImage == nullptr)
    {
        logger()->Error("Leave CTWAINDS_Quorvik::transfer => Error1 u32ImageSize={} pcImage={}", imageSize,
                        static_cast<const void*>(pImage));
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    // The sensor's buffer holds the image it delivered; an image described larger than that buffer
    // is an acquisition error, never a read past its end.
    if (imageSize > m_Scanner.GetImageSize() || imageSize > 0xFFFFFFFFu)
    {
        logger()->Error("Leave CTWAINDS_Quorvik::transfer => image of {} bytes shorter than {}",
                        m_Scanner.GetImageSize(), imageSize);
        setConditionCode(TWCC_OPERATIONERROR);
        return TWRC_FAILURE;
    }
    if (m_bSaveImagesToFile)
        SaveRawImageToFile(pImage, static_cast<int>(imageSize), m_ImageInfo.ImageWidth,
                           m_ImageInfo.ImageLength, m_ImageInfo.BitsPerPixel);

    if (m_hImageData != nullptr)
    {
        _DSM_Free(m_hImageData);
        m_hImageData = nullptr;
    }
    m_hImageData = _DSM_Alloc(static_cast<TW_UINT32>(imageSize));
    if (m_hImageData == nullptr)
    {
        logger()->Error("Leave CTWAINDS_Quorvik::transfer => Error2");
        setConditionCode(TWCC_LOWMEMORY);
        return TWRC_FAILURE;
    }
    void* pDest = _DSM_LockMemory(m_hImageData);
    if (pDest == nullptr)
    {
        _DSM_Free(m_hImageData);
        m_hImageData = nullptr;
        logger()->Error("Leave CTWAINDS_Quorvik::transfer => Error2");
        setConditionCode(TWCC_LOWMEMORY);
        return TWRC_FAILURE;
    }
    std::memcpy(pDest, pImage, static_cast<std::size_t>(imageSize));
    _DSM_UnlockMemory(m_hImageData);
    logger()->Info("Leave CTWAINDS_Quorvik::transfer twrc={}", TWRC_SUCCESS);
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Quorvik::getXfer(TW_PENDINGXFERS* pXfers)
{
    if (m_CurrentState != dsState_XferReady)
    {
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    if (pXfers == nullptr)
    {
        setConditionCode(TWCC_BADVALUE);
        return TWRC_CHECKSTATUS;
    }
    pXfers->Count = m_Xfers.Count;
    pXfers->EOJ = m_Xfers.EOJ;
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Quorvik::endXfer(TW_PENDINGXFERS* pXfers)
{
    logger()->Info("Enter CTWAINDS_Quorvik::endXfer");
    if (m_CurrentState != dsState_XferReady && m_CurrentState != dsState_Xferring)
    {
        // Nothing changes: the image of a transfer still to come must not be forgotten.
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    m_Scanner.ResetDevicesImageAvailable();
    if (m_bScanningFromGui)
        DialogNotifications::ProcessAllEvents();

    logger()->Info("CTWAINDS_Quorvik::endXfer m_Xfers.Count={}", m_Xfers.Count);
    // 65535 stays: unlimited. A count already at 0 stays there instead of wrapping to 65535.
    if (m_Xfers.Count != 65535 && m_Xfers.Count != 0)
    {
        --m_Xfers.Count;
        logger()->Info("CTWAINDS_Quorvik::endXfer new m_Xfers.Count={}", m_Xfers.Count);
    }
    if (m_bCanceled)
    {
        logger()->Warn("CTWAINDS_Quorvik::endXfer User cancelled acquisition=> set m_Xfers.Count = 0");
        m_bCanceled = false;
        m_Xfers.Count = 0;
    }
    else if (m_bAcquisitionError)
    {
        logger()->Error("CTWAINDS_Quorvik::endXfer acquisition error=> set m_Xfers.Count = 0");
        m_bAcquisitionError = false;
        m_Xfers.Count = 0;
    }
    else if (m_bScanningFromGui)
    {
        logger()->Info("CTWAINDS_Quorvik::endXfer: NotifyIncNbOfImagesAcquired");
        DialogNotifications::NotifyIncNbOfImagesAcquired();
    }

    logger()->Info("CTWAINDS_Quorvik::endXfer m_Xfers.Count = {}", m_Xfers.Count);
    if (m_Xfers.Count != 0)
    {
        logger()->Info("CTWAINDS_Quorvik::endXfer: => ArmAllDevices");
        if (!ArmAllDevices())
        {
            logger()->Info("!!! CTWAINDS_Quorvik::endXfer: NewState=dsState_Open");
            m_CurrentState = dsState_Open;
            setConditionCode(TWCC_SEQERROR);
            return TWRC_FAILURE;
        }
        AcquireAllDevices();
    }

    if (pXfers == nullptr)
    {
        m_CurrentState = dsState_Enabled;
        logger()->Info("!!! CTWAINDS_Quorvik::endXfer: _pXfers == 0 NewState=dsState_Enabled");
        setConditionCode(TWCC_BADVALUE);
        return TWRC_CHECKSTATUS;
    }
    pXfers->Count = m_Xfers.Count;
    pXfers->EOJ = m_Xfers.EOJ;
    if (m_Xfers.Count != 0)
    {
        logger()->Info("CTWAINDS_Quorvik::endXfer m_Xfers.Count!=0 => state:dsState_XferReady");
        m_CurrentState = dsState_XferReady;
        logger()->Info("!!! CTWAINDS_Quorvik::endXfer: NewState=dsState_XferReady");
    }
    else
    {
        m_CurrentState = dsState_Enabled;
        logger()->Info("!!! CTWAINDS_Quorvik::endXfer: 0 == m_Xfers.Count NewState=dsState_Enabled");
        if (m_bScanningFromGui)
        {
            logger()->Info("CTWAINDS_Quorvik::endXfer: NotifyEndLastTransfer");
            DialogNotifications::NotifyEndLastTransfer();
        }
    }
    logger()->Info("Leave CTWAINDS_Quorvik::endXfer twrc={}", TWRC_SUCCESS);
    logger()->Flush();
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Quorvik::resetXfer(TW_PENDINGXFERS* pXfers)
{
    if (m_CurrentState < dsState_Open)
    {
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    m_Xfers.Count = 0;
    logger()->Info("!!! CTWAINDS_Quorvik::resetXfer: CancelPendingAcquisition");
    m_Scanner.CancelPendingAcquisition(m_bScanningFromGui);
    m_CurrentState = dsState_Enabled;
    logger()->Info("!!! CTWAINDS_Quorvik::resetXfer: NewState=dsState_Enabled");
    if (pXfers == nullptr)
    {
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    pXfers->Count = m_Xfers.Count;
    pXfers->EOJ = m_Xfers.EOJ;
    return TWRC_SUCCESS;
}

CTWAINContainer* CTWAINDS_Quorvik::findCapability(TW_UINT16 capId)
{
    if (capId == CAP_DEVICEONLINE)
    {
        auto* pOnline = dynamic_cast<CTWAINContainerBool*>(CTWAINDS_Base::findCapability(capId));
        if (pOnline != nullptr)
            pOnline->SetCurrent(m_Scanner.getDeviceOnline());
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
    logger()->Info("Enter CTWAINDS_Quorvik::updateScannerFromCaps");
    SQuorvik settings = m_Scanner.getSetting();
    bool bRet = true;

    auto readInt = [&](TW_UINT16 capId, const char* name, TW_UINT16& target)
    {
        auto* pContainer = dynamic_cast<CTWAINContainerInt*>(findCapability(capId));
        int value = 0;
        if (pContainer == nullptr || !pContainer->GetCurrent(value))
        {
            logger()->Error("CTWAINDS_Quorvik::updateScannerFromCaps: Could not get {}", name);
            bRet = false;
            return;
        }
        target = static_cast<TW_UINT16>(value);
    };
    auto readFix32 = [&](TW_UINT16 capId, const char* name, float& target)
    {
        auto* pContainer = dynamic_cast<CTWAINContainerFix32*>(findCapability(capId));
        float value = 0.0f;
        if (pContainer == nullptr || !pContainer->GetCurrent(value))
        {
            logger()->Error("CTWAINDS_Quorvik::updateScannerFromCaps: Could not get {}", name);
            bRet = false;
            return;
        }
        target = value;
    };

    readInt(ICAP_PIXELTYPE, "ICAP_PIXELTYPE", settings.m_nPixelType);
    readFix32(ICAP_XRESOLUTION, "ICAP_XRESOLUTION", settings.m_fXResolution);
    readFix32(ICAP_YRESOLUTION, "ICAP_YRESOLUTION", settings.m_fYResolution);
    m_Scanner.GetImageMaxSize(settings.m_nTop, settings.m_nBottom, settings.m_nLeft, settings.m_nRight);
    settings.m_nLeft = 0;
    settings.m_nTop = 0;
    readInt(ICAP_BITDEPTH, "ICAP_BITDEPTH", settings.m_nPixelDepth);
    readInt(ICAP_IMAGEFILEFORMAT, "ICAP_IMAGEFILEFORMAT", settings.m_nFileFormat);

    if (bRet)
        m_Scanner.setSetting(settings);
    logger()->Info("Leave CTWAINDS_Quorvik::updateScannerFromCaps bret={}", bRet);
    return bRet;
}

void CTWAINDS_Quorvik::UpdateXferCount()
{
    // The dialog reads the settings' count and switch when it opens. A stored -1 is the old form of
    // "unlimited": it becomes the switch with a count of 1. Any other count leaves the user's
    // switch as it is, so enabling never silently drops the unlimited setting the user saved.
    CSettings& settings = m_Scanner.GetSettings();
    if (settings.getXferCount() == -1)
    {
        settings.setXferCountInfinite(true);
        settings.setXferCount(1);
    }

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
}

int CTWAINDS_Quorvik::settingsXferCountNow()
{
    return settingsXferCount(m_Scanner.GetSettings());
}

void CTWAINDS_Quorvik::UpdateGuiParameters()
{
    m_GuiParameters.m_TwainParameters.SetSettings(&m_Scanner.GetSettings());
    m_Scanner.GetGuiParameters(m_GuiParameters.m_vecDeviceParameters);
}

bool CTWAINDS_Quorvik::ArmAllDevices()
{
    logger()->Info("Enter CTWAINDS_Quorvik::ArmAllDevices");
    const bool bSuccess = m_Scanner.armDevices();
    logger()->Info("Leave CTWAINDS_Quorvik::ArmAllDevices bSuccess={}", bSuccess);
    return bSuccess;
}

void CTWAINDS_Quorvik::AcquireAllDevices()
{
    logger()->Info("Enter CTWAINDS_Quorvik::AcquireAllDevices");
    m_bAcquisitionError = false;
    m_Scanner.LaunchAllAcquisitionThreads();
    logger()->Info("CTWAINDS_Quorvik::AcquireAllDevices m_pGUI->NotifyXrayCanBeSent(true)");
    DialogNotifications::NotifyXRayCanBeSent(true);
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
    m_Scanner.CancelPendingAcquisition(m_bScanningFromGui);
    logger()->Info("Leave CTWAINDS_Quorvik::StopScanning");
}
