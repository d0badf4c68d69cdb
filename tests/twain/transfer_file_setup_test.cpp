// The file-transfer setup: the name and format of the next file transfer, their defaults, the
// states each operation takes, and names and formats that must be refused or bounded.
#include "tests/twain/TransferTest.h"

#include <string>

namespace
{

using namespace transfertest;

// Every test starts in dsState_Open, where all four setup messages are accepted.
class FileSetup : public TransferTest
{
protected:
    FileSetup() { source.setState(dsState_Open); }

    // Sends DAT_SETUPFILEXFER with the given message through the dispatcher, so the state and
    // record checks under test are the dispatcher's own.
    TW_UINT16 setup(TW_UINT16 msg, TW_SETUPFILEXFER* pSetup)
    {
        return send(DG_CONTROL, DAT_SETUPFILEXFER, msg, pSetup);
    }

    // Sets VRefNum to 77 so a test can see whether the source writes it. strncpy into the zeroed
    // field always leaves its last byte as a terminator.
    TW_SETUPFILEXFER record(const std::string& name, TW_UINT16 format)
    {
        TW_SETUPFILEXFER r{};
        std::strncpy(r.FileName, name.c_str(), sizeof(r.FileName) - 1);
        r.Format = format;
        r.VRefNum = 77;
        return r;
    }

    // Reads the stored name with MSG_GET; strnlen bounds the length by the field, so an
    // unterminated name is not read past its end.
    std::string currentName()
    {
        TW_SETUPFILEXFER r{};
        EXPECT_EQ(setup(MSG_GET, &r), TWRC_SUCCESS);
        return std::string(r.FileName, strnlen(r.FileName, sizeof(r.FileName)));
    }
};

TEST_F(FileSetup, SetGetAndResetTheNameAndFormat)
{
    TW_SETUPFILEXFER r = record("/tmp/scan.tif", TWFF_TIFF);
    ASSERT_EQ(setup(MSG_SET, &r), TWRC_SUCCESS);

    // Prefilled with an empty name and format 99, so any value the source does not write would
    // show.
    TW_SETUPFILEXFER got = record("", 99);
    ASSERT_EQ(setup(MSG_GET, &got), TWRC_SUCCESS);
    EXPECT_STREQ(got.FileName, "/tmp/scan.tif");
    EXPECT_EQ(got.Format, TWFF_TIFF);
    EXPECT_EQ(got.VRefNum, 77) << "VRefNum is never written";

    // MSG_GETDEFAULT answers sample.bmp as BMP. MSG_RESET answers the same and also makes it the
    // stored name, as currentName shows.
    TW_SETUPFILEXFER def = record("", 99);
    ASSERT_EQ(setup(MSG_GETDEFAULT, &def), TWRC_SUCCESS);
    EXPECT_STREQ(def.FileName, "sample.bmp");
    EXPECT_EQ(def.Format, TWFF_BMP);

    TW_SETUPFILEXFER reset = record("", 99);
    ASSERT_EQ(setup(MSG_RESET, &reset), TWRC_SUCCESS);
    EXPECT_STREQ(reset.FileName, "sample.bmp");
    EXPECT_EQ(reset.Format, TWFF_BMP);
    EXPECT_EQ(currentName(), "sample.bmp");
}

// GET, GETDEFAULT and SET are accepted in states Open to XferReady, and RESET only in Open. A
// refusal answers TWRC_FAILURE with TWCC_SEQERROR, and no message changes the state.
TEST_F(FileSetup, TakesEachOperationOnlyInItsStates)
{
    struct Operation
    {
        TW_UINT16 msg;
        const char* name;
        bool bFrom4To6; // else state 4 only
    };
    const Operation operations[] = {{MSG_GET, "get", true},
                                    {MSG_GETDEFAULT, "get default", true},
                                    {MSG_SET, "set", true},
                                    {MSG_RESET, "reset", false}};
    for (const Operation& op : operations)
        for (DS_State state :
             {dsState_Loaded, dsState_Open, dsState_Enabled, dsState_XferReady, dsState_Xferring})
        {
            SCOPED_TRACE(std::string(op.name) + " in state " + std::to_string(state));
            source.setState(state);
            TW_SETUPFILEXFER r = record("name.bmp", TWFF_BMP);
            const bool bAllowed =
                op.bFrom4To6 ? state >= dsState_Open && state <= dsState_XferReady : state == dsState_Open;
            EXPECT_EQ(setup(op.msg, &r), bAllowed ? TWRC_SUCCESS : TWRC_FAILURE);
            EXPECT_EQ(status(), bAllowed ? TWCC_SUCCESS : TWCC_SEQERROR);
            EXPECT_EQ(source.state(), state);
        }
}

// A null record gives TWCC_BADVALUE for every message. Once ICAP_IMAGEFILEFORMAT is dropped, every
// message fails with TWCC_BADPROTOCOL instead.
TEST_F(FileSetup, RefusesAMissingRecordAndAMissingFormatCapability)
{
    for (TW_UINT16 msg : {MSG_GET, MSG_GETDEFAULT, MSG_SET, MSG_RESET})
    {
        SCOPED_TRACE(msg);
        EXPECT_EQ(setup(msg, nullptr), TWRC_FAILURE);
        EXPECT_EQ(status(), TWCC_BADVALUE);
    }
    source.dropCapability(ICAP_IMAGEFILEFORMAT);
    for (TW_UINT16 msg : {MSG_GET, MSG_GETDEFAULT, MSG_SET, MSG_RESET})
    {
        SCOPED_TRACE(msg);
        TW_SETUPFILEXFER r = record("name.bmp", TWFF_BMP);
        EXPECT_EQ(setup(msg, &r), TWRC_FAILURE);
        EXPECT_EQ(status(), TWCC_BADPROTOCOL);
    }
}

TEST_F(FileSetup, AFormatTheSourceDoesNotOfferIsRefusedAndChangesNothing)
{
    // A format outside those the source offers gives TWRC_CHECKSTATUS with TWCC_BADVALUE, and the
    // stored name and format stay at their defaults.
    TW_SETUPFILEXFER r = record("/tmp/scan.png", 7); // TWFF_PNG
    EXPECT_EQ(setup(MSG_SET, &r), TWRC_CHECKSTATUS);
    EXPECT_EQ(status(), TWCC_BADVALUE);
    TW_SETUPFILEXFER got{};
    ASSERT_EQ(setup(MSG_GET, &got), TWRC_SUCCESS);
    EXPECT_STREQ(got.FileName, "sample.bmp");
    EXPECT_EQ(got.Format, TWFF_BMP);
}

TEST_F(FileSetup, ANameIsReadWithinItsField)
{
    // 300 characters offered: the field holds 255 and its terminator.
    const std::string longName = "/tmp/" + std::string(295, 'n');
    TW_SETUPFILEXFER r = record(longName, TWFF_BMP);
    ASSERT_EQ(setup(MSG_SET, &r), TWRC_SUCCESS);
    // record's strncpy already cuts the 300 characters to 255, and the source stores all of them.
    EXPECT_EQ(currentName(), longName.substr(0, 255));

    // A field filled to its last byte without a terminator.
    TW_SETUPFILEXFER full{};
    // Every byte, the last included, is 'f'. The source must stop at the field's end and keep 255
    // of them.
    std::memset(full.FileName, 'f', sizeof(full.FileName));
    full.Format = TWFF_TIFF;
    ASSERT_EQ(setup(MSG_SET, &full), TWRC_SUCCESS);
    EXPECT_EQ(currentName(), std::string(255, 'f'));
}

} // namespace
