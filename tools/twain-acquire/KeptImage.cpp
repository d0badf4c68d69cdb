// KeptImage: an exposed image that its output could not take, kept visibly in a fallback place.
#include "tools/twain-acquire/KeptImage.h"

#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

namespace tools
{
namespace
{
// A whole file's bytes; "" when it cannot be read.
std::string readWhole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return file.bad() ? std::string() : bytes;
}
} // namespace

std::vector<KeptImage::Place> KeptImage::Places()
{
    std::vector<Place> places;
    // Where a person looks for pictures, under a name that says which program put them there.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty())
        places.push_back(
            {QFile::encodeName(pictures).toStdString() + "/twain-acquire", std::string(), false});
    // The names go straight into the shared folder: a folder of a known name there could be another
    // user's.
    const char* pszTemporary = std::getenv("TMPDIR");
    places.push_back(
        {pszTemporary != nullptr && pszTemporary[0] == '/' ? pszTemporary : "/tmp", "twain-acquire-", true});
    return places;
}

KeptImage::KeptImage(const OutputFiles& output, OutputFiles::Failure failure, std::string extension)
    : m_Output(output), m_Failure(std::move(failure)), m_Extension(std::move(extension))
{
}

void KeptImage::addReason(const std::string& folder, const std::string& reason)
{
    m_Reasons += (m_Reasons.empty() ? "" : "; ") + (folder.empty() ? reason : folder + ": " + reason);
}

bool KeptImage::Keep(std::string bytes, const SourceWriter* pWriter)
{
    // A file that holds the image's bytes and is not visible where it is: removed once the image is
    // kept elsewhere, named as its only copy when it is not.
    std::string leftover = m_Failure.Leftover;
    if (!leftover.empty())
    {
        if (bytes.empty())
            bytes = readWhole(leftover);
        std::string reason;
        if (m_Output.KeepBeside(leftover, m_Failure.Path, m_Path, reason))
            return true;
        addReason(std::filesystem::path(leftover).parent_path().string(), reason);
    }
    bool bSourceHolds = pWriter != nullptr && leftover.empty() && bytes.empty();

    for (const Place& place : Places())
    {
        if (!bSourceHolds && bytes.empty())
            break; // nothing left to write from
        OutputFiles files =
            OutputFiles::Kept(place.Folder, place.Prefix, m_Failure.Path, m_Extension, place.bTemporary);
        std::string error;
        if (!files.Prepare(error))
        {
            addReason(std::string(), error);
            continue;
        }
        OutputFiles::Failure failure;
        bool bKept = false;
        if (bSourceHolds)
        {
            std::string file;
            if (!files.StartTemporary(file, failure))
            {
                addReason(place.Folder, failure.Reason);
                continue;
            }
            std::string reason;
            const SourceWrite written = (*pWriter)(file, reason);
            if (written != SourceWrite::Written)
            {
                OutputFiles::Discard(file);
                addReason(place.Folder, reason);
                if (written == SourceWrite::NotWritten)
                    continue;
                break; // the source has no image left to write
            }
            bSourceHolds = false;
            bKept = files.FinishTemporary(file, m_Path, failure);
            if (!bKept)
            {
                // Not on the disk for sure: its bytes go on to the next place.
                leftover = failure.Leftover;
                bytes = leftover.empty() ? std::string() : readWhole(leftover);
            }
        }
        else
            bKept = files.Write(bytes, m_Path, failure);
        if (bKept)
        {
            m_bTemporary = place.bTemporary;
            OutputFiles::Discard(leftover);
            return true;
        }
        addReason(place.Folder, failure.Reason);
    }
    m_Path = leftover;
    return false;
}

} // namespace tools
