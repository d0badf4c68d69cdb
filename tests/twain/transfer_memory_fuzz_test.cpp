// Memory transfers fed random records through the dispatcher: odd lengths, any flags, missing
// memory, aborted images. Nothing may crash or write outside the bytes the application offered,
// and every image that completes must arrive whole. Meant for the AddressSanitizer build too.
#include "tests/twain/TransferTest.h"

#include <algorithm>
#include <random>
#include <string>

namespace
{

using namespace transfertest;

// The bytes past the offered length that must stay at kUntouched; any write past the buffer's end
// changes one of them.
constexpr std::size_t kGuard = 32;
constexpr unsigned char kUntouched = 0xEE;

class MemoryFuzz : public TransferTest
{
};

// Twelve fixed seeds make every run draw the same sequence, so a failing seed can be rerun.
TEST_F(MemoryFuzz, RandomRecordsNeverWriteOutsideTheBufferAndCompleteImagesArriveWhole)
{
    for (unsigned seed = 1; seed <= 12; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        // pick(n) draws uniformly from 0 to n - 1; every n passed here is at least 2.
        auto pick = [&](std::uint32_t below)
        { return std::uniform_int_distribution<std::uint32_t>(0, below - 1)(random); };

        // 8 or 16 bits per pixel, with sizes of 1 to 40 and 1 to 12.
        const Image image{pick(2) == 0 ? 8 : 16, 1 + static_cast<int>(pick(40)),
                          1 + static_cast<int>(pick(12))};
        TW_PENDINGXFERS reset{};
        // The result is ignored: on the first seed nothing is pending yet.
        send(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &reset); // the previous seed's image is over
        source.setState(dsState_XferReady);
        source.setImage(image.width, image.height, image.bitsPerPixel);
        // 1000 further images keep a transfer pending after each completed image, so all 300 calls
        // can keep transferring.
        source.imagesAfterThis = 1000;
        // padded is the row length a memory transfer writes, and rowBytes is the image's own row
        // length; only the first rowBytes of each padded row are compared.
        const std::size_t padded = paddedRow(image);
        const std::size_t rowBytes = source.rowBytes();
        std::vector<unsigned char> expected = source.expectedImage();
        std::vector<unsigned char> assembled(expected.size(), 0);
        // The row the next strip must start at; it goes back to 0 whenever an image ends or is
        // aborted.
        std::uint32_t nextRow = 0;

        for (int call = 0; call < 300; ++call)
        {
            // Now and then the application ends or resets the transfer in the middle.
            const std::uint32_t action = pick(40);
            // One call in twenty ends or resets the transfer. The source is then put back in
            // dsState_XferReady, and a fresh expected image is taken.
            if (action == 0 || action == 1)
            {
                TW_PENDINGXFERS xfers{};
                send(DG_CONTROL, DAT_PENDINGXFERS, action == 0 ? MSG_ENDXFER : MSG_RESET, &xfers);
                source.setState(dsState_XferReady);
                expected = source.expectedImage();
                nextRow = 0;
                continue;
            }

            // Lengths at the edges of one and two padded rows, a random length up to three whole
            // images plus 8 bytes, and a whole image plus 0 to 4 bytes.
            const std::uint32_t lengths[] = {
                0,
                1,
                static_cast<std::uint32_t>(padded - 1),
                static_cast<std::uint32_t>(padded),
                static_cast<std::uint32_t>(padded + 1),
                static_cast<std::uint32_t>(2 * padded - 1),
                static_cast<std::uint32_t>(pick(3 * static_cast<std::uint32_t>(padded * image.height) + 8)),
                static_cast<std::uint32_t>(padded * image.height + pick(5))};
            const std::uint32_t length = lengths[pick(8)];
            // The last choice takes random bits with both TWMF_POINTER and TWMF_HANDLE cleared.
            const std::uint32_t flagChoices[] = {0,
                                                 TWMF_POINTER,
                                                 TWMF_HANDLE,
                                                 TWMF_APPOWNS | TWMF_POINTER,
                                                 TWMF_APPOWNS | TWMF_HANDLE,
                                                 TWMF_DSOWNS | TWMF_DSMOWNS,
                                                 static_cast<std::uint32_t>(random()) &
                                                     ~std::uint32_t(TWMF_POINTER | TWMF_HANDLE)};
            std::uint32_t flags = flagChoices[pick(7)];
            // The memory is a handle only when TWMF_HANDLE is set without TWMF_POINTER; with
            // neither bit or both, it is plain memory.
            const bool bHandle = (flags & TWMF_HANDLE) != 0 && (flags & TWMF_POINTER) == 0;

            std::vector<unsigned char> own;
            TW_HANDLE handle = nullptr;
            unsigned char* bytes = nullptr;
            TW_MEMREF mem = nullptr;
            // One call in eight offers null memory while the record still gives the full length.
            const bool bNullMemory = pick(8) == 0;
            if (bHandle)
            {
                // The guard is allocated inside the handle too, and manager.block gives the bytes
                // behind the handle so they can be checked.
                handle = _DSM_Alloc(length + kGuard);
                bytes = const_cast<unsigned char*>(manager.block(handle)->data());
                mem = bNullMemory ? nullptr : handle;
            }
            else
            {
                own.resize(length + kGuard);
                bytes = own.data();
                mem = bNullMemory ? nullptr : own.data();
            }
            // Both the offered bytes and the guard start at kUntouched, so any byte the source
            // writes can be seen.
            std::fill_n(bytes, length + kGuard, kUntouched);

            TW_IMAGEMEMXFER record{};
            record.Memory = {flags, length, mem};
            // One call in thirty sends no record at all.
            const bool bNullRecord = pick(30) == 0;
            const TW_UINT16 twrc = send(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, bNullRecord ? nullptr : &record);

            const Strip got = stripOf(record);
            // Everything from the reported byte count to the end of the guard must still hold
            // kUntouched.
            const auto firstTouched = std::find_if(bytes + got.bytesWritten, bytes + length + kGuard,
                                                   [](unsigned char b) { return b != kUntouched; });
            ASSERT_EQ(firstTouched, bytes + length + kGuard)
                << "call " << call << ": byte " << (firstTouched - bytes) << " written, length " << length;
            if (twrc == TWRC_SUCCESS || twrc == TWRC_XFERDONE)
            {
                // A success with no record or no memory fails the test.
                ASSERT_FALSE(bNullRecord || bNullMemory);
                ASSERT_LE(got.bytesWritten, length);
                // Only whole padded rows may be written. Each strip must continue at the row where
                // the previous one stopped and must not pass the image's height.
                ASSERT_EQ(got.bytesWritten, got.rows * padded);
                ASSERT_EQ(got.yOffset, nextRow);
                ASSERT_LE(got.yOffset + got.rows, static_cast<std::uint32_t>(image.height));
                // Each padded row is copied without its padding into the tightly packed assembled
                // image.
                for (std::uint32_t row = 0; row < got.rows; ++row)
                    std::copy_n(bytes + row * padded, rowBytes,
                                assembled.begin() + (got.yOffset + row) * rowBytes);
                nextRow += got.rows;
                // At TWRC_XFERDONE every row has arrived, and the assembled image must equal the
                // expected one before the next image starts.
                if (twrc == TWRC_XFERDONE)
                {
                    ASSERT_EQ(nextRow, static_cast<std::uint32_t>(image.height));
                    ASSERT_EQ(assembled, expected) << "call " << call;
                    std::fill(assembled.begin(), assembled.end(), 0);
                    endTransfer();
                    source.setState(dsState_XferReady);
                    expected = source.expectedImage();
                    nextRow = 0;
                }
            }
            else
            {
                // Every other answer must be TWRC_FAILURE with TWCC_BADVALUE or TWCC_SEQERROR.
                ASSERT_EQ(twrc, TWRC_FAILURE) << "call " << call;
                const TW_UINT16 condition = status();
                ASSERT_TRUE(condition == TWCC_BADVALUE || condition == TWCC_SEQERROR) << condition;
            }
            // The handle is freed after every call, so the checks at the end see each allocation
            // released.
            if (handle != nullptr)
                _DSM_Free(handle);
        }
    }
    // Across all seeds, every lock was matched by an unlock and no unknown handle reached the
    // manager.
    EXPECT_EQ(manager.locks, manager.unlocks);
    EXPECT_EQ(manager.unknownHandles, 0);
}

} // namespace
