// The built source through our manager with the simulated sensor, its dialog shown to applications
// that play a host without Qt of its own: the screen chosen per test, the pump of every opened source
// whatever its state with the notifications each application took, the dialogs and their widgets by
// object name.
#pragma once

#include "tests/support/EndToEnd.h"
#include "tests/support/FlatFieldFiles.h"
#include "tests/support/SourceDialog.h"
#include "twain/twain.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace qvtest
{

// Threads: the test's main thread only, the thread that calls the source and owns its windows.
class DialogEndToEndTest : public EndToEndTest
{
protected:
    // A test that skips for want of an X server, or whose sensor got no flat-field file, stops
    // after this: a derived SetUp checks IsSkipped() and HasFatalFailure() before going on.
    void SetUp() override
    {
        if (!UseScreen(ScreenOfTest()))
            GTEST_SKIP() << "no X server for this x11 test (scripts/test.sh starts one)";
        EndToEndTest::SetUp();
        // With its flat-field file the sensor needs no download, and the dialog asks nothing.
        ASSERT_TRUE(WriteFlatFieldFiles(m_Folder.SdkLibrary(), m_Folder.AppFolder()));
    }

    TW_UINT16 UserInterface(TW_UINT32 app, TW_UINT16 MSG, TW_BOOL showUI)
    {
        TW_USERINTERFACE ui{};
        ui.ShowUI = showUI;
        return m_Manager.Call(app, DG_CONTROL, DAT_USERINTERFACE, MSG, &ui);
    }

    // One round of the applications' loop for every opened source, whatever its state (unlike
    // DialogHarness, which pumps enabled sources only): the event for each, then the notifications
    // taken. Reading the condition code after each event leaves none standing for the test's next
    // triplet.
    void PumpOpened()
    {
        for (TW_UINT32 app : m_Opened)
        {
            TW_EVENT event{};
            event.pEvent = m_OsEvent;
            m_Manager.Call(app, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
            m_Manager.ConditionCode(app);
            while (auto notification = m_Manager.Dsm().TakeNotification(app))
                m_Received[app].push_back(notification->Message);
        }
    }
    // Pumps them every few milliseconds until the condition holds, for at most 20 s.
    bool PumpOpenedUntil(const std::function<bool()>& condition)
    {
        return PumpRoundsUntil(
            condition, [this] { PumpOpened(); }, std::chrono::milliseconds(2));
    }
    // Rounds in which nothing more may happen.
    void PumpOpenedRounds(int rounds)
    {
        for (int i = 0; i < rounds; ++i)
        {
            PumpOpened();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    int CountReceived(TW_UINT32 app, TW_UINT16 MSG)
    {
        int count = 0;
        for (TW_UINT16 message : m_Received[app])
            count += message == MSG ? 1 : 0;
        return count;
    }

    // The dialogs shown now, in the order their sources were enabled.
    static std::vector<QWidget*> Dialogs() { return SourceDialogs(); }
    static QWidget* Dialog() { return FirstSourceDialog(); }
    template <typename T> static T* Find(const char* pszName, QWidget* pDialog = Dialog())
    {
        return FindInSourceDialog<T>(pDialog, pszName);
    }

    std::map<TW_UINT32, std::vector<TW_UINT16>> m_Received; // by application, oldest first
    char m_OsEvent[32] = {};
};

} // namespace qvtest
