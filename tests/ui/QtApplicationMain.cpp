// The main function of the user-interface tests: one QApplication for the whole run, made only
// when tests run (listing them at build time needs no display).
#include <QApplication>
#include <QByteArray>

#include <gtest/gtest.h>

#include <memory>

namespace
{
int g_nArgc = 1;
char g_szName[] = "qv_ui_test";
char* g_apszArgv[] = {g_szName, nullptr};

class QtApplicationEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The X11 runs need the display that scripts/test.sh starts; QApplication would abort
        // without one.
        if (qgetenv("QT_QPA_PLATFORM") == "xcb" && qgetenv("DISPLAY").isEmpty())
            GTEST_SKIP() << "no X display: run under scripts/test.sh or set DISPLAY";
        m_pApplication = std::make_unique<QApplication>(g_nArgc, g_apszArgv);
    }

    void TearDown() override { m_pApplication.reset(); }

private:
    std::unique_ptr<QApplication> m_pApplication;
};
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);
    return RUN_ALL_TESTS();
}
