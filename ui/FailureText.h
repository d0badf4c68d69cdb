// The text of a dialog box that reports a failure of the source.
#pragma once

#include <QString>

#include <string>

// The dialog's own sentence, then ": " and the reason the source gave (a path with the system's reason
// and what to do about it, or the SDK's own words) when it gave one. The reason is the source's 8-bit
// text: paths in the local encoding.
inline QString FailureText(const QString& text, const std::string& reason)
{
    if (reason.empty())
        return text;
    return text + QStringLiteral(": ") +
           QString::fromLocal8Bit(reason.data(), static_cast<int>(reason.size()));
}
