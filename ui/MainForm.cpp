// MainForm: the data source's dialog (for now its frame: the form, modes, buttons, closing,
// notifications).
#include "ui/MainForm.h"

#include "logging/Log.h"
#include "source/DialogNotifications.h"
#include "source/DynamicLoadQuorvik.h"
#include "ui/QT_UI.h"
#include "ui_MainForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPixmap>
#include <QPushButton>

namespace
{
logs::Log* logger()
{
    return logs::Log::getInstance();
}

// The dialog's own event types: the work of a button, or a notification of the source.
constexpr int kIncNbOfImagesAcquired = QEvent::User + 1;
constexpr int kXRayCanBeSent = QEvent::User + 2;
constexpr int kButtonCancelClicked = QEvent::User + 3;
constexpr int kButtonScanClicked = QEvent::User + 4;
constexpr int kButtonSaveClicked = QEvent::User + 5;
constexpr int kDoXferReady = QEvent::User + 6;
constexpr int kEndLastTransfer = QEvent::User + 7;
} // namespace

MainForm::MainForm(QT_UI* pUI, GuiParameters* pGuiParameters, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui_MainForm>()), m_pUI(pUI), m_pGuiParameters(pGuiParameters),
      m_bSetup(pUI->IsSetup())
{
    ui->setupUi(this);
    setWindowTitle(
        QCoreApplication::translate("MainForm", (GetTwainName() + " TWAIN DS").toUtf8().constData()));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // The two layouts, as far as this frame goes.
    ui->groupBox_ImageAcquisition->setVisible(!m_bSetup);
    ui->pPushButton_Scan->setVisible(!m_bSetup);
    ui->pPushButton_Save->setVisible(m_bSetup);
    ui->pPushButton_Help->hide();
    ui->lineEditSensorState->setText(QCoreApplication::translate("MainForm", "Standby"));
    ui->labelXrayReady->setPixmap(QPixmap(QStringLiteral(":/images/button_Red.png")));
    adjustSize();

    connect(ui->pPushButton_Scan, SIGNAL(clicked()), this, SLOT(OnPushButton_Scan_clicked()));
    connect(ui->pPushButton_Save, SIGNAL(clicked()), this, SLOT(OnPushButton_Save_clicked()));
    connect(ui->pPushButton_Cancel, SIGNAL(clicked()), this, SLOT(OnPushButton_Cancel_clicked()));

    if (m_pUI->OwnsQtApplication())
    {
        DialogNotifications::SetReceiver(this);
        m_bReceiver = true;
    }
}

MainForm::~MainForm()
{
    logger()->Info("Enter MainForm::~MainForm");
    if (m_bReceiver)
        DialogNotifications::RemoveReceiver(this);
}

void MainForm::Retire()
{
    if (m_bReceiver)
        DialogNotifications::RemoveReceiver(this);
    m_bReceiver = false;
    m_pUI = nullptr;
    hide();
    // The close that hiding posts, and any button's work still queued, must not reach the source.
    QCoreApplication::removePostedEvents(this);
}

void MainForm::post(int type)
{
    QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(type)));
}

void MainForm::NotifyXRayCanBeSent(bool /*bCanBeSent*/)
{
    post(kXRayCanBeSent);
    QCoreApplication::processEvents();
}

void MainForm::NotifyXferReadyIfNeeded()
{
    // Called on an acquisition thread: the event goes to the application's thread through Qt's
    // queue, whose lock ThreadSanitizer cannot see; the counter makes the hand-over visible.
    auto* pEvent = new QEvent(static_cast<QEvent::Type>(kDoXferReady));
    m_nPostedFromThreads.fetch_add(1, std::memory_order_release);
    QCoreApplication::postEvent(this, pEvent);
    QCoreApplication::processEvents();
}

void MainForm::NotifyIncNbOfImagesAcquired()
{
    post(kIncNbOfImagesAcquired);
    QCoreApplication::processEvents();
}

void MainForm::NotifyEndLastTransfer()
{
    post(kEndLastTransfer);
    QCoreApplication::processEvents();
}

void MainForm::ProcessAllEvents()
{
    QCoreApplication::processEvents();
}

void MainForm::OnPushButton_Scan_clicked()
{
    logger()->Info("Enter MainForm::on_pPushButton_Scan_clicked");
    post(kButtonScanClicked);
    logger()->Info("Leave MainForm::on_pPushButton_Scan_clicked");
}

void MainForm::OnPushButton_Save_clicked()
{
    logger()->Info("Enter MainForm::OnPushButton_Save_clicked");
    post(kButtonSaveClicked);
    logger()->Info("Leave MainForm::OnPushButton_Save_clicked");
}

void MainForm::OnPushButton_Cancel_clicked()
{
    logger()->Info("Enter MainForm::on_pPushButton_Cancel_clicked");
    ui->pPushButton_Cancel->setEnabled(false);
    post(kButtonCancelClicked);
    logger()->Info("Leave MainForm::on_pPushButton_Cancel_clicked");
}

void MainForm::customEvent(QEvent* pEvent)
{
    m_nPostedFromThreads.load(std::memory_order_acquire);
    const int type = pEvent->type();
    logger()->Info("MainForm::customEvent pEvent->type()={}", type);
    if (type < kIncNbOfImagesAcquired || type > kEndLastTransfer)
    {
        pEvent->ignore();
        logger()->Info("MainForm::customEvent LEAVE pEvent->type()={}", type);
        return;
    }
    pEvent->accept();
    // Each call into the source may end in a notification that the application answers by
    // disabling the source: the dialog is then retired (m_pUI null) but still alive until this
    // handler has returned.
    switch (type)
    {
    case kButtonCancelClicked:
        if (m_pUI != nullptr)
        {
            if (m_bSetup)
                m_pUI->CancelConfiguration();
            else
                m_pUI->CancelAcquisition(true);
        }
        if (!m_bSetup)
            ui->pPushButton_Cancel->setEnabled(true);
        break;
    case kButtonScanClicked:
        if (m_pUI != nullptr)
            m_pUI->Scan();
        break;
    case kButtonSaveClicked:
        if (m_pUI != nullptr)
            m_pUI->Save();
        break;
    case kDoXferReady:
        if (m_pUI != nullptr && m_pUI->DoXferReady())
            m_bTransferInProgress = true;
        break;
    case kEndLastTransfer:
        m_bTransferInProgress = false;
        break;
    default:
        break;
    }
    logger()->Info("MainForm::customEvent LEAVE pEvent->type()={}", type);
}

void MainForm::closeEvent(QCloseEvent* pEvent)
{
    logger()->Info("Enter MainForm::closeEvent");
    // The dialog stays until the source is disabled: ask the application for that.
    if (m_pUI != nullptr)
        m_pUI->CancelAcquisition(true);
    pEvent->ignore();
    logger()->Info("Leave MainForm::closeEvent");
}

void MainForm::hideEvent(QHideEvent* pEvent)
{
    QDialog::hideEvent(pEvent);
    // Escape, or the window system, hides the dialog: that is a close too. A retired dialog is
    // hidden by its teardown, which is no close of the user's.
    if (m_pUI != nullptr)
        QCoreApplication::postEvent(this, new QCloseEvent());
}
