// A file written under a temporary name beside it and renamed into place once complete.
#pragma once

#include <sys/types.h>

#include <string>

// Writing a file that the application named: a failed write (a full disk, a file size limit) must
// not cost the application the file that had that name before. The writer writes to WritePath(), a
// new temporary file in the same folder; Commit() renames it over the name only after the writer
// reported every byte written. Without a commit the temporary file is removed and an older file of
// that name is as it was.
//
// A name that exists but is no regular file (a device such as /dev/null, a FIFO) is written
// directly: there is nothing to replace, and renaming over it would replace the device itself. A
// symbolic link to a regular file is followed: the file it points to is replaced, the link stays.
//
// Used by one thread at a time; the object owns the temporary file until it commits.
class AtomicFile
{
public:
    explicit AtomicFile(const std::string& path);
    // Removes the temporary file when Commit did not run or failed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Where to write; empty when no temporary file could be made (the folder is missing or not
    // writable), in which case nothing can be written.
    const std::string& WritePath() const { return m_WritePath; }

    // Puts the written file in place, with the permissions of the file it replaces. False when the
    // rename failed; the old file is then untouched.
    bool Commit();

private:
    std::string m_Target;    // the name that the written file must end up under
    std::string m_WritePath; // the temporary file, or m_Target itself when written directly
    bool m_bTemporary = false;
    bool m_bReplacing = false; // a regular file of that name existed: its mode goes to the new one
    mode_t m_Mode = 0;
};
