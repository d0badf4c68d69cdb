// Compile-time proof of the TWAIN record sizes and field offsets, for 64-bit and 32-bit builds.
// The test script also compiles this file alone with -m32.
#include "twain/twain.h"

#include <cstddef>

namespace
{
// True only where pointers are 8 bytes wide, so every W(a, b) below asserts a in the 64-bit build
// and b in the 32-bit one, and one table serves both builds.
constexpr bool k64 = sizeof(void*) == 8;
// A figure that depends on the width of handles and memory references: 64-bit, [32-bit].
constexpr std::size_t W(std::size_t bits64, std::size_t bits32) { return k64 ? bits64 : bits32; }
} // namespace

// sizeof counts trailing padding, so a size check also fails if the compiler pads the end of a
// record; the message names the type, e.g. "size of TW_FRAME".
#define QV_SIZE(T, n) static_assert(sizeof(T) == (n), "size of " #T)
#define QV_AT(T, f, n) static_assert(offsetof(T, f) == (n), "offset of " #T "::" #f)

QV_SIZE(TW_INT8, 1);
QV_SIZE(TW_INT16, 2);
QV_SIZE(TW_INT32, 4);
QV_SIZE(TW_UINT32, 4);
QV_SIZE(TW_BOOL, 2);
QV_SIZE(TW_HANDLE, W(8, 4));
QV_SIZE(TW_MEMREF, W(8, 4));
QV_SIZE(TW_STR32, 34);
QV_SIZE(TW_STR255, 256);

QV_SIZE(TW_FIX32, 4);
QV_AT(TW_FIX32, Whole, 0);
QV_AT(TW_FIX32, Frac, 2);

QV_SIZE(TW_FRAME, 16);
QV_AT(TW_FRAME, Left, 0);
QV_AT(TW_FRAME, Top, 4);
QV_AT(TW_FRAME, Right, 8);
QV_AT(TW_FRAME, Bottom, 12);

// Four 2-byte fields take 8 bytes and Info, a TW_STR32, takes 34 more: 8 + 34 = 42, with no
// padding up to a multiple of 4.
QV_SIZE(TW_VERSION, 42);
QV_AT(TW_VERSION, MajorNum, 0);
QV_AT(TW_VERSION, MinorNum, 2);
QV_AT(TW_VERSION, Language, 4);
QV_AT(TW_VERSION, Country, 6);
QV_AT(TW_VERSION, Info, 8);

// Id (4) plus Version (42) puts ProtocolMajor at 46. SupportedGroups, 4 bytes wide, then sits at
// 50, which is not a multiple of 4, so the record is packed to 2 bytes. From 54 come three 34-byte
// strings at 54, 88 and 122, ending at 156.
QV_SIZE(TW_IDENTITY, 156);
QV_AT(TW_IDENTITY, Id, 0);
QV_AT(TW_IDENTITY, Version, 4);
QV_AT(TW_IDENTITY, ProtocolMajor, 46);
QV_AT(TW_IDENTITY, ProtocolMinor, 48);
QV_AT(TW_IDENTITY, SupportedGroups, 50);
QV_AT(TW_IDENTITY, Manufacturer, 54);
QV_AT(TW_IDENTITY, ProductFamily, 88);
QV_AT(TW_IDENTITY, ProductName, 122);

// The handle follows two 2-byte fields: 4 + 8 = 12 in the 64-bit build and 4 + 4 = 8 in the 32-bit
// one, with no padding that would move the handle to 8.
QV_SIZE(TW_CAPABILITY, W(12, 8));
QV_AT(TW_CAPABILITY, Cap, 0);
QV_AT(TW_CAPABILITY, ConType, 2);
QV_AT(TW_CAPABILITY, hContainer, 4);

QV_SIZE(TW_ONEVALUE, 6);
QV_AT(TW_ONEVALUE, ItemType, 0);
QV_AT(TW_ONEVALUE, Item, 2);

QV_AT(TW_ENUMERATION, ItemType, 0);
QV_AT(TW_ENUMERATION, NumItems, 2);
QV_AT(TW_ENUMERATION, CurrentIndex, 6);
QV_AT(TW_ENUMERATION, DefaultIndex, 10);
QV_AT(TW_ENUMERATION, ItemList, 14);

QV_AT(TW_ARRAY, ItemType, 0);
QV_AT(TW_ARRAY, NumItems, 2);
QV_AT(TW_ARRAY, ItemList, 6);

QV_SIZE(TW_RANGE, 22);
QV_AT(TW_RANGE, ItemType, 0);
QV_AT(TW_RANGE, MinValue, 2);
QV_AT(TW_RANGE, MaxValue, 6);
QV_AT(TW_RANGE, StepSize, 10);
QV_AT(TW_RANGE, DefaultValue, 14);
QV_AT(TW_RANGE, CurrentValue, 18);

QV_SIZE(TW_USERINTERFACE, W(12, 8));
QV_AT(TW_USERINTERFACE, ShowUI, 0);
QV_AT(TW_USERINTERFACE, ModalUI, 2);
QV_AT(TW_USERINTERFACE, hParent, 4);

QV_SIZE(TW_IMAGEINFO, 42);
QV_AT(TW_IMAGEINFO, XResolution, 0);
QV_AT(TW_IMAGEINFO, YResolution, 4);
QV_AT(TW_IMAGEINFO, ImageWidth, 8);
QV_AT(TW_IMAGEINFO, ImageLength, 12);
QV_AT(TW_IMAGEINFO, SamplesPerPixel, 16);
QV_AT(TW_IMAGEINFO, BitsPerSample, 18);
QV_AT(TW_IMAGEINFO, BitsPerPixel, 34);
QV_AT(TW_IMAGEINFO, Planar, 36);
QV_AT(TW_IMAGEINFO, PixelType, 38);
QV_AT(TW_IMAGEINFO, Compression, 40);

QV_SIZE(TW_IMAGELAYOUT, 28);
QV_AT(TW_IMAGELAYOUT, Frame, 0);
QV_AT(TW_IMAGELAYOUT, DocumentNumber, 16);
QV_AT(TW_IMAGELAYOUT, PageNumber, 20);
QV_AT(TW_IMAGELAYOUT, FrameNumber, 24);

QV_SIZE(TW_PENDINGXFERS, 6);
QV_AT(TW_PENDINGXFERS, Count, 0);
QV_AT(TW_PENDINGXFERS, EOJ, 2);

QV_SIZE(TW_SETUPMEMXFER, 12);
QV_AT(TW_SETUPMEMXFER, MinBufSize, 0);
QV_AT(TW_SETUPMEMXFER, MaxBufSize, 4);
QV_AT(TW_SETUPMEMXFER, Preferred, 8);

QV_SIZE(TW_MEMORY, W(16, 12));
QV_AT(TW_MEMORY, Flags, 0);
QV_AT(TW_MEMORY, Length, 4);
QV_AT(TW_MEMORY, TheMem, 8);

// Memory, a TW_MEMORY, starts at 26, which is not on an 8-byte boundary; 26 + 16 = 42 and 26 + 12
// = 38.
QV_SIZE(TW_IMAGEMEMXFER, W(42, 38));
QV_AT(TW_IMAGEMEMXFER, Compression, 0);
QV_AT(TW_IMAGEMEMXFER, BytesPerRow, 2);
QV_AT(TW_IMAGEMEMXFER, Columns, 6);
QV_AT(TW_IMAGEMEMXFER, Rows, 10);
QV_AT(TW_IMAGEMEMXFER, XOffset, 14);
QV_AT(TW_IMAGEMEMXFER, YOffset, 18);
QV_AT(TW_IMAGEMEMXFER, BytesWritten, 22);
QV_AT(TW_IMAGEMEMXFER, Memory, 26);
// Adding each nested offset to Memory's offset gives the field's byte position in the whole
// record, so TheMem lands at 34 in both builds.
static_assert(offsetof(TW_IMAGEMEMXFER, Memory) + offsetof(TW_MEMORY, Flags) == 26, "Memory.Flags");
static_assert(offsetof(TW_IMAGEMEMXFER, Memory) + offsetof(TW_MEMORY, Length) == 30, "Memory.Length");
static_assert(offsetof(TW_IMAGEMEMXFER, Memory) + offsetof(TW_MEMORY, TheMem) == 34, "Memory.TheMem");

QV_SIZE(TW_SETUPFILEXFER, 260);
QV_AT(TW_SETUPFILEXFER, FileName, 0);
QV_AT(TW_SETUPFILEXFER, Format, 256);
QV_AT(TW_SETUPFILEXFER, VRefNum, 258);

// Size (4 bytes) is followed by five function pointers: 4 + 5 × 8 = 44 with pointers at 4, 12, 20,
// 28 and 36, and 4 + 5 × 4 = 24 in the 32-bit build.
QV_SIZE(TW_ENTRYPOINT, W(44, 24));
QV_AT(TW_ENTRYPOINT, Size, 0);
QV_AT(TW_ENTRYPOINT, DSM_Entry, 4);
QV_AT(TW_ENTRYPOINT, DSM_MemAllocate, W(12, 8));
QV_AT(TW_ENTRYPOINT, DSM_MemFree, W(20, 12));
QV_AT(TW_ENTRYPOINT, DSM_MemLock, W(28, 16));
QV_AT(TW_ENTRYPOINT, DSM_MemUnlock, W(36, 20));

QV_SIZE(TW_CALLBACK, W(14, 10));
QV_AT(TW_CALLBACK, CallBackProc, 0);
QV_AT(TW_CALLBACK, RefCon, W(8, 4));
QV_AT(TW_CALLBACK, Message, W(12, 8));

// In TW_CALLBACK RefCon stays 4 bytes in both builds (Message at 12); here it grows to 8 bytes in
// the 64-bit build, so Message moves to 16 and the size becomes 18.
QV_SIZE(TW_CALLBACK2, W(18, 10));
QV_AT(TW_CALLBACK2, CallBackProc, 0);
QV_AT(TW_CALLBACK2, RefCon, W(8, 4));
QV_AT(TW_CALLBACK2, Message, W(16, 8));

QV_SIZE(TW_EVENT, W(10, 6));
QV_AT(TW_EVENT, pEvent, 0);
QV_AT(TW_EVENT, TWMessage, W(8, 4));

QV_SIZE(TW_STATUS, 4);
QV_AT(TW_STATUS, ConditionCode, 0);
QV_AT(TW_STATUS, Data, 2);

QV_SIZE(TW_CUSTOMDSDATA, W(12, 8));
QV_AT(TW_CUSTOMDSDATA, InfoLength, 0);
QV_AT(TW_CUSTOMDSDATA, hData, 4);

QV_SIZE(TW_INFO, W(16, 12));
QV_AT(TW_INFO, InfoID, 0);
QV_AT(TW_INFO, ItemType, 2);
QV_AT(TW_INFO, NumItems, 4);
QV_AT(TW_INFO, ReturnCode, 6);
QV_AT(TW_INFO, Item, 8);

QV_SIZE(TW_EXTIMAGEINFO, W(20, 16));
QV_AT(TW_EXTIMAGEINFO, NumInfos, 0);
QV_AT(TW_EXTIMAGEINFO, Info, 4);

// The numbering follows TWAIN's state numbers 3 to 7, and the source's log prints states by these
// values.
static_assert(dsState_Loaded == 3 && dsState_Open == 4 && dsState_Enabled == 5 && dsState_XferReady == 6 &&
                  dsState_Xferring == 7,
              "DS_State numbering");
