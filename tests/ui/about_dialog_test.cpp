// The About dialog: fixed size without a context-help button, its picture and texts, its link
// handed to the desktop's URL handler, and its texts set again on a language change.
#include "ui/About.h"

#include "tests/ui/QtPrinters.h"
#include "ui_About.h"

#include <QApplication>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTextDocument>
#include <QTranslator>
#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Pixels as the screen gets them: a pixmap keeps premultiplied alpha, so compare in that form.
QImage Pixels(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Stands in for the desktop's browser: QDesktopServices hands it every https link.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    UrlRecorder() { QDesktopServices::setUrlHandler("https", this, "Open"); }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler("https"); }

    std::vector<QUrl> vecOpened;

public slots:
    void Open(const QUrl& url) { vecOpened.push_back(url); }
};

void SendMouse(QWidget* pWidget, QEvent::Type eType, QPoint point)
{
    const Qt::MouseButtons buttons = eType == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(eType, point, pWidget->mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(pWidget, &event);
}

// Clicks over the label, left to right and top to bottom, until one click opens a link. Plain
// events go straight to the label, so no click turns into a double click.
bool ClickFirstLink(QLabel* pLabel, const UrlRecorder& recorder)
{
    for (int y = 1; y < pLabel->height(); y += 3)
        for (int x = 1; x < pLabel->width(); x += 4)
        {
            SendMouse(pLabel, QEvent::MouseButtonPress, QPoint(x, y));
            SendMouse(pLabel, QEvent::MouseButtonRelease, QPoint(x, y));
            if (!recorder.vecOpened.empty())
                return true;
        }
    return false;
}

TEST(AboutDialog, HasItsFixedSizeIconAndNoContextHelpButton)
{
    About about;
    EXPECT_EQ(about.objectName(), "About");
    EXPECT_EQ(about.size(), QSize(577, 292));
    EXPECT_EQ(about.minimumSize(), QSize(577, 292));
    EXPECT_EQ(about.maximumSize(), QSize(577, 292));
    EXPECT_FALSE(about.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_TRUE(about.windowFlags().testFlag(Qt::Dialog));
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_TRUE(Pixels(about.windowIcon().pixmap(QSize(48, 30))) ==
                Pixels(QPixmap(":/images/QVK-LogoSmall.png")));

    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    about.resize(800, 600);
    EXPECT_EQ(about.size(), QSize(577, 292));
}

TEST(AboutDialog, ShowsTheEmblemAndTheRichTexts)
{
    About about;
    auto* pPicture = about.findChild<QLabel*>("pLabel_QtGraphic");
    auto* pTitle = about.findChild<QLabel*>("pLabel_QVK_Title");
    auto* pAboutUs = about.findChild<QLabel*>("pLabel_QVK_AboutUs");
    ASSERT_NE(pPicture, nullptr);
    ASSERT_NE(pTitle, nullptr);
    ASSERT_NE(pAboutUs, nullptr);

    EXPECT_EQ(pPicture->geometry(), QRect(10, 10, 231, 271));
    EXPECT_EQ(pTitle->geometry(), QRect(250, 10, 321, 51));
    EXPECT_EQ(pAboutUs->geometry(), QRect(250, 70, 321, 101));

    EXPECT_EQ(pPicture->text(), "");
    EXPECT_TRUE(pPicture->hasScaledContents());
    EXPECT_TRUE(Pixels(pPicture->pixmap(Qt::ReturnByValue)) == Pixels(QPixmap(":/images/QVK-Logo.png")));

    for (QLabel* pLabel : {pTitle, pAboutUs})
    {
        SCOPED_TRACE(pLabel->objectName().toStdString());
        EXPECT_TRUE(Qt::mightBeRichText(pLabel->text()));
        EXPECT_TRUE(pLabel->openExternalLinks());
        // Windows' dialog font does not exist here: the labels take the application's family.
        EXPECT_FALSE(pLabel->text().contains("font-family")) << pLabel->text().toStdString();
        EXPECT_TRUE(pLabel->text().contains("font-size:8pt"));
    }
    EXPECT_TRUE(pTitle->text().contains("font-size:12pt; font-weight:600;\">Quorvik TWAIN</span>"));
    EXPECT_TRUE(pTitle->text().contains("<a href=\"https://"));
    EXPECT_TRUE(pTitle->text().contains("color:#0000ff"));
    EXPECT_TRUE(pAboutUs->wordWrap());
    EXPECT_TRUE(pAboutUs->text().contains("font-weight:600;\">Quorvik TWAIN  supports:</span>"));
    EXPECT_TRUE(pAboutUs->text().contains(">- Sensor Size1 ("));
    EXPECT_TRUE(pAboutUs->text().contains(">- Sensor Size2 ("));
    EXPECT_LT(pAboutUs->text().indexOf("Size1"), pAboutUs->text().indexOf("Size2"));
}

TEST(AboutDialog, TheLinkGoesToTheDesktopsUrlHandlerAndTheDialogStays)
{
    UrlRecorder recorder;
    About about;
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));

    ASSERT_TRUE(ClickFirstLink(about.findChild<QLabel*>("pLabel_QVK_Title"), recorder));
    ASSERT_EQ(recorder.vecOpened.size(), 1u);
    EXPECT_EQ(recorder.vecOpened[0].scheme(), "https");
    EXPECT_FALSE(recorder.vecOpened[0].host().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(about.isVisible());
}

// Marks every text with the context it was looked up in.
class ContextTranslator : public QTranslator
{
public:
    QString translate(const char* pszContext, const char* pszSource, const char*, int) const override
    {
        return QString::fromUtf8(pszContext) + "|" + QString::fromUtf8(pszSource);
    }
    bool isEmpty() const override { return false; }
};

TEST(AboutDialog, ALanguageChangeSetsTheTextsAgain)
{
    About about;
    about.show();
    auto* pTitle = about.findChild<QLabel*>("pLabel_QVK_Title");
    auto* pAboutUs = about.findChild<QLabel*>("pLabel_QVK_AboutUs");
    const QString strTitle = pTitle->text();

    ContextTranslator translator;
    QCoreApplication::installTranslator(&translator); // posts a language change to every window
    QCoreApplication::processEvents();
    EXPECT_EQ(about.windowTitle(), "About|About");
    EXPECT_EQ(pTitle->text(), "About|" + strTitle);
    EXPECT_TRUE(pAboutUs->text().startsWith("About|<html>"));
    EXPECT_EQ(about.findChild<QLabel*>("pLabel_QtGraphic")->text(), "");

    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(pTitle->text(), strTitle);
}

TEST(AboutForm, ADialogThatHasANameKeepsIt)
{
    QDialog named;
    named.setObjectName("hostDialog");
    Ui_About ui;
    ui.setupUi(&named);
    EXPECT_EQ(named.objectName(), "hostDialog");
    EXPECT_EQ(named.findChild<QLabel*>("pLabel_QVK_Title"), ui.pLabel_QVK_Title);
}

} // namespace

#include "about_dialog_test.moc"
