// The sensor code's message boxes: shown modally in a Qt application, handed to a test hook, or
// logged and written to stderr where no display can be opened.
#include "source/MessageBox.h"

#include "logging/Log.h"
#include "tests/support/TempHome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
struct SeenBox
{
    QString strTitle;
    QString strText;
    QMessageBox::Icon eIcon;
};

std::vector<SeenBox> g_vecSeen;

// Answers every modal box of the running application with Ok, recording what it showed. The timer
// belongs to the application and goes with it.
void AnswerBoxes()
{
    auto* pTimer = new QTimer(QCoreApplication::instance());
    QObject::connect(pTimer, &QTimer::timeout,
                     []
                     {
                         auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                         if (pBox == nullptr)
                             return;
                         g_vecSeen.push_back({pBox->windowTitle(), pBox->text(), pBox->icon()});
                         pBox->button(QMessageBox::Ok)->click();
                     });
    pTimer->start(10);
}

void NoDisplay()
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
}
} // namespace

TEST(MessageBox, HookReceivesBoxesOfTheTwoKindsOnly)
{
    NoDisplay();
    std::vector<std::pair<_tErrorType, QString>> vecSeen;
    MessageBox::SetHook([&](_tErrorType eKind, const QString& strTitle, const QString& strText)
                        { vecSeen.emplace_back(eKind, strTitle + "|" + strText); });
    MessageBox::Show(_tErrorType::Error, "Quorvik Twain: No sensor detected.");
    MessageBox::Show(_tErrorType::Warning, "careful");
    MessageBox::Show(static_cast<_tErrorType>(3), "nothing");
    MessageBox::SetHook(nullptr);

    ASSERT_EQ(vecSeen.size(), 2u);
    EXPECT_EQ(vecSeen[0].first, _tErrorType::Error);
    EXPECT_EQ(vecSeen[0].second, "Error|Quorvik Twain: No sensor detected.");
    EXPECT_EQ(vecSeen[1].first, _tErrorType::Warning);
    EXPECT_EQ(vecSeen[1].second, "Warning|careful");
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST(MessageBox, WithoutADisplayTheBoxGoesToTheLogAndStderrAndNoApplicationIsMade)
{
    qvtest::TempHome env;
    qvtest::WriteTextFile(env.LogPath(), "");
    NoDisplay();

    testing::internal::CaptureStderr();
    MessageBox::Show(_tErrorType::Error, "Quorvik Twain: No sensor detected.");
    const std::string strErr = testing::internal::GetCapturedStderr();

    EXPECT_EQ(strErr, "Error: Quorvik Twain: No sensor detected.\n");
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    logs::Log::getInstance()->Flush();
    EXPECT_NE(
        qvtest::ReadTextFile(env.LogPath())
            .find(
                "[error]MessageBox::Show no display for the box: Error: Quorvik Twain: No sensor detected."),
        std::string::npos);
}

TEST(MessageBox, RunsModallyInTheHostApplicationAndLeavesItAlone)
{
    // The minimal platform: the offscreen one keeps its screen objects after the application is
    // gone, which the leak checker reports.
    setenv("QT_QPA_PLATFORM", "minimal", 1);
    int argc = 0;
    QApplication app(argc, nullptr);
    AnswerBoxes();

    MessageBox::Show(_tErrorType::Warning, "first");
    MessageBox::Show(_tErrorType::Error, "second");

    ASSERT_EQ(g_vecSeen.size(), 2u);
    EXPECT_EQ(g_vecSeen[0].strTitle, "Warning");
    EXPECT_EQ(g_vecSeen[0].strText, "first");
    EXPECT_EQ(g_vecSeen[0].eIcon, QMessageBox::Warning);
    EXPECT_EQ(g_vecSeen[1].strTitle, "Error");
    EXPECT_EQ(g_vecSeen[1].eIcon, QMessageBox::Critical);
    EXPECT_EQ(QCoreApplication::instance(), &app);
}

TEST(MessageBox, MakesItsOwnApplicationForTheBoxAndDeletesItAfterwards)
{
    setenv("QT_QPA_PLATFORM", "minimal", 1);
    // Runs inside the application that the box creates, before the box's event loop starts.
    qAddPreRoutine(AnswerBoxes);

    MessageBox::Show(_tErrorType::Error, "own application");

    ASSERT_EQ(g_vecSeen.size(), 1u);
    EXPECT_EQ(g_vecSeen[0].strText, "own application");
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}
