// How Google Test prints the Qt values that the user-interface tests compare.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <ostream>

// Found by argument-dependent lookup: Qt's classes live in the global namespace.
inline void PrintTo(const QString& strText, std::ostream* pStream)
{
    *pStream << '"' << strText.toStdString() << '"';
}

inline void PrintTo(const QSize& size, std::ostream* pStream)
{
    *pStream << size.width() << " x " << size.height();
}

inline void PrintTo(const QRect& rect, std::ostream* pStream)
{
    *pStream << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height();
}
