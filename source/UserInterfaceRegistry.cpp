// UserInterfaceRegistry: where ui/ hands the source its dialog controller, its desktop alerts and the
// deletion of its Qt application.
#include "source/UserInterfaceRegistry.h"

UserInterfaceRegistry::CreateController UserInterfaceRegistry::m_pfnCreate = nullptr;
UserInterfaceRegistry::DestroyController UserInterfaceRegistry::m_pfnDestroy = nullptr;
IDesktopAlerts* UserInterfaceRegistry::m_pAlerts = nullptr;
UserInterfaceRegistry::DeleteKeptQtApplication UserInterfaceRegistry::m_pfnDeleteKept = nullptr;

namespace
{
void destroyNothing(IDialogController*) {}
} // namespace

void UserInterfaceRegistry::Register(CreateController pfnCreate, DestroyController pfnDestroy,
                                     IDesktopAlerts* pAlerts, DeleteKeptQtApplication pfnDeleteKept)
{
    // A controller is only made when it can also be deleted by its own library.
    const bool bController = pfnCreate != nullptr && pfnDestroy != nullptr;
    m_pfnCreate = bController ? pfnCreate : nullptr;
    m_pfnDestroy = bController ? pfnDestroy : nullptr;
    m_pAlerts = pAlerts;
    m_pfnDeleteKept = pfnDeleteKept;
}

DialogControllerPtr UserInterfaceRegistry::CreateDialogController(IDialogSource& source)
{
    if (m_pfnCreate == nullptr)
        return DialogControllerPtr(nullptr, &destroyNothing);
    return DialogControllerPtr(m_pfnCreate(&source), m_pfnDestroy);
}

IDesktopAlerts* UserInterfaceRegistry::DesktopAlerts()
{
    return m_pAlerts;
}

UserInterfaceRegistry::OwnQtApplication UserInterfaceRegistry::DeleteKeptApplication()
{
    return m_pfnDeleteKept != nullptr ? m_pfnDeleteKept() : OwnQtApplication::None;
}
