// SharedQtApplication: the Qt application that the source's dialogs and boxes show their widgets in.
#pragma once

#include <QString>

#include <memory>
#include <string>

class QApplication;

// Either the host's own QApplication, borrowed for as long as the host keeps it, or one that the
// source creates where the host has none. The source's own application is shared by every source of
// the process and by the sensor code's message boxes, and deleted when the last share is given back:
// one source deleting it under another's dialog would leave widgets without an application. A host
// whose Qt is older than 5.14, or that runs only a QCoreApplication, gives no application for
// widgets; where no display can be opened none is created (QApplication's constructor would abort
// the host).
//
// Threads: the application's thread only. Widgets live on the application object's thread, so a
// call from another thread gets no application.
//
// Ownership: the source's own application and its share count are this class's (statics of the
// library); each holder of a share owns that share, held in a Share to give it back.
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
    // Gives back a share; the last one exits and deletes the application.
    static void Release(QApplication* pApplication);

    // The version rule for a host's Qt: "%d.%d.%d" read as far as it goes (an unread number is 0);
    // accepted from 5.14 on, the patch number not compared.
    static bool IsHostQtVersionAccepted(const char* pszVersion);
    // The folder to add to Qt's library paths for the data source at modulePath: its own folder when
    // the path runs through a folder named twain_32 or twain_64 (any case), else "".
    static QString LibraryPathForModule(const std::string& modulePath);
};
