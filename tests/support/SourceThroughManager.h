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

    // No object, state 3 or state 4. Custom data is refused for protocol in state 4 only and for
    // sequence elsewhere; the status query that tells which also clears the condition code.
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
            return SourceState::Loaded;
        default:
            return SourceState::Unknown;
        }
    }

    // Opens the application's source through the manager, as an application does.
    void Open(TW_UINT32 appId)
    {
        ASSERT_EQ(m_Manager.Dsm().OpenSource(appId), TWRC_SUCCESS) << m_Manager.LastError();
    }

    // Leaves the application without an object: ends the transfers and disables an enabled
    // source (each step is refused harmlessly where it does not apply), closes an open source,
    // opens and closes one in state 3.
    void Release(TW_UINT32 appId)
    {
        TW_PENDINGXFERS xfers{};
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
