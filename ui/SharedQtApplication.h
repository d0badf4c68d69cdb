// SharedQtApplication: the Qt application that the source's dialogs and boxes show their widgets in.
#pragma once

#include "source/UserInterfaceRegistry.h"

#include <QString>

#include <memory>
#include <string>

class QApplication;

// Either the host's own QApplication, borrowed for as long as the host keeps it, or one that the
// source creates where the host has none. A host whose Qt is older than 5.14, or that runs only a
// QCoreApplication, gives no application for widgets; where no display can be opened none is created
// (QApplication's constructor would abort the host).
//
// The source's own application is shared by every source of the process and by the sensor code's
// message boxes, and deleted when the last share is given back: one source deleting it under
// another's dialog would leave widgets without an application. Nor is it deleted while any of Qt's
// code is on the stack (an event it delivers, a timer it fires, a loop it runs, the host's own call
// of QCoreApplication::processEvents): Qt would return into an application and an event dispatcher
// that are gone. It is then kept, unshared, and DeleteKept deletes it once that code has returned,
// which the entry point asks for from the host's loop, at its next outermost entry and when the
// library is unloaded (at the process's exit it is left to the process); a new share meanwhile takes
// it up again.
//
// Threads: the application's thread only. Widgets live on the application object's thread, so a
// call from another thread gets no application.
//
// Ownership: the source's own application, its share count and whether it is kept are this class's
// (statics of the library); each holder of a share owns that share, held in a Share to give it back.
class SharedQtApplication
{
public:
    // Gives one share of the source's own application back; the host's application is not touched.
    struct ShareRelease
    {
        void operator()(QApplication* pApplication) const { Release(pApplication); }
    };
    // One share of the source's own application.
    using Share = std::unique_ptr<QApplication, ShareRelease>;

    // The application to show widgets in, or null. bHostUsesQt comes back true when a Qt
    // application existed that the source did not create; otherwise the caller holds a share of the
    // source's own application (created when none exists) and gives it back with Release.
    static QApplication* CreateIfNeeded(bool& bHostUsesQt);
    // Gives back a share; the last one exits and deletes the application, or keeps it while Qt's code
    // is on the stack.
    static void Release(QApplication* pApplication);
    // Deletes the application kept by Release once no code of Qt's is on the stack; what is left.
    static UserInterfaceRegistry::OwnQtApplication DeleteKept();

    // The version rule for a host's Qt: "%d.%d.%d" read as far as it goes (an unread number is 0);
    // accepted from 5.14 on, the patch number not compared.
    static bool IsHostQtVersionAccepted(const char* pszVersion);
    // The folder to add to Qt's library paths for the data source at modulePath: its own folder when
    // the path runs through a folder named twain_32 or twain_64 (any case), else "".
    static QString LibraryPathForModule(const std::string& modulePath);
};
