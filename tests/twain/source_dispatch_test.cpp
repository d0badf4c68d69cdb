// The source base's dispatcher: routing to the operations, refusals, condition codes and the
// states that the base checks itself.
#include "tests/support/FakeManager.h"
#include "tests/support/ScriptedSource.h"
#include "tests/support/TempHome.h"
#include "platform/GlobalMemory.h"
#include "twain/CTWAINDS_Base.h"
#include "twain/DSMInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{

// Builds the origin record that the tests pass as the application; only Id, SupportedGroups and
// ProductName are set, and every other field stays zero from the value-initialization.
TW_IDENTITY applicationIdentity(TW_UINT32 id)
{
    TW_IDENTITY identity{};
    identity.Id = id;
    // Claims the application and manager 2.x flags plus the control and image groups.
    identity.SupportedGroups = DF_APP2 | DF_DSM2 | DG_CONTROL | DG_IMAGE;
    std::strcpy(identity.ProductName, "Test application");
    return identity;
}

// Also routes the transfer and file-setup triplets into recorded calls.
class RoutingSource : public ScriptedSource
{
public:
    // Each override hands its operation's name and the pointer it received to ScriptedSource's
    // record, which adds an entry to calls; whatever record returns becomes the triplet's result,
    // as the routing test checks.
    TW_INT16 transferNativeImage(TW_MEMREF& hImage) override
    {
        // The handle arrives by reference, so the recorded pointer is its address; the routing
        // test expects that address to equal the record buffer, so the dispatcher binds the
        // reference to pData's own memory.
        return record("transferNativeImage", &hImage);
    }
    TW_INT16 getFileXfer(TW_SETUPFILEXFER* pData) override { return record("getFileXfer", pData); }
    TW_INT16 getDefaultFileXfer(TW_SETUPFILEXFER* pData) override
    {
        return record("getDefaultFileXfer", pData);
    }
    TW_INT16 resetFileXfer(TW_SETUPFILEXFER* pData) override { return record("resetFileXfer", pData); }
    TW_INT16 setFileXfer(TW_SETUPFILEXFER* pData) override { return record("setFileXfer", pData); }
    // Takes no record, so the routing table expects a null pointer for this operation.
    TW_INT16 saveImageFile() override { return record("saveImageFile", nullptr); }
    TW_INT16 transferMemoryBuffers(TW_IMAGEMEMXFER* pData) override
    {
        return record("transferMemoryBuffers", pData);
    }
};

// DG is 32 bits wide, as DS_Entry takes it; DAT and MSG are 16 bits.
struct Triplet
{
    TW_UINT32 DG;
    TW_UINT16 DAT;
    TW_UINT16 MSG;
};

// Given to SCOPED_TRACE so that a failure inside a loop names its triplet as numbers.
std::string describe(const Triplet& t)
{
    return "DG=" + std::to_string(t.DG) + " DAT=" + std::to_string(t.DAT) + " MSG=" + std::to_string(t.MSG);
}

// Members are built in declaration order, so the temporary home and its log file exist before the
// manager and the source are created, and are torn down after them.
class SourceDispatch : public ::testing::Test
{
protected:
    qvtest::TempHome home{qvtest::TempHome::LogFile::Present};
    FakeManager manager;
    RoutingSource source;
    TW_IDENTITY app = applicationIdentity(7);
    // Big and aligned enough for any record.
    alignas(8) unsigned char record[512] = {};

    // Every triplet goes out with the fixture's app as origin, in whatever state the test set on
    // the fixture's source.
    TW_UINT16 send(const Triplet& t, void* pData) { return source.DS_Entry(&app, t.DG, t.DAT, t.MSG, pData); }

    // The application's status query; also checks that the Data field is left alone.
    TW_UINT16 status()
    {
        // Data is preset to a marker so that any write to it shows; the status triplet itself must
        // succeed.
        TW_STATUS answer{};
        answer.Data = 0xBEEF;
        EXPECT_EQ(source.DS_Entry(&app, DG_CONTROL, DAT_STATUS, MSG_GET, &answer), TWRC_SUCCESS);
        EXPECT_EQ(answer.Data, 0xBEEF);
        // The query also clears the stored code (see StatusHandsOverTheLastConditionCodeOnce), so
        // a second call right after returns TWCC_SUCCESS.
        return answer.ConditionCode;
    }
};

TEST_F(SourceDispatch, RoutesEachTripletToItsOperationAndPassesTheResultBack)
{
    // Which pointer the operation should receive: the test's record buffer, the origin identity
    // (open gets the application, not pData), or nothing.
    enum Passed
    {
        Record,
        Origin,
        Nothing
    };
    struct Route
    {
        Triplet triplet;
        const char* operation;
        Passed passed;
    };
    const Route routes[] = {
        {{DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT}, "processEvent", Record},
        {{DG_CONTROL, DAT_IDENTITY, MSG_OPENDS}, "openDS", Origin},
        {{DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS}, "closeDS", Nothing},
        {{DG_CONTROL, DAT_PENDINGXFERS, MSG_GET}, "getXfer", Record},
        {{DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET}, "resetXfer", Record},
        {{DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER}, "endXfer", Record},
        {{DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET}, "getMemoryXfer", Record},
        {{DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET}, "getFileXfer", Record},
        {{DG_CONTROL, DAT_SETUPFILEXFER, MSG_GETDEFAULT}, "getDefaultFileXfer", Record},
        {{DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET}, "setFileXfer", Record},
        {{DG_CONTROL, DAT_SETUPFILEXFER, MSG_RESET}, "resetFileXfer", Record},
        {{DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS}, "disableDS", Record},
        {{DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS}, "enableDS", Record},
        {{DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDSUIONLY}, "enableDSOnly", Record},
        {{DG_IMAGE, DAT_IMAGEINFO, MSG_GET}, "getImageInfo", Record},
        {{DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET}, "transferMemoryBuffers", Record},
        {{DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET}, "transferNativeImage", Record},
        {{DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET}, "saveImageFile", Nothing},
    };
    for (const Route& route : routes)
    {
        SCOPED_TRACE(describe(route.triplet));
        RoutingSource fresh;
        // Every route runs in state 4, the transfer ones included, and still reaches its
        // operation: for these triplets the dispatcher leaves state checks to the operations.
        fresh.setState(dsState_Open);
        // An unusual result and condition code: the dispatcher must hand both back untouched.
        fresh.result = TWRC_CANCEL;
        // The dispatcher neither replaces nor clears this code on the way back, as the check below
        // expects.
        fresh.conditionCode = TWCC_OPERATIONERROR;

        EXPECT_EQ(fresh.DS_Entry(&app, route.triplet.DG, route.triplet.DAT, route.triplet.MSG, record),
                  TWRC_CANCEL);

        // ASSERT ends the whole test on failure, so calls[0] is never read from an empty list.
        ASSERT_EQ(fresh.calls.size(), 1u);
        EXPECT_EQ(fresh.calls[0].operation, route.operation);
        const void* expected = route.passed == Record   ? static_cast<const void*>(record)
                               : route.passed == Origin ? static_cast<const void*>(&app)
                                                        : nullptr;
        EXPECT_EQ(fresh.calls[0].pRecord, expected);
        EXPECT_EQ(fresh.getConditionCode(), TWCC_OPERATIONERROR);
        EXPECT_EQ(fresh.state(), dsState_Open);
    }
}

// The condition code shows where a triplet was refused. An unknown DAT under the control group, or
// an unlisted MSG under a known DAT, gives TWCC_BADPROTOCOL. An unknown DAT under the image group,
// or any of the other groups tried here, gives TWCC_CAPUNSUPPORTED.
TEST_F(SourceDispatch, RefusesUnknownGroupsTypesAndMessagesWithoutCallingAnOperation)
{
    struct Case
    {
        Triplet triplet;
        TW_UINT16 conditionCode;
    };
    // DAT is looked up per group: DAT_IMAGEINFO is refused under DG_CONTROL although DG_IMAGE
    // handles it. DG_CONTROL | DG_IMAGE is also refused, so DG is matched as a whole value rather
    // than as flags.
    const Case cases[] = {
        // Data argument types the source does not know.
        {{DG_CONTROL, DAT_NULL, MSG_GET}, TWCC_BADPROTOCOL},
        {{DG_CONTROL, DAT_PARENT, MSG_OPENDS}, TWCC_BADPROTOCOL},
        {{DG_CONTROL, DAT_IMAGEINFO, MSG_GET}, TWCC_BADPROTOCOL},
        {{DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET}, TWCC_CAPUNSUPPORTED},
        {{DG_IMAGE, DAT_EXTIMAGEINFO, MSG_GET}, TWCC_CAPUNSUPPORTED},
        {{DG_IMAGE, DAT_CAPABILITY, MSG_GET}, TWCC_CAPUNSUPPORTED},
        {{DG_IMAGE, 0x0109, MSG_GET}, TWCC_CAPUNSUPPORTED},
        // Data groups other than control and image.
        {{0x0004, DAT_STATUS, MSG_GET}, TWCC_CAPUNSUPPORTED},
        {{DG_CONTROL | DG_IMAGE, DAT_STATUS, MSG_GET}, TWCC_CAPUNSUPPORTED},
        {{0, DAT_STATUS, MSG_GET}, TWCC_CAPUNSUPPORTED},
        // Messages a handler does not list.
        {{DG_CONTROL, DAT_STATUS, MSG_SET}, TWCC_BADPROTOCOL},
        {{DG_CONTROL, DAT_EVENT, MSG_GET}, TWCC_BADPROTOCOL},
        {{DG_CONTROL, DAT_IDENTITY, MSG_SET}, TWCC_BADPROTOCOL},
        {{DG_CONTROL, DAT_PENDINGXFERS, MSG_SET}, TWCC_BADPROTOCOL},
        {{DG_CONTROL, DAT_SETUPMEMXFER, MSG_SET}, TWCC_BADPROTOCOL},
        {{DG_CONTROL, DAT_SETUPFILEXFER, MSG_QUERYSUPPORT}, TWCC_BADPROTOCOL},
        {{DG_CONTROL, DAT_USERINTERFACE, MSG_GET}, TWCC_BADPROTOCOL},
        {{DG_CONTROL, DAT_XFERGROUP, MSG_RESET}, TWCC_BADPROTOCOL},
        {{DG_CONTROL, DAT_ENTRYPOINT, MSG_GET}, TWCC_BADPROTOCOL},
        {{DG_CONTROL, DAT_CUSTOMDSDATA, MSG_RESET}, TWCC_BADPROTOCOL},
        {{DG_IMAGE, DAT_IMAGEINFO, MSG_SET}, TWCC_BADPROTOCOL},
        {{DG_IMAGE, DAT_IMAGEMEMXFER, MSG_SET}, TWCC_BADPROTOCOL},
        {{DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_RESET}, TWCC_BADPROTOCOL},
        {{DG_IMAGE, DAT_IMAGEFILEXFER, MSG_SET}, TWCC_BADPROTOCOL},
    };
    // One source serves every case because none may reach an operation; each status() call reads
    // and clears the code, so a case never sees the previous case's code.
    source.setState(dsState_Open);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(describe(c.triplet));
        std::memset(record, 0, sizeof(record));
        EXPECT_EQ(send(c.triplet, record), TWRC_FAILURE);
        EXPECT_EQ(status(), c.conditionCode);
        EXPECT_TRUE(source.calls.empty());
        EXPECT_EQ(source.state(), dsState_Open);
    }
}

// A null pData is refused with TWCC_BADVALUE before any operation runs, even for MSG_OPENDS, whose
// operation receives the origin rather than pData.
TEST_F(SourceDispatch, RefusesAMissingRecordWhereOneIsReadWithoutTouchingAnything)
{
    const Triplet cases[] = {
        {DG_CONTROL, DAT_STATUS, MSG_GET},
        {DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT},
        {DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS},
        {DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDSUIONLY},
        {DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS},
        {DG_CONTROL, DAT_XFERGROUP, MSG_GET},
        {DG_CONTROL, DAT_XFERGROUP, MSG_SET},
        {DG_CONTROL, DAT_IDENTITY, MSG_GET},
        {DG_CONTROL, DAT_IDENTITY, MSG_OPENDS},
        {DG_CONTROL, DAT_ENTRYPOINT, MSG_SET},
        {DG_CONTROL, DAT_CAPABILITY, MSG_GET},
        {DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET},
    };
    for (const Triplet& t : cases)
    {
        SCOPED_TRACE(describe(t));
        RoutingSource fresh;
        fresh.setState(dsState_Enabled);
        // The Id is compared after the call to show that a refused open stores no id.
        const TW_UINT32 idBefore = fresh.getIdentity()->Id;

        EXPECT_EQ(fresh.DS_Entry(&app, t.DG, t.DAT, t.MSG, nullptr), TWRC_FAILURE);

        EXPECT_EQ(fresh.getConditionCode(), TWCC_BADVALUE);
        EXPECT_TRUE(fresh.calls.empty());
        EXPECT_EQ(fresh.state(), dsState_Enabled);
        EXPECT_EQ(TW_UINT32(fresh.getIdentity()->Id), idBefore);
    }
}

TEST_F(SourceDispatch, RefusesAMissingOriginExceptForTheIdentityQueryAndClose)
{
    const Triplet refused[] = {
        {DG_CONTROL, DAT_IDENTITY, MSG_OPENDS},        {DG_CONTROL, DAT_STATUS, MSG_GET},
        {DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS}, {DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER},
        {DG_CONTROL, DAT_ENTRYPOINT, MSG_SET},         {DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT},
        {DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET},      {DG_IMAGE, DAT_IMAGEINFO, MSG_GET},
    };
    for (const Triplet& t : refused)
    {
        SCOPED_TRACE(describe(t));
        // A fresh source in its default state for each case; data is a valid record, so only the
        // missing origin can cause the refusal.
        RoutingSource fresh;
        TW_IDENTITY data = applicationIdentity(9);
        EXPECT_EQ(fresh.DS_Entry(nullptr, t.DG, t.DAT, t.MSG, &data), TWRC_FAILURE);
        EXPECT_EQ(fresh.getConditionCode(), TWCC_BADVALUE);
        EXPECT_TRUE(fresh.calls.empty());
        // A fresh source's Id is 0, and a refused open leaves it there.
        EXPECT_EQ(TW_UINT32(fresh.getIdentity()->Id), 0u);
    }

    TW_IDENTITY answer{};
    // The base answers the identity query without an operation, and the close with no origin and
    // no record still reaches closeDS, so exactly one call is recorded.
    EXPECT_EQ(source.DS_Entry(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GET, &answer), TWRC_SUCCESS);
    EXPECT_STREQ(answer.ProductName, "Fake source");
    EXPECT_EQ(source.DS_Entry(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, nullptr), TWRC_SUCCESS);
    ASSERT_EQ(source.calls.size(), 1u);
    EXPECT_EQ(source.calls[0].operation, "closeDS");
}

TEST_F(SourceDispatch, StatusHandsOverTheLastConditionCodeOnce)
{
    EXPECT_EQ(status(), TWCC_SUCCESS);

    // The code survives later successful triplets; of two refusals the later one counts.
    EXPECT_EQ(send({DG_CONTROL, DAT_NULL, MSG_GET}, nullptr), TWRC_FAILURE);
    // This refusal's TWCC_CAPUNSUPPORTED replaces the code that the DAT_NULL refusal stored.
    EXPECT_EQ(send({DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET}, record), TWRC_FAILURE);
    TW_UINT32 group = 0;
    EXPECT_EQ(send({DG_CONTROL, DAT_XFERGROUP, MSG_GET}, &group), TWRC_SUCCESS);

    EXPECT_EQ(status(), TWCC_CAPUNSUPPORTED);
    EXPECT_EQ(status(), TWCC_SUCCESS);
}

// Each triplet here is answered by the base without an operation and is tried in all five states
// on a fresh source. Status, transfer group and entry point succeed in every state. Custom data is
// refused with TWCC_SEQERROR outside state 4 and with TWCC_BADPROTOCOL in it. Layout and extended
// image info are unsupported in every state.
TEST_F(SourceDispatch, TripletsTheBaseAnswersItselfInEachState)
{
    struct Case
    {
        const char* name;
        Triplet triplet;
        // Return and condition code in state 4, and in every other state.
        TW_UINT16 twrcOpen, ccOpen, twrcOther, ccOther;
    };
    const Case cases[] = {
        {"status", {DG_CONTROL, DAT_STATUS, MSG_GET}, TWRC_SUCCESS, TWCC_SUCCESS, TWRC_SUCCESS, TWCC_SUCCESS},
        {"xfergroup",
         {DG_CONTROL, DAT_XFERGROUP, MSG_GET},
         TWRC_SUCCESS,
         TWCC_SUCCESS,
         TWRC_SUCCESS,
         TWCC_SUCCESS},
        {"entrypoint",
         {DG_CONTROL, DAT_ENTRYPOINT, MSG_SET},
         TWRC_SUCCESS,
         TWCC_SUCCESS,
         TWRC_SUCCESS,
         TWCC_SUCCESS},
        {"customdsdata get",
         {DG_CONTROL, DAT_CUSTOMDSDATA, MSG_GET},
         TWRC_FAILURE,
         TWCC_BADPROTOCOL,
         TWRC_FAILURE,
         TWCC_SEQERROR},
        {"customdsdata set",
         {DG_CONTROL, DAT_CUSTOMDSDATA, MSG_SET},
         TWRC_FAILURE,
         TWCC_BADPROTOCOL,
         TWRC_FAILURE,
         TWCC_SEQERROR},
        {"imagelayout",
         {DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET},
         TWRC_FAILURE,
         TWCC_CAPUNSUPPORTED,
         TWRC_FAILURE,
         TWCC_CAPUNSUPPORTED},
        {"extimageinfo",
         {DG_IMAGE, DAT_EXTIMAGEINFO, MSG_GET},
         TWRC_FAILURE,
         TWCC_CAPUNSUPPORTED,
         TWRC_FAILURE,
         TWCC_CAPUNSUPPORTED},
    };
    const DS_State states[] = {dsState_Loaded, dsState_Open, dsState_Enabled, dsState_XferReady,
                               dsState_Xferring};
    for (const Case& c : cases)
    {
        for (DS_State state : states)
        {
            SCOPED_TRACE(std::string(c.name) + " in state " + std::to_string(state));
            RoutingSource fresh;
            fresh.setState(state);
            std::memset(record, 0, sizeof(record));
            // The entry point triplet gets a real record, the manager's callbacks, so its success
            // does not depend on reading zeros.
            if (c.triplet.DAT == DAT_ENTRYPOINT)
            {
                const TW_ENTRYPOINT entryPoints = manager.entryPoints();
                std::memcpy(record, &entryPoints, sizeof(entryPoints));
            }
            if (c.triplet.DAT == DAT_STATUS)
                fresh.setConditionCode(TWCC_BUMMER); // answered, then cleared

            const bool isOpen = state == dsState_Open;
            EXPECT_EQ(fresh.DS_Entry(&app, c.triplet.DG, c.triplet.DAT, c.triplet.MSG, record),
                      isOpen ? c.twrcOpen : c.twrcOther);
            EXPECT_EQ(fresh.getConditionCode(), isOpen ? c.ccOpen : c.ccOther);
            // The base changes no state for any of these triplets.
            EXPECT_EQ(fresh.state(), state);
            EXPECT_TRUE(fresh.calls.empty());
        }
    }
}

TEST_F(SourceDispatch, OpenStoresTheManagersIdAndTheIdentityQueryAnswersIt)
{
    // A copy of the source's own identity that differs only in Id, set to 42.
    TW_IDENTITY openRecord = *source.getIdentity();
    openRecord.Id = 42;
    ASSERT_EQ(send({DG_CONTROL, DAT_IDENTITY, MSG_OPENDS}, &openRecord), TWRC_SUCCESS);
    ASSERT_EQ(source.calls.size(), 1u);
    // openDS receives the origin, yet the id answered below is 42, taken from pData, not the app's
    // 7.
    EXPECT_EQ(source.calls[0].pRecord, &app);

    TW_IDENTITY answer{};
    answer.Id = 99;
    ASSERT_EQ(send({DG_CONTROL, DAT_IDENTITY, MSG_GET}, &answer), TWRC_SUCCESS);
    EXPECT_EQ(TW_UINT32(answer.Id), 42u);
    EXPECT_STREQ(answer.ProductName, "Fake source");
    EXPECT_EQ(TW_UINT32(answer.SupportedGroups), static_cast<TW_UINT32>(DF_DS2 | DG_CONTROL | DG_IMAGE));
}

TEST_F(SourceDispatch, TransferGroupIsAlwaysImage)
{
    TW_UINT32 group = DG_CONTROL;
    EXPECT_EQ(send({DG_CONTROL, DAT_XFERGROUP, MSG_GET}, &group), TWRC_SUCCESS);
    EXPECT_EQ(group, static_cast<TW_UINT32>(DG_IMAGE));

    // Setting DG_IMAGE, the group the query reported, succeeds and leaves the value as it is.
    EXPECT_EQ(send({DG_CONTROL, DAT_XFERGROUP, MSG_SET}, &group), TWRC_SUCCESS);
    EXPECT_EQ(group, static_cast<TW_UINT32>(DG_IMAGE));
    EXPECT_EQ(status(), TWCC_SUCCESS);

    group = DG_CONTROL;
    EXPECT_EQ(send({DG_CONTROL, DAT_XFERGROUP, MSG_SET}, &group), TWRC_FAILURE);
    EXPECT_EQ(status(), TWCC_BADVALUE);
}

TEST_F(SourceDispatch, EntryPointHandsOverTheManagersMemoryAndAMissingRecordKeepsIt)
{
    TW_ENTRYPOINT entryPoints = manager.entryPoints();
    ASSERT_EQ(send({DG_CONTROL, DAT_ENTRYPOINT, MSG_SET}, &entryPoints), TWRC_SUCCESS);
    // _DSM_Alloc is a free function, so the entry points set through the triplet stay in force
    // outside this source.
    TW_HANDLE first = _DSM_Alloc(8);
    EXPECT_TRUE(manager.owns(first));

    // A null record is refused, and the callbacks already set stay in force, as the second
    // allocation shows.
    EXPECT_EQ(send({DG_CONTROL, DAT_ENTRYPOINT, MSG_SET}, nullptr), TWRC_FAILURE);
    EXPECT_EQ(status(), TWCC_BADVALUE);
    TW_HANDLE second = _DSM_Alloc(8);
    EXPECT_TRUE(manager.owns(second));

    _DSM_Free(first);
    _DSM_Free(second);
    // No blocks are left live and no handle was unknown to the manager, so both frees went to the
    // manager.
    EXPECT_EQ(manager.liveBlocks(), 0u);
    EXPECT_EQ(manager.unknownHandles, 0);
}

TEST_F(SourceDispatch, DestroyingTheSourceFreesItsImageByTheRegimeThatAllocatedIt)
{
    // Allocated from global memory before the manager handed over its callbacks.
    auto early = std::make_unique<ScriptedSource>();
    // Until the entry point triplet below, allocation here comes from global memory, as the
    // assertion checks.
    TW_HANDLE globalImage = _DSM_Alloc(64);
    ASSERT_TRUE(platform::IsGlobalHandle(globalImage));
    // imageData() returns a reference that the test writes the handle into; the source frees it
    // when destroyed.
    early->imageData() = globalImage;

    TW_ENTRYPOINT entryPoints = manager.entryPoints();
    ASSERT_EQ(send({DG_CONTROL, DAT_ENTRYPOINT, MSG_SET}, &entryPoints), TWRC_SUCCESS);
    auto late = std::make_unique<ScriptedSource>();
    late->imageData() = _DSM_Alloc(64);
    ASSERT_TRUE(manager.owns(late->imageData()));

    // Both sources are destroyed after the manager took over. The global handle goes back by the
    // global route and only late's block reaches the manager, so frees is 1.
    early.reset();
    late.reset();
    EXPECT_FALSE(platform::IsGlobalHandle(globalImage));
    EXPECT_EQ(manager.frees, 1);
    EXPECT_EQ(manager.liveBlocks(), 0u);
    EXPECT_EQ(manager.unknownHandles, 0);
}

// Log lines are matched exactly, including their CR LF endings and the newline that follows some
// level tags.
TEST_F(SourceDispatch, LogsTheHandlersWayThroughATriplet)
{
    TW_STATUS answer{};
    send({DG_CONTROL, DAT_STATUS, MSG_GET}, &answer);
    send({DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET}, record);
    // The result is ignored; only the log lines matter.
    send({DG_CONTROL, DAT_XFERGROUP, MSG_SET}, nullptr);

    const std::string log = home.LogText();
    EXPECT_NE(log.find("[info]\nCTWAINDS_Base::DS_Entry  DG_CONTROL:DAT_STATUS\r\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("[info]Enter CTWAINDS_Base::dat_status\r\n"), std::string::npos);
    EXPECT_NE(log.find("[info]\n\tCTWAINDS_Base::dat_status MSG_GET\r\n"), std::string::npos);
    EXPECT_NE(log.find("[info]Leave CTWAINDS_Base::dat_status SUCCESS\r\n"), std::string::npos);
    EXPECT_NE(log.find("[error]DAT_IMAGELAYOUT called but we don't support ICAP_FRAMES\r\n"),
              std::string::npos);
    // A refused null transfer group leaves no closing line.
    EXPECT_NE(log.find("[info]Enter CTWAINDS_Base::dat_xfergroup\r\n"), std::string::npos);
    // The null record is refused inside dat_xfergroup, after its Enter line, unlike the native
    // transfer refusal below.
    EXPECT_EQ(log.find("Leave CTWAINDS_Base::dat_xfergroup"), std::string::npos);
}

TEST_F(SourceDispatch, NativeTransferWithoutAHandleIsRefusedBeforeTheHandler)
{
    // State 6 means the refusal cannot come from a wrong state; the missing Enter line shows the
    // null handle is caught before dat_imagenativexfer runs.
    source.setState(dsState_XferReady);
    EXPECT_EQ(send({DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET}, nullptr), TWRC_FAILURE);
    EXPECT_EQ(status(), TWCC_BADVALUE);
    EXPECT_EQ(home.LogText().find("Enter CTWAINDS_Base::dat_imagenativexfer"), std::string::npos);
}

} // namespace
