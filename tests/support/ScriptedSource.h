// A minimal concrete source over CTWAINDS_Base: its device operations record each call and
// answer as the test scripts them.
#pragma once

#include "twain/CTWAINDS_Base.h"

#include <functional>
#include <string>
#include <vector>

class ScriptedSource : public CTWAINDS_Base
{
public:
    struct Call
    {
        std::string operation;
        const void* pRecord; // the record (or origin identity) the operation received
    };

    ScriptedSource();

    // What every device operation answers, and the condition code it leaves when not 0.
    TW_INT16 result = TWRC_SUCCESS;
    TW_INT16 conditionCode = TWCC_SUCCESS;
    std::vector<Call> calls;

    // The capability table that addCapabilities builds, like a product's: integer lists and a
    // one-value count, booleans, fixed-point resolutions (two offered) and physical sizes kept in
    // inches (the width settable, unlike a product's), a fixed-point range and a text list.
    static constexpr float kResolution = 1814.2857666015625f; // dots per inch, current and default
    static constexpr float kHalfResolution = 907.14288330078125f;
    static constexpr float kWidth = 1.0207873582839966f; // inches
    static constexpr float kHeight = 1.418740153312683f; // inches
    static constexpr float kBrightnessMin = -1000.0f;
    static constexpr float kBrightnessMax = 1000.0f;
    static constexpr float kBrightnessStep = 10.0f;
    void addCapabilities(bool showAll = true);
    // The container stored for a capability, without the lookup's condition code; null when none.
    CTWAINContainer* container(TW_UINT16 capId);
    // Drops a capability's container, as a source that lists a capability it does not hold.
    void removeCapability(TW_UINT16 capId);
    // A check of the source's own after the base's, as a product's override adds; empty: none.
    std::function<TW_INT16(TW_UINT16 capId, TW_UINT16 conType, TW_UINT8* pContainer)> extraCheck;
    TW_INT16 validateCapabilitySet(TW_UINT16 capId, TW_UINT16 conType, TW_UINT8* pContainer) override;

    void setState(DS_State state) { m_CurrentState = state; }
    DS_State state() const { return m_CurrentState; }
    TW_HANDLE& imageData() { return m_hImageData; }

    TW_INT16 Initialize() override;
    TW_INT16 enableDS(TW_USERINTERFACE* pData) override;
    TW_INT16 enableDSOnly(TW_USERINTERFACE* pData) override;
    TW_INT16 disableDS(TW_USERINTERFACE* pData) override;
    TW_INT16 getImageInfo(TW_IMAGEINFO* pImageInfo) override;
    TW_INT16 openDS(TW_IDENTITY* pOrigin) override;
    TW_INT16 closeDS() override;
    TW_INT16 getMemoryXfer(TW_SETUPMEMXFER* pData) override;
    TW_INT16 processEvent(TW_EVENT* pEvent) override;
    TW_INT16 endXfer(TW_PENDINGXFERS* pXfers) override;
    TW_INT16 getXfer(TW_PENDINGXFERS* pXfers) override;
    TW_INT16 resetXfer(TW_PENDINGXFERS* pXfers) override;
    TW_INT16 transfer() override;
    void fillIdentityStructure(TW_IDENTITY& identity) override;

protected:
    TW_INT16 WaitForImage(bool bGetImageInfo) override;

    TW_INT16 record(const char* operation, const void* pRecord);
};
