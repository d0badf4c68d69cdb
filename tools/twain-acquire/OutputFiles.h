// OutputFiles: the files twain-acquire writes its images to: checked before any exposure, never replaced.
#pragma once

#include <cstdint>
#include <string>

namespace tools
{

// The --output of one run: a folder (empty: the working folder; a path ending in '/' or naming a folder
// that exists), whose images are named image-NNN.<extension> after the highest image-NNN already there;
// or a file name, the second and later images getting "-2", "-3"... before the extension. A fallback
// place (Kept) names the images that an output could not take "<prefix><stem>-kept-<date>-<time>.<ext>",
// with "-2", "-3"... after the time when that name is taken.
//
// An X-ray image cannot be taken again once the exposure was given, so everything that can be known
// about the files is checked before the source is enabled (Prepare, HasRoom), and each image is written
// to a new hidden temporary file beside its name, flushed to the disk and then given its name without
// replacing any file that took that name meanwhile. A failed write leaves no partial file; a whole
// image whose name could not be given stays in its temporary file, which the failure names, for the
// program to keep visibly (KeepBeside, or a fallback place). In a fallback place an image is written
// straight under its visible name, so that nothing is left there that would need a further rename.
//
// Ownership: the ImagingProgram of an acquiring run owns one for its output, and makes one for each
// fallback place it tries. Threads: the program's thread only.
class OutputFiles
{
public:
    // Why an image did not get its name.
    struct Failure
    {
        std::string Path;   // the name it was to get
        std::string Reason; // the system's reason, or what failed
        // A hidden temporary file beside that name that still holds the image's bytes (its name was
        // taken, or it could not be renamed or flushed); empty when nothing is left.
        std::string Leftover;
    };

    // `extension` without its dot ("bmp", "tif"); `count` the images the run may take.
    OutputFiles(std::string output, std::string extension, int count);
    // The files of a fallback place: `folder` (made when missing), each name beginning with `prefix`
    // and then the stem of `intended`, the name that the image did not get. `bPrivate`: a folder that
    // other users can read (a temporary folder), where the image is readable by this user alone.
    static OutputFiles Kept(const std::string& folder, const std::string& prefix, const std::string& intended,
                            std::string extension, bool bPrivate);

    // Whether --output names a folder (empty, ending in '/', or a folder that exists) rather than a file.
    static bool NamesFolder(const std::string& output);

    // Before the source is enabled: a folder exists or is made and a file can be made in it; a file
    // name's folder exists and a file can be made in it, and none of the run's names exists yet. False
    // with a message that names the path and the system's reason.
    bool Prepare(std::string& error);
    // After Prepare: the file system has room for the run's images of up to `bytesPerImage` each, with
    // a block more for each file. False with a message that gives both sizes; true when the file system
    // does not say how much room it has.
    bool HasRoom(std::uint64_t bytesPerImage, const std::string& what, std::string& error) const;

    // The name the next image is to get (a folder's numbering may still step over a name that another
    // program takes meanwhile).
    std::string NextPath() const { return nextPath(); }

    // Writes the next image whole under its name; `path` receives the name.
    bool Write(const std::string& bytes, std::string& path, Failure& failure);

    // For an image that the source writes itself: a new empty file for the source to write into (a
    // temporary beside the next image's name; in a fallback place, the image's own name).
    bool StartTemporary(std::string& temporary, Failure& failure);
    // Flushes what the source wrote to the disk and gives it the next image's name (in `path`).
    bool FinishTemporary(const std::string& temporary, std::string& path, Failure& failure);
    // Removes a temporary file whose image failed or is kept elsewhere.
    static void Discard(const std::string& temporary);

    // A whole image left in a hidden temporary file of this output (a failure's Leftover): gives it a
    // visible name beside, "<stem>-kept-<date>-<time>.<ext>" after `intended`. False with the reason.
    bool KeepBeside(const std::string& temporary, const std::string& intended, std::string& path,
                    std::string& reason) const;

private:
    enum class Naming
    {
        Numbered, // image-NNN in a folder
        FileName, // the name given, then "-2", "-3"...
        Kept      // in a fallback place
    };

    // The name of the image that is written next.
    std::string nextPath() const;
    std::string folderOfImages() const;
    // A new empty file for the next image, open for writing, made with the process's umask: a hidden
    // "<folder>/.twain-acquire-<pid>-<n>.<extension>", or in a fallback place the image's own name.
    // Its descriptor and path, or -1 with the reason.
    int createTemporary(std::string& temporary, std::string& error);
    // Gives the whole temporary file the next image's name without replacing anything.
    bool commit(const std::string& temporary, std::string& path, Failure& failure);

    const std::string m_Output;
    const std::string m_Extension;
    const int m_Count;
    Naming m_Naming = Naming::Numbered;
    long long m_NextNumber = 1; // of the next image-NNN in a folder, or the next "-n" of a kept name
    int m_Written = 0;          // images that have their names
    // A fallback place's names before their "-n" and extension, and whether its images are private.
    std::string m_KeptBase;
    bool m_bPrivate = false;
};

} // namespace tools
