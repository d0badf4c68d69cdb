// A row of a table of triplets sent to the built source: where it starts, what it sends and what it
// must answer and leave; and the test names of a table's rows.
#pragma once

#include "tests/support/SourceThroughManager.h"
#include "twain/twain.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace qvtest
{

// Data is the test's own list of the records it can hand with a triplet.
template <typename Data> struct TripletRow
{
    const char* name;
    SourceState start;
    TW_UINT32 DG;
    TW_UINT16 DAT;
    TW_UINT16 MSG;
    Data data;
    TW_UINT16 rc; // the return code
    int cc;       // the condition code left behind
    SourceState end;
};

// Names the row in test listings instead of its bytes.
template <typename Data> void PrintTo(const TripletRow<Data>& row, std::ostream* os)
{
    *os << row.name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for a table of rows that carry a `name`.
struct RowName
{
    template <typename Row> std::string operator()(const ::testing::TestParamInfo<Row>& info) const
    {
        return std::string(info.param.name);
    }
};

} // namespace qvtest
