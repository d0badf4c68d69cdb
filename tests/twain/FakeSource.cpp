// A minimal concrete source over CTWAINDS_Base: its device operations record each call and
// answer as the test scripts them.
#include "tests/twain/FakeSource.h"

#include <cstring>

// Fills just enough of the identity for the base to describe the source: version 1, the protocol
// version of the headers, and the groups it supports.
FakeSource::FakeSource()
{
    m_MyIdentity.Version.MajorNum = 1;
    m_MyIdentity.ProtocolMajor = TWON_PROTOCOLMAJOR;
    m_MyIdentity.ProtocolMinor = TWON_PROTOCOLMINOR;
    m_MyIdentity.SupportedGroups = DF_DS2 | DG_CONTROL | DG_IMAGE;
    std::strcpy(m_MyIdentity.ProductName, "Fake source");
}

// Every device operation ends here: it appends the call in order, sets the scripted condition code
// only when one is scripted, and returns the scripted result, so a test can make an operation fail
// with a chosen code or succeed quietly.
TW_INT16 FakeSource::record(const char* operation, const void* pRecord)
{
    calls.push_back({operation, pRecord});
    // A scripted TWCC_SUCCESS leaves whatever condition code the source already holds untouched.
    if (conditionCode != TWCC_SUCCESS)
        setConditionCode(conditionCode);
    return result;
}

TW_INT16 FakeSource::Initialize()
{
    return record("Initialize", nullptr);
}
TW_INT16 FakeSource::enableDS(TW_USERINTERFACE* pData)
{
    return record("enableDS", pData);
}
TW_INT16 FakeSource::enableDSOnly(TW_USERINTERFACE* pData)
{
    return record("enableDSOnly", pData);
}
TW_INT16 FakeSource::disableDS(TW_USERINTERFACE* pData)
{
    return record("disableDS", pData);
}
TW_INT16 FakeSource::getImageInfo(TW_IMAGEINFO* pImageInfo)
{
    return record("getImageInfo", pImageInfo);
}
TW_INT16 FakeSource::openDS(TW_IDENTITY* pOrigin)
{
    return record("openDS", pOrigin);
}
TW_INT16 FakeSource::closeDS()
{
    return record("closeDS", nullptr);
}
TW_INT16 FakeSource::getMemoryXfer(TW_SETUPMEMXFER* pData)
{
    return record("getMemoryXfer", pData);
}
TW_INT16 FakeSource::processEvent(TW_EVENT* pEvent)
{
    return record("processEvent", pEvent);
}
TW_INT16 FakeSource::endXfer(TW_PENDINGXFERS* pXfers)
{
    return record("endXfer", pXfers);
}
TW_INT16 FakeSource::getXfer(TW_PENDINGXFERS* pXfers)
{
    return record("getXfer", pXfers);
}
TW_INT16 FakeSource::resetXfer(TW_PENDINGXFERS* pXfers)
{
    return record("resetXfer", pXfers);
}
TW_INT16 FakeSource::transfer()
{
    return record("transfer", nullptr);
}
TW_INT16 FakeSource::WaitForImage(bool)
{
    return record("WaitForImage", nullptr);
}

// Defers entirely to the base and, unlike the device operations, records no call.
void FakeSource::fillIdentityStructure(TW_IDENTITY& identity)
{
    CTWAINDS_Base::fillIdentityStructure(identity);
}
