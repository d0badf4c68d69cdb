// MainForm: the data source's dialog (for now its frame: the form, modes, buttons, closing,
// notifications).
#pragma once

#include "source/IDialogNotifications.h"

#include <QDialog>

#include <atomic>
#include <memory>

class GuiParameters;
class QT_UI;
class Ui_MainForm;

// Shown modeless by QT_UI while the source is enabled with its dialog, in one of two modes fixed at
// construction by the controller's setup flag: setup (settings only: Save and Cancel) or
// acquisition (the acquisition group, Scan and Cancel). Each button defers its work through an
// event the dialog posts to itself, so the source is called from the event handler. Closing the
// window asks the application to close the source; the dialog goes only when the source is disabled.
//
// TODO: the settings and presets, the sensor tab, the flat-field download, the lamp, the counts and
// the sensor state, the wait cursor, and Save enabled only by a change.
//
// While the source itself created the Qt application the dialog installs itself as the receiver of
// the source's notifications (DialogNotifications); with the host's application it does not, and
// the notifications do nothing.
//
// Threads: the application's thread; NotifyXferReadyIfNeeded alone is called on an acquisition
// thread and only posts.
//
// Ownership: m_pUI and m_pGuiParameters are borrowed from the controller, which deletes the dialog
// before itself and keeps the parameters for the dialog's life.
class MainForm : public QDialog, public IDialogNotifications
{
    Q_OBJECT

public:
    MainForm(QT_UI* pUI, GuiParameters* pGuiParameters, QWidget* parent);
    ~MainForm() override;

    // Detaches the dialog from its controller and hides it, for a teardown that must wait: nothing
    // it still receives reaches the source, and its posted events are dropped.
    void Retire();

    void NotifyXRayCanBeSent(bool bCanBeSent) override;
    void NotifyXferReadyIfNeeded() override;
    void NotifyIncNbOfImagesAcquired() override;
    void NotifyEndLastTransfer() override;
    void ProcessAllEvents() override;

protected:
    void customEvent(QEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;
    void hideEvent(QHideEvent* pEvent) override;

private slots:
    void OnPushButton_Scan_clicked();
    void OnPushButton_Save_clicked();
    void OnPushButton_Cancel_clicked();

private:
    void post(int type);

    // The form's widgets are children of the dialog; the form object only points to them.
    std::unique_ptr<Ui_MainForm> ui;
    QT_UI* m_pUI;                    // borrowed; null once retired
    GuiParameters* m_pGuiParameters; // borrowed from the source for the dialog's life
    bool m_bSetup;                   // the mode, fixed at construction
    bool m_bTransferInProgress = false;
    bool m_bReceiver = false; // installed as the notifications' receiver
    // Events posted from acquisition threads: written there before each post, read before each event.
    std::atomic<int> m_nPostedFromThreads{0};
};
