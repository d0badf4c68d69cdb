// SourceBoxes: twain-acquire's hold on the source's modal boxes: scripted answers, and closing on a signal.
#include "tools/twain-acquire/SourceBoxes.h"

#include "tools/twain-acquire/InterruptWatch.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QWidget>

#include <stdexcept>

namespace tools
{
namespace
{
SourceBoxes* g_pBoxes = nullptr;

// The source's modal boxes and dialogs that are shown now are rejected.
void rejectModalWindows()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    for (QWidget* pWidget : QApplication::topLevelWidgets())
    {
        auto* pDialog = qobject_cast<QDialog*>(pWidget);
        if (pDialog != nullptr && pDialog->isVisible() && pDialog->isModal())
            pDialog->reject();
    }
}

QString withoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// Watches one application object for the SourceBoxes that made it, which deletes it when it goes first.
class BoxWatcher : public QObject
{
public:
    BoxWatcher(SourceBoxes& boxes, QObject* pApplication) : QObject(pApplication), m_Boxes(boxes)
    {
        const int fd = boxes.InterruptDescriptor();
        if (fd >= 0)
        {
            // The descriptor stays readable once a signal came: a notifier made later fires at once.
            auto* pNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(pNotifier, &QSocketNotifier::activated, this,
                    [pNotifier]
                    {
                        pNotifier->setEnabled(false);
                        rejectModalWindows();
                    });
        }
    }

    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        // The receiver first: only a box's own events are looked at (see the dialog harness of the
        // tests for why the event of another receiver is not read).
        auto* pBox = qobject_cast<QMessageBox*>(pWatched);
        if (pBox == nullptr || pEvent->type() != QEvent::Show)
            return false;
        // Answered from the box's own loop, once it runs: clicking inside the show event would hide
        // the box before its loop starts, and that loop would then never end.
        const QPointer<QMessageBox> box(pBox);
        QMetaObject::invokeMethod(
            this,
            [this, box]
            {
                if (box && box->isVisible())
                    answer(box);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    void answer(QMessageBox* pBox)
    {
        if (m_Boxes.Interrupted())
        {
            pBox->reject();
            return;
        }
        if (!m_Boxes.Answers())
            return;
        QAbstractButton* pButton = pBox->button(QMessageBox::Yes);
        const bool bQuestion = pButton != nullptr;
        if (pButton == nullptr)
            pButton = pBox->button(QMessageBox::Ok);
        if (pButton == nullptr)
            pButton = pBox->defaultButton();
        if (pButton == nullptr && !pBox->buttons().isEmpty())
            pButton = pBox->buttons().front();
        // Read before the click: the source deletes the box when its loop ends.
        const QString text = pBox->text();
        const QString button = pButton != nullptr ? withoutMnemonic(pButton->text()) : QString();
        const bool bCritical = pBox->icon() == QMessageBox::Critical;
        if (pButton != nullptr)
            pButton->click();
        else
            pBox->reject();
        m_Boxes.Answered(text, button, bQuestion, bCritical);
    }

    SourceBoxes& m_Boxes;
};

// Runs in the constructor of every Qt application object of the process.
void onApplicationMade()
{
    if (g_pBoxes != nullptr)
        g_pBoxes->Watch(QCoreApplication::instance());
}
} // namespace

SourceBoxes::SourceBoxes(bool bAnswer, const InterruptWatch* pInterrupts, std::ostream& out)
    : m_bAnswer(bAnswer), m_pInterrupts(pInterrupts), m_Out(out)
{
    if (g_pBoxes != nullptr)
        throw std::logic_error("only one SourceBoxes may exist at a time");
    g_pBoxes = this;
    // Qt keeps its start-up routines for every later application object: added once per process.
    static const bool bRoutineAdded = []
    {
        qAddPreRoutine(&onApplicationMade);
        return true;
    }();
    (void)bRoutineAdded;
    // An application object that exists already (a host of the tests that made its own) is watched too.
    if (QCoreApplication::instance() != nullptr)
        Watch(QCoreApplication::instance());
}

SourceBoxes::~SourceBoxes()
{
    for (const QPointer<QObject>& watcher : m_Watchers)
        delete watcher.data();
    g_pBoxes = nullptr;
}

void SourceBoxes::Watch(QObject* pApplication)
{
    if (pApplication == nullptr)
        return;
    for (const QPointer<QObject>& watcher : m_Watchers)
        if (watcher && watcher->parent() == pApplication)
            return;
    auto* pWatcher = new BoxWatcher(*this, pApplication); // owned by the application object
    pApplication->installEventFilter(pWatcher);
    m_Watchers.append(QPointer<QObject>(pWatcher));
}

bool SourceBoxes::Interrupted() const
{
    return m_pInterrupts != nullptr && m_pInterrupts->Interrupted();
}

int SourceBoxes::InterruptDescriptor() const
{
    return m_pInterrupts != nullptr ? m_pInterrupts->WakeDescriptor() : -1;
}

void SourceBoxes::Answered(const QString& text, const QString& button, bool bQuestion, bool bCritical)
{
    QString oneLine = text.simplified();
    const std::string strText = oneLine.toStdString();
    m_Out << "the source " << (bQuestion ? "asks" : "says") << " \"" << strText << "\": answered "
          << button.toStdString() << std::endl;
    if (bCritical && m_strError.empty())
        m_strError = strText;
}

} // namespace tools
