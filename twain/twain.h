// The TWAIN 2.4 records, codes and entry-point types that cross the boundary with the manager.
#pragma once

#include <cstdint>

// Windows calling conventions have no meaning here.
#define TW_CALLINGSTYLE

// Fixed-width types keep each record the same size on every compiler and platform, which records
// exchanged with outside binaries need. TW_BOOL is 16 bits and cannot be swapped for C++ bool
// inside a record.
typedef std::int8_t TW_INT8;
typedef std::uint8_t TW_UINT8;
typedef std::int16_t TW_INT16;
typedef std::uint16_t TW_UINT16;
typedef std::int32_t TW_INT32;
typedef std::uint32_t TW_UINT32;
typedef std::uint16_t TW_BOOL;
typedef void* TW_HANDLE;
typedef void* TW_MEMREF;
// Pointer-sized: it is 4 bytes in a 32-bit build and 8 in a 64-bit build, so records holding it
// change size with the build.
typedef std::uintptr_t TW_UINTPTR;
// 32 characters, a terminator and one pad byte, which keeps the length even under the 2-byte
// packing below.
typedef char TW_STR32[34];
typedef char TW_STR64[66];
typedef char TW_STR128[130];
typedef char TW_STR255[256];

// Records are exchanged with outside binaries in the Windows header's 2-byte packing.
#pragma pack(push, 2)

struct TW_FIX32
{
    // The value is Whole plus Frac/65536; 1.5 is stored as Whole 1 and Frac 32768. The record
    // takes four bytes, so a TW_ONEVALUE Item can carry it bit for bit, as SetCapValueFloat does
    // with memcpy.
    TW_INT16 Whole;
    TW_UINT16 Frac;
};

struct TW_FRAME
{
    // The edges are in the units that ICAP_UNITS selects.
    TW_FIX32 Left;
    TW_FIX32 Top;
    TW_FIX32 Right;
    TW_FIX32 Bottom;
};

struct TW_VERSION
{
    // Language and Country take TWLG_ and TWCY_ codes, for example TWLG_ENGLISH (2) and TWCY_USA
    // (1).
    TW_UINT16 MajorNum;
    TW_UINT16 MinorNum;
    TW_UINT16 Language;
    TW_UINT16 Country;
    TW_STR32 Info;
};

struct TW_IDENTITY
{
    // The manager assigns the Id when it registers an identity; the owner fills in the other
    // fields.
    TW_UINT32 Id;
    TW_VERSION Version;
    TW_UINT16 ProtocolMajor;
    TW_UINT16 ProtocolMinor;
    // DG_ bits ORed with the DF_ flags; DG_CONTROL | DG_IMAGE | DF_DS2 gives 0x40000003.
    TW_UINT32 SupportedGroups;
    TW_STR32 Manufacturer;
    TW_STR32 ProductFamily;
    TW_STR32 ProductName;
};

struct TW_CAPABILITY
{
    TW_UINT16 Cap;
    TW_UINT16 ConType;
    // A handle from DSM_MemAllocate whose locked memory starts with the record named by ConType.
    // sendOneValue allocates, locks, fills and unlocks it, and frees it after the triplet.
    // ResetAllCaps passes null with a don't-care ConType.
    TW_HANDLE hContainer;
};

struct TW_ONEVALUE
{
    TW_UINT16 ItemType;
    // With 2-byte packing Item sits at offset 2, so sizeof(TW_ONEVALUE) is 6.
    TW_UINT32 Item;
};

struct TW_ENUMERATION
{
    TW_UINT16 ItemType;
    TW_UINT32 NumItems;
    TW_UINT32 CurrentIndex;
    TW_UINT32 DefaultIndex;
    // A variable-length tail holding NumItems items of ItemType's size; allocate the offset of
    // ItemList plus NumItems times that size. CurrentIndex and DefaultIndex index into this list.
    TW_UINT8 ItemList[1];
};

struct TW_ARRAY
{
    TW_UINT16 ItemType;
    TW_UINT32 NumItems;
    // The same variable-length tail as in TW_ENUMERATION, without current or default entries.
    TW_UINT8 ItemList[1];
};

struct TW_RANGE
{
    TW_UINT16 ItemType;
    // Each field is a 32-bit slot; for TWTY_FIX32 it holds the bits of a TW_FIX32.
    TW_UINT32 MinValue;
    TW_UINT32 MaxValue;
    TW_UINT32 StepSize;
    TW_UINT32 DefaultValue;
    TW_UINT32 CurrentValue;
};

struct TW_USERINTERFACE
{
    TW_BOOL ShowUI;
    TW_BOOL ModalUI;
    TW_HANDLE hParent;
};

struct TW_IMAGEINFO
{
    TW_FIX32 XResolution;
    TW_FIX32 YResolution;
    TW_INT32 ImageWidth;
    TW_INT32 ImageLength;
    TW_INT16 SamplesPerPixel;
    // One entry per sample, and SamplesPerPixel says how many are used; three 8-bit samples give
    // BitsPerPixel 24.
    TW_INT16 BitsPerSample[8];
    TW_INT16 BitsPerPixel;
    TW_BOOL Planar;
    TW_INT16 PixelType;
    TW_UINT16 Compression;
};

struct TW_IMAGELAYOUT
{
    TW_FRAME Frame;
    TW_UINT32 DocumentNumber;
    TW_UINT32 PageNumber;
    TW_UINT32 FrameNumber;
};

struct TW_PENDINGXFERS
{
    TW_UINT16 Count;
    TW_UINT32 EOJ;
};

struct TW_SETUPMEMXFER
{
    TW_UINT32 MinBufSize;
    TW_UINT32 MaxBufSize;
    TW_UINT32 Preferred;
};

struct TW_MEMORY
{
    // An owner bit (TWMF_APPOWNS, DSMOWNS, DSOWNS) combined with a kind bit (TWMF_POINTER,
    // HANDLE); 0x0001 | 0x0008 = 0x0009 means an application-owned pointer.
    TW_UINT32 Flags;
    TW_UINT32 Length;
    TW_MEMREF TheMem;
};

struct TW_IMAGEMEMXFER
{
    TW_UINT16 Compression;
    // One strip: Rows rows of BytesPerRow bytes placed at XOffset and YOffset; BytesWritten cannot
    // exceed Memory.Length.
    TW_UINT32 BytesPerRow;
    TW_UINT32 Columns;
    TW_UINT32 Rows;
    TW_UINT32 XOffset;
    TW_UINT32 YOffset;
    TW_UINT32 BytesWritten;
    TW_MEMORY Memory;
};

struct TW_SETUPFILEXFER
{
    TW_STR255 FileName;
    // A TWFF_ value, such as TWFF_TIFF (0) or TWFF_BMP (2).
    TW_UINT16 Format;
    TW_INT16 VRefNum;
};

// The manager's entry point. Its result is a TWRC_ code, and a failure's detail is read afterwards
// with DAT_STATUS.
typedef TW_UINT16(TW_CALLINGSTYLE* DSMENTRYPROC)(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest, TW_UINT32 DG,
                                                 TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData);
// The source obtains these memory functions through DAT_ENTRYPOINT. Lock a handle before touching
// its memory, and unlock it before passing the handle on or freeing it.
typedef TW_HANDLE(TW_CALLINGSTYLE* DSM_MEMALLOCATE)(TW_UINT32 size);
typedef void(TW_CALLINGSTYLE* DSM_MEMFREE)(TW_HANDLE handle);
typedef TW_MEMREF(TW_CALLINGSTYLE* DSM_MEMLOCK)(TW_HANDLE handle);
typedef void(TW_CALLINGSTYLE* DSM_MEMUNLOCK)(TW_HANDLE handle);

struct TW_ENTRYPOINT
{
    // The caller sets Size to sizeof(TW_ENTRYPOINT), which differs between 32-bit and 64-bit
    // builds.
    TW_UINT32 Size;
    DSMENTRYPROC DSM_Entry;
    DSM_MEMALLOCATE DSM_MemAllocate;
    DSM_MEMFREE DSM_MemFree;
    DSM_MEMLOCK DSM_MemLock;
    DSM_MEMUNLOCK DSM_MemUnlock;
};

// What an application registers with the manager (DAT_CALLBACK, DAT_CALLBACK2 MSG_REGISTER_CALLBACK)
// to be called with the source's notifications. The manager handles these itself; a source never
// sees them. RefCon is the application's own value, 32 bits wide in the first form.
struct TW_CALLBACK
{
    TW_MEMREF CallBackProc; // a DSMENTRYPROC
    TW_UINT32 RefCon;
    TW_UINT16 Message;
};

struct TW_CALLBACK2
{
    TW_MEMREF CallBackProc; // a DSMENTRYPROC
    // Pointer-sized, so a 64-bit application can store a pointer here, which TW_CALLBACK's 32-bit
    // RefCon cannot hold.
    TW_UINTPTR RefCon;
    TW_UINT16 Message;
};

struct TW_EVENT
{
    TW_MEMREF pEvent;
    // The source answers here, for example with MSG_XFERREADY, when it returns TWRC_DSEVENT.
    TW_UINT16 TWMessage;
};

struct TW_STATUS
{
    // tripletSucceeded clears this code to TWCC_SUCCESS after a dialog-initiated triplet.
    TW_UINT16 ConditionCode;
    TW_UINT16 Data;
};

struct TW_CUSTOMDSDATA
{
    TW_UINT32 InfoLength;
    TW_HANDLE hData;
};

struct TW_INFO
{
    TW_UINT16 InfoID;
    TW_UINT16 ItemType;
    TW_UINT16 NumItems;
    TW_UINT16 ReturnCode;
    // When the value fits, it is stored here directly; otherwise this field holds a handle.
    // ReturnCode reports TWRC_INFONOTSUPPORTED or TWRC_DATANOTAVAILABLE when an entry has no
    // value.
    TW_UINTPTR Item;
};

struct TW_EXTIMAGEINFO
{
    TW_UINT32 NumInfos;
    // A tail of NumInfos entries, allocated the same way as an enumeration's ItemList.
    TW_INFO Info[1];
};

#pragma pack(pop)

// The source's entry point, as the manager calls it.
typedef TW_UINT16(TW_CALLINGSTYLE* DSENTRYPROC)(TW_IDENTITY* pOrigin, TW_UINT32 DG, TW_UINT16 DAT,
                                                TW_UINT16 MSG, TW_MEMREF pData);

// Protocol version spoken by the source.
#define TWON_PROTOCOLMAJOR 2
#define TWON_PROTOCOLMINOR 4

// Data groups and identity flags.
#define DG_CONTROL 0x0001
#define DG_IMAGE 0x0002
// The DF_ flags use the high bits of SupportedGroups, clear of the DG_ bits.
#define DF_DSM2 0x10000000
#define DF_APP2 0x20000000
#define DF_DS2 0x40000000

// Data argument types.
#define DAT_NULL 0x0000
// Values 0x01xx belong to DG_IMAGE; the others belong to DG_CONTROL.
#define DAT_CAPABILITY 0x0001
#define DAT_EVENT 0x0002
#define DAT_IDENTITY 0x0003
#define DAT_PARENT 0x0004
#define DAT_PENDINGXFERS 0x0005
#define DAT_SETUPMEMXFER 0x0006
#define DAT_SETUPFILEXFER 0x0007
#define DAT_STATUS 0x0008
#define DAT_USERINTERFACE 0x0009
#define DAT_XFERGROUP 0x000a
#define DAT_CUSTOMDSDATA 0x000c
#define DAT_CALLBACK 0x0010
#define DAT_CALLBACK2 0x0012
#define DAT_ENTRYPOINT 0x0403
#define DAT_IMAGEINFO 0x0101
#define DAT_IMAGELAYOUT 0x0102
#define DAT_IMAGEMEMXFER 0x0103
#define DAT_IMAGENATIVEXFER 0x0104
#define DAT_IMAGEFILEXFER 0x0105
#define DAT_EXTIMAGEINFO 0x010b

// Messages.
#define MSG_NULL 0x0000
#define MSG_GET 0x0001
#define MSG_GETCURRENT 0x0002
#define MSG_GETDEFAULT 0x0003
#define MSG_SET 0x0006
#define MSG_RESET 0x0007
#define MSG_QUERYSUPPORT 0x0008
// The source sends these three to the application; CTWAIN_UI sends the close pair through
// DoCloseDSRequestEvent and DoCloseDSOkEvent.
#define MSG_XFERREADY 0x0101
#define MSG_CLOSEDSREQ 0x0102
#define MSG_CLOSEDSOK 0x0103
#define MSG_OPENDS 0x0401
#define MSG_CLOSEDS 0x0402
#define MSG_DISABLEDS 0x0501
#define MSG_ENABLEDS 0x0502
#define MSG_ENABLEDSUIONLY 0x0503
#define MSG_PROCESSEVENT 0x0601
#define MSG_ENDXFER 0x0701
#define MSG_REGISTER_CALLBACK 0x0902
// ResetAllCaps sends this with CAP_SUPPORTEDCAPS and no container.
#define MSG_RESETALL 0x0a01

// Return codes.
#define TWRC_SUCCESS 0
#define TWRC_FAILURE 1
// tripletSucceeded counts this code as success.
#define TWRC_CHECKSTATUS 2
#define TWRC_CANCEL 3
#define TWRC_DSEVENT 4
#define TWRC_NOTDSEVENT 5
#define TWRC_XFERDONE 6

// Condition codes.
#define TWCC_SUCCESS 0
#define TWCC_BUMMER 1
#define TWCC_LOWMEMORY 2
#define TWCC_MAXCONNECTIONS 4
#define TWCC_OPERATIONERROR 5
#define TWCC_BADCAP 6
#define TWCC_BADPROTOCOL 9
#define TWCC_BADVALUE 10
#define TWCC_SEQERROR 11
#define TWCC_CAPUNSUPPORTED 13
#define TWCC_CAPBADOPERATION 14
#define TWCC_CAPSEQERROR 15
#define TWCC_FILEWRITEERROR 22

// Capabilities.
#define CAP_XFERCOUNT 0x0001
#define ICAP_COMPRESSION 0x0100
#define ICAP_PIXELTYPE 0x0101
#define ICAP_UNITS 0x0102
#define ICAP_XFERMECH 0x0103
#define CAP_AUTHOR 0x1000
#define CAP_SUPPORTEDCAPS 0x1005
#define CAP_INDICATORS 0x100b
#define CAP_UICONTROLLABLE 0x100e
#define CAP_DEVICEONLINE 0x100f
#define CAP_ENABLEDSUIONLY 0x1014
#define CAP_CUSTOMDSDATA 0x1015
#define CAP_SUPPORTEDDATS 0x103e
#define ICAP_BRIGHTNESS 0x1101
#define ICAP_IMAGEFILEFORMAT 0x110c
#define ICAP_PHYSICALWIDTH 0x1111
#define ICAP_PHYSICALHEIGHT 0x1112
#define ICAP_XNATIVERESOLUTION 0x1116
#define ICAP_YNATIVERESOLUTION 0x1117
#define ICAP_XRESOLUTION 0x1118
#define ICAP_YRESOLUTION 0x1119
#define ICAP_BITORDER 0x111c
#define ICAP_PIXELFLAVOR 0x111f
#define ICAP_PLANARCHUNKY 0x1120
#define ICAP_BITDEPTH 0x112b
// Identifiers from 0x8000 upward are custom capabilities.
#define CAP_CUSTOMBASE 0x8000

// Container types.
#define TWON_ARRAY 3
#define TWON_ENUMERATION 4
#define TWON_ONEVALUE 5
#define TWON_RANGE 6
// This is 32 bits wide; CTWAIN_UI defines a 16-bit don't-care value of its own for ConType.
#define TWON_DONTCARE32 0xffffffff

// Item types.
#define TWTY_INT8 0x0000
#define TWTY_INT16 0x0001
#define TWTY_INT32 0x0002
#define TWTY_UINT8 0x0003
#define TWTY_UINT16 0x0004
#define TWTY_UINT32 0x0005
#define TWTY_BOOL 0x0006
#define TWTY_FIX32 0x0007
#define TWTY_FRAME 0x0008
#define TWTY_STR32 0x0009
#define TWTY_STR64 0x000a
#define TWTY_STR128 0x000b
#define TWTY_STR255 0x000c
#define TWTY_STR1024 0x000d
#define TWTY_UNI512 0x000e
#define TWTY_HANDLE 0x000f

// Query-support flags.
#define TWQC_GET 0x0001
#define TWQC_SET 0x0002
#define TWQC_GETDEFAULT 0x0004
#define TWQC_GETCURRENT 0x0008
#define TWQC_RESET 0x0010

// Units.
#define TWUN_INCHES 0
#define TWUN_CENTIMETERS 1
#define TWUN_PICAS 2
#define TWUN_POINTS 3
#define TWUN_TWIPS 4
#define TWUN_PIXELS 5
#define TWUN_MILLIMETERS 6

// Transfer mechanisms, file formats and memory flags.
#define TWSX_NATIVE 0
#define TWSX_FILE 1
#define TWSX_MEMORY 2
#define TWSX_MEMFILE 4
#define TWFF_TIFF 0
#define TWFF_BMP 2
#define TWMF_APPOWNS 0x0001
#define TWMF_DSMOWNS 0x0002
#define TWMF_DSOWNS 0x0004
#define TWMF_POINTER 0x0008
#define TWMF_HANDLE 0x0010

// Other values.
#define TWPT_GRAY 1
#define TWBO_LSBFIRST 0
#define TWBO_MSBFIRST 1
#define TWPF_CHOCOLATE 0
#define TWPC_CHUNKY 0
#define TWCP_NONE 0
#define TWLG_ENGLISH 2
#define TWCY_USA 1

// Return codes of extended image information entries.
#define TWRC_ENDOFLIST 7
#define TWRC_INFONOTSUPPORTED 8
#define TWRC_DATANOTAVAILABLE 9

// Capabilities whose values the log's typed-value formatters name, and the frames capability.
#define CAP_CAPTION 0x1001
#define CAP_TIMEDATE 0x1004
#define CAP_EXTENDEDCAPS 0x1006
#define CAP_DUPLEX 0x1012
#define CAP_JOBCONTROL 0x1017
#define CAP_ALARMS 0x1018
#define CAP_CLEARBUFFERS 0x101d
#define CAP_POWERSUPPLY 0x1020
#define CAP_DEVICEEVENT 0x1022
#define CAP_PRINTER 0x1026
#define CAP_PRINTERMODE 0x1029
#define CAP_LANGUAGE 0x102c
#define CAP_FEEDERALIGNMENT 0x102d
#define CAP_FEEDERORDER 0x102e
#define CAP_CAMERASIDE 0x1034
#define CAP_SEGMENTED 0x1035
#define CAP_FEEDERPOCKET 0x103a
#define CAP_CUSTOMINTERFACEGUID 0x103c
#define ICAP_FILTER 0x1106
#define ICAP_HALFTONES 0x1109
#define ICAP_LIGHTSOURCE 0x110e
#define ICAP_ORIENTATION 0x1110
// Its items are TW_FRAME records (TWTY_FRAME).
#define ICAP_FRAMES 0x1114
#define ICAP_MAXFRAMES 0x111a
#define ICAP_LIGHTPATH 0x111e
#define ICAP_SUPPORTEDSIZES 0x1122
#define ICAP_BITDEPTHREDUCTION 0x112c
#define ICAP_AUTODISCARDBLANKPAGES 0x1134
#define ICAP_FLIPROTATION 0x1136
#define ICAP_SUPPORTEDBARCODETYPES 0x1138
#define ICAP_BARCODESEARCHMODE 0x113b
#define ICAP_FLASHUSED2 0x1146
#define ICAP_IMAGEFILTER 0x1147
#define ICAP_NOISEFILTER 0x1148
#define ICAP_OVERSCAN 0x1149
#define ICAP_JPEGQUALITY 0x1153
#define ICAP_FEEDERTYPE 0x1154
#define ICAP_ICCPROFILE 0x1155
#define ICAP_AUTOSIZE 0x1156
#define ICAP_IMAGEMERGE 0x115c
#define ICAP_SUPPORTEDEXTIMAGEINFO 0x115e

// Extended image information identifiers whose values the log names.
#define TWEI_BARCODETYPE 0x1203
#define TWEI_PATCHCODE 0x1212
#define TWEI_BARCODEROTATION 0x121b
#define TWEI_DESKEWSTATUS 0x122b
#define TWEI_PIXELFLAVOR 0x123f
#define TWEI_MAGTYPE 0x1244
#define TWEI_PAGESIDE 0x1245
#define TWEI_FILESYSTEMSOURCE 0x1246

// Standard paper sizes (ICAP_SUPPORTEDSIZES); 8 has no size.
#define TWSS_NONE 0
#define TWSS_A4 1
#define TWSS_JISB5 2
#define TWSS_USLETTER 3
#define TWSS_USLEGAL 4
#define TWSS_A5 5
#define TWSS_ISOB4 6
#define TWSS_ISOB6 7
#define TWSS_USLEDGER 9
#define TWSS_USEXECUTIVE 10
#define TWSS_A3 11
#define TWSS_ISOB3 12
#define TWSS_A6 13
#define TWSS_C4 14
#define TWSS_C5 15
#define TWSS_C6 16
#define TWSS_4A0 17
#define TWSS_2A0 18
#define TWSS_A0 19
#define TWSS_A1 20
#define TWSS_A2 21
#define TWSS_A7 22
#define TWSS_A8 23
#define TWSS_A9 24
#define TWSS_A10 25
#define TWSS_ISOB0 26
#define TWSS_ISOB1 27
#define TWSS_ISOB2 28
#define TWSS_ISOB5 29
#define TWSS_ISOB7 30
#define TWSS_ISOB8 31
#define TWSS_ISOB9 32
#define TWSS_ISOB10 33
#define TWSS_JISB0 34
#define TWSS_JISB1 35
#define TWSS_JISB2 36
#define TWSS_JISB3 37
#define TWSS_JISB4 38
#define TWSS_JISB6 39
#define TWSS_JISB7 40
#define TWSS_JISB8 41
#define TWSS_JISB9 42
#define TWSS_JISB10 43
#define TWSS_C0 44
#define TWSS_C1 45
#define TWSS_C2 46
#define TWSS_C3 47
#define TWSS_C7 48
#define TWSS_C8 49
#define TWSS_C9 50
#define TWSS_C10 51
#define TWSS_USSTATEMENT 52
#define TWSS_BUSINESSCARD 53
#define TWSS_MAXSIZE 54

// The source's state, numbered as the TWAIN states (1 and 2 have no source object).
enum DS_State
{
    // CTWAIN_UI holds a close request while the source is in state 6 or 7 and sends it once the
    // source is back in state 5.
    dsState_Loaded = 3,
    dsState_Open = 4,
    dsState_Enabled = 5,
    dsState_XferReady = 6,
    dsState_Xferring = 7
};
