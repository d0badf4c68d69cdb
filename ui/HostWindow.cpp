// HostWindow: the host's X11 window as the dialog hangs on it.
#include "ui/HostWindow.h"

#include "logging/Log.h"
#include "platform/X11Window.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <new>

namespace
{
using logs::logger;
} // namespace

std::unique_ptr<HostWindow> HostWindow::Attach(TW_HANDLE hParent)
{
    // Its texts say QT_UI::DisplayTWAINGUI, which attaches the dialog through it, on purpose.
    const auto windowId = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(hParent));
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
    {
        logger()->Warn("QT_UI::DisplayTWAINGUI hParent=0x{:x} is an X11 window, but Qt runs on \"{}\": the "
                       "dialog is shown without a parent",
                       windowId, QGuiApplication::platformName().toStdString());
        return nullptr;
    }
    if (!platform::X11WindowExists(windowId))
    {
        logger()->Warn("QT_UI::DisplayTWAINGUI hParent=0x{:x} names no window: the dialog is shown without a "
                       "parent",
                       windowId);
        return nullptr;
    }
    std::unique_ptr<HostWindow> pAttached(new (std::nothrow) HostWindow);
    if (pAttached == nullptr)
        return nullptr;
    pAttached->m_pHostWindow.reset(QWindow::fromWinId(static_cast<WId>(windowId)));
    pAttached->m_pChildWidget.reset(new (std::nothrow) QWidget());
    if (pAttached->m_pHostWindow == nullptr || pAttached->m_pChildWidget == nullptr)
        return nullptr;
    // Its native window now; it becomes a child window of the host's once the dialog has its own.
    pAttached->m_pChildWidget->winId();

    const std::uint64_t topLevelId = platform::X11TopLevelOf(windowId);
    if (topLevelId != 0 && topLevelId != windowId)
        pAttached->m_pTopLevel.reset(QWindow::fromWinId(static_cast<WId>(topLevelId)));
    return pAttached;
}

HostWindow::~HostWindow()
{
    // The child widget before the window it sits in.
    m_pChildWidget.reset();
    m_pTopLevel.reset();
    m_pHostWindow.reset();
}

void HostWindow::Embed()
{
    m_pChildWidget->windowHandle()->setParent(m_pHostWindow.get());
}

void HostWindow::Forget()
{
    // Deliberately left undeleted: see the function's comment.
    (void)m_pChildWidget.release();
    (void)m_pHostWindow.release();
    (void)m_pTopLevel.release();
}
