// An initialised source in a fresh installed application folder, not opened, for tests that show
// the dialog in this process on its controller: the controller and the capabilities are real, the
// manager is not involved.
#pragma once

#include "source/CTWAINDS_Quorvik.h"
#include "source/QuorvikDevice.h"
#include "tests/support/InstalledAppFolder.h"
#include "twain/twain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace qvtest
{

inline TW_IDENTITY TestApplication()
{
    TW_IDENTITY app{};
    app.Id = 1;
    app.SupportedGroups = DF_APP2 | DG_CONTROL | DG_IMAGE;
    return app;
}

// Threads: the test's main thread, which owns the source and the dialogs it shows.
class InitialisedSource : public ::testing::Test
{
protected:
    // Where the dialog is drawn: always offscreen, or on the X server that scripts/test.sh starts
    // when the test runs among those labelled x11 (QV_SCREEN=x11).
    enum class Screen
    {
        Offscreen,
        OfTheTest
    };

    explicit InitialisedSource(Screen screen = Screen::Offscreen) : m_Screen(screen) {}

    // A derived SetUp checks IsSkipped() and HasFatalFailure() before going on.
    void SetUp() override
    {
        unsetenv("WAYLAND_DISPLAY");
        const char* pszScreen = std::getenv("QV_SCREEN");
        if (m_Screen == Screen::OfTheTest && pszScreen != nullptr && std::string(pszScreen) == "x11")
        {
            const char* pszDisplay = std::getenv("DISPLAY");
            if (pszDisplay == nullptr || *pszDisplay == '\0')
                GTEST_SKIP() << "no X server for this x11 test (scripts/test.sh starts one)";
            setenv("QT_QPA_PLATFORM", "xcb", 1);
        }
        else
        {
            unsetenv("DISPLAY");
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        ASSERT_TRUE(QuorvikDevice::CreateDefaultTwainAppFolders());
        m_pSource = std::make_unique<CTWAINDS_Quorvik>(TestApplication());
        ASSERT_EQ(m_pSource->Initialize(), TWRC_SUCCESS);
    }
    void TearDown() override { m_pSource.reset(); }

    InstalledAppFolder m_Folder; // before the source, which finds its folders through it
    std::unique_ptr<CTWAINDS_Quorvik> m_pSource;

private:
    Screen m_Screen;
};

} // namespace qvtest
