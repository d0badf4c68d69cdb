// File paths between Qt's text and the bytes the file system holds, in one encoding.
#include "platform/LocalPath.h"

#include <QByteArray>
#include <QFile>

namespace platform
{

QString FromLocalPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string ToLocalPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace platform
