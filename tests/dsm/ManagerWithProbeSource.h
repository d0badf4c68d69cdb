// A manager with the probe source (tests/dsm/ProbeSource.cpp) loaded, and the probe's control functions.
#pragma once

#include "dsm/DataSourceManager.h"
#include "twain/twain.h"

#include <gtest/gtest.h>

#include <cstring>

// Each test gets a manager with the probe source loaded, plus typed access to the probe's exported
// functions.
class ManagerWithProbeSource : public ::testing::Test
{
protected:
    // The entry-point mode defaults to Hand; a derived fixture can pass another mode.
    explicit ManagerWithProbeSource(
        dsm::DataSourceManager::EntryPointMode mode = dsm::DataSourceManager::EntryPointMode::Hand)
        : m_Dsm(mode)
    {
    }

    // A failed load ends the test at once and prints the manager's last error.
    void SetUp() override { ASSERT_TRUE(m_Dsm.LoadSource(QV_PROBE_SOURCE)) << m_Dsm.LastError(); }

    // A registered application (TWAIN 2 unless told otherwise, control and image groups).
    TW_UINT32 Register(const char* name, TW_UINT16 protocolMajor = TWON_PROTOCOLMAJOR,
                       TW_UINT16 protocolMinor = TWON_PROTOCOLMINOR)
    {
        // Zero-initialized, so every field not set below is 0, and ProductName's last byte stays 0
        // after the bounded copy.
        TW_IDENTITY app{};
        app.ProtocolMajor = protocolMajor;
        app.ProtocolMinor = protocolMinor;
        app.SupportedGroups = DF_APP2 | DG_CONTROL | DG_IMAGE;
        std::strncpy(app.ProductName, name, sizeof app.ProductName - 1);
        return m_Dsm.RegisterApplication(app);
    }

    // EXPECT rather than ASSERT, so the application id is returned even when opening fails.
    TW_UINT32 RegisterAndOpen(const char* name, TW_UINT16 protocolMajor = TWON_PROTOCOLMAJOR,
                              TW_UINT16 protocolMinor = TWON_PROTOCOLMINOR)
    {
        const TW_UINT32 appId = Register(name, protocolMajor, protocolMinor);
        EXPECT_EQ(m_Dsm.OpenSource(appId), TWRC_SUCCESS) << m_Dsm.LastError();
        return appId;
    }

    TW_UINT16 Enable(TW_UINT32 appId)
    {
        // ShowUI is 0, so the probe source goes straight to transfer-ready and sends MSG_XFERREADY
        // before this returns.
        TW_USERINTERFACE ui{};
        return m_Dsm.Call(appId, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    }

    // The probe gives -1 when the application has no instance.
    int ProbeState(TW_UINT32 appId) { return control<int (*)(TW_UINT32)>("ProbeSource_State")(appId); }
    int ProbeDepth() { return control<int (*)()>("ProbeSource_Depth")(); }
    int ProbeReentries() { return control<int (*)()>("ProbeSource_Reentries")(); }
    bool ProbeHadEntryPointAtOpen() { return control<int (*)()>("ProbeSource_EntryPointAtOpen")() != 0; }
    TW_UINT16 ProbeNotify(TW_UINT32 appId, TW_UINT16 MSG)
    {
        return control<TW_UINT16 (*)(TW_UINT32, TW_UINT16)>("ProbeSource_Notify")(appId, MSG);
    }

    // Looks up an exported function in the source the manager loaded; a missing one fails the test
    // with its name.
    template <typename Function> Function control(const char* name)
    {
        void* symbol = m_Dsm.SourceSymbol(name);
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<Function>(symbol);
    }

    dsm::DataSourceManager m_Dsm;
};
