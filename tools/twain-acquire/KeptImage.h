// KeptImage: an exposed image that its output could not take, kept visibly in a fallback place.
#pragma once

#include "tools/twain-acquire/OutputFiles.h"

#include <functional>
#include <string>
#include <vector>

namespace tools
{

// Once the patient was exposed, the image must survive a write that fails (a disk that filled up or a
// folder that became read-only during the wait, a name that another program took). It is kept, as a
// visible file that says what it was to be called ("<stem>-kept-<date>-<time>.<ext>"), in the first of
// these that takes it:
//   - beside its name, when the image is whole in a hidden temporary file there (its name was taken);
//   - "twain-acquire/" in the user's pictures folder (XDG_PICTURES_DIR, else ~/Pictures), made when
//     missing;
//   - $TMPDIR (else /tmp), the names beginning with "twain-acquire-", as the last resort; there the
//     image is readable by this user alone, as other users can read that folder.
// Ownership: made by ImagingProgram for one image, on its thread, and used at once; it borrows the
// output for its life.
class KeptImage
{
public:
    struct Place
    {
        std::string Folder;
        std::string Prefix; // of each name there
        bool bTemporary;    // a folder that the system may empty, at a restart for one
    };
    // The fallback places, in the order they are tried.
    static std::vector<Place> Places();

    // What the source did with a file it was given to write the image into.
    enum class SourceWrite
    {
        Written,
        NotWritten, // it could not write the file and still holds the image
        Failed      // it no longer holds an image (what failed is reported)
    };
    using SourceWriter = std::function<SourceWrite(const std::string& file, std::string& reason)>;

    // `failure` is what the output could not do; `extension` the image file's, without its dot.
    KeptImage(const OutputFiles& output, OutputFiles::Failure failure, std::string extension);

    // Keeps the image whose file's bytes the program holds (or that failure.Leftover holds, when
    // `bytes` is empty); or, with a writer, the image that the source still holds, which the source
    // writes into each place until one takes it. True when it is kept visibly, at Path().
    bool Keep(std::string bytes, const SourceWriter* pWriter = nullptr);

    // Where it is kept; after a failed Keep, the hidden file that is still its only copy, or "".
    const std::string& Path() const { return m_Path; }
    // It is kept in a place that the system may empty.
    bool InTemporaryFolder() const { return m_bTemporary; }
    // Why each place tried could not take it: "<folder>: <reason>; ...".
    const std::string& Reasons() const { return m_Reasons; }

private:
    void addReason(const std::string& folder, const std::string& reason);

    const OutputFiles& m_Output;
    const OutputFiles::Failure m_Failure;
    const std::string m_Extension;
    std::string m_Path;
    bool m_bTemporary = false;
    std::string m_Reasons;
};

} // namespace tools
