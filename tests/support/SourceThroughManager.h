// The built data source behind our manager in a fresh installed application folder, and a probe
// that tells, through triplets alone, whether an application has a source object and its state.
#pragma once

#include "tests/support/InstalledAppFolder.h"
#include "tests/support/ManagerWithBuiltSource.h"
#include "twain/twain.h"

#include <gtest/gtest.h>
#ifdef QV_SERIAL_OPENCV
#include <opencv2/core/utility.hpp>
#endif

#include <string>

namespace qvtest
{

// An application's source as the probe sees it: no object, or the object's state.
enum class SourceState
{
    None = 0,
    Loaded = dsState_Loaded,
    Open = dsState_Open,
    Enabled = dsState_Enabled,
    XferReady = dsState_XferReady,
    Xferring = dsState_Xferring,
    Unknown = -1
};

inline const char* StateName(SourceState state)
{
    switch (state)
    {
    case SourceState::None:
        return "no object";
    case SourceState::Loaded:
        return "state 3";
    case SourceState::Open:
        return "state 4";
    case SourceState::Enabled:
        return "state 5";
    case SourceState::XferReady:
        return "state 6";
    case SourceState::Xferring:
        return "state 7";
    default:
        return "unknown";
    }
}

class SourceThroughManager : public ::testing::Test
{
protected:
    // The application folder's root may be given a leaf name of its own (see TempHome).
    explicit SourceThroughManager(const std::string& leaf = std::string()) : m_Folder(leaf) {}

    void SetUp() override
    {
#ifdef QV_SERIAL_OPENCV
        // The bridge's OpenCV hands its loops to TBB workers, which ThreadSanitizer cannot follow
        // (neither is built with it): run them on the calling thread, so the rest stays checked.
        cv::setNumThreads(1);
#endif
        ASSERT_TRUE(m_Manager.IsLoaded()) << m_Manager.LastError();
    }

    // An identity query with an Id never sent before: the entry point answers it for an application
    // without an object and gives back that Id; an object answers its own identity. Changes nothing.
    bool HasObject(TW_UINT32 appId)
    {
        TW_IDENTITY query{};
        const TW_UINT32 marker = m_NextMarker++;
        query.Id = marker;
        EXPECT_EQ(m_Manager.Call(appId, DG_CONTROL, DAT_IDENTITY, MSG_GET, &query), TWRC_SUCCESS);
        return TW_UINT32(query.Id) != marker;
    }

    // No object, or its state (3 to 7). Custom data is refused for protocol in state 4 only and for
    // sequence elsewhere; events are taken from state 5 on; only state 6 answers the pending
    // transfers, and of 5 and 7 only 5 the memory-transfer setup. None of these changes anything
    // (no dialog is shown), and each status query that tells the answer also clears the condition code.
    SourceState Probe(TW_UINT32 appId)
    {
        if (!HasObject(appId))
            return SourceState::None;
        TW_CUSTOMDSDATA data{};
        m_Manager.Call(appId, DG_CONTROL, DAT_CUSTOMDSDATA, MSG_GET, &data);
        switch (m_Manager.ConditionCode(appId))
        {
        case TWCC_BADPROTOCOL:
            return SourceState::Open;
        case TWCC_SEQERROR:
            break;
        default:
            return SourceState::Unknown;
        }
        TW_EVENT event{};
        if (m_Manager.Call(appId, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_FAILURE)
            return m_Manager.ConditionCode(appId) == TWCC_SEQERROR ? SourceState::Loaded
                                                                   : SourceState::Unknown;
        TW_PENDINGXFERS pending{};
        if (m_Manager.Call(appId, DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending) == TWRC_SUCCESS)
            return SourceState::XferReady;
        if (m_Manager.ConditionCode(appId) != TWCC_SEQERROR)
            return SourceState::Unknown;
        TW_SETUPMEMXFER setup{};
        if (m_Manager.Call(appId, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup) == TWRC_SUCCESS)
            return SourceState::Enabled;
        return m_Manager.ConditionCode(appId) == TWCC_SEQERROR ? SourceState::Xferring : SourceState::Unknown;
    }

    // Opens the application's source through the manager, as an application does.
    void Open(TW_UINT32 appId)
    {
        ASSERT_EQ(m_Manager.Dsm().OpenSource(appId), TWRC_SUCCESS) << m_Manager.LastError();
    }

    // Leaves the application without an object: drops the pending transfers (ending one under
    // way first) and disables an enabled source (each step is refused harmlessly where it does not
    // apply), closes an open source, opens and closes one in state 3.
    void Release(TW_UINT32 appId)
    {
        TW_PENDINGXFERS xfers{};
        if (m_Manager.Call(appId, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &xfers) != TWRC_SUCCESS &&
            m_Manager.Call(appId, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &xfers) == TWRC_SUCCESS)
            m_Manager.Call(appId, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &xfers);
        TW_USERINTERFACE ui{};
        m_Manager.Call(appId, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        const SourceState state = Probe(appId);
        TW_IDENTITY source{};
        source.Id = m_NextMarker++;
        if (state == SourceState::Loaded)
        {
            EXPECT_EQ(m_Manager.Call(appId, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS);
        }
        if (state != SourceState::None)
        {
            EXPECT_EQ(m_Manager.Call(appId, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
        }
        EXPECT_EQ(Probe(appId), SourceState::None);
    }

    InstalledAppFolder m_Folder; // before the manager: the source reads the environment it sets
    ManagerWithBuiltSource m_Manager;
    TW_UINT32 m_NextMarker = 0x51000000;
};

} // namespace qvtest
