// cmake --install, staged under a temporary folder (DESTDIR): the modes of what it installs, the debug
// information it leaves out, and a user who is not root taking images with the installed program and
// source, without the dialog and (offscreen, and on the X server of the tests labelled x11) through it,
// flat-field download included.
#include "tests/support/TempHome.h"
#include "tests/tools/RunTool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// What the install makes, relative to the staging folder, and the permission bits each must have.
struct Installed
{
    std::string path;
    unsigned mode;
};

class StagedInstall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (fs::path(QV_INSTALL_APP_DIR).filename() != "quorvik_twain")
            GTEST_SKIP() << "the application folder is configured as " << QV_INSTALL_APP_DIR
                         << ", where the source does not look";
        char folder[] = "/tmp/qv-install-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Stage = folder;
        // Every user may look into the staging folder, as into / of an installed system.
        chmod(m_Stage.c_str(), 0755);
        Install();
    }

    // The plain cmake --install of this build tree, staged.
    void Install()
    {
        const qvtest::RunResult result =
            qvtest::RunCommand("DESTDIR=" + qvtest::quoted(m_Stage) + " " + qvtest::quoted(QV_CMAKE_COMMAND) +
                                   " --install " + qvtest::quoted(QV_BUILD_DIR) + " --prefix /usr/local",
                               m_Stage + "/install-errors.txt");
        ASSERT_EQ(result.status, 0) << result.out << result.err;
    }
    void TearDown() override
    {
        std::error_code error;
        if (!m_Stage.empty())
            fs::remove_all(m_Stage, error);
    }

    std::string Prefix() const { return m_Stage + "/usr/local"; }
    std::string AppFolder() const { return m_Stage + QV_INSTALL_APP_DIR; }
    // The common application-data folder that holds the application folder.
    std::string CommonAppData() const { return fs::path(AppFolder()).parent_path().string(); }
    std::string Program() const { return Prefix() + "/bin/twain-acquire"; }

    // A home folder of the user the program runs as, and the simulated sensor's scenario beside it.
    std::string MakeUserHome()
    {
        const std::string home = m_Stage + "/home";
        fs::create_directories(home);
        if (qvtest::IsRoot() && chown(home.c_str(), qvtest::kUnprivilegedId, qvtest::kUnprivilegedId) != 0)
            ADD_FAILURE() << "cannot give " << home << " to the user";
        return home;
    }

    // Runs the installed program without --source (it finds the installed one from its own folder) as
    // the user, with `home` as its home and the staged application folder.
    qvtest::RunResult RunInstalled(const std::string& user, const std::string& home,
                                   const std::string& environment, const std::string& args)
    {
        qvtest::WriteTextFile(m_Stage + "/scenario.txt", "sensor size=160x120 exposure=0\n");
        // Qt's platform plugins keep a few allocations past the application's end (see
        // tests/support/QtLeakSuppressions.cpp); the program is no test program.
        qvtest::WriteTextFile(m_Stage + "/lsan.supp",
                              "leak:libqoffscreen.so\nleak:libdbus-1.so\nleak:libxcb.so\n");
        // env's own options (-u) in `environment` go first.
        return qvtest::RunCommand(user + "env " + environment + " HOME=" + qvtest::quoted(home) +
                                      " SENSA2_SIM_SCENARIO=" + qvtest::quoted(m_Stage + "/scenario.txt") +
                                      " LSAN_OPTIONS=fast_unwind_on_malloc=0:suppressions=" +
                                      qvtest::quoted(m_Stage + "/lsan.supp") + " " +
                                      qvtest::quoted(Program()) + " --appdata " +
                                      qvtest::quoted(CommonAppData()) + " " + args,
                                  m_Stage + "/errors.txt");
    }

    // Whether the user may make files in the folder (test -w answers as the kernel would).
    bool Writable(const std::string& folder)
    {
        return qvtest::RunCommand(qvtest::AsUnprivilegedUser() + "test -w " + qvtest::quoted(folder),
                                  m_Stage + "/test.txt")
                   .status == 0;
    }

    std::vector<std::string> LibraryFolders() const
    {
        return {AppFolder(), AppFolder() + "/quorvik_sdk", AppFolder() + "/quorvik_sdk/x64",
                AppFolder() + "/processing", AppFolder() + "/processing/x64"};
    }

    std::string m_Stage;
};

bool HasDebugInformation(const std::string& file)
{
    const qvtest::RunResult sections =
        qvtest::RunCommand("readelf -S -W " + qvtest::quoted(file), "/dev/null");
    return sections.status != 0 || sections.out.find(".debug_info") != std::string::npos;
}

unsigned Mode(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

uid_t Owner(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 ? info.st_uid : static_cast<uid_t>(-1);
}
} // namespace

TEST_F(StagedInstall, LibrariesAreRootsAloneAndWithoutDebugInformationDataFoldersEveryUsers)
{
    const std::string app = QV_INSTALL_APP_DIR;
    const std::string source = "/usr/local/" QV_INSTALL_TWAIN_DIR "/quorviktwain.ds";
    const Installed installed[] = {
        {"/usr/local/bin/twain-acquire", 0755},
        {source, 0644},
        {app, 0755},
        {app + "/quorvik_sdk", 0755},
        {app + "/quorvik_sdk/x64", 0755},
        {app + "/quorvik_sdk/x64/libsensa2usb.so", 0644},
        {app + "/processing", 0755},
        {app + "/processing/x64", 0755},
        {app + "/processing/x64/libtonalbridge.so", 0644},
        {app + "/processing/x64/libprocessing.so", 0644},
        // Written by every user's source: no sticky bit, which would keep each file to its writer.
        {app + "/settings", 0777},
        {app + "/processing_parameters", 0777},
        {app + "/sensors_parameters", 0777},
        {app + "/sensors_ffc", 0777},
    };
    const auto check = [&]
    {
        for (const Installed& entry : installed)
        {
            const std::string path = m_Stage + entry.path;
            EXPECT_EQ(Mode(path), entry.mode) << std::oct << entry.path << " has mode " << Mode(path);
            if (qvtest::IsRoot())
            {
                EXPECT_EQ(Owner(path), 0u) << entry.path;
            }
            if (fs::is_regular_file(path))
            {
                EXPECT_FALSE(HasDebugInformation(path)) << entry.path;
            }
        }
    };
    check();

    // An earlier install, or a person, left a library folder open to everyone and a data folder closed
    // (and sticky): installing again puts both right.
    chmod((m_Stage + app + "/quorvik_sdk/x64").c_str(), 0777);
    chmod((m_Stage + app + "/sensors_ffc").c_str(), 01755);
    Install();
    check();
}

TEST_F(StagedInstall, AUserWhoIsNotRootTakesAnImageAndCannotWriteTheLibraryFolders)
{
    if (!qvtest::IsRoot())
        GTEST_SKIP() << "only root can run the program as another user (scripts/test.sh runs as root)";
    const std::string home = MakeUserHome();
    // Root used the installation first, as the installer often does: the folders and files it made
    // must not keep the other user out.
    const qvtest::RunResult byRoot =
        RunInstalled("", m_Stage, "", "--output " + qvtest::quoted(m_Stage + "/root-images/"));
    ASSERT_EQ(byRoot.status, 0) << byRoot.err;

    const std::string images = home + "/images/";
    const qvtest::RunResult result =
        RunInstalled(qvtest::AsUnprivilegedUser(), home, "", "--output " + qvtest::quoted(images));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("image 1: 160 x 120, 8 bits, native, "), std::string::npos) << result.out;
    EXPECT_EQ(Owner(images + "image-001.bmp"), static_cast<uid_t>(qvtest::kUnprivilegedId));

    for (const std::string& folder : LibraryFolders())
        EXPECT_FALSE(Writable(folder)) << folder;
    for (const char* sub : {"/settings", "/processing_parameters", "/sensors_parameters", "/sensors_ffc"})
        EXPECT_TRUE(Writable(AppFolder() + sub)) << sub;
}

// The sensor has no flat-field file yet: the dialog asks to download it, the scripted run answers Yes,
// and the user's source writes the file into the installed folder, then takes the image.
TEST_F(StagedInstall, AUserWhoIsNotRootDownloadsTheFlatFieldThroughTheDialog)
{
    if (!qvtest::IsRoot())
        GTEST_SKIP() << "only root can run the program as another user (scripts/test.sh runs as root)";
    const char* pszScreen = std::getenv("QV_SCREEN");
    const bool bX11 = pszScreen != nullptr && std::string(pszScreen) == "x11";
    const char* pszDisplay = std::getenv("DISPLAY");
    if (bX11 && (pszDisplay == nullptr || *pszDisplay == '\0'))
        GTEST_SKIP() << "no X server for this x11 test (scripts/test.sh starts one)";
    const std::string screen = bX11 ? "-u QT_QPA_PLATFORM -u WAYLAND_DISPLAY"
                                    : "-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen";
    const std::string home = MakeUserHome();
    const std::string images = home + "/images/";
    const qvtest::RunResult result =
        RunInstalled(qvtest::AsUnprivilegedUser(), home, screen + " QV_ACQUIRE_PRESS_SCAN=1",
                     "--dialog --output " + qvtest::quoted(images));
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(
        result.out.find("Do you want to download it from device flash (this will takes several minutes) ?\": "
                        "answered Yes\n"),
        std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("the source says \"Calibration file successfuly downloaded\": answered OK\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("image 1: 160 x 120, 8 bits, native, "), std::string::npos) << result.out;

    std::vector<std::string> flatFields;
    for (const auto& entry : fs::directory_iterator(AppFolder() + "/sensors_ffc"))
        flatFields.push_back(entry.path().string());
    ASSERT_EQ(flatFields.size(), 1u);
    EXPECT_EQ(fs::path(flatFields[0]).extension(), ".FFC");
    EXPECT_EQ(Owner(flatFields[0]), static_cast<uid_t>(qvtest::kUnprivilegedId));
    EXPECT_EQ(Owner(images + "image-001.bmp"), static_cast<uid_t>(qvtest::kUnprivilegedId));
}
