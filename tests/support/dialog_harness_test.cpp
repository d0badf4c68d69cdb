// The dialog harness on boxes and widgets of the test's own: boxes answered inside their own modal
// loop and between pump rounds, by default or by name, in application objects made before and after
// the harness; widgets found by object name; screenshots written.
#include "tests/support/DialogHarness.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using qvtest::DialogHarness;

namespace
{
int g_argc = 1;
char g_szName[] = "dialog_harness_test";
char* g_argv[] = {g_szName, nullptr};

// A box like the source's own: modal, one Ok button, run in its own loop.
int RunErrorBox(const QString& strText)
{
    QMessageBox box(QMessageBox::Critical, "Error", strText, QMessageBox::Ok);
    return box.exec();
}

QImage ReadPng(const std::string& path)
{
    return QImage(QFile::decodeName(path.c_str()), "PNG");
}
} // namespace

TEST(DialogHarness, AnswersABoxInsideItsOwnLoopInEveryApplicationMadeAfterIt)
{
    DialogHarness harness;
    if (!harness.HasScreen())
        GTEST_SKIP() << "no X server for this run";
    // As the source does for each box when its host has no Qt: an application object per box.
    for (int round = 1; round <= 2; ++round)
    {
        auto pApplication = std::make_unique<QApplication>(g_argc, g_argv);
        EXPECT_EQ(RunErrorBox("Quorvik Twain: No sensor detected."), QMessageBox::Ok) << round;
        pApplication.reset();
        ASSERT_EQ(harness.AnsweredBoxes().size(), static_cast<std::size_t>(round));
    }
    const DialogHarness::AnsweredBox& answer = harness.AnsweredBoxes().back();
    EXPECT_EQ(answer.Title, "Error");
    EXPECT_EQ(answer.Text, "Quorvik Twain: No sensor detected.");
    EXPECT_EQ(answer.Button, "OK");
    ASSERT_FALSE(answer.Screenshot.empty());
    const QImage image = ReadPng(answer.Screenshot);
    EXPECT_FALSE(image.isNull()) << answer.Screenshot;
    EXPECT_GT(image.width(), 50);
}

TEST(DialogHarness, AnswersByButtonNameInAnApplicationMadeBeforeIt)
{
    // The screen is chosen before any application object exists, then the host's application is
    // made, then the harness that answers in it.
    const auto screen = qvtest::ScreenOfTest();
    bool bHasScreen = false;
    {
        DialogHarness chooser(screen);
        bHasScreen = chooser.HasScreen();
    }
    if (!bHasScreen)
        GTEST_SKIP() << "no X server for this run";
    QApplication application(g_argc, g_argv);
    DialogHarness harness(screen);

    QMessageBox question(QMessageBox::Question, "Question", "Delete?", QMessageBox::Yes | QMessageBox::No);
    question.setDefaultButton(QMessageBox::Yes);
    harness.AnswerBoxesWith("&No");
    EXPECT_EQ(question.exec(), QMessageBox::No);
    harness.AnswerBoxesWith();
    EXPECT_EQ(question.exec(), QMessageBox::Yes);
    // A box without the named button still closes, on its default, and the answer says so.
    harness.AnswerBoxesWith("Maybe");
    EXPECT_EQ(question.exec(), QMessageBox::Yes);

    ASSERT_EQ(harness.AnsweredBoxes().size(), 3u);
    EXPECT_EQ(harness.AnsweredBoxes()[0].Button, "No");
    EXPECT_EQ(harness.AnsweredBoxes()[1].Button, "Yes");
    EXPECT_EQ(harness.AnsweredBoxes()[2].Button, "");
}

TEST(DialogHarness, AnswersABoxShownWithoutALoopWhilePumping)
{
    DialogHarness harness;
    if (!harness.HasScreen())
        GTEST_SKIP() << "no X server for this run";
    harness.MakeHostApplication();
    QMessageBox box(QMessageBox::Warning, "Warning", "careful", QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    box.show();
    EXPECT_TRUE(harness.PumpHostUntil([&] { return !box.isVisible(); }));
    EXPECT_EQ(box.result(), QMessageBox::Cancel);
    ASSERT_EQ(harness.AnsweredBoxes().size(), 1u);
    EXPECT_EQ(harness.AnsweredBoxes()[0].Title, "Warning");
    // The posted answer that followed found the box already closed.
    harness.PumpHostOnce();
    EXPECT_EQ(harness.AnsweredBoxes().size(), 1u);
}

TEST(DialogHarness, FindsWidgetsByObjectNameAndSavesTheirPictures)
{
    DialogHarness harness;
    if (!harness.HasScreen())
        GTEST_SKIP() << "no X server for this run";
    EXPECT_EQ(qvtest::FindWidget("outer"), nullptr); // no application yet
    harness.MakeHostApplication();

    QWidget outer;
    outer.setObjectName("outer");
    auto* pLayout = new QVBoxLayout(&outer);
    auto* pInner = new QLineEdit("text", &outer);
    pInner->setObjectName("inner");
    pLayout->addWidget(pInner);
    outer.resize(240, 80);
    outer.show();

    EXPECT_EQ(qvtest::FindWidget("outer"), &outer);
    EXPECT_EQ(qvtest::FindWidget("inner"), pInner);
    EXPECT_EQ(qvtest::FindWidget("missing"), nullptr);

    const std::string path = qvtest::SaveScreenshot(&outer, qvtest::ScreenshotName("outer"));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.rfind(qvtest::ScreenshotFolder() + "/", 0), 0u) << path;
    const QImage image = ReadPng(path);
    EXPECT_EQ(image.size(), outer.grab().size()) << path;

    const std::vector<std::string> windows = qvtest::SaveWindows("all");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_NE(windows[0].find("-all-outer.png"), std::string::npos) << windows[0];
}
