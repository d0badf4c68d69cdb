// The file logger: switching on by the file's presence, rotation, the entry format and formatting.
#include "tests/logging/LogFileTest.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

namespace logtest
{
namespace
{

using LogTest = LogFileTest;

std::size_t ThreadCount()
{
    // Each thread of the process has an entry under /proc/self/task, so counting the entries
    // counts the threads.
    return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator());
}

TEST_F(LogTest, WithoutTheFileNothingIsCreatedAndCallsDoNothing)
{
    const std::size_t threadsBefore = ThreadCount();
    logs::Log* log = logs::Log::getInstance();
    ASSERT_NE(log, nullptr);
    // getInstance returns the same object on every call until Destroy.
    EXPECT_EQ(logs::Log::getInstance(), log);

    log->Info("info {}", 1);
    log->Warn("warn");
    log->Error("error {}", "x");
    log->Flush();

    EXPECT_TRUE(FolderContents().empty());
    EXPECT_EQ(ThreadCount(), threadsBefore) << "no flusher thread while logging is off";

    // Creating the file later does not switch this object on; the next build finds it.
    WriteFile(kLogName, "");
    log->Error("still off");
    EXPECT_EQ(ReadFile(), "");
    // Destroy drops the object, and the next getInstance builds a new one, which finds the file
    // that now exists and logs to it.
    logs::Log::Destroy();
    logs::Log::getInstance()->Error("now on");
    EXPECT_EQ(Messages(), std::vector<std::string>{"now on"});
}

TEST_F(LogTest, AnEmptyFileIsAppendedToWithoutRotation)
{
    WriteFile(kLogName, "");
    logs::Log::getInstance()->Info("first");
    logs::Log::getInstance()->Flush();

    EXPECT_EQ(Messages(), std::vector<std::string>{"first"});
    // An empty file needs no rotation, so no numbered copy appears beside it.
    EXPECT_EQ(FolderContents(), std::vector<std::string>{kLogName});
}

TEST_F(LogTest, ANonEmptyFileIsRotatedWhenTheLoggerIsBuilt)
{
    WriteFile(kLogName, "current\r\n");
    WriteFile("quorvik_twain_log.1.txt", "one");
    WriteFile("quorvik_twain_log.2.txt", "two");
    WriteFile("quorvik_twain_log.3.txt", "three");

    // The logger is built here, and the non-empty file is rotated at that point: each numbered
    // copy moves up by one, the current file becomes .1, and the old .3 is dropped.
    logs::Log::getInstance()->Info("new run");
    logs::Log::getInstance()->Flush();

    EXPECT_EQ(Messages(), std::vector<std::string>{"new run"});
    EXPECT_EQ(ReadFile("quorvik_twain_log.1.txt"), "current\r\n");
    EXPECT_EQ(ReadFile("quorvik_twain_log.2.txt"), "one");
    EXPECT_EQ(ReadFile("quorvik_twain_log.3.txt"), "two");
    EXPECT_EQ(FolderContents().size(), 4u) << "the oldest file is gone, no fourth one is kept";
}

TEST_F(LogTest, EntriesReadDateTimeThreadLevelTextAndEndInCrLf)
{
    // Far from UTC, so a time written in UTC cannot pass for local time.
    setenv("TZ", "QVT-14", 1);
    // tzset makes localtime_r use the TZ value just set.
    tzset();
    auto localNow = []
    {
        // The logger's own clock: time() reads a coarser clock that can lag a few milliseconds
        // behind it, and so fall into the previous second.
        const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        std::tm parts{};
        localtime_r(&now, &parts);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
        return std::string(text);
    };

    WriteFile(kLogName, "");
    logs::Log* log = logs::Log::getInstance();
    // Every entry is written between before and after, so each timestamp must fall between them;
    // zero-padded, fixed-width times compare correctly as plain strings.
    const std::string before = localNow();
    log->Info("Enter CTWAINDS_Quorvik::AcquireAllDevices");
    log->Warn("\n\twarned");
    log->Error("failed");
    const std::string after = localNow();

    // The kernel thread id of this thread, which every entry written here must show after
    // "thread".
    const std::string tid = std::to_string(syscall(SYS_gettid));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"info", "Enter CTWAINDS_Quorvik::AcquireAllDevices"},
        {"warning", "\n\twarned"},
        {"error", "failed"}};
    const std::vector<std::string> entries = Entries(); // also checks that every entry ends in CR LF
    ASSERT_EQ(entries.size(), expected.size()) << ReadFile();
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const ParsedEntry parsed = ParseEntry(entries[i]);
        ASSERT_TRUE(parsed.ok) << entries[i];
        EXPECT_LE(before, parsed.dateTime);
        EXPECT_GE(after, parsed.dateTime);
        EXPECT_EQ(parsed.tid, tid);
        EXPECT_EQ(parsed.level, expected[i].first);
        EXPECT_EQ(parsed.text, expected[i].second);
    }
}

enum tPlain
{
    tPlain_Three = 3
};
enum class tScoped : unsigned short
{
    Seven = 7
};
// With char as the base type, the value is printed as the number 65, not as the letter.
enum tCharBased : char
{
    tCharBased_A = 'A'
};

TEST_F(LogTest, PlaceholdersAreFilledAndATextWithoutArgumentsIsKept)
{
    WriteFile(kLogName, "");
    logs::Log* log = logs::Log::getInstance();
    char array[16] = "array";
    const char* pointer = "pointer";
    const std::string text = "string";

    // With no arguments the text is written unformatted, so its braces stay as they are.
    log->Info("braces {} kept");
    log->Info("braces {} kept", 12);
    // A bool prints as true or false, and the long prints as -5.
    log->Info("{} {} {}", true, false, -5L);
    log->Info("{} {} {}", tPlain_Three, tScoped::Seven, tCharBased_A);
    // Floating values print in their shortest form: 0.1f as 0.1 and 1e100 as 1e+100.
    log->Info("{} {} {}", 0.1f, 2.5, 1e100);
    log->Info("{} {} {} {}", array, pointer, text, "literal");
    // Sixteen arguments of mixed types in one call: 1 through 8, then 3, true, 1.5, 2.5, c, array,
    // string and 7, run together into the expected text; the unsigned char 6 prints as a number.
    log->Info("{}{}{}{}{}{}{}{}{}{}{}{}{}{}{}{}", 1, 2u, 3L, 4UL, short{5}, static_cast<unsigned char>(6),
              7LL, 8ULL, tPlain_Three, true, 1.5f, 2.5, "c", array, text, tScoped::Seven);
    log->Warn("\nleading line feed {}", 1);
    // When arguments are given, doubled braces come out as single ones.
    log->Error("{{escaped}} {}", 2);

    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "braces {} kept",
                              "braces 12 kept",
                              "true false -5",
                              "3 7 65",
                              "0.1 2.5 1e+100",
                              "array pointer string literal",
                              "123456783true1.52.5carraystring7",
                              "\nleading line feed 1",
                              "{escaped} 2",
                          }));
}

TEST_F(LogTest, AnErrorIsOnDiskWhenTheCallReturns)
{
    WriteFile(kLogName, "");
    logs::Log::getInstance()->Info("buffered");
    logs::Log::getInstance()->Error("failure {}", 42);
    // No Flush: the error entry forces it, and the entries before it come along.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"buffered", "failure 42"}));
}

TEST_F(LogTest, EntriesReachTheFileWithoutFlushWithinTheFlushPeriod)
{
    WriteFile(kLogName, "");
    logs::Log::getInstance()->Info("waiting for the flusher");
    // Polls every 50 ms and gives up after 30 seconds, so the test cannot hang if the flusher
    // never writes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ReadFile().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Messages(), std::vector<std::string>{"waiting for the flusher"});
}

TEST_F(LogTest, TheFileIsRotatedBeforeAnEntryWouldPassFiveMebibytes)
{
    WriteFile(kLogName, "");
    logs::Log* log = logs::Log::getInstance();
    const std::string text(1000, 'x');
    log->Info(text.c_str());
    log->Flush();
    const std::size_t entrySize = fs::file_size(LogPath()); // every entry has the same size here
    // The number of whole entries that fit in 5 MiB (5242880 bytes); for a 1048-byte entry that is
    // 5002, leaving 784 bytes, less than one more entry.
    const std::size_t perFile = 5242880 / entrySize;

    for (std::size_t i = 1; i < perFile; ++i)
        log->Info(text.c_str());
    log->Flush();
    // Exactly perFile entries fit in the file without a rotation.
    EXPECT_EQ(fs::file_size(LogPath()), perFile * entrySize);
    EXPECT_FALSE(fs::exists(LogPath("quorvik_twain_log.1.txt")));

    log->Info(text.c_str()); // one entry too many for the current file
    log->Flush();
    ASSERT_TRUE(fs::exists(LogPath("quorvik_twain_log.1.txt")));
    EXPECT_EQ(fs::file_size(LogPath("quorvik_twain_log.1.txt")), perFile * entrySize);
    // After the rotation, the current file holds only the entry that did not fit.
    EXPECT_EQ(Messages(), std::vector<std::string>{text});
}

TEST_F(LogTest, DestroyClosesTheFileAndTheNextBuildRotatesItAgain)
{
    const std::size_t threadsBefore = ThreadCount();
    WriteFile(kLogName, "");
    logs::Log::getInstance()->Info("first run");
    // With the file present, building the logger starts one flusher thread.
    EXPECT_EQ(ThreadCount(), threadsBefore + 1) << "the flusher";
    logs::Log::Destroy();
    EXPECT_EQ(Messages(), std::vector<std::string>{"first run"})
        << "closing the file writes what was buffered";
    EXPECT_EQ(ThreadCount(), threadsBefore) << "the flusher ends with the object";

    logs::Log* log = logs::Log::getInstance();
    ASSERT_NE(log, nullptr);
    log->Error("second run");

    // The rebuilt logger found the file non-empty and rotated it into .1.
    EXPECT_EQ(Messages("quorvik_twain_log.1.txt"), std::vector<std::string>{"first run"});
    EXPECT_EQ(Messages(), std::vector<std::string>{"second run"});
}

TEST_F(LogTest, DestroyWithoutAnObjectDoesNothing)
{
    logs::Log::Destroy();
    // A second Destroy with no object must do nothing either.
    logs::Log::Destroy();
    WriteFile(kLogName, "");
    logs::Log::getInstance()->Error("built after two empty destroys");
    EXPECT_EQ(Messages(), std::vector<std::string>{"built after two empty destroys"});
}

TEST_F(LogTest, AFileThatCannotBeOpenedLeavesLoggingOffWithAMessage)
{
    fs::create_directory(LogPath()); // exists, but is no file that can be opened for writing
    testing::internal::CaptureStdout();
    logs::Log* log = logs::Log::getInstance();
    const std::string out = testing::internal::GetCapturedStdout();

    ASSERT_NE(log, nullptr);
    // rfind at position 0 checks that the output starts with the prefix.
    EXPECT_EQ(out.rfind("Log init failed: ", 0), 0u) << out;
    EXPECT_EQ(out.back(), '\n');
    EXPECT_NO_THROW(log->Error("nowhere {}", 1));
    // Nothing else is made in the folder: there is no rotated copy and no other file.
    EXPECT_EQ(FolderContents(), std::vector<std::string>{kLogName});
}

TEST_F(LogTest, MismatchedPlaceholdersNeverThrowIntoTheCaller)
{
    WriteFile(kLogName, "");
    logs::Log* log = logs::Log::getInstance();
    testing::internal::CaptureStderr(); // where spdlog's own error handler reports
    // Too few arguments, a type the spec cannot format, an unclosed brace and an index past the
    // arguments must each be handled inside the logger instead of throwing.
    EXPECT_NO_THROW(log->Info("{} and {}", 1));
    EXPECT_NO_THROW(log->Warn("{:d}", "not a number"));
    EXPECT_NO_THROW(log->Error("unclosed {", 3));
    EXPECT_NO_THROW(log->Info("{5}", 1));
    testing::internal::GetCapturedStderr();
    // An error entry forces a write, so the file can be read without calling Flush.
    log->Error("still logging {}", 4);

    // A bad entry may be dropped, but the file stays well formed and later entries arrive.
    const std::vector<std::string> messages = Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "still logging 4");
}

TEST_F(LogTest, AFailingWriteNeverThrowsIntoTheCaller)
{
    // Writes to /dev/full fail with no space left, so every write the logger makes through this
    // link fails.
    fs::create_symlink("/dev/full", LogPath());
    logs::Log* log = logs::Log::getInstance();
    testing::internal::CaptureStderr();
    const std::string text(1000, 'y');
    for (int i = 0; i < 20; ++i) // well past the stream's buffer, so a write itself fails
        EXPECT_NO_THROW(log->Info(text.c_str()));
    // Error forces a write and Flush writes again; neither of them may throw.
    EXPECT_NO_THROW(log->Error("disk full"));
    EXPECT_NO_THROW(log->Flush());
    testing::internal::GetCapturedStderr();
}

} // namespace
} // namespace logtest
