// A minimal concrete source over CTWAINDS_Base: its device operations record each call and
// answer as the test scripts them.
#pragma once

#include "twain/CTWAINDS_Base.h"

#include <string>
#include <vector>

class FakeSource : public CTWAINDS_Base
{
public:
    struct Call
    {
        std::string operation;
        const void* pRecord; // the record (or origin identity) the operation received
    };

    FakeSource();

    // What every device operation answers, and the condition code it leaves when not 0.
    TW_INT16 result = TWRC_SUCCESS;
    TW_INT16 conditionCode = TWCC_SUCCESS;
    std::vector<Call> calls;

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
