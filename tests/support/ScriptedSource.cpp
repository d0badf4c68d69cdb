// A minimal concrete source over CTWAINDS_Base: its device operations record each call and
// answer as the test scripts them.
#include "tests/support/ScriptedSource.h"

#include "twain/CTWAINContainerBool.h"
#include "twain/CTWAINContainerFix32.h"
#include "twain/CTWAINContainerFix32Range.h"
#include "twain/CTWAINContainerInt.h"
#include "twain/CTWAINContainerString.h"

#include <cstring>

// DF_DS2 declares a TWAIN 2 source, taking control and image triplets; fields not set here keep
// what the base class's construction left.
ScriptedSource::ScriptedSource()
{
    m_MyIdentity.Version.MajorNum = 1;
    m_MyIdentity.ProtocolMajor = TWON_PROTOCOLMAJOR;
    m_MyIdentity.ProtocolMinor = TWON_PROTOCOLMINOR;
    m_MyIdentity.SupportedGroups = DF_DS2 | DG_CONTROL | DG_IMAGE;
    std::strcpy(m_MyIdentity.ProductName, "Fake source");
}

// Every scripted device operation ends here, so calls lists them in the order they were made, each
// with its pointer; a TWCC_SUCCESS conditionCode sets nothing, leaving any earlier condition, and
// every operation returns the same scripted result.
TW_INT16 ScriptedSource::record(const char* operation, const void* pRecord)
{
    calls.push_back({operation, pRecord});
    if (conditionCode != TWCC_SUCCESS)
        setConditionCode(conditionCode);
    return result;
}

TW_INT16 ScriptedSource::Initialize()
{
    return record("Initialize", nullptr);
}
TW_INT16 ScriptedSource::enableDS(TW_USERINTERFACE* pData)
{
    return record("enableDS", pData);
}
TW_INT16 ScriptedSource::enableDSOnly(TW_USERINTERFACE* pData)
{
    return record("enableDSOnly", pData);
}
TW_INT16 ScriptedSource::disableDS(TW_USERINTERFACE* pData)
{
    return record("disableDS", pData);
}
TW_INT16 ScriptedSource::getImageInfo(TW_IMAGEINFO* pImageInfo)
{
    return record("getImageInfo", pImageInfo);
}
TW_INT16 ScriptedSource::openDS(TW_IDENTITY* pOrigin)
{
    return record("openDS", pOrigin);
}
TW_INT16 ScriptedSource::closeDS()
{
    return record("closeDS", nullptr);
}
TW_INT16 ScriptedSource::getMemoryXfer(TW_SETUPMEMXFER* pData)
{
    return record("getMemoryXfer", pData);
}
TW_INT16 ScriptedSource::processEvent(TW_EVENT* pEvent)
{
    return record("processEvent", pEvent);
}
TW_INT16 ScriptedSource::endXfer(TW_PENDINGXFERS* pXfers)
{
    return record("endXfer", pXfers);
}
TW_INT16 ScriptedSource::getXfer(TW_PENDINGXFERS* pXfers)
{
    return record("getXfer", pXfers);
}
TW_INT16 ScriptedSource::resetXfer(TW_PENDINGXFERS* pXfers)
{
    return record("resetXfer", pXfers);
}
TW_INT16 ScriptedSource::transfer()
{
    return record("transfer", nullptr);
}
// The wait flag is ignored; like the other operations this one only records and answers as
// scripted.
TW_INT16 ScriptedSource::WaitForImage(bool)
{
    return record("WaitForImage", nullptr);
}

void ScriptedSource::fillIdentityStructure(TW_IDENTITY& identity)
{
    CTWAINDS_Base::fillIdentityStructure(identity);
}

// Each container is made with new and handed to m_CapabilityMap, which owns it from then on;
// storing under an id already present replaces the earlier container.
void ScriptedSource::addCapabilities(bool showAll)
{
    // Containers given kGetOnly lack TWQC_SET and TWQC_RESET in their query mask, so they
    // advertise only the get queries.
    constexpr int kGetOnly = TWQC_GET | TWQC_GETDEFAULT | TWQC_GETCURRENT;
    constexpr int kAll = kGetOnly | TWQC_SET | TWQC_RESET;
    auto store = [this](CTWAINContainer* pContainer)
    { m_CapabilityMap[pContainer->GetCapID()].reset(pContainer); };
    // Each listed value is added once; the second argument of Add is true only for the value equal
    // to defaultValue, e.g. TWSX_NATIVE among the three transfer mechanisms.
    auto integers = [&](TW_UINT16 capId, TW_UINT16 itemType, TW_UINT16 getType, int queries,
                        std::initializer_list<int> values, int defaultValue)
    {
        auto* pContainer =
            new CTWAINContainerInt(capId, itemType, getType, queries, TWON_ONEVALUE, TWON_ONEVALUE);
        for (int value : values)
            pContainer->Add(value, value == defaultValue);
        store(pContainer);
    };
    // Unlike integers, no value is flagged here: Add gets only the value.
    auto fixed = [&](TW_UINT16 capId, TW_UINT16 getType, int queries, std::initializer_list<float> values)
    {
        auto* pContainer = new CTWAINContainerFix32(capId, getType, queries, TWON_ONEVALUE, TWON_ONEVALUE);
        for (float value : values)
            pContainer->Add(value);
        store(pContainer);
    };

    integers(
        ICAP_UNITS, TWTY_UINT16, TWON_ENUMERATION, kAll,
        {TWUN_INCHES, TWUN_PIXELS, TWUN_CENTIMETERS, TWUN_PICAS, TWUN_POINTS, TWUN_TWIPS, TWUN_MILLIMETERS},
        TWUN_INCHES);
    integers(ICAP_XFERMECH, TWTY_UINT16, TWON_ENUMERATION, kAll, {TWSX_FILE, TWSX_MEMORY, TWSX_NATIVE},
             TWSX_NATIVE);
    integers(ICAP_BITDEPTH, TWTY_UINT16, TWON_ENUMERATION, kAll, {8, 16}, 8);
    integers(CAP_XFERCOUNT, TWTY_INT16, TWON_ONEVALUE, kAll, {65535}, 65535);

    // Add(false, true) flags false, the way integers flags its default; CAP_DEVICEONLINE holds
    // only true, flagged likewise, and is get-only.
    auto* pIndicators = new CTWAINContainerBool(CAP_INDICATORS, showAll, kAll);
    pIndicators->Add(true);
    pIndicators->Add(false, true);
    store(pIndicators);
    auto* pOnline = new CTWAINContainerBool(CAP_DEVICEONLINE, showAll, kGetOnly);
    pOnline->Add(true, true);
    store(pOnline);

    fixed(ICAP_XRESOLUTION, TWON_ENUMERATION, kAll, {kResolution, kHalfResolution});
    fixed(ICAP_YRESOLUTION, TWON_ENUMERATION, kAll, {kResolution, kHalfResolution});
    fixed(ICAP_PHYSICALWIDTH, TWON_ONEVALUE, kAll, {kWidth});
    fixed(ICAP_PHYSICALHEIGHT, TWON_ONEVALUE, kGetOnly, {kHeight});

    store(new CTWAINContainerFix32Range(
        ICAP_BRIGHTNESS, FLOAT_RANGE{kBrightnessMin, kBrightnessMax, kBrightnessStep, 0.0f}, kAll));

    auto* pAuthor = new CTWAINContainerString(CAP_AUTHOR, TWTY_STR32, TWON_ENUMERATION, kAll, TWON_ONEVALUE,
                                              TWON_ONEVALUE);
    pAuthor->Add("Dr. Hale");
    pAuthor->Add("Dr. Ito", true);
    store(pAuthor);

    // The list that MSG_RESETALL walks: itself and every capability above.
    auto* pSupported =
        new CTWAINContainerInt(CAP_SUPPORTEDCAPS, TWTY_UINT16, TWON_ARRAY, kGetOnly, TWON_ARRAY, TWON_ARRAY);
    pSupported->Add(CAP_SUPPORTEDCAPS);
    // Built last so it lists every id stored above; CAP_SUPPORTEDCAPS is added first by hand
    // because its container is not yet in the map while this loop runs.
    for (const auto& entry : m_CapabilityMap)
        pSupported->Add(entry.first);
    store(pSupported);
}

// Null when no container is stored under capId, for instance after removeCapability.
CTWAINContainer* ScriptedSource::container(TW_UINT16 capId)
{
    const auto it = m_CapabilityMap.find(capId);
    return it == m_CapabilityMap.end() ? nullptr : it->second.get();
}

// An absent id is ignored; erasing drops the map's ownership of the container, after which a
// pointer taken from container() for that id may dangle.
void ScriptedSource::removeCapability(TW_UINT16 capId)
{
    const auto it = m_CapabilityMap.find(capId);
    if (it == m_CapabilityMap.end())
        return;
    m_CapabilityMap.erase(it);
}

// The base class's check runs first and its refusal is returned unchanged; only a set it accepts
// reaches extraCheck, when one is installed, and then extraCheck's answer is final.
TW_INT16 ScriptedSource::validateCapabilitySet(TW_UINT16 capId, TW_UINT16 conType, TW_UINT8* pContainer)
{
    const TW_INT16 twrc = CTWAINDS_Base::validateCapabilitySet(capId, conType, pContainer);
    if (twrc != TWRC_SUCCESS || !extraCheck)
        return twrc;
    return extraCheck(capId, conType, pContainer);
}
