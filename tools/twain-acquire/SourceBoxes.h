// SourceBoxes: twain-acquire's hold on the source's modal boxes: scripted answers, and closing on a signal.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <ostream>
#include <string>

class QObject;

namespace tools
{

class InterruptWatch;

// A modal box of the source runs a loop of its own inside the source's call, so the program's pump
// does not run until the box is answered. To act on such a box the program puts a watcher on every Qt
// application object made in this process while a SourceBoxes exists (the program makes none itself;
// the source makes one when it shows a window): a Qt start-up routine installs it from inside the
// application's constructor. The watcher is an event filter that sees each message box being shown,
// also inside a box's own loop, and a socket notifier on the interrupt watch's descriptor, which that
// loop serves too.
// - Answering (QV_ACQUIRE_PRESS_SCAN=1 with --dialog, for scripted runs): a box with a Yes button (the
//   flat-field question) is answered Yes, any other with OK (the download's result); one line on the
//   output says what was asked and answered. A box with the critical icon counts as the source's
//   report of a failure: the run cannot go on without a person, so ErrorText() gives its text.
// - After SIGINT or SIGTERM every modal box and modal dialog of the source is rejected (the flat-field
//   question so answers Cancel), at once and whenever another one shows, so the source's call can
//   return and the program can wind the source down.
//
// Threads: the program's thread only, the one that calls the source and so runs its Qt application.
// One SourceBoxes at a time. The watchers are children of the application objects they watch; the
// ones still alive go with this object.
class SourceBoxes
{
public:
    // `out` receives the answer lines and `interrupts` is read by the watchers: both are borrowed for
    // this object's life. A null `interrupts`: boxes are not closed on a signal.
    SourceBoxes(bool bAnswer, const InterruptWatch* pInterrupts, std::ostream& out);
    ~SourceBoxes();
    SourceBoxes(const SourceBoxes&) = delete;
    SourceBoxes& operator=(const SourceBoxes&) = delete;

    // The text of the first box with the critical icon that was answered, "" while there was none.
    const std::string& ErrorText() const { return m_strError; }

    // For the watchers, on the program's thread.
    void Watch(QObject* pApplication);
    bool Answers() const { return m_bAnswer; }
    bool Interrupted() const;
    int InterruptDescriptor() const;
    void Answered(const QString& text, const QString& button, bool bQuestion, bool bCritical);

private:
    const bool m_bAnswer;
    const InterruptWatch* m_pInterrupts;
    std::ostream& m_Out;
    std::string m_strError;
    QList<QPointer<QObject>> m_Watchers;
};

} // namespace tools
