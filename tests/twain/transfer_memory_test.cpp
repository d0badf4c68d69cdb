// Memory transfers: strips of padded rows into the application's buffer for every buffer size,
// by pointer and by handle, reassembled to the image; refusals; retries and aborted images.
#include "tests/twain/TransferTest.h"

#include <algorithm>
#include <string>

namespace
{

using namespace transfertest;

// Guard bytes allocated behind the offered length; transferImage scans them after each strip, so a
// write past Memory.Length shows up as a changed byte instead of going unseen.
constexpr std::size_t kGuard = 16;
// Fill value for the whole buffer before each strip; a pad or guard byte still holding it proves
// the source did not write there.
constexpr unsigned char kUntouched = 0xEE;

// Fixture over TransferTest whose helpers run in order: makeBuffer, then strip or transferImage
// for each image, then release before the transfer ends, so the manager's lock and unlock counts
// can be compared at the end of a test.
class MemoryTransfer : public TransferTest
{
protected:
    // The application's buffer: `length` bytes it offers plus guard bytes behind them, by pointer
    // (its own memory) or by a handle of the manager.
    struct Buffer
    {
        // TWMF_ flags copied into every record; only the TWMF_HANDLE bit decides how makeBuffer
        // allocates.
        TW_UINT32 flags;
        // Bytes offered in Memory.Length; the allocation is this plus kGuard, e.g. 27 offered
        // gives 43 allocated.
        TW_UINT32 length;
        // Backing store of a pointer buffer; stays empty for a handle buffer.
        std::vector<unsigned char> own;
        // Set only for a handle buffer; release frees it and resets it to null.
        TW_HANDLE handle = nullptr;
    };

    // Allocates length plus kGuard bytes either through _DSM_Alloc or in the vector; the contents
    // are left to strip, which fills them before every request.
    Buffer makeBuffer(TW_UINT32 flags, TW_UINT32 length)
    {
        Buffer buffer{flags, length, {}, nullptr};
        if (flags & TWMF_HANDLE)
            buffer.handle = _DSM_Alloc(length + kGuard);
        else
            buffer.own.resize(length + kGuard);
        return buffer;
    }

    // A handle buffer is read through the manager's block for that handle, so the test sees the
    // bytes the source wrote into the handle; a pointer buffer gives the vector's data.
    unsigned char* bytesOf(Buffer& buffer)
    {
        return buffer.handle != nullptr ? const_cast<unsigned char*>(manager.block(buffer.handle)->data())
                                        : buffer.own.data();
    }

    // One strip: the buffer is filled with kUntouched first.
    TW_UINT16 strip(Buffer& buffer, TW_IMAGEMEMXFER& record)
    {
        // Resets offered and guard bytes before every call, so each check in transferImage judges
        // only what this strip wrote.
        std::fill_n(bytesOf(buffer), buffer.length + kGuard, kUntouched);
        // Clears the output fields left by the previous strip so stale values cannot pass the
        // checks.
        record = {};
        record.Memory.Flags = buffer.flags;
        record.Memory.Length = buffer.length;
        // The record carries the handle itself for a handle buffer and the raw address for a
        // pointer buffer, matching the flags set above.
        record.Memory.TheMem = buffer.handle != nullptr ? buffer.handle : buffer.own.data();
        return send(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &record);
    }

    // Strips until the image is done, each checked; the image as the application puts it together.
    std::vector<unsigned char> transferImage(Buffer& buffer, const Image& image, int* pCalls = nullptr)
    {
        // rowBytes is the unpadded row the source produces; padded is the row length each strip
        // must use, and the difference is the pad that must stay untouched.
        const std::size_t rowBytes = source.rowBytes();
        const std::size_t padded = paddedRow(image);
        // Zero-filled, so a row no strip delivered makes the comparison with the expected image
        // fail.
        std::vector<unsigned char> assembled(rowBytes * image.height, 0);
        TW_UINT32 nextRow = 0;
        int calls = 0;
        // Ends on TWRC_XFERDONE, on any answer other than success or done, or after image.height +
        // 2 calls, which stops a source that keeps answering success without finishing.
        for (;;)
        {
            TW_IMAGEMEMXFER record{};
            const TW_UINT16 twrc = strip(buffer, record);
            ++calls;
            if (twrc != TWRC_SUCCESS && twrc != TWRC_XFERDONE)
            {
                ADD_FAILURE() << "strip " << calls << " answered " << twrc << " condition " << status();
                break;
            }
            // The source stays in state 7 after every strip, the last one included; only ending
            // the transfer moves it on.
            EXPECT_EQ(source.state(), dsState_Xferring);
            const Strip got = stripOf(record);
            EXPECT_EQ(got.compression, TWCP_NONE);
            EXPECT_EQ(got.bytesPerRow, padded);
            EXPECT_EQ(got.columns, static_cast<TW_UINT32>(image.width));
            EXPECT_EQ(got.xOffset, 0u);
            // Strips must be contiguous and in order: each starts at the sum of the rows of all
            // earlier strips.
            EXPECT_EQ(got.yOffset, nextRow);
            EXPECT_GE(got.rows, 1u);
            // Only whole padded rows are written, and never more than the offered length; e.g. a 3
            // * padded + 3 buffer gets 3 rows, leaving its last 3 bytes to the untouched check
            // below.
            EXPECT_EQ(got.bytesWritten, got.rows * padded);
            EXPECT_LE(got.bytesWritten, buffer.length);
            const unsigned char* bytes = bytesOf(buffer);
            // Bounded by the image height as well, so a strip claiming too many rows cannot write
            // past the assembled image.
            for (TW_UINT32 row = 0; row < got.rows && got.yOffset + row < TW_UINT32(image.height); ++row)
            {
                // Only the image bytes of each row go into the result; the pad bytes after them
                // are checked instead of copied.
                std::copy_n(bytes + row * padded, rowBytes,
                            assembled.begin() + (got.yOffset + row) * rowBytes);
                for (std::size_t pad = rowBytes; pad < padded; ++pad)
                    EXPECT_EQ(bytes[row * padded + pad], kUntouched) << "pad byte written";
            }
            // Scans from the end of the written rows through the guard bytes; the index of the
            // first changed byte goes into the failure message.
            const auto written = std::find_if(bytes + got.bytesWritten, bytes + buffer.length + kGuard,
                                              [](unsigned char b) { return b != kUntouched; });
            EXPECT_EQ(written, bytes + buffer.length + kGuard)
                << "byte " << (written - bytes) << " behind the strip written";
            nextRow += got.rows;
            // Only the strip that reaches the last row may answer TWRC_XFERDONE; e.g. 5 rows in
            // strips of 3: the first ends at row 3 with success, the second reaches 5 and must be
            // done.
            const bool bLast = nextRow >= TW_UINT32(image.height);
            EXPECT_EQ(twrc, bLast ? TWRC_XFERDONE : TWRC_SUCCESS);
            // Each strip must carry at least one row, so more than height + 1 calls means the loop
            // is making no progress.
            if (twrc == TWRC_XFERDONE || calls > image.height + 1)
                break;
        }
        // The source's scan line is back at 0 once the last strip is out.
        EXPECT_EQ(source.destScanLine(), 0);
        if (pCalls != nullptr)
            *pCalls = calls;
        return assembled;
    }

    // Only handle buffers are freed here; the vector of a pointer buffer frees itself. With the
    // handle nulled, a second release frees nothing.
    void release(Buffer& buffer)
    {
        if (buffer.handle != nullptr)
            _DSM_Free(buffer.handle);
        buffer.handle = nullptr;
    }
};

// Every image of the table with three buffer sizes, by pointer and by handle; each iteration
// starts again in state 6 and ends with endTransfer, so no image carries state into the next.
TEST_F(MemoryTransfer, StripsReassembleToTheImageForEveryBufferSize)
{
    struct Size
    {
        const char* name;
        std::size_t (*length)(const Image&);
    };
    // One row per strip; three rows plus three bytes, where the rest must stay unused; and one
    // strip holding the whole image with spare bytes.
    const Size sizes[] = {
        {"one row", [](const Image& i) { return paddedRow(i); }},
        {"three rows and an odd rest", [](const Image& i) { return 3 * paddedRow(i) + 3; }},
        {"larger than the image", [](const Image& i) { return paddedRow(i) * i.height + 7; }},
    };
    for (TW_UINT32 flags : {TWMF_APPOWNS | TWMF_POINTER, TWMF_APPOWNS | TWMF_HANDLE})
        for (const Image& image : imageTable())
            for (const Size& size : sizes)
            {
                SCOPED_TRACE(describe(image) + ", " + size.name +
                             (flags & TWMF_HANDLE ? ", by handle" : ", by pointer"));
                source.setState(dsState_XferReady);
                source.setImage(image.width, image.height, image.bitsPerPixel);
                // Taken before the transfer, so nothing the strips do can change it.
                const std::vector<unsigned char> expected = source.expectedImage();
                const int waitsBefore = source.waits;
                Buffer buffer = makeBuffer(flags, static_cast<TW_UINT32>(size.length(image)));
                int calls = 0;
                EXPECT_EQ(transferImage(buffer, image, &calls), expected);
                // Rows per strip is the offered length divided by the padded row; the call count
                // is the height divided by that, rounded up, e.g. height 7 in strips of 3 needs 3
                // calls.
                const std::size_t rowsPerStrip = size.length(image) / paddedRow(image);
                EXPECT_EQ(calls, static_cast<int>((image.height + rowsPerStrip - 1) / rowsPerStrip));
                // The source waits for its image once for the whole image, not once per strip.
                EXPECT_EQ(source.waits, waitsBefore + 1);
                // Freed before endTransfer; the lock and unlock counts are compared only after the
                // loop.
                release(buffer);
                EXPECT_EQ(endTransfer(), TWRC_SUCCESS);
            }
    // Every manager lock during the loop was matched by an unlock, and no handle went
    // unrecognised.
    EXPECT_EQ(manager.locks, manager.unlocks);
    EXPECT_EQ(manager.unknownHandles, 0);
}

// The too-short buffer neither starts nor counts a transfer: a good buffer afterwards still gets
// the whole image with one wait and one count.
TEST_F(MemoryTransfer, ABufferShorterThanARowFailsAndTheRetrySendsTheImagePreparedOnce)
{
    for (const Image& image : imageTable())
    {
        SCOPED_TRACE(describe(image));
        source.setState(dsState_XferReady);
        source.setImage(image.width, image.height, image.bitsPerPixel);
        const int waitsBefore = source.waits;
        const int counterBefore = source.imageCounter();

        // One byte short of a padded row, so not even one row fits.
        Buffer tooShort =
            makeBuffer(TWMF_APPOWNS | TWMF_POINTER, static_cast<TW_UINT32>(paddedRow(image) - 1));
        TW_IMAGEMEMXFER record{};
        // The refusal leaves the source in state 6 and the whole buffer, guard bytes included,
        // still holding the fill from strip.
        EXPECT_EQ(strip(tooShort, record), TWRC_FAILURE);
        EXPECT_EQ(status(), TWCC_BADVALUE);
        EXPECT_EQ(source.state(), dsState_XferReady);
        EXPECT_TRUE(std::all_of(tooShort.own.begin(), tooShort.own.end(),
                                [](unsigned char b) { return b == kUntouched; }));

        Buffer oneRow = makeBuffer(TWMF_APPOWNS | TWMF_POINTER, static_cast<TW_UINT32>(paddedRow(image)));
        EXPECT_EQ(transferImage(oneRow, image), source.expectedImage());
        // One wait and one count in total show the retry reused the image prepared for the refused
        // request.
        EXPECT_EQ(source.waits, waitsBefore + 1);
        EXPECT_EQ(source.imageCounter(), counterBefore + 1);
        EXPECT_EQ(endTransfer(), TWRC_SUCCESS);
    }
}

// Two one-row strips send the first two rows, then the pending-transfers message ends the image;
// the next transfer must start again at row 0 with a fresh wait.
TEST_F(MemoryTransfer, AnAbortedImageIsFollowedByTheNextFromItsFirstRow)
{
    struct Abort
    {
        const char* name;
        TW_UINT16 msg;
    };
    for (const Abort& abort : {Abort{"end of transfer", MSG_ENDXFER}, Abort{"reset", MSG_RESET}})
    {
        SCOPED_TRACE(abort.name);
        const Image image{16, 3, 5};
        source.setState(dsState_XferReady);
        source.setImage(image.width, image.height, image.bitsPerPixel);
        // One more image is pending, so ending this one leads to another rather than to the end of
        // the batch.
        source.imagesAfterThis = 1;
        Buffer oneRow = makeBuffer(TWMF_APPOWNS | TWMF_POINTER, static_cast<TW_UINT32>(paddedRow(image)));
        TW_IMAGEMEMXFER record{};
        ASSERT_EQ(strip(oneRow, record), TWRC_SUCCESS);
        ASSERT_EQ(strip(oneRow, record), TWRC_SUCCESS);
        // The second strip started at row 1, so the image was left half sent when it was ended.
        EXPECT_EQ(stripOf(record).yOffset, 1u);

        TW_PENDINGXFERS xfers{};
        ASSERT_EQ(send(DG_CONTROL, DAT_PENDINGXFERS, abort.msg, &xfers), TWRC_SUCCESS);
        // Ending the transfer resets the scan line, which transferImage then checks through the
        // first strip's yOffset of 0.
        EXPECT_EQ(source.destScanLine(), 0);
        // After a reset the source is enabled again until its next transfer-ready.
        source.setState(dsState_XferReady);
        const int waitsBefore = source.waits;
        EXPECT_EQ(transferImage(oneRow, image), source.expectedImage());
        EXPECT_EQ(source.waits, waitsBefore + 1) << "the next image was waited for";
        EXPECT_EQ(endTransfer(), TWRC_SUCCESS);
    }
}

TEST_F(MemoryTransfer, RefusesRecordsWithoutAUsableBufferBeforeTouchingTheImage)
{
    const Image image{8, 5, 3};
    source.setImage(image.width, image.height, image.bitsPerPixel);
    // The application's own 64 bytes, filled so any write by a refused request shows.
    std::vector<unsigned char> own(64, kUntouched);
    // A real handle of 64 bytes, used at the end to show a good record still gets the image.
    TW_HANDLE managed = _DSM_Alloc(64);
    TW_HANDLE stranger = reinterpret_cast<TW_HANDLE>(0x7771); // never made by the manager
    struct Case
    {
        const char* name;
        TW_UINT32 flags;
        TW_MEMREF mem;
    };
    // Each record lacks a usable buffer: no pointer or handle flag, a null address under either
    // flag, or a handle unknown to the manager.
    const Case cases[] = {
        {"neither pointer nor handle", TWMF_APPOWNS, own.data()},
        {"null pointer", TWMF_APPOWNS | TWMF_POINTER, nullptr},
        {"null handle", TWMF_APPOWNS | TWMF_HANDLE, nullptr},
        {"handle the manager does not know", TWMF_APPOWNS | TWMF_HANDLE, stranger},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TW_IMAGEMEMXFER record{};
        record.Memory = {c.flags, 64, c.mem};
        EXPECT_EQ(send(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &record), TWRC_FAILURE);
        EXPECT_EQ(status(), TWCC_BADVALUE);
        EXPECT_EQ(source.state(), dsState_XferReady);
        // A refused record reports no bytes written.
        EXPECT_EQ(stripOf(record).bytesWritten, 0u);
    }
    // No refused record wrote into the application's memory.
    EXPECT_TRUE(std::all_of(own.begin(), own.end(), [](unsigned char b) { return b == kUntouched; }));
    // The image was prepared once; a good buffer now gets it whole.
    EXPECT_EQ(source.waits, 1);
    TW_IMAGEMEMXFER record{};
    record.Memory = {TWMF_APPOWNS | TWMF_HANDLE, 64, managed};
    // The 64-byte block takes the image in a single strip, which must therefore be the last.
    EXPECT_EQ(send(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &record), TWRC_XFERDONE);
    EXPECT_EQ(stripOf(record).rows, 3u);
    _DSM_Free(managed);

    // A missing record is refused before anything waits, in state 6 and in state 7 alike.
    EXPECT_EQ(endTransfer(), TWRC_SUCCESS);
    source.setState(dsState_XferReady);
    // Back in state 6 after endTransfer, a null record is refused without a second wait.
    EXPECT_EQ(send(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, nullptr), TWRC_FAILURE);
    EXPECT_EQ(status(), TWCC_BADVALUE);
    EXPECT_EQ(source.waits, 1);
    // The stranger's lock failed, so it was not unlocked either.
    EXPECT_EQ(manager.unknownHandles, 1);
    EXPECT_EQ(manager.locks - 1, manager.unlocks);
}

TEST_F(MemoryTransfer, IsOutOfSequenceOutsideStatesSixAndSevenAndAfterTheLastStrip)
{
    // In states 4 and 5 there is nothing to transfer yet, so the request is out of sequence and
    // nothing waits.
    for (DS_State state : {dsState_Open, dsState_Enabled})
    {
        source.setState(state);
        TW_IMAGEMEMXFER record{};
        EXPECT_EQ(send(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &record), TWRC_FAILURE);
        EXPECT_EQ(status(), TWCC_SEQERROR);
    }
    EXPECT_EQ(source.waits, 0);

    source.setState(dsState_XferReady);
    const Image image{8, 4, 2};
    source.setImage(image.width, image.height, image.bitsPerPixel);
    // 64 bytes hold the whole image, so transferImage ends after one strip.
    Buffer whole = makeBuffer(TWMF_APPOWNS | TWMF_POINTER, 64);
    EXPECT_EQ(transferImage(whole, image), source.expectedImage());
    TW_IMAGEMEMXFER record{};
    // After the last strip the image is spent; asking again is out of sequence and neither waits
    // nor counts a second image.
    EXPECT_EQ(strip(whole, record), TWRC_FAILURE);
    EXPECT_EQ(status(), TWCC_SEQERROR);
    EXPECT_EQ(source.waits, 1);
    EXPECT_EQ(source.imageCounter(), 1);
}

TEST_F(MemoryTransfer, FailuresOfTheWaitAndTheHandOverAreReturnedAsTheyCame)
{
    // wait and handOver are the results the source's wait and hand-over steps are made to give;
    // twrc and condition are what the request must then answer.
    struct Case
    {
        const char* name;
        TW_INT16 wait;
        TW_INT16 handOver;
        TW_UINT16 twrc;
        TW_UINT16 condition;
    };
    const Case cases[] = {
        {"wait cancelled", TWRC_CANCEL, TWRC_SUCCESS, TWRC_CANCEL, TWCC_SUCCESS},
        {"wait failed", TWRC_FAILURE, TWRC_SUCCESS, TWRC_FAILURE, TWCC_OPERATIONERROR},
        {"cancelled at hand-over", TWRC_SUCCESS, TWRC_CANCEL, TWRC_CANCEL, TWCC_SUCCESS},
        {"hand-over failed", TWRC_SUCCESS, TWRC_FAILURE, TWRC_FAILURE, TWCC_SEQERROR},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        source.setState(dsState_XferReady);
        // Results injected for this case only; each case sets its own before sending.
        source.waitResult = c.wait;
        source.transferResult = c.handOver;
        Buffer buffer = makeBuffer(TWMF_APPOWNS | TWMF_POINTER, 256);
        TW_IMAGEMEMXFER record{};
        EXPECT_EQ(strip(buffer, record), c.twrc);
        EXPECT_EQ(status(), c.condition);
        // Whatever went wrong, the source is still in state 6.
        EXPECT_EQ(source.state(), dsState_XferReady);
        TW_PENDINGXFERS xfers{};
        // Clears the pending transfers so the next case begins from the state 6 it sets.
        ASSERT_EQ(send(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &xfers), TWRC_SUCCESS);
    }
}

} // namespace
