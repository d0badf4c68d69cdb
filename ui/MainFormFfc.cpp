// MainForm: the flat-field download from the sensors' flash.
#include "ui/MainForm.h"

#include "logging/Log.h"
#include "settings/ReadSettingsFile.h"
#include "source/GuiParameters.h"
#include "ui/DialogLoop.h"
#include "ui/FailureText.h"
#include "ui_MainForm.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <string>

namespace
{
using logs::logger;

QString Translated(const char* pszText)
{
    return QCoreApplication::translate("MainForm", pszText);
}
} // namespace

void MainForm::DownloadFfcFromFlash()
{
    logger()->Info("Enter MainForm::DownloadFfcFromFlash");
    if (m_pUI == nullptr)
        return; // retired before the timer fired: the sensors are no longer ours to touch
    if (closeRequested())
    {
        // Closed before the timer fired: nothing is asked of a dialog that is going.
        logger()->Info("MainForm::DownloadFfcFromFlash the dialog is closing: nothing asked");
        return;
    }

    ui->pPushButton_Scan->setEnabled(false);
    if (m_pGuiParameters == nullptr || m_pGuiParameters->m_vecDeviceParameters.empty())
    {
        ui->pPushButton_Scan->setEnabled(true);
        return;
    }

    // Each box runs a modal loop of its own, in which the host's events run too: the host may disable
    // the source there, which retires the dialog or deletes it outright. After a box neither the
    // dialog nor the sensors are touched again unless the dialog is still attached.

    for (std::size_t i = 0; i < m_pGuiParameters->m_vecDeviceParameters.size(); ++i)
    {
        GuiDeviceParameters device = m_pGuiParameters->m_vecDeviceParameters[i];
        if (device.IsFfcAvailable())
            continue;

        // The name is the SDK's 8-bit text, read as Latin-1 as on the sensor tab: plain text, never
        // markup.
        const std::string strName = device.GetDeviceName();
        const QString question =
            QStringLiteral("%1 (%2). %3")
                .arg(Translated("Calibration file not found for sensor"),
                     QString::fromLatin1(strName.data(), static_cast<int>(strName.size())),
                     Translated("Do you want to download it from device flash (this will "
                                "takes several minutes) ?"));
        auto* pQuestion = new QMessageBox(QMessageBox::Warning, Translated("Warning"), question,
                                          QMessageBox::Yes | QMessageBox::Cancel, nullptr,
                                          Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        pQuestion->setTextFormat(Qt::PlainText);
        DialogLoop asking(*this);
        const int nAnswer = asking.Exec(pQuestion);
        if (!asking.IsDialogAttached())
            return;
        if (nAnswer != QMessageBox::Yes)
        {
            logger()->Info("MainForm::DownloadFfcFromFlash User cancelled FFC download");
            return;
        }

        // The download blocks this thread without running any event: nothing can change under it.
        pushWaitCursor();
        const bool bDownloaded = device.DownloadFfc(geFfcLocation);
        popWaitCursor();

        // The reasons are the source's texts: paths and the SDK's words, plain text, never markup.
        DialogLoop result(*this);
        if (!bDownloaded)
        {
            auto* pError = new QMessageBox(
                QMessageBox::Critical, Translated("Error"),
                FailureText(Translated("Error downloading calibration file from device flash"),
                            device.GetFileError()),
                QMessageBox::Ok, this);
            pError->setTextFormat(Qt::PlainText);
            result.Exec(pError);
            return;
        }
        // Loaded into the sensor; when its file could not be stored (a user outside the group that may
        // change the shared data), the scan may still go on, and the box says what will happen next time.
        const std::string strNotStored = device.GetFileError();
        QString text = Translated("Calibration file successfuly downloaded");
        if (!strNotStored.empty())
            text += QStringLiteral("\n\n") +
                    FailureText(Translated("It is loaded into the sensor for this session only, and will be "
                                           "downloaded again next time, as it could not be stored"),
                                strNotStored);
        auto* pDone = new QMessageBox(strNotStored.empty() ? QMessageBox::Information : QMessageBox::Warning,
                                      Translated("Calibration file"), text, QMessageBox::Ok, this);
        pDone->setTextFormat(Qt::PlainText);
        result.Exec(pDone);
        if (!result.IsDialogAttached())
            return;
    }

    // Every sensor has its flat-field image now. No automatic scan follows, whatever Auto Scan says:
    // the user starts it.
    ui->pPushButton_Scan->setEnabled(true);
}
