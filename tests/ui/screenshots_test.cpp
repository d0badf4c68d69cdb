// Pictures of the main form's pages and of the About dialog as the run's platform draws them, saved
// as <build>/screenshots/<picture>_<platform>.png for a person to look at. The test itself checks
// what a picture would show wrong: a widget squeezed below the size its text needs, two widgets
// over each other, a text that runs out of its label.
#include "ui/About.h"

#include "tests/ui/QtPrinters.h"
#include "ui_MainForm.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>

namespace
{

void Save(QWidget* pWindow, const QString& strPicture)
{
    ASSERT_TRUE(QDir().mkpath(QV_SCREENSHOT_DIR));
    const QString strPath =
        QString(QV_SCREENSHOT_DIR) + "/" + strPicture + "_" + QGuiApplication::platformName() + ".png";
    const QPixmap picture = pWindow->grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), pWindow->size());
    ASSERT_TRUE(picture.save(strPath, "PNG")) << strPath.toStdString();
    std::cout << "screenshot: " << strPath.toStdString() << std::endl;
}

// The form's own widgets, not the inner parts of Qt's (named "qt_..." or the tab bars' buttons).
bool IsOurs(const QWidget* pWidget)
{
    return !pWidget->objectName().isEmpty() && !pWidget->objectName().startsWith("qt_") &&
           qobject_cast<const QTabBar*>(pWidget->parentWidget()) == nullptr;
}

// Every shown widget of the form has at least the size its contents need and lies apart from its
// shown siblings.
void ExpectLaidOutCleanly(QWidget* pWindow)
{
    EXPECT_GE(pWindow->width(), pWindow->minimumSizeHint().width());
    EXPECT_GE(pWindow->height(), pWindow->minimumSizeHint().height());
    const QList<QWidget*> listWidgets = pWindow->findChildren<QWidget*>();
    for (QWidget* pWidget : listWidgets)
    {
        if (!IsOurs(pWidget) || !pWidget->isVisible())
            continue;
        SCOPED_TRACE(pWidget->objectName().toStdString());
        auto* pLabel = qobject_cast<QLabel*>(pWidget);
        const QSize needed = pWidget->minimumSizeHint();
        if (needed.isValid() && (pLabel == nullptr || !pLabel->hasScaledContents())) // pictures scale
        {
            EXPECT_GE(pWidget->width(), needed.width());
            EXPECT_GE(pWidget->height(), needed.height());
        }
        for (QWidget* pOther : listWidgets)
        {
            if (pOther != pWidget && pOther->parentWidget() == pWidget->parentWidget() && IsOurs(pOther) &&
                pOther->isVisible())
            {
                EXPECT_FALSE(pWidget->geometry().intersects(pOther->geometry()))
                    << pOther->objectName().toStdString();
            }
        }
    }
    // Every tab title is whole on its tab bar.
    for (QTabBar* pTabBar : pWindow->findChildren<QTabBar*>())
    {
        if (!pTabBar->isVisible())
            continue;
        for (int i = 0; i < pTabBar->count(); ++i)
            EXPECT_TRUE(pTabBar->rect().contains(pTabBar->tabRect(i))) << pTabBar->tabText(i).toStdString();
    }
}

TEST(Screenshots, MainFormPages)
{
    QDialog dialog;
    Ui_MainForm ui;
    ui.setupUi(&dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Where the fonts need more room than the form's initial size, the window grows to its layout.
    EXPECT_GE(dialog.width(), 847);
    EXPECT_GE(dialog.height(), 620);

    struct Shot
    {
        const char* pszPicture;
        QWidget* pSettingsPage;
        QWidget* pInnerPage; // of the sensor or the processing tabs
    };
    for (const Shot& shot : {Shot{"main_form_sensor_information", ui.tabSensor, ui.tabInformation},
                             Shot{"main_form_sensor_parameters", ui.tabSensor, ui.tabParameters},
                             Shot{"main_form_settings_histogram", ui.tabSettings, ui.tab},
                             Shot{"main_form_settings_sharpness", ui.tabSettings, ui.tab_2}})
    {
        SCOPED_TRACE(shot.pszPicture);
        ui.tabWidgetSettings->setCurrentWidget(shot.pSettingsPage);
        ui.tabWidgetSensor->setCurrentWidget(shot.pInnerPage);
        ui.tabWidgetProcessing->setCurrentWidget(shot.pInnerPage);
        QCoreApplication::processEvents();
        ExpectLaidOutCleanly(&dialog);
        Save(&dialog, shot.pszPicture);
    }
}

TEST(Screenshots, AboutDialog)
{
    About about;
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    ExpectLaidOutCleanly(&about);

    // The form places its labels by hand: their texts must fit the rectangles it gives them.
    for (const char* pszLabel : {"pLabel_QVK_Title", "pLabel_QVK_AboutUs"})
    {
        SCOPED_TRACE(pszLabel);
        auto* pLabel = about.findChild<QLabel*>(pszLabel);
        ASSERT_NE(pLabel, nullptr);
        const int nNeeded =
            pLabel->wordWrap() ? pLabel->heightForWidth(pLabel->width()) : pLabel->sizeHint().height();
        EXPECT_LE(nNeeded, pLabel->height());
        EXPECT_LE(pLabel->sizeHint().width(), pLabel->width());
    }
    Save(&about, "about");
}

} // namespace
