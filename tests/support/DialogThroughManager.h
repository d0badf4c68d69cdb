// The built data source behind our manager with one open application, shown its dialog: the screen
// chosen per test, the pump of that one source whatever its state, the source's state through
// triplets, widgets by object name.
#pragma once

#include "tests/support/FlatFieldFiles.h"
#include "tests/support/SourceDialog.h"
#include "tests/support/SourceThroughManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace qvtest
{

// The source's state as the application can tell it through triplets (5, 6 and 7 apart from 4).
enum class EnabledState
{
    NotEnabled, // state 4 or lower
    Enabled,    // state 5
    XferReady   // state 6 or 7
};

class DialogThroughManager : public SourceThroughManager
{
protected:
    void SetUp() override
    {
        if (!UseScreen(ScreenOfTest()))
            GTEST_SKIP() << "no X server for this x11 test (scripts/test.sh starts one)";
        // One sensor whose image comes right after arming.
        WriteTextFile(m_Folder.Root() + "/scenario.txt", "sensor exposure=0\n");
        setenv("SENSA2_SIM_SCENARIO", (m_Folder.Root() + "/scenario.txt").c_str(), 1);
        // With its flat-field file the sensor needs no download, and the dialog asks nothing; Auto
        // Scan off, so the dialog waits for Scan as it does without the file.
        ASSERT_TRUE(WriteFlatFieldFiles(m_Folder.SdkLibrary(), m_Folder.AppFolder()));
        WriteTextFile(m_Folder.AppFolder() + "processing_parameters/processing.ini",
                      "[%General]\nAutoScan=false\n");
        SourceThroughManager::SetUp();
        m_App = m_Manager.AddApplication("dialog test");
        Open(m_App);
    }

    // A failed enabling or disabling also reads its condition code (the status query resets it) into
    // m_LastConditionCode and reports it, so a test's own assertion on the return code tells why.
    TW_UINT16 UserInterface(TW_UINT16 MSG, TW_BOOL showUI, TW_HANDLE hParent = nullptr)
    {
        TW_USERINTERFACE ui{};
        ui.ShowUI = showUI;
        ui.hParent = hParent;
        const TW_UINT16 rc = m_Manager.Call(m_App, DG_CONTROL, DAT_USERINTERFACE, MSG, &ui);
        m_LastConditionCode = TWCC_SUCCESS;
        if (rc != TWRC_SUCCESS)
        {
            m_LastConditionCode = m_Manager.ConditionCode(m_App);
            std::cerr << "DAT_USERINTERFACE " << MSG << " answered " << rc << ", condition code "
                      << m_LastConditionCode << std::endl;
        }
        return rc;
    }
    TW_UINT16 Enable(TW_BOOL showUI, TW_HANDLE hParent = nullptr)
    {
        return UserInterface(MSG_ENABLEDS, showUI, hParent);
    }
    TW_UINT16 EnableForSetup(TW_BOOL showUI = 1) { return UserInterface(MSG_ENABLEDSUIONLY, showUI); }
    TW_UINT16 Disable() { return UserInterface(MSG_DISABLEDS, 0); }

    // One round of the application's loop for its one source, whatever its state (unlike
    // DialogHarness, which pumps enabled sources only): the event, then the notifications taken.
    void PumpSourceOnce()
    {
        TW_EVENT event{};
        event.pEvent = m_OsEvent;
        m_Manager.Call(m_App, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
        while (auto notification = m_Manager.Dsm().TakeNotification(m_App))
            m_Received.push_back(notification->Message);
    }
    // Pumps the source every few milliseconds until the condition holds, for at most 20 s.
    bool PumpSourceUntil(const std::function<bool()>& condition)
    {
        return PumpRoundsUntil(
            condition, [this] { PumpSourceOnce(); }, std::chrono::milliseconds(5));
    }
    bool Received(TW_UINT16 MSG) const
    {
        for (TW_UINT16 message : m_Received)
            if (message == MSG)
                return true;
        return false;
    }

    EnabledState State()
    {
        TW_EVENT event{};
        event.pEvent = m_OsEvent;
        if (m_Manager.Call(m_App, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_FAILURE)
        {
            m_Manager.ConditionCode(m_App);
            return EnabledState::NotEnabled;
        }
        // The pending transfers are told in states 6 and 7 only.
        TW_PENDINGXFERS xfers{};
        if (m_Manager.Call(m_App, DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &xfers) == TWRC_SUCCESS)
            return EnabledState::XferReady;
        m_Manager.ConditionCode(m_App);
        return EnabledState::Enabled;
    }

    // The source's dialog among the top-level widgets of the process's Qt application, or null.
    static QWidget* FindDialog() { return FirstSourceDialog(); }
    template <typename T> static T* FindInDialog(const char* pszName)
    {
        return FindInSourceDialog<T>(FindDialog(), pszName);
    }
    // Top-level widgets of any kind: none may be left after a disable.
    static int TopLevelWidgetCount()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
            return 0;
        return QApplication::topLevelWidgets().size();
    }

    TW_UINT32 m_App = 0;
    int m_LastConditionCode = TWCC_SUCCESS; // of the last DAT_USERINTERFACE that failed
    std::vector<TW_UINT16> m_Received;
    char m_OsEvent[32] = {};
};

} // namespace qvtest
