// OutputFiles: the files twain-acquire writes its images to: checked before any exposure, never replaced.
#pragma once

#include <string>

namespace tools
{

// The --output of one run: a folder (empty: the working folder; a path ending in '/' or naming a folder
// that exists), whose images are named image-NNN.<extension> after the highest image-NNN already there;
// or a file name, the second and later images getting "-2", "-3"... before the extension.
//
// An X-ray image cannot be taken again once the exposure was given, so everything that can be known
// about the files is checked before the source is enabled (Prepare), and each image is written to a
// new temporary file beside its name, flushed to the disk and then given its name without replacing
// any file that took that name meanwhile. A failed write leaves no partial file; a whole image whose
// name could not be given is kept under its temporary name, which the error says.
//
// Ownership: the ImagingProgram of an acquiring run owns one. Threads: the program's thread only.
class OutputFiles
{
public:
    // `extension` without its dot ("bmp", "tif"); `count` the images the run may take.
    OutputFiles(std::string output, std::string extension, int count);

    // Before the source is enabled: a folder exists or is made and a file can be made in it; a file
    // name's folder exists and a file can be made in it, and none of the run's names exists yet. False
    // with a message that names the path and the system's reason.
    bool Prepare(std::string& error);

    // The name the next image is to get (a folder's numbering may still step over a name that another
    // program takes meanwhile).
    std::string NextPath() const { return nextPath(); }

    // Writes the next image whole under its name; `path` receives the name. False with the reason.
    bool Write(const std::string& bytes, std::string& path, std::string& error);

    // For an image that the source writes itself: a new empty temporary file beside the next image's
    // name, for the source to write into.
    bool StartTemporary(std::string& temporary, std::string& error);
    // Flushes what the source wrote to the disk and gives it the next image's name (in `path`).
    bool FinishTemporary(const std::string& temporary, std::string& path, std::string& error);
    // Removes a temporary file whose image failed.
    static void Discard(const std::string& temporary);

private:
    // The name of the image that is written next.
    std::string nextPath() const;
    std::string folderOfImages() const;
    // A new empty file "<folder>/.twain-acquire-<pid>-<n>.<extension>" made with the process's umask;
    // its descriptor (open for writing) and path, or -1 with the reason.
    int createTemporary(std::string& temporary, std::string& error) const;
    // Gives the whole temporary file the next image's name without replacing anything.
    bool commit(const std::string& temporary, std::string& path, std::string& error);

    const std::string m_Output;
    const std::string m_Extension;
    const int m_Count;
    bool m_bFolder = true;
    long long m_NextNumber = 1; // of the next image-NNN in a folder
    int m_Written = 0;          // images that have their names
};

} // namespace tools
