// UserInterfaceRegistry: where ui/ hands the source its dialog controller and its desktop alerts.
#include "source/UserInterfaceRegistry.h"

UserInterfaceRegistry::CreateController UserInterfaceRegistry::m_pfnCreate = nullptr;
UserInterfaceRegistry::DestroyController UserInterfaceRegistry::m_pfnDestroy = nullptr;
IDesktopAlerts* UserInterfaceRegistry::m_pAlerts = nullptr;

namespace
{
void destroyNothing(IDialogController*) {}
} // namespace

void UserInterfaceRegistry::Register(CreateController pfnCreate, DestroyController pfnDestroy,
                                     IDesktopAlerts* pAlerts)
{
    // A controller is only made when it can also be deleted by its own library.
    const bool bController = pfnCreate != nullptr && pfnDestroy != nullptr;
    m_pfnCreate = bController ? pfnCreate : nullptr;
    m_pfnDestroy = bController ? pfnDestroy : nullptr;
    m_pAlerts = pAlerts;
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
