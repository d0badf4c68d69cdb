// The built data source through our manager: what each triplet answers from each state, the
// identity it gives, calls without the caller's identity, the condition code and a repeated open.
#include "tests/support/SourceThroughManager.h"
#include "tests/support/TripletRow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using qvtest::SourceState;

// The record handed with a triplet.
enum class Data
{
    // Passed as nullptr, to test the answers to a missing record.
    Null,
    // An identity with Id 4711, handed to open or close.
    Identity,
    Status,
    UserInterface,
    Event,
    // Both XferGroup values point at the same group word; only its starting value differs,
    // DG_IMAGE here and DG_CONTROL for the next.
    XferGroupImage,
    XferGroupControl,
    // A copy of the record DataSourceManager::EntryPoint() returns.
    EntryPoint,
    Pending,
    Buffer // zeroed room for any record
};

// The test reads a condition code only while HasObject holds and puts this value in its place
// otherwise; every row that ends in N carries it.
constexpr int kNoCode = -1; // no object is left to hold a condition code

using Row = qvtest::TripletRow<Data>;

// Short names for the states the rows start and end in: no object, object made but not open (the
// rows' state 3), open (state 4).
constexpr SourceState N = SourceState::None;
constexpr SourceState L = SourceState::Loaded;
constexpr SourceState O = SourceState::Open;
// A message number the rows use as one the source does not know, for DAT_IDENTITY and
// DAT_USERINTERFACE alike.
constexpr TW_UINT16 kUnknownMsg = 0x7ffe;

// Only answers that stay once the capabilities, the sensor set and the transfers are built.
const Row kRows[] = {
    {"IdentityGetWithoutObject", N, DG_CONTROL, DAT_IDENTITY, MSG_GET, Data::Buffer, TWRC_SUCCESS, kNoCode,
     N},
    {"IdentityGetInState3", L, DG_CONTROL, DAT_IDENTITY, MSG_GET, Data::Buffer, TWRC_SUCCESS, 0, L},
    {"IdentityGetInState4", O, DG_CONTROL, DAT_IDENTITY, MSG_GET, Data::Buffer, TWRC_SUCCESS, 0, O},
    {"IdentityGetNullWithoutObject", N, DG_CONTROL, DAT_IDENTITY, MSG_GET, Data::Null, TWRC_FAILURE, kNoCode,
     N},
    {"IdentityGetNullInState3", L, DG_CONTROL, DAT_IDENTITY, MSG_GET, Data::Null, TWRC_FAILURE, TWCC_BADVALUE,
     L},
    {"IdentityGetNullInState4", O, DG_CONTROL, DAT_IDENTITY, MSG_GET, Data::Null, TWRC_FAILURE, TWCC_BADVALUE,
     O},
    {"CloseWithoutObject", N, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, Data::Identity, TWRC_SUCCESS, kNoCode,
     N},
    {"CloseNullWithoutObject", N, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, Data::Null, TWRC_SUCCESS, kNoCode,
     N},
    {"CloseInState3", L, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, Data::Identity, TWRC_FAILURE, TWCC_SEQERROR,
     L},
    {"CloseInState4", O, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, Data::Identity, TWRC_SUCCESS, kNoCode, N},
    {"OpenWithoutObject", N, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, Data::Identity, TWRC_SUCCESS, 0, O},
    {"OpenInState3", L, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, Data::Identity, TWRC_SUCCESS, 0, O},
    {"OpenAgainInState4", O, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, Data::Identity, TWRC_FAILURE,
     TWCC_SEQERROR, O},
    {"OpenNullWithoutObject", N, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, Data::Null, TWRC_FAILURE, kNoCode, N},
    {"OpenNullInState3", L, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, Data::Null, TWRC_FAILURE, kNoCode, N},
    {"OpenNullInState4", O, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, Data::Null, TWRC_FAILURE, TWCC_BADVALUE, O},
    {"IdentityUnknownMsgWithoutObject", N, DG_CONTROL, DAT_IDENTITY, kUnknownMsg, Data::Identity,
     TWRC_FAILURE, TWCC_BADPROTOCOL, L},
    {"IdentityUnknownMsgInState4", O, DG_CONTROL, DAT_IDENTITY, kUnknownMsg, Data::Identity, TWRC_FAILURE,
     TWCC_BADPROTOCOL, O},
    {"StatusWithoutObject", N, DG_CONTROL, DAT_STATUS, MSG_GET, Data::Status, TWRC_SUCCESS, 0, L},
    {"StatusNullInState3", L, DG_CONTROL, DAT_STATUS, MSG_GET, Data::Null, TWRC_FAILURE, TWCC_BADVALUE, L},
    {"StatusSetInState4", O, DG_CONTROL, DAT_STATUS, MSG_SET, Data::Status, TWRC_FAILURE, TWCC_BADPROTOCOL,
     O},
    {"UnknownControlDatWithoutObject", N, DG_CONTROL, 0x7777, MSG_GET, Data::Buffer, TWRC_FAILURE,
     TWCC_BADPROTOCOL, L},
    {"ControlDatNullInState4", O, DG_CONTROL, DAT_NULL, MSG_XFERREADY, Data::Null, TWRC_FAILURE,
     TWCC_BADPROTOCOL, O},
    {"ControlDatParentInState3", L, DG_CONTROL, DAT_PARENT, MSG_GET, Data::Buffer, TWRC_FAILURE,
     TWCC_BADPROTOCOL, L},
    {"UnknownImageDatInState3", L, DG_IMAGE, 0x01ff, MSG_GET, Data::Buffer, TWRC_FAILURE, TWCC_CAPUNSUPPORTED,
     L},
    {"ImageLayoutInState4", O, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, Data::Buffer, TWRC_FAILURE,
     TWCC_CAPUNSUPPORTED, O},
    {"ExtImageInfoInState4", O, DG_IMAGE, DAT_EXTIMAGEINFO, MSG_GET, Data::Buffer, TWRC_FAILURE,
     TWCC_CAPUNSUPPORTED, O},
    {"UnknownGroupWithoutObject", N, 0x0004, DAT_STATUS, MSG_GET, Data::Status, TWRC_FAILURE,
     TWCC_CAPUNSUPPORTED, L},
    {"UnknownGroupInState4", O, 0x8000, DAT_STATUS, MSG_GET, Data::Status, TWRC_FAILURE, TWCC_CAPUNSUPPORTED,
     O},
    {"EntryPointWithoutObject", N, DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, Data::EntryPoint, TWRC_SUCCESS, 0, L},
    {"EntryPointNullInState4", O, DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, Data::Null, TWRC_FAILURE,
     TWCC_BADVALUE, O},
    {"EntryPointGetInState4", O, DG_CONTROL, DAT_ENTRYPOINT, MSG_GET, Data::EntryPoint, TWRC_FAILURE,
     TWCC_BADPROTOCOL, O},
    {"XferGroupGetInState4", O, DG_CONTROL, DAT_XFERGROUP, MSG_GET, Data::XferGroupControl, TWRC_SUCCESS, 0,
     O},
    {"XferGroupSetImageInState3", L, DG_CONTROL, DAT_XFERGROUP, MSG_SET, Data::XferGroupImage, TWRC_SUCCESS,
     0, L},
    {"XferGroupSetControlInState4", O, DG_CONTROL, DAT_XFERGROUP, MSG_SET, Data::XferGroupControl,
     TWRC_FAILURE, TWCC_BADVALUE, O},
    {"XferGroupNullInState4", O, DG_CONTROL, DAT_XFERGROUP, MSG_GET, Data::Null, TWRC_FAILURE, TWCC_BADVALUE,
     O},
    {"EnableInState3", L, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, Data::UserInterface, TWRC_FAILURE,
     TWCC_SEQERROR, L},
    {"EnableUiOnlyWithoutObject", N, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDSUIONLY, Data::UserInterface,
     TWRC_FAILURE, TWCC_SEQERROR, L},
    {"EnableNullInState4", O, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, Data::Null, TWRC_FAILURE,
     TWCC_BADVALUE, O},
    {"DisableInState4", O, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, Data::UserInterface, TWRC_FAILURE,
     TWCC_SEQERROR, O},
    {"UserInterfaceUnknownMsgInState4", O, DG_CONTROL, DAT_USERINTERFACE, kUnknownMsg, Data::UserInterface,
     TWRC_FAILURE, TWCC_BADPROTOCOL, O},
    {"ProcessEventInState4", O, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, Data::Event, TWRC_FAILURE,
     TWCC_SEQERROR, O},
    {"ProcessEventNullInState3", L, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, Data::Null, TWRC_FAILURE,
     TWCC_BADVALUE, L},
    {"CustomDataInState3", L, DG_CONTROL, DAT_CUSTOMDSDATA, MSG_GET, Data::Buffer, TWRC_FAILURE,
     TWCC_SEQERROR, L},
    {"CustomDataInState4", O, DG_CONTROL, DAT_CUSTOMDSDATA, MSG_SET, Data::Buffer, TWRC_FAILURE,
     TWCC_BADPROTOCOL, O},
    {"PendingGetInState4", O, DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, Data::Pending, TWRC_FAILURE,
     TWCC_SEQERROR, O},
    {"PendingEndXferInState4", O, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, Data::Pending, TWRC_FAILURE,
     TWCC_SEQERROR, O},
    {"PendingResetInState3", L, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, Data::Pending, TWRC_FAILURE,
     TWCC_SEQERROR, L},
    {"SetupMemXferInState3", L, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, Data::Buffer, TWRC_FAILURE,
     TWCC_SEQERROR, L},
    {"ImageInfoInState4", O, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, Data::Buffer, TWRC_FAILURE, TWCC_SEQERROR, O},
    {"NativeXferNullInState4", O, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, Data::Null, TWRC_FAILURE,
     TWCC_BADVALUE, O},
    {"CapabilityNullInState4", O, DG_CONTROL, DAT_CAPABILITY, MSG_GET, Data::Null, TWRC_FAILURE,
     TWCC_BADVALUE, O},
};

// Each instance runs one row of kRows: name, start state, DG, DAT, MSG, record, then the expected
// return code, condition code and end state.
class EntryTriplets : public qvtest::SourceThroughManager, public ::testing::WithParamInterface<Row>
{
};

// For instance OpenNullInState3 makes the object with a status query, sends MSG_OPENDS with a null
// record, expects TWRC_FAILURE, finds no object left so compares kNoCode, and probes N.
TEST_P(EntryTriplets, AnswersByState)
{
    const Row& row = GetParam();
    const TW_UINT32 appId = m_Manager.AddApplication();
    if (row.start == L)
    {
        ASSERT_EQ(m_Manager.ConditionCode(appId), TWCC_SUCCESS); // the first triplet makes the object
    }
    else if (row.start == O)
    {
        Open(appId);
    }
    // The start state is checked first, so a failing row points at its triplet rather than at the
    // set-up.
    ASSERT_EQ(Probe(appId), row.start);

    TW_IDENTITY identity{};
    identity.Id = 4711;
    TW_STATUS status{};
    TW_USERINTERFACE ui{};
    TW_EVENT event{};
    // The group word starts as the row's record asks; a get that starts from DG_CONTROL and ends
    // as DG_IMAGE shows the source wrote it, which is checked at the end.
    TW_UINT32 group = row.data == Data::XferGroupImage ? DG_IMAGE : DG_CONTROL;
    TW_ENTRYPOINT entryPoint = dsm::DataSourceManager::EntryPoint();
    TW_PENDINGXFERS pending{};
    std::vector<unsigned char> buffer(4096);
    // Indexed by the Data value at the call, so it must hold one record per enumerator, in the
    // enum's order.
    void* const records[] = {nullptr, &identity, &status,     &ui,      &event,
                             &group,  &group,    &entryPoint, &pending, buffer.data()};

    // The record is picked by the row's Data value from the array above.
    const TW_UINT16 rc = m_Manager.Call(appId, row.DG, row.DAT, row.MSG, records[static_cast<int>(row.data)]);
    EXPECT_EQ(rc, row.rc);
    // The condition code is read before the probe, which leaves its own.
    const int cc = HasObject(appId) ? m_Manager.ConditionCode(appId) : kNoCode;
    // A code is asked for only while an object exists; after CloseInState4, for instance, none is
    // left, cc is kNoCode and the row expects that.
    EXPECT_EQ(cc, row.cc);
    const SourceState end = Probe(appId);
    // StateName makes the failure message show the state by name.
    EXPECT_EQ(end, row.end) << "ended in " << qvtest::StateName(end);
    // Only a get with a record has an answer to check; the rows' one such case starts the word at
    // DG_CONTROL.
    if (row.DAT == DAT_XFERGROUP && row.MSG == MSG_GET && row.data != Data::Null)
    {
        EXPECT_EQ(group, TW_UINT32(DG_IMAGE));
    }

    // Release ends each row, whatever state it reached.
    Release(appId);
}

// RowName gives each instance its row's name, so a failing instance is known as, say,
// OpenInState3.
INSTANTIATE_TEST_SUITE_P(Table, EntryTriplets, ::testing::ValuesIn(kRows), qvtest::RowName());

using EntryPoint = qvtest::SourceThroughManager;

// The full identity the source answers with, given the caller's Id: every string and number here
// must match what the source writes.
TW_IDENTITY expectedIdentity(TW_UINT32 id)
{
    TW_IDENTITY identity;
    // memset zeroes every byte, padding included, and memcmp below compares all of them.
    std::memset(&identity, 0, sizeof(identity));
    identity.Id = id;
    identity.Version.MajorNum = 2;
    identity.Version.MinorNum = 4;
    identity.Version.Language = TWLG_ENGLISH;
    identity.Version.Country = TWCY_USA;
    std::strcpy(identity.Version.Info, "1.1.3.0 release 64bit");
    identity.ProtocolMajor = 2;
    identity.ProtocolMinor = 4;
    identity.SupportedGroups = 0x40000003;
    std::strcpy(identity.Manufacturer, "Quorvik");
    std::strcpy(identity.ProductFamily, "quorvik");
    std::strcpy(identity.ProductName, "quorvik Twain");
    return identity;
}

TEST_F(EntryPoint, AnswersItsIdentityWithTheCallersIdWithAndWithoutAnObject)
{
    // The comparisons below cover every byte of the record, so its size is pinned here.
    static_assert(sizeof(TW_IDENTITY) == 156, "the identity record is 156 bytes");
    const TW_UINT32 appId = m_Manager.AddApplication();

    // Without an object: all 156 bytes are the source's, padding included, with the Id put in.
    TW_IDENTITY answer;
    // 0xcc in every byte first: any byte the source left unwritten would then differ from the
    // zeros of the expected record.
    std::memset(&answer, 0xcc, sizeof(answer));
    // The Id goes in before the call and must come back unchanged, as expectedIdentity(123456)
    // requires.
    answer.Id = 123456;
    ASSERT_EQ(m_Manager.Call(appId, DG_CONTROL, DAT_IDENTITY, MSG_GET, &answer), TWRC_SUCCESS);
    const TW_IDENTITY expected = expectedIdentity(123456);
    EXPECT_EQ(std::memcmp(&answer, &expected, sizeof(answer)), 0);
    // The answer came without making an object: MSG_GET needs none.
    EXPECT_FALSE(HasObject(appId));

    // The manager's open gives the source its Id; the open source answers with it.
    TW_IDENTITY source{};
    // OpenSource fills source, including the Id the manager gave; LastError explains a failure.
    ASSERT_EQ(m_Manager.Dsm().OpenSource(appId, &source), TWRC_SUCCESS) << m_Manager.LastError();
    TW_IDENTITY open;
    std::memset(&open, 0xcc, sizeof(open));
    ASSERT_EQ(m_Manager.Call(appId, DG_CONTROL, DAT_IDENTITY, MSG_GET, &open), TWRC_SUCCESS);
    const TW_IDENTITY expectedOpen = expectedIdentity(source.Id);
    EXPECT_EQ(std::memcmp(&open, &expectedOpen, sizeof(open)), 0);
    // With a zero Id the comparison above would pass without showing that an Id was given.
    EXPECT_NE(TW_UINT32(source.Id), 0u);

    // Another application, without an object, still gets its own Id back.
    const TW_UINT32 otherId = m_Manager.AddApplication("other");
    TW_IDENTITY other{};
    other.Id = 99;
    // Without an object this application still gets its own Id 99 back, not the open source's Id.
    ASSERT_EQ(m_Manager.Call(otherId, DG_CONTROL, DAT_IDENTITY, MSG_GET, &other), TWRC_SUCCESS);
    EXPECT_EQ(TW_UINT32(other.Id), 99u);
    EXPECT_STREQ(other.ProductName, "quorvik Twain");
    Release(appId);
}

TEST_F(EntryPoint, RefusesCallsWithoutTheCallersIdentityAndMakesNoObject)
{
    // The source's DS_Entry, called directly so the origin can be passed as null.
    const DSENTRYPROC entry = m_Manager.Dsm().SourceEntry();
    const TW_UINT32 appId = m_Manager.AddApplication();
    Open(appId); // an object of another caller must stay as it is

    TW_IDENTITY identity{};
    identity.Id = 77;
    // Without an origin, identity get and close still succeed; the get leaves the record's Id as
    // it was.
    EXPECT_EQ(entry(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GET, &identity), TWRC_SUCCESS);
    EXPECT_EQ(TW_UINT32(identity.Id), 77u);
    EXPECT_EQ(entry(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &identity), TWRC_SUCCESS);

    TW_STATUS status{};
    TW_USERINTERFACE ui{};
    TW_ENTRYPOINT entryPoint = dsm::DataSourceManager::EntryPoint();
    const struct
    {
        TW_UINT32 DG;
        TW_UINT16 DAT;
        TW_UINT16 MSG;
        void* pData;
    } calls[] = {
        {DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &identity},
        {DG_CONTROL, DAT_STATUS, MSG_GET, &status},
        {DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui},
        {DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, &entryPoint},
        {DG_IMAGE, DAT_IMAGEINFO, MSG_GET, nullptr},
        {0x1234, 0x5678, 0x9abc, nullptr},
    };
    // Every other call without an origin fails, a null record or an unknown triplet included, and
    // the message names the DAT of a failing one.
    for (const auto& call : calls)
        EXPECT_EQ(entry(nullptr, call.DG, call.DAT, call.MSG, call.pData), TWRC_FAILURE) << call.DAT;

    // The other caller's object is still open afterwards, in the source and in the manager.
    EXPECT_EQ(Probe(appId), SourceState::Open);
    EXPECT_TRUE(m_Manager.Dsm().IsSourceOpen(appId));
    Release(appId);
}

TEST_F(EntryPoint, KeepsTheConditionCodeUntilTheStatusQueryReadsIt)
{
    const TW_UINT32 appId = m_Manager.AddApplication();
    Open(appId);
    TW_USERINTERFACE ui{};
    // Disabling in state 4 fails with a sequence error, as row DisableInState4 expects.
    EXPECT_EQ(m_Manager.Call(appId, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_FAILURE);
    TW_UINT32 group = 0;
    // A successful call in between leaves the stored code alone.
    EXPECT_EQ(m_Manager.Call(appId, DG_CONTROL, DAT_XFERGROUP, MSG_GET, &group), TWRC_SUCCESS);
    // The first read gives the code and clears it; the second read finds TWCC_SUCCESS.
    EXPECT_EQ(m_Manager.ConditionCode(appId), TWCC_SEQERROR);
    EXPECT_EQ(m_Manager.ConditionCode(appId), TWCC_SUCCESS);

    // Where one call sets several codes the last counts; each application has its own.
    const TW_UINT32 otherId = m_Manager.AddApplication("other");
    // Two failures with different codes, one per application; each reads back its own.
    EXPECT_EQ(m_Manager.Call(otherId, DG_CONTROL, 0x7777, MSG_GET, nullptr), TWRC_FAILURE);
    EXPECT_EQ(m_Manager.Call(appId, DG_IMAGE, 0x01ff, MSG_GET, nullptr), TWRC_FAILURE);
    EXPECT_EQ(m_Manager.ConditionCode(otherId), TWCC_BADPROTOCOL);
    // The unknown image DAT sets TWCC_CAPUNSUPPORTED for appId although the other application
    // failed first.
    EXPECT_EQ(m_Manager.ConditionCode(appId), TWCC_CAPUNSUPPORTED);
    Release(otherId);
    Release(appId);
}

TEST_F(EntryPoint, ARepeatedOpenFailsAndLeavesTheOpenSourceWorking)
{
    const TW_UINT32 appId = m_Manager.AddApplication();
    TW_IDENTITY source{};
    ASSERT_EQ(m_Manager.Dsm().OpenSource(appId, &source), TWRC_SUCCESS) << m_Manager.LastError();

    TW_IDENTITY again = source;
    // A different Id, so the later get can show which Id the source kept.
    again.Id = source.Id + 1000;
    EXPECT_EQ(m_Manager.Call(appId, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &again), TWRC_FAILURE);
    // The repeated open fails with a sequence error, like row OpenAgainInState4.
    EXPECT_EQ(m_Manager.ConditionCode(appId), TWCC_SEQERROR);

    // Still open, still known by the Id the manager gave it.
    TW_IDENTITY now{};
    ASSERT_EQ(m_Manager.Call(appId, DG_CONTROL, DAT_IDENTITY, MSG_GET, &now), TWRC_SUCCESS);
    EXPECT_EQ(TW_UINT32(now.Id), TW_UINT32(source.Id));
    EXPECT_EQ(Probe(appId), SourceState::Open);
    EXPECT_TRUE(m_Manager.Dsm().IsSourceOpen(appId));
    // A close from state 4 removes the object, as in row CloseInState4.
    EXPECT_EQ(m_Manager.Dsm().CloseSource(appId), TWRC_SUCCESS);
    EXPECT_EQ(Probe(appId), SourceState::None);
}

TEST_F(EntryPoint, AFailedOpenDeletesOnlyItsOwnUnopenedObject)
{
    const TW_UINT32 openId = m_Manager.AddApplication("open");
    const TW_UINT32 loadedId = m_Manager.AddApplication("loaded");
    Open(openId);
    // The status query gives the second application an object in state 3.
    ASSERT_EQ(m_Manager.ConditionCode(loadedId), TWCC_SUCCESS);

    // Its open fails on the null record, which deletes its own unopened object; the first
    // application's object stays open.
    EXPECT_EQ(m_Manager.Call(loadedId, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, nullptr), TWRC_FAILURE);
    EXPECT_EQ(Probe(loadedId), SourceState::None);
    EXPECT_EQ(Probe(openId), SourceState::Open);
    // A null-record open of an already open source fails too but, unlike the loaded case, leaves
    // it open.
    EXPECT_EQ(m_Manager.Call(openId, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, nullptr), TWRC_FAILURE);
    EXPECT_EQ(Probe(openId), SourceState::Open);
    Release(openId);
}

} // namespace
