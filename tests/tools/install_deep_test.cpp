// Installing again over a folder tree that a member of the group made in a data folder, as deep as the
// member likes: 20,000 levels (far more than the descriptors the install may hold), and thousands of
// levels of 255-character names (a path of megabytes). The install goes through and repairs every
// level, with memory that grows with the depth alone.
#include "tests/tools/FolderChain.h"
#include "tests/tools/SmallFileSystem.h"
#include "tests/tools/StagedInstall.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <ostream>
#include <string>

namespace
{
using qvtest::StagedInstall;

struct TreeRow
{
    const char* name;
    int depth;
    std::size_t nameLength; // of each folder's name
};
void PrintTo(const TreeRow& row, std::ostream* out)
{
    *out << row.name;
}

class InstallOverADeepTree : public StagedInstall, public ::testing::WithParamInterface<TreeRow>
{
};

TEST_P(InstallOverADeepTree, RepairsEveryLevel)
{
    const TreeRow& row = GetParam();
    // The data folder on a file system of its own, which takes the tree away whole when it goes.
    qvtest::SmallFileSystem flatFields;
    if (!flatFields.Mount(AppFolder() + "/sensors_ffc", "256m"))
        GTEST_SKIP() << "no file system of the test's own here";
    const qvtest::FolderChain chain{flatFields.Folder(), std::string(row.nameLength, 'd'), row.depth};
    ASSERT_NO_FATAL_FAILURE(chain.Make(qvtest::kUnprivilegedId));

    const qvtest::RunResult again = Install();
    ASSERT_EQ(again.status, 0) << again.err;
    chain.Expect({0, m_GroupId, 0775, 0664});

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The largest of the processes this test waited for: the install, the helper among them. (A walk
    // whose memory grows with the square of the depth takes gigabytes here.)
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 256L * 1024) << "kB";
#endif
}

const TreeRow kTreeRows[] = {
    {"Deep", 20000, 1},
    {"LongNames", 4000, 255},
};
INSTANTIATE_TEST_SUITE_P(Trees, InstallOverADeepTree, ::testing::ValuesIn(kTreeRows),
                         [](const ::testing::TestParamInfo<TreeRow>& info)
                         { return std::string(info.param.name); });
} // namespace
