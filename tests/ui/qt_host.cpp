// A host program built on Qt for the tests of the source's dialog under hostile hosts: its own
// QApplication runs its own event loop (exec), and its script runs from timers inside that loop, as
// a Qt imaging program's code would, through our manager and the built source.
//   source_qt_host <box> <ending>    one of the dialog's boxes is opened, and while it runs its own
//                                    loop a timer of the host sends MSG_DISABLEDS (ending "disable"),
//                                    then MSG_CLOSEDS ("close"), then unloads the source ("unload")
//   source_qt_host app-deleted       the host deletes its QApplication with the dialog shown and a
//                                    scan armed, then disables and closes, then enables again in a new
//                                    QApplication
// Boxes: question (the flat-field question), success (its success box), about, parameters (Apply's
// "Error writing parameters"), setup-save (setup's Save with the parameter file unwritable: "Error
// saving parameters").
// The test lays out the application folder (HOME, QUORVIK_COMMON_APPDATA), the scenario
// (SENSA2_SIM_SCENARIO, one sensor "001AB2FF" exposing on Sensa2Sim_Expose), the flat-field and
// parameter files, and the screen (QT_QPA_PLATFORM, DISPLAY). Standard output receives one line per
// step; the host ends with status 0 when every step went as the source promises, else 1.
#include "tests/support/HostReport.h"
#include "tests/support/InstalledAppFolder.h"
#include "tests/support/ManagerWithBuiltSource.h"
#include "tests/support/Sensa2SimLibrary.h"
#include "tests/support/SourceDialog.h"
#include "twain/twain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace
{

using qvtest::Expect;
using qvtest::Say;

using qvtest::SdkLibraryOfHost;

class Host
{
public:
    Host() : m_pManager(std::make_unique<qvtest::ManagerWithBuiltSource>())
    {
        Expect(m_pManager->IsLoaded(), "cannot load the source: " + m_pManager->LastError());
        m_App = m_pManager->AddApplication("qt host");
    }

    qvtest::ManagerWithBuiltSource& Manager() { return *m_pManager; }

    void Open() { Expect(m_pManager->Dsm().OpenSource(m_App) == TWRC_SUCCESS, "open"); }
    TW_UINT16 UserInterface(TW_UINT16 MSG)
    {
        TW_USERINTERFACE ui{};
        ui.ShowUI = 1;
        return m_pManager->Call(m_App, DG_CONTROL, DAT_USERINTERFACE, MSG, &ui);
    }
    TW_UINT16 Close() { return m_pManager->Dsm().CloseSource(m_App); }
    void Unload() { m_pManager->Dsm().UnloadSource(); }

private:
    std::unique_ptr<qvtest::ManagerWithBuiltSource> m_pManager;
    TW_UINT32 m_App = 0;
};

QWidget* Dialog()
{
    return qvtest::FirstSourceDialog();
}

template <typename T> T* InDialog(const char* pszName)
{
    QWidget* pDialog = Dialog();
    T* pWidget = pDialog != nullptr ? pDialog->findChild<T*>(QLatin1String(pszName)) : nullptr;
    Expect(pWidget != nullptr, std::string("no ") + pszName + " in the dialog");
    return pWidget;
}

int VisibleWindows()
{
    int nVisible = 0;
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        nVisible += pWidget->isVisible() ? 1 : 0;
    return nVisible;
}

// Sees every box or dialog that the source shows in the host's application, says so, and hands each
// to the script once its own loop runs, as a timer of the host would fire there.
class HostBoxWatcher : public qvtest::BoxWatcher
{
public:
    HostBoxWatcher() : BoxWatcher(Boxes::Dialogs)
    {
        OnShowEvent = [this](QDialog* pBox)
        {
            // Marked on the box itself: a later box may take the address of one already gone.
            if (pBox->property("qvSeen").toBool())
                return false;
            pBox->setProperty("qvSeen", true);
            const auto* pMessage = qobject_cast<QMessageBox*>(pBox);
            Say("box " + std::to_string(Count()) + ": " + pBox->windowTitle().toStdString() + " | " +
                (pMessage != nullptr ? pMessage->text().toStdString() : pBox->objectName().toStdString()));
            return true;
        };
    }
};

void Click(QMessageBox* pBox, QMessageBox::StandardButton button)
{
    if (QAbstractButton* pButton = pBox->button(button))
        pButton->click();
}

int RunBox(const std::string& box, const std::string& ending)
{
    int argc = 1;
    char szName[] = "source_qt_host";
    char* argv[] = {szName, nullptr};
    QApplication application(argc, argv);
    Host host;
    host.Open();
    const bool bSetup = box == "setup-save";
    Expect(host.UserInterface(bSetup ? MSG_ENABLEDSUIONLY : MSG_ENABLEDS) == TWRC_SUCCESS, "enable");
    Expect(Dialog() != nullptr, "no dialog");

    HostBoxWatcher watcher;
    watcher.Watch(&application);
    const int nTarget = box == "success" ? 1 : 0;
    bool bTornDown = false;
    watcher.OnShown = [&](QDialog* pBox, int nBox)
    {
        if (nBox < nTarget)
        {
            // The flat-field question before its success box: yes, download.
            if (auto* pMessage = qobject_cast<QMessageBox*>(pBox))
                Click(pMessage, QMessageBox::Yes);
            return;
        }
        if (nBox != nTarget || bTornDown)
            return;
        bTornDown = true;
        const TW_UINT16 rcDisable = host.UserInterface(MSG_DISABLEDS);
        Say("disable " + std::to_string(rcDisable));
        Expect(rcDisable == TWRC_SUCCESS, "the disable failed");
        const int nVisible = VisibleWindows();
        Say("visible windows after the disable: " + std::to_string(nVisible));
        Expect(nVisible == 0, "a window of the source is still shown after the disable");
        if (ending != "disable")
        {
            const TW_UINT16 rcClose = host.Close();
            Say("close " + std::to_string(rcClose));
            Expect(rcClose == TWRC_SUCCESS, "the close failed");
        }
        if (ending == "unload")
        {
            host.Unload();
            Say("unloaded");
        }
        // Ends the host's loop once the box's loop has returned into the source's code.
        QTimer::singleShot(0, &application, &QCoreApplication::quit);
    };

    // The host's script starts from its own loop.
    QTimer::singleShot(0, &application,
                       [&]
                       {
                           if (box == "about")
                           {
                               InDialog<QAbstractButton>("pPushButton_About")->click();
                           }
                           else if (box == "parameters" || box == "setup-save")
                           {
                               if (box == "parameters")
                               {
                                   Sensa2SimLibrary sim(SdkLibraryOfHost());
                                   Expect(sim.IsLoaded() && sim.FailCall("Sensa2_SetParameters", 0, 1,
                                                                         "parameters refused") == 1,
                                          "cannot script the SDK");
                               }
                               InDialog<QComboBox>("comboBoxBinning")->setCurrentIndex(1);
                               InDialog<QAbstractButton>(box == "parameters" ? "pushButtonApply"
                                                                             : "pPushButton_Save")
                                   ->click();
                           }
                       });
    // A bound against a hang of the test itself, not a timing.
    QTimer::singleShot(60000, &application,
                       [&]
                       {
                           Expect(false, "no box came");
                           QCoreApplication::quit();
                       });
    application.exec();
    Say("the host's loop returned");
    application.removeEventFilter(&watcher);
    Expect(bTornDown, "the box never came");

    if (ending == "disable")
        Expect(host.Close() == TWRC_SUCCESS, "the closing close failed");
    Say("done");
    return qvtest::HostStatus();
}

int RunApplicationDeleted()
{
    int argc = 1;
    char szName[] = "source_qt_host";
    char* argv[] = {szName, nullptr};
    auto pApplication = std::make_unique<QApplication>(argc, argv);
    Host host;
    host.Open();
    Expect(host.UserInterface(MSG_ENABLEDS) == TWRC_SUCCESS, "enable");
    Expect(Dialog() != nullptr, "no dialog");
    {
        Sensa2SimLibrary sim(SdkLibraryOfHost());
        InDialog<QAbstractButton>("pPushButton_Scan")->click();
        // The click's work is posted: the host's loop runs it.
        for (int i = 0; i < 1000 && sim.WaitArmed(0, 0) != 1; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        Expect(sim.WaitArmed(0, 0) == 1, "the scan did not arm");
    }

    pApplication.reset();
    Say("application deleted");
    const TW_UINT16 rcDisable = host.UserInterface(MSG_DISABLEDS);
    Say("disable " + std::to_string(rcDisable));
    Expect(rcDisable == TWRC_SUCCESS, "the disable failed");
    const TW_UINT16 rcClose = host.Close();
    Say("close " + std::to_string(rcClose));
    Expect(rcClose == TWRC_SUCCESS, "the close failed");

    pApplication = std::make_unique<QApplication>(argc, argv);
    host.Open();
    Expect(host.UserInterface(MSG_ENABLEDS) == TWRC_SUCCESS, "enable in the new application");
    QWidget* pDialog = Dialog();
    Expect(pDialog != nullptr && pDialog->isVisible(), "no dialog in the new application");
    QCoreApplication::processEvents();
    Say("shown again");
    Expect(host.UserInterface(MSG_DISABLEDS) == TWRC_SUCCESS, "the second disable failed");
    Expect(Dialog() == nullptr, "the second dialog is left");
    Expect(host.Close() == TWRC_SUCCESS, "the second close failed");
    pApplication.reset();
    Say("done");
    return qvtest::HostStatus();
}

} // namespace

int main(int argc, char** argv)
{
    const std::string what = argc >= 2 ? argv[1] : "";
    if (what == "app-deleted" && argc == 2)
        return RunApplicationDeleted();
    const std::set<std::string> boxes = {"question", "success", "about", "parameters", "setup-save"};
    const std::set<std::string> endings = {"disable", "close", "unload"};
    if (argc != 3 || boxes.count(what) == 0 || endings.count(argv[2]) == 0)
    {
        std::fprintf(stderr, "usage: %s <box> disable|close|unload, or %s app-deleted\n", argv[0], argv[0]);
        return 91;
    }
    return RunBox(what, argv[2]);
}
