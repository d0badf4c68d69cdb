// The fixture of the transfer tests: the image source in state 6 behind a fake manager whose memory
// it uses, and the application's side of the triplets.
#pragma once

#include "tests/support/FakeManager.h"
#include "tests/twain/ImageSource.h"
#include "tests/support/TempHome.h"
#include "twain/DSMInterface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace transfertest
{

inline std::uint16_t u16At(const std::vector<unsigned char>& bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

inline std::uint32_t u32At(const std::vector<unsigned char>& bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(u16At(bytes, offset)) |
           static_cast<std::uint32_t>(u16At(bytes, offset + 2)) << 16;
}

inline std::vector<unsigned char> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fields of a memory-transfer record, copied out of the packed record (its fields may sit at
// addresses unfit for a reference to their type).
struct Strip
{
    TW_UINT16 compression;
    TW_UINT32 bytesPerRow;
    TW_UINT32 columns;
    TW_UINT32 rows;
    TW_UINT32 xOffset;
    TW_UINT32 yOffset;
    TW_UINT32 bytesWritten;
};

inline Strip stripOf(const TW_IMAGEMEMXFER& r)
{
    return {r.Compression, r.BytesPerRow, r.Columns, r.Rows, r.XOffset, r.YOffset, r.BytesWritten};
}

// One image description of the tables.
struct Image
{
    int bitsPerPixel;
    int width;
    int height;
};

inline std::string describe(const Image& image)
{
    return std::to_string(image.bitsPerPixel) + " bits, " + std::to_string(image.width) + " x " +
           std::to_string(image.height);
}

// Rows padded to 4 bytes and rows not padded, at both depths.
inline const std::vector<Image>& imageTable()
{
    static const std::vector<Image> images = {
        {8, 4, 3}, {8, 5, 3}, {8, 7, 2}, {8, 1001, 3}, {16, 2, 3}, {16, 3, 3}, {16, 1001, 2},
    };
    return images;
}

inline std::size_t paddedRow(const Image& image)
{
    return ((static_cast<std::size_t>(image.bitsPerPixel) * image.width + 31) / 32) * 4;
}

class TransferTest : public ::testing::Test
{
protected:
    TransferTest()
    {
        TW_ENTRYPOINT entryPoints = manager.entryPoints();
        setEntryPoints(&entryPoints);
        app.Id = 7;
        source.setState(dsState_XferReady);
    }

    TW_UINT16 send(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, void* pData)
    {
        return source.DS_Entry(&app, DG, DAT, MSG, pData);
    }

    TW_UINT16 status()
    {
        TW_STATUS answer{};
        EXPECT_EQ(source.DS_Entry(&app, DG_CONTROL, DAT_STATUS, MSG_GET, &answer), TWRC_SUCCESS);
        return answer.ConditionCode;
    }

    TW_UINT16 endTransfer()
    {
        TW_PENDINGXFERS xfers{};
        return send(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &xfers);
    }

    // A native transfer through the dispatcher; the bitmap's bytes land in `bitmap` and the
    // handle is freed as the application would.
    TW_UINT16 transferNative(std::vector<unsigned char>& bitmap)
    {
        TW_MEMREF hBitmap = nullptr;
        const TW_UINT16 twrc = send(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &hBitmap);
        bitmap = take(hBitmap);
        return twrc;
    }

    // The bytes of a handle the application received, which is then freed.
    std::vector<unsigned char> take(TW_HANDLE handle)
    {
        std::vector<unsigned char> bytes;
        if (handle == nullptr)
            return bytes;
        const std::vector<unsigned char>* block = manager.block(handle);
        if (block != nullptr)
            bytes = *block;
        _DSM_Free(handle);
        return bytes;
    }

    qvtest::TempHome home{qvtest::TempHome::LogFile::Present};
    FakeManager manager;
    ImageSource source;
    TW_IDENTITY app{};
};

} // namespace transfertest
