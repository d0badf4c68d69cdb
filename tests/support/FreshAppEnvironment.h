// A fresh temporary folder that HOME and QUORVIK_COMMON_APPDATA point at for one test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace qvtest
{

// Makes a unique temporary folder, points HOME and QUORVIK_COMMON_APPDATA at it, and removes it
// again when the test ends. Each test runs in its own process, so the environment need not be restored.
// With a leaf name the root is a folder of that name inside the temporary one (a name with a space
// or letters beyond ASCII, say).
class FreshAppEnvironment
{
public:
    explicit FreshAppEnvironment(const std::string& leaf = std::string())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvtest-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_temporary = pattern;
        m_root = leaf.empty() ? pattern : pattern + "/" + leaf;
        if (!leaf.empty())
            std::filesystem::create_directory(m_root);
        setenv("HOME", m_root.c_str(), 1);
        setenv("QUORVIK_COMMON_APPDATA", m_root.c_str(), 1);
    }
    ~FreshAppEnvironment()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_temporary, ignored);
    }
    FreshAppEnvironment(const FreshAppEnvironment&) = delete;
    FreshAppEnvironment& operator=(const FreshAppEnvironment&) = delete;

    const std::string& Root() const { return m_root; }
    // The application folder as the source computes it, with its trailing '/'.
    std::string AppFolder() const { return m_root + "/quorvik_twain/"; }
    // The log file in the home folder; logging is on only when it exists before the logger is built.
    std::string LogPath() const { return m_root + "/quorvik_twain_log.txt"; }

private:
    std::string m_temporary; // what mkdtemp made, removed whole
    std::string m_root;
};

inline void WriteTextFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace qvtest
