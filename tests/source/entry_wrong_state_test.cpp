// Triplets sent in a state where TWAIN does not take them, through our manager into the built source
// with a sensor that delivers at once: each is refused with a sequence error and leaves the source,
// and a transfer under way, as they were; the one state that takes the reset of the pending transfers.
#include "tests/support/EndToEnd.h"
#include "tests/support/TripletRow.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using qvtest::SourceState;

// The record handed with a triplet.
enum class Data
{
    Null,
    Identity,
    UserInterface, // without the dialog
    Pending,
    Handle, // the application's variable for a native transfer's image
    Strip   // a memory-transfer record with its buffer
};

using Row = qvtest::TripletRow<Data>;

constexpr SourceState S4 = SourceState::Open;
constexpr SourceState S5 = SourceState::Enabled;
constexpr SourceState S6 = SourceState::XferReady;
constexpr SourceState S7 = SourceState::Xferring; // one memory strip of the image is out

const Row kRows[] = {
    // The pending transfers can be dropped in state 6 alone, and only with a record to answer in.
    {"ResetInState4", S4, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, Data::Pending, TWRC_FAILURE, TWCC_SEQERROR,
     S4},
    {"ResetInState5", S5, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, Data::Pending, TWRC_FAILURE, TWCC_SEQERROR,
     S5},
    {"ResetInState6", S6, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, Data::Pending, TWRC_SUCCESS, TWCC_SUCCESS,
     S5},
    {"ResetWithoutRecordInState6", S6, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, Data::Null, TWRC_FAILURE,
     TWCC_BADVALUE, S6},
    {"ResetInState7", S7, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, Data::Pending, TWRC_FAILURE, TWCC_SEQERROR,
     S7},
    // Without a record the end of a transfer cannot say whether another image follows: refused before
    // the sensors are armed again or the transfer is forgotten.
    {"EndXferWithoutRecordInState7", S7, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, Data::Null, TWRC_FAILURE,
     TWCC_BADVALUE, S7},
    // The other triplets that move the state, each in a state that must not take it.
    {"OpenInState6", S6, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, Data::Identity, TWRC_FAILURE, TWCC_SEQERROR,
     S6},
    {"CloseInState5", S5, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, Data::Identity, TWRC_FAILURE, TWCC_SEQERROR,
     S5},
    {"EnableInState6", S6, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, Data::UserInterface, TWRC_FAILURE,
     TWCC_SEQERROR, S6},
    {"DisableInState7", S7, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, Data::UserInterface, TWRC_FAILURE,
     TWCC_SEQERROR, S7},
    {"MemoryXferInState5", S5, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, Data::Strip, TWRC_FAILURE, TWCC_SEQERROR,
     S5},
    {"NativeXferInState7", S7, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, Data::Handle, TWRC_FAILURE,
     TWCC_SEQERROR, S7},
};

class WrongStateTriplets : public qvtest::EndToEndTest, public ::testing::WithParamInterface<Row>
{
protected:
    // One strip of the image into m_Strip: SUCCESS while rows remain, XFERDONE with the last.
    TW_UINT16 Strip(TW_UINT32 app, TW_IMAGEMEMXFER& xfer)
    {
        xfer = TW_IMAGEMEMXFER{};
        xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        xfer.Memory.Length = static_cast<TW_UINT32>(m_Strip.size());
        xfer.Memory.TheMem = m_Strip.data();
        return m_Manager.Call(app, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
    }

    // From state 4 to the row's start, the way an application gets there.
    void Reach(TW_UINT32 app, SourceState state)
    {
        if (state == S4)
            return;
        Enable(app);
        TW_PENDINGXFERS xfers{};
        if (state == S5)
        {
            ASSERT_EQ(Pending(app, MSG_RESET, xfers), TWRC_SUCCESS);
        }
        else if (state == S7)
        {
            TW_IMAGEMEMXFER xfer{};
            ASSERT_EQ(Strip(app, xfer), TWRC_SUCCESS);
            m_RowsSent = xfer.Rows;
            ASSERT_GT(m_RowsSent, 0u);
        }
    }

    std::vector<unsigned char> m_Strip = std::vector<unsigned char>(4096);
    TW_UINT32 m_RowsSent = 0;
};

TEST_P(WrongStateTriplets, AnswerAndLeaveTheStateAsTwainSays)
{
    const Row& row = GetParam();
    const TW_UINT32 app = OpenApplication();
    ASSERT_NO_FATAL_FAILURE(Reach(app, row.start));
    ASSERT_EQ(Probe(app), row.start);

    TW_IDENTITY identity{};
    identity.Id = 4711;
    TW_USERINTERFACE ui{};
    TW_PENDINGXFERS pending{};
    pending.Count = 0x7777;
    TW_MEMREF hImage = nullptr;
    TW_IMAGEMEMXFER xfer{};
    xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    xfer.Memory.Length = static_cast<TW_UINT32>(m_Strip.size());
    xfer.Memory.TheMem = m_Strip.data();
    void* const records[] = {nullptr, &identity, &ui, &pending, &hImage, &xfer};

    const TW_UINT16 rc = m_Manager.Call(app, row.DG, row.DAT, row.MSG, records[static_cast<int>(row.data)]);
    EXPECT_EQ(rc, row.rc);
    EXPECT_EQ(m_Manager.ConditionCode(app), row.cc); // read before the probe, which leaves its own
    const SourceState end = Probe(app);
    EXPECT_EQ(end, row.end) << "ended in " << qvtest::StateName(end);
    EXPECT_EQ(hImage, nullptr);
    if (row.data == Data::Pending && rc == TWRC_SUCCESS)
    {
        EXPECT_EQ(pending.Count, 0);
    }
    else if (row.data == Data::Pending)
    {
        EXPECT_EQ(pending.Count, 0x7777) << "a refusal answers nothing";
    }

    // A transfer under way goes on where it was: the refused triplet forgot none of its image.
    if (row.start == S7 && end == S7)
    {
        TW_IMAGEMEMXFER next{};
        const TW_UINT16 strip = Strip(app, next);
        EXPECT_TRUE(strip == TWRC_SUCCESS || strip == TWRC_XFERDONE) << strip;
        EXPECT_EQ(TW_UINT32(next.YOffset), m_RowsSent);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WrongStateTriplets, ::testing::ValuesIn(kRows), qvtest::RowName());

} // namespace
