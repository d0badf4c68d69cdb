// A fresh temporary folder for one test, removed with all it holds.
#pragma once

#include <string>

namespace qvtest
{

// Makes "<prefix>-XXXXXX" in the temporary folder ($TMPDIR, else /tmp); throws when it cannot.
// Ownership: owns the folder and removes it, whole, when destroyed (a tree deeper than PATH_MAX is
// beyond it). Thread: the test's.
class TempFolder
{
public:
    explicit TempFolder(const std::string& prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace qvtest
