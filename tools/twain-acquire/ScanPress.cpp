// ScanPress: presses the source's Scan button for scripted runs of twain-acquire --dialog.
#include "tools/twain-acquire/ScanPress.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <cstdlib>
#include <cstring>

bool ScanPress::Requested()
{
    const char* pszValue = std::getenv("QV_ACQUIRE_PRESS_SCAN");
    // Only the exact value "1" turns pressing on; an unset variable, an empty value or anything
    // else, such as "true", leaves it off.
    return pszValue != nullptr && std::strcmp(pszValue, "1") == 0;
}

bool ScanPress::PressIfShown()
{
    // After one click every later call returns true without searching again, so Scan is pressed at
    // most once.
    if (m_bPressed)
        return true;
    // Without a QApplication, whether there is none or only a QCoreApplication, there are no
    // widgets to search yet, so the pump asks again next round.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    for (QWidget* pWindow : QApplication::topLevelWidgets())
    {
        if (pWindow->objectName() != QLatin1String("MainForm") || !pWindow->isVisible())
            continue;
        auto* pScan = pWindow->findChild<QPushButton*>(QStringLiteral("pPushButton_Scan"));
        // A hidden or disabled button is left alone and looked for again on the next call.
        if (pScan != nullptr && pScan->isVisible() && pScan->isEnabled())
        {
            pScan->click();
            m_bPressed = true;
            return true;
        }
    }
    return false;
}
