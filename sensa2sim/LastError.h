// The text of the last failed SDK call, kept for each calling thread.
#pragma once

#include <cstdint>
#include <string>

namespace sensa2sim
{

// Each thread sees only its own text, so an acquisition thread's failure never overwrites the
// text that the application's thread is about to read. A success leaves the text alone.
class LastError
{
public:
    static void Set(const std::string& strText);
    // Copies the text NUL-ended into the buffer, cut to fit; false for a null buffer or no room.
    static bool Copy(char* pszBuffer, std::int32_t i32Size);

private:
    // Long enough for any text a caller's 512-byte buffer can take, and more.
    static constexpr std::size_t kCapacity = 1024;
};

} // namespace sensa2sim
