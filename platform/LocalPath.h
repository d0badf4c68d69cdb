// File paths between Qt's text and the bytes the file system holds, in one encoding.
#pragma once

#include <QString>

#include <string>

namespace platform
{

// Every path the source hands between QString and bytes goes through these two, so that a folder
// whose name is not ASCII reaches the file system exactly as it came from it. They use the local
// file-name encoding (QFile::decodeName and encodeName, UTF-8 here), the one Qt itself uses when it
// opens a QString path: never Latin-1, which turns every non-ASCII name into another name.
QString FromLocalPath(const std::string& path);
std::string ToLocalPath(const QString& path);

// The folder of a path: "." for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& path);

} // namespace platform
