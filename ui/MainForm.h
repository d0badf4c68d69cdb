// MainForm: the data source's dialog: its two modes, the scan from the dialog, the custom events and
// the source's notifications, closing.
#pragma once

#include "settings/SettingsSnapshot.h"
#include "source/GuiDeviceParameters.h"
#include "source/IDialogNotifications.h"

#include <QDialog>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CSettings;
class DialogLoop;
class DialogNotifications;
class GuiParameters;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class QT_UI;
class Ui_MainForm;

// What lineEditSensorState shows.
enum class tSensorState
{
    Standby = 0,
    Armed = 1
};

// Shown modeless by QT_UI while the source is enabled with its dialog, in one of two modes fixed at
// construction by the controller's setup flag: setup (the settings tabs with Save and Cancel; nothing
// is scanned) or acquisition (the acquisition group, Scan and Cancel beside the settings tabs). Each
// button defers its work through an event the dialog posts to itself (CustomEvents.h), so a click
// returns at once, with the wait cursor shown, and the source is called from the event handler.
// Closing the window in any way asks the application to close the source; the dialog goes only when
// the source is disabled.
//
// The dialog receives its own source's notifications (lamp, count, transfer-ready, end of the last
// transfer): it installs itself in the source's DialogNotifications while it is shown, whether the Qt
// application is the host's or the source's own; either way its events are delivered on the
// application's thread, by the source's processEvent, a waiting loop or the host's own event loop.
//
// Files: MainForm.cpp construction, the layouts, the buttons and closing; MainFormEvents.cpp the
// custom events and the notifications; the settings, the sensor tab and the flat-field download
// each in a MainForm<Concern>.cpp.
//
// Every loop that a handler runs (a box, the event processing of Apply's cancel) goes through a
// DialogLoop registered with the dialog: the host may disable, close or unload the source inside it,
// and the handler stops afterwards unless the dialog is still attached. Retiring or deleting the
// dialog closes the boxes of those loops.
//
// Threads: the application's thread runs everything but NotifyXferReadyIfNeeded and
// NotifyAcquisitionFailed, which an acquisition thread calls under DialogNotifications' lock: they
// read m_uScanTag (atomic) and post under m_MutexPosted, nothing else.
//
// Ownership: the form object and, through Qt's parent chain, every widget; the loops of
// m_vecLoops are the handlers' (on their stacks), registered while they run. m_pUI and
// m_pGuiParameters are borrowed from the controller, which deletes the dialog before itself and keeps
// the parameters for the dialog's life; m_pNotifications is the source's, which outlives its dialog.
class MainForm : public QDialog, public IDialogNotifications
{
    Q_OBJECT

public:
    MainForm(QT_UI* pUI, GuiParameters* pGuiParameters, QWidget* parent);
    ~MainForm() override;

    // Detaches the dialog from its controller and its notifications and hides it, for a teardown that
    // must wait: nothing it still receives reaches the source, its posted events are dropped and the
    // wait cursors of clicks whose work is dropped are removed.
    void Retire();
    // Attached to its controller (not retired): its handlers may use the controller and the sensors.
    bool IsAttached() const { return m_pUI != nullptr; }
    QT_UI* Controller() const { return m_pUI; }
    // A handler's loop runs from Register to Unregister (DialogLoop does both).
    void RegisterLoop(DialogLoop* pLoop);
    void UnregisterLoop(DialogLoop* pLoop);

    // The notifications of the source (IDialogNotifications): each posts its event to the dialog and
    // processes the calling thread's events.
    void NotifyXRayCanBeSent(bool bCanBeSent) override;
    void NotifyXferReadyIfNeeded() override;
    void NotifyIncNbOfImagesAcquired() override;
    void NotifyEndLastTransfer() override;
    void NotifyAcquisitionFailed(const std::string& strError) override;
    void ProcessAllEvents() override;

    // The image count shown: 0 when bReset, else one more than shown.
    void SetNbImagesAcquired(bool bReset);
    // The X-ray-ready lamp: green (an exposure may be made) or red.
    void XRayReadyCanBeSent(bool bCanBeSent);

public slots:
    void OnPushButton_Scan_clicked();
    void OnPushButton_Save_clicked();
    void OnPushButton_Cancel_clicked();
    void OnPushButton_Help_clicked();
    void OnPushButton_About_clicked();
    void OnAutoScan();
    void OnEnableInfiniteImages();
    void OnXferCount();
    void OnRadioButtonDeviceToggled();
    void OnButtonApplyParams();
    // A sensor parameter was edited (the sensor tab's slots end with this).
    void OnParametersChanged();
    void DownloadFfcFromFlash();
    // The automatic scan of Auto Scan, run once by a timer right after the dialog opened.
    void DoScan();

protected:
    void customEvent(QEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;
    void hideEvent(QHideEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;
    // Escape rejects a dialog, which would hide it without a close: it closes instead.
    void reject() override;

    // ---- The sensor tab (MainFormSensorTab.cpp) ----
protected slots:
    // Each stores its widget's value into the edit copy of the sensor shown and marks an edit.
    void OnIntegrationMode();
    void OnIntegrationTime();
    void OnBinning();
    void OnTriggerMode();
    void OnXvisDetectionThreshold();
    void OnChainOffsetSelection(int nIndex);
    void OnManualChainOffset();
    void OnAutoRearm();
    void OnGain();
    void OnDoseOptimization();
    // Drops the edits of both sensors: the copies become the sensors' parameters again.
    void OnButtonCancelsParams();

private:
    // Puts edit copy nIndex into the widgets of the Parameters page.
    void RestoreSensorSettings(int nIndex);
    // Every edit copy becomes its sensor's parameters again, and the page shows the shown sensor's.
    void DropParameterEdits();
    enum class ApplyResult
    {
        Applied,
        NotApplied, // refused (a transfer, another Apply, a close asked for) or failed (shown to the user)
        DialogGone  // retired or deleted inside one of its loops: the caller touches nothing more
    };
    // Applies the edit copies to the sensors and writes their parameter files, stopping an armed
    // scan for it and re-arming afterwards.
    ApplyResult ApplyParams();
    // Apply and Cancel are enabled while an edit is pending and no transfer is under way.
    void UpdateParamButtons();
    int ShownDeviceIndex() const;
    void SetShownParameter(std::int32_t _tDeviceParameters::*pField, int value);

    // The sensors the page was filled with (1 or 2), in the order of m_pGuiParameters; 0 when it
    // was not filled, and nothing is then shown, applied or cancelled.
    int m_nSensorTabDevices = 0;
    bool m_bParamsEdited = false; // an edit since the last sensor switch, Apply or Cancel
    bool m_bApplying = false;     // inside ApplyParams: its cancel processes events, a click among them
    // ---- end of the sensor tab ----

private:
    // Layouts and displays.
    void DisplayAcquisitionDlg(bool bShowScan);
    void DisplayConfigurationDlg();
    void UpdateCtrlsOnXferReadyOrScanClick();
    void UpdateCtrlsOnEndLastTransfer();
    void SetSensorState(tSensorState eState);
    void UpdateAcquisitionXferCount();
    // A processing or general setting was changed (the settings' slots end with this).
    void OnSettingsChanged();

    // The settings tab, the sensor tab and the flat-field download.
    CSettings* Settings() const; // the source's settings object, or null
    void LoadSettings(bool bInitialize);
    void SaveSettings();
    void UpdateParamFromDevice();
    void OnDeviceChanged(int nIndex);

    // The custom events, by type (MainFormEvents.cpp).
    void OnButtonCancelEvent();
    void OnButtonScanEvent();
    void OnButtonSaveEvent();
    void OnDoXferReadyEvent(unsigned int uScanTag);
    void OnEndLastTransferEvent();
    void OnAcquisitionFailedEvent(unsigned int uScanTag, const std::string& strError);
    void OnShowScanErrorsEvent(unsigned int uScanTag, const std::string& strErrors);
    // Inside a cancel: a transfer-ready or a sensor's failure is posted again, to be handled once the
    // cancel is over; true when the event was so deferred.
    bool deferUntilCancelled(QEvent* pEvent);
    // The errors that failed sensors left while the scan went on, one a line, and none kept after.
    std::string takeScanErrors();
    // The scan is over in Standby: the errors it kept come in a box, through a posted event.
    void showScanErrorsLater();
    // Sets m_bTransferInProgress, and with it whether the sensor tab's Apply and Cancel may be used.
    void SetTransferInProgress(bool bInProgress);

    // The controller's Scan for a new scan number; true when the sensors were armed.
    bool startScan();
    // The controller's CancelAcquisition. True when an exposure taken was kept: the scan goes on until
    // its image is transferred. Otherwise what the cancelled scan still posts is stale from then on.
    bool cancelScan(bool bDoCloseRequestEvent);
    // The Standby layout, for every way back from a scan that left no transfer under way: lamp red,
    // "Standby", the settings and About shown, Scan shown exactly when Auto Scan is off (and disabled
    // once a close was asked for), a Scan press taken again.
    void backToStandby();
    // Shows why a scan failed or ended in a box titled "Error" over the dialog: the source's text, or
    // a plain sentence when it recorded none. Runs a loop: false when the dialog went meanwhile, and
    // the caller then touches nothing more.
    bool showScanError(const std::string& strError);
    // The dialog asked the application to close the source: it starts nothing more.
    bool closeRequested() const;
    // The dialog's teardown: closes the boxes of the running loops and lets no further one start.
    void closeLoops();
    // The wait cursor of one click or one blocking step (Apply's stop and restart of a scan, a
    // flat-field download), removed when that work is done or dropped with the dialog (Retire and the
    // destructor remove every one left): exactly one removal per setting.
    void pushWaitCursor();
    void popWaitCursor();
    void popAllWaitCursors();

    std::unique_ptr<Ui_MainForm> ui;               // the form; its widgets are children of the dialog
    QT_UI* m_pUI;                                  // borrowed from the controller; null once retired
    GuiParameters* m_pGuiParameters;               // borrowed from the source for the dialog's life
    _tDeviceParameters m_DeviceParameters[2] = {}; // the sensor tab's edit copies
    bool m_bTransferInProgress = false;
    bool m_bSetup;                                   // the mode, fixed at construction
    DialogNotifications* m_pNotifications = nullptr; // the source's; set while installed there
    tSensorState m_eSensorState = tSensorState::Standby;
    // The number of the current scan; a transfer-ready event of an older one is dropped.
    std::atomic<unsigned int> m_uScanTag{0};
    // The error texts of the sensors that failed while another one still waited, or during a
    // transfer, in the order they came: shown when the scan is over. A new scan or a cancel forgets them.
    std::vector<std::string> m_vecScanErrors;
    // Held while an acquisition thread posts its event, and taken by customEvent before it reads one.
    std::mutex m_MutexPosted;
    int m_nWaitCursors = 0;              // wait cursors set by clicks and not yet removed
    bool m_bMinimised = false;           // the minimise now on has been taken as a close
    bool m_bCancelling = false;          // inside the controller's CancelAcquisition
    std::vector<DialogLoop*> m_vecLoops; // the handlers' loops running now, innermost last

    // ---- The settings tab (MainFormSettings.cpp) ----
public slots:
    void OnEnableHistogram();
    void OnEnableSharpness();
    void OnEnableContrast();
    void OnEnableDisplay();
    void OnEnableInversion();
    void OnEnableGammaCorrection();
    void OnEnableFlip();
    void OnEnableRotation();
    void OnHistoDark();
    void OnHistoWhite();
    void OnSharpnessSizeOfMeanMaskBF();
    void OnSharpnessSizeOfMeanMaskHF();
    void OnSharpnessK();
    void OnSharpenessSigmaOfGaussianMaskBF();
    void OnSharpenessSigmaOfGaussianMaskHF();
    void OnContrast();
    void OnBrightness();
    void OnDisplayCurve();
    void OnDisplayTranslation();
    void OnDisplaySat();
    void OnGamma();
    void OnImageFlip();
    void OnImageRotation();
    void LoadFactoryBank();
    void LoadPreset1();
    void SavePreset1();
    void LoadPreset2();
    void SavePreset2();
    void LoadPreset3();
    void SavePreset3();

private:
    // The preset menus and the connections of the processing settings, made by the constructor once
    // the dialog is filled.
    void ConnectSettingsTab();
    // Range, step, decimals and value of a box, and its range label "[min - max] default=value".
    // The value the box shows (clamped to its range, rounded to its decimals) is the one the label
    // gives; the caller writes it back to the settings.
    void InitializeDoubleSpinBox(double value, double min, double max, double step, int decimals,
                                 QDoubleSpinBox* pBox, QLabel* pLabel);
    void InitializeIntSpinBox(int value, int min, int max, int step, QSpinBox* pBox, QLabel* pLabel);
    void InitializeComboBox(int value, QComboBox* pCombo, const QStringList& texts, const QList<int>& values);
    // Selects the first item whose data is value; none such: the selection stays.
    void SetComboBoxValue(int value, QComboBox* combo);
    // The value rounded to `decimals` places, in Qt's general format ("%1": at most 6 significant
    // digits, no trailing zeros).
    QString FormatDouble(double value, int decimals);
    // "Load " or "Save " followed by the name of user bank 1 to 3; "" for any other bank.
    QString GetUserPresetName(bool bLoad, int nBank);
    void LoadPreset(int nBank);
    void SavePreset(int nBank);
    // The work of a settings slot: writes `value` with `set` (no settings object: nothing), then
    // OnSettingsChanged.
    template <typename T> void WriteSetting(void (CSettings::*set)(T), T value);
    // The work of a row's slot: writes the widget of the row whose slot is `slot`, then OnSettingsChanged.
    void WriteRowOf(void (MainForm::*slot)());
    // Setup mode: Cancel and closing the window give the settings object back the values it had when
    // the dialog opened (taken by LoadSettings(true)), and the tab shows them again.
    void RestoreSettingsAtOpen();

    SettingsSnapshot m_SettingsAtOpen; // setup mode only; taken again by a Save that went through
};
