// SharedQtApplication: the Qt application that the source's dialogs and boxes show their widgets in.
#include "ui/SharedQtApplication.h"

#include "logging/Log.h"
#include "platform/CallStack.h"
#include "platform/Display.h"
#include "platform/ModulePath.h"
#include "source/DS_Entry.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QThread>
#include <QtGlobal>

#include <cctype>
#include <cstdio>
#include <new>

namespace
{
using logs::logger;

// The source's own application and its shares. QApplication keeps a reference to its argument
// count for its whole life, so the count lives as long as the library.
int g_nOwnApplicationArgc = 0;
QApplication* g_pOwnApplication = nullptr;
int g_nOwnApplicationShares = 0;
// The host's setting of AA_PluginApplication before the source set it, put back afterwards.
bool g_bHostPluginAttribute = false;

// Qt's code on the calling thread's stack: a frame of Qt's core, GUI or widget library. Every way
// from Qt into the source's code, and every loop or event processing of Qt, runs through them, and
// nothing of Qt tells whether its own dispatching is running.
bool isQtCodeOnStack()
{
    return platform::IsModuleOnCallStack({reinterpret_cast<const void*>(&QCoreApplication::exec),
                                          reinterpret_cast<const void*>(&QGuiApplication::exec),
                                          reinterpret_cast<const void*>(&QApplication::exec)});
}

void deleteOwnApplication()
{
    // Only right before the deletion: told to exit, the application's event loops refuse to run, and
    // a kept application taken up again would run no box.
    QCoreApplication::exit(0);
    delete g_pOwnApplication;
    g_pOwnApplication = nullptr;
    g_nOwnApplicationShares = 0;
    QCoreApplication::setAttribute(Qt::AA_PluginApplication, g_bHostPluginAttribute);
}

// The texts below name QT_UI::CreateQtApplicationIfNeeded and QT_UI::DisplayTWAINGUI on purpose.

// Widgets live on the application object's thread only; a source called on another thread must not
// build or show one there.
bool onApplicationThread(QCoreApplication* pApplication)
{
    if (QThread::currentThread() == pApplication->thread())
        return true;
    logger()->Error("QT_UI::CreateQtApplicationIfNeeded called on another thread than the Qt application's: "
                    "no widgets can be shown");
    return false;
}

// An address inside this library, to find the library's own file.
void moduleAnchor() {}

std::string fileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Adds the data source's folder to Qt's library paths when it is installed under twain_32/twain_64.
void addOwnLibraryPath()
{
    const std::string moduleName = QStringLiteral("%1twain.ds").arg("quorvik").toStdString();
    logger()->Info("QT_UI::CreateQtApplicationIfNeeded GetModuleHandleA {}", moduleName);
    const std::string modulePath = platform::ModulePathOf(reinterpret_cast<const void*>(&moduleAnchor));
    if (modulePath.empty() || fileNameOf(modulePath) != moduleName)
        return;
    const QString folder = SharedQtApplication::LibraryPathForModule(modulePath);
    if (folder.isEmpty())
        return;
    QCoreApplication::addLibraryPath(folder);
    logger()->Info("QT_UI::DisplayTWAINGUI addLibraryPath {} {}", moduleName, folder.toStdString());
}

// The host's own application, when its Qt takes our widgets.
QApplication* hostApplication(QCoreApplication* pExisting)
{
    logger()->Info("QT_UI::CreateQtApplicationIfNeeded Customer application is using Qt.");
    int major = 0;
    int minor = 0;
    int patch = 0;
    std::sscanf(qVersion(), "%d.%d.%d", &major, &minor, &patch);
    // The build's own Qt version: the host's must be able to run what this library was built for.
    logger()->Info(
        "QT_UI::CreateQtApplicationIfNeeded qApp qtcompiled=v{}.{}.{} Qt application found:v{}.{}.{}",
        QT_VERSION_MAJOR, QT_VERSION_MINOR, QT_VERSION_PATCH, major, minor, patch);
    if (!SharedQtApplication::IsHostQtVersionAccepted(qVersion()))
    {
        logger()->Error("QT_UI::CreateQtApplicationIfNeeded qt version error");
        return nullptr;
    }
    // A console Qt program: building a widget in it would abort the host.
    auto* pApplication = qobject_cast<QApplication*>(pExisting);
    if (pApplication == nullptr)
        logger()->Error("QT_UI::CreateQtApplicationIfNeeded the host's Qt application is no QApplication: "
                        "no widgets can be shown");
    return pApplication;
}
} // namespace

bool SharedQtApplication::IsHostQtVersionAccepted(const char* pszVersion)
{
    int major = 0;
    int minor = 0;
    int patch = 0;
    if (pszVersion != nullptr)
        std::sscanf(pszVersion, "%d.%d.%d", &major, &minor, &patch);
    return major > 5 || (major == 5 && minor >= 14);
}

QString SharedQtApplication::LibraryPathForModule(const std::string& modulePath)
{
    std::string lower = modulePath;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("/twain_32/") == std::string::npos && lower.find("/twain_64/") == std::string::npos)
        return QString();
    const std::size_t slash = modulePath.find_last_of('/');
    return QFile::decodeName(QByteArray::fromStdString(modulePath.substr(0, slash)));
}

QApplication* SharedQtApplication::CreateIfNeeded(bool& bHostUsesQt)
{
    QCoreApplication* pExisting = QCoreApplication::instance();
    bHostUsesQt = pExisting != nullptr && pExisting != g_pOwnApplication;
    if (pExisting != nullptr && !onApplicationThread(pExisting))
        return nullptr;
    if (pExisting != nullptr && pExisting == g_pOwnApplication)
    {
        // Another source of this process, or a message box, made it (or it is kept, unshared, for its
        // deletion): share it.
        logger()->Info("QT_UI::CreateQtApplicationIfNeeded Customer application is not using Qt.");
        ++g_nOwnApplicationShares;
        return g_pOwnApplication;
    }
    if (bHostUsesQt)
        return hostApplication(pExisting);

    logger()->Info("QT_UI::CreateQtApplicationIfNeeded Customer application is not using Qt.");
    addOwnLibraryPath();
    // Without a reachable display QApplication's constructor aborts the whole host process.
    if (!platform::CanOpenDisplay())
    {
        logger()->Error("QT_UI::CreateQtApplicationIfNeeded no display can be opened: no Qt application");
        return nullptr;
    }
    // Read by the constructor: set before it, and put back as the host had it once ours is gone.
    g_bHostPluginAttribute = QCoreApplication::testAttribute(Qt::AA_PluginApplication);
    QCoreApplication::setAttribute(Qt::AA_PluginApplication);
    g_pOwnApplication = new (std::nothrow) QApplication(g_nOwnApplicationArgc, nullptr);
    if (g_pOwnApplication == nullptr)
    {
        QCoreApplication::setAttribute(Qt::AA_PluginApplication, g_bHostPluginAttribute);
        return nullptr;
    }
    g_nOwnApplicationShares = 1;
    return g_pOwnApplication;
}

void SharedQtApplication::Release(QApplication* pApplication)
{
    if (pApplication == nullptr || pApplication != g_pOwnApplication)
        return;
    if (--g_nOwnApplicationShares > 0)
        return;
    if (!isQtCodeOnStack())
    {
        deleteOwnApplication();
        return;
    }
    logger()->Info("SharedQtApplication::Release Qt's code is on the stack: the source's Qt application is "
                   "deleted once it has returned");
    FinishTeardownLater();
}

UserInterfaceRegistry::OwnQtApplication SharedQtApplication::DeleteKept()
{
    using OwnQtApplication = UserInterfaceRegistry::OwnQtApplication;
    if (g_pOwnApplication == nullptr)
        return OwnQtApplication::None;
    if (g_nOwnApplicationShares > 0)
        return OwnQtApplication::InUse;
    // Not from another thread, nor with Qt's code below: it stays for later.
    if (QThread::currentThread() != g_pOwnApplication->thread() || isQtCodeOnStack())
        return OwnQtApplication::Kept;
    // No log line: the source that last used it may be gone with its log.
    deleteOwnApplication();
    return OwnQtApplication::None;
}
