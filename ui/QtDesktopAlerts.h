// QtDesktopAlerts: the sensor code's message boxes and beep on Qt Widgets.
#pragma once

#include "source/IDesktopAlerts.h"

// The boxes run in the shared Qt application (SharedQtApplication): the host's, or a share of the
// source's own, created for the box where none exists and given back afterwards. ui/ registers the
// one object of this class with the source (UserInterfaceRegistry) when the library is loaded.
//
// Threads: the application's thread only.
//
// Ownership: no state; the one object is a static of the library, which needs no destruction.
class QtDesktopAlerts final : public IDesktopAlerts
{
public:
    constexpr QtDesktopAlerts() = default;

    bool ShowBox(_tErrorType eKind, const QString& strTitle, const QString& strText) override;
    void Beep() override;
};
