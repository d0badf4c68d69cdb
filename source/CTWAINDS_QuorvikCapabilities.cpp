// CTWAINDS_Quorvik: the capability table, the checks on a set and the scan settings taken from it.
#include "source/CTWAINDS_Quorvik.h"

#include "logging/Log.h"
#include "settings/CSettings.h"
#include "settings/XferCount.h"
#include "source/SensorResolution.h"
#include "twain/CTWAINContainer.h"
#include "twain/CTWAINContainerBool.h"
#include "twain/CTWAINContainerFix32.h"
#include "twain/CTWAINContainerInt.h"

#include <cstdint>
#include <cstring>
#include <iostream>

namespace
{
using logs::logger;

// The file name that file transfers use until the application sets one.
constexpr const char* kDefaultFileXferName = "sample.bmp";

// Query masks of the table: read-only capabilities, and those the application may also set and reset.
constexpr int kQueriesGet = TWQC_GET | TWQC_GETDEFAULT | TWQC_GETCURRENT;
constexpr int kQueriesAll = kQueriesGet | TWQC_SET | TWQC_RESET;

// The physical size of the large sensor at the sensors' native resolution, 1852 x 2574 pixels, in
// inches, stored bit for bit.
float floatFromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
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

// The settings' transfer count as CAP_XFERCOUNT holds it (the rule the dialog shows too), with a
// warning for a stored count that the rule had to replace.
int settingsXferCount(const CSettings& settings)
{
    const int count = XferCountOfSettings(settings);
    if (!IsXferCountUnlimited(settings) && count != settings.getXferCount())
        logs::logger()->Warn("CTWAINDS_Quorvik transfer count {} out of range => 1", settings.getXferCount());
    return count;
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
            m_BitDepthMap[TWPT_GRAY].reset(pContainer);
        else
            m_CapabilityMap[capId].reset(pContainer);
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
        m_CapabilityMap[capId].reset(pContainer);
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
        m_CapabilityMap[capId].reset(pContainer);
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
        m_CapabilityMap[capId].reset(pContainer);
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
    fix32Row("ICAP_XNATIVERESOLUTION", ICAP_XNATIVERESOLUTION, TWON_ONEVALUE, kQueriesGet,
             kSensorNativeResolutionDpi);
    fix32Row("ICAP_YNATIVERESOLUTION", ICAP_YNATIVERESOLUTION, TWON_ONEVALUE, kQueriesGet,
             kSensorNativeResolutionDpi);
    fix32Row("ICAP_XRESOLUTION", ICAP_XRESOLUTION, TWON_ENUMERATION, kQueriesAll, kSensorNativeResolutionDpi);
    fix32Row("ICAP_YRESOLUTION", ICAP_YRESOLUTION, TWON_ENUMERATION, kQueriesAll, kSensorNativeResolutionDpi);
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
    CTWAINContainer* pContainer = CTWAINDS_Base::findCapability(capId);
    if (capId == ICAP_XRESOLUTION || capId == ICAP_YRESOLUTION)
    {
        // Looked up at every use rather than set at enabling: the dialog's sensor tab changes the
        // binning while the source stays enabled, and the sensors stay configured after disabling.
        // An application's set cannot choose another resolution: the sensors would not deliver it.
        // Once an image is there for the transfer (states 6 and 7), it is that image's: with two
        // sensors binned differently, the first sensor's would misstate the image measured on.
        const bool bTransferring = m_CurrentState == dsState_XferReady || m_CurrentState == dsState_Xferring;
        if (auto* pResolution = dynamic_cast<CTWAINContainerFix32*>(pContainer))
            pResolution->SetOnlyValue(bTransferring ? m_Scanner.GetResolutionOfNextImage()
                                                    : m_Scanner.GetResolution());
    }
    return pContainer;
}

CTWAINContainer* CTWAINDS_Quorvik::getICAP_BITDEPTH()
{
    auto it = m_CapabilityMap.find(ICAP_PIXELTYPE);
    auto* pPixelType =
        it != m_CapabilityMap.end() ? dynamic_cast<CTWAINContainerInt*>(it->second.get()) : nullptr;
    int pixelType = 0;
    if (pPixelType == nullptr || !pPixelType->GetCurrent(pixelType))
        return nullptr;
    auto depth = m_BitDepthMap.find(pixelType);
    return depth != m_BitDepthMap.end() ? depth->second.get() : nullptr;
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
            // This text and the next keep the old function name updatePreDependencies on purpose.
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
