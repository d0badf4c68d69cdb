// The concrete source's 23 capabilities through our manager: container and item types, values,
// current and default, query masks, the fixed-point values and the order of CAP_SUPPORTEDCAPS; and
// the refused BMP / 16-bit pair. The fixed-point values also as the source stores them, and
// CAP_SUPPORTEDCAPS against the capabilities the source object holds.
#include "source/CTWAINDS_Quorvik.h"
#include "source/QuorvikDevice.h"
#include "tests/support/SourceThroughManager.h"
#include "twain/CTWAINContainerFix32.h"
#include "twain/CTWAINContainerInt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <set>
#include <vector>

namespace
{

// A container answer decoded: items widened to 32 bits (a TW_FIX32 as Whole << 16 | Frac).
struct Answer
{
    // The container type read back from the answer's ConType, which can differ from the one asked
    // for, since Ask always requests any container.
    TW_UINT16 conType = 0;
    TW_UINT16 itemType = 0;
    // Each item widened to 32 bits by readItem, so a list of TWTY_UINT16 values and one of
    // TW_FIX32 values compare through the same vector type.
    std::vector<TW_UINT32> items;
    // Set only for an enumeration answer; for a one-value or array answer both indices stay 0.
    TW_UINT32 currentIndex = 0;
    TW_UINT32 defaultIndex = 0;
};

// Reads one item of the given TWAIN type from the container bytes at p; four-byte types are read
// whole, and every other type is read as two bytes.
TW_UINT32 readItem(const TW_UINT8* p, TW_UINT16 itemType)
{
    TW_UINT16 u16 = 0;
    TW_UINT32 u32 = 0;
    switch (itemType)
    {
    case TWTY_UINT32:
    case TWTY_INT32:
    case TWTY_FIX32:
        std::memcpy(&u32, p, 4);
        // A TW_FIX32 is repacked from its Whole and Frac fields rather than returned raw, so it
        // matches the values built with fix() below.
        if (itemType == TWTY_FIX32)
        {
            TW_FIX32 fix{};
            std::memcpy(&fix, p, 4);
            // Whole goes through TW_UINT16 first, so a negative whole keeps only its 16 bits:
            // Whole -1 with Frac 0x8000 gives 0xFFFF8000, not a sign-extended value.
            return (TW_UINT32(TW_UINT16(fix.Whole)) << 16) | fix.Frac;
        }
        return u32;
    default:
        std::memcpy(&u16, p, 2);
        return u16;
    }
}

// The stride between items in a container; it must match readItem, or every item after the first
// is read from the wrong offset.
TW_UINT32 itemSize(TW_UINT16 itemType)
{
    return itemType == TWTY_UINT32 || itemType == TWTY_INT32 || itemType == TWTY_FIX32 ? 4 : 2;
}

// Packs a fixed-point value the way readItem decodes one, so the table can compare an answer's
// items with plain integers.
constexpr TW_UINT32 fix(TW_INT16 whole, TW_UINT16 frac)
{
    return (TW_UINT32(TW_UINT16(whole)) << 16) | frac;
}

// 1814.2857666015625 dpi, 1.0207873582839966 and 1.418740153312683 inches in TW_FIX32 (nearest).
constexpr TW_UINT32 kDpi = fix(1814, 18728);
constexpr TW_UINT32 kWidth = fix(1, 1362);
constexpr TW_UINT32 kHeight = fix(1, 27443);

// One capability's expected answers; the rows are compared with vector equality, so the order of
// values matters as well as their content.
struct Row
{
    const char* name;
    TW_UINT16 cap;
    TW_UINT16 itemType;
    TW_UINT16 getType; // MSG_GET's container type for a TWAIN 2 application
    TW_UINT32 queries;
    std::vector<TW_UINT32> values; // MSG_GET's items
    TW_UINT32 defaultIndex;        // also the current one
};

// Lets gtest name a failing parameter by its row name instead of dumping the struct's bytes.
void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

// The two query-support values the rows expect, compared exactly with the single item of the
// MSG_QUERYSUPPORT answer.
constexpr TW_UINT32 k13 = 13;
constexpr TW_UINT32 k31 = 31;

// The expected CAP_SUPPORTEDCAPS items in the order the source lists them; MSG_GET is compared
// element by element, so a reordering fails the row.
const std::vector<TW_UINT32> kCaps = {0x100F, 0x100B, 0x1014, 0x1005, 0x103E, 0x100E, 0x0001, 0x112B,
                                      0x111C, 0x0100, 0x110C, 0x1112, 0x1111, 0x111F, 0x0101, 0x1120,
                                      0x0102, 0x0103, 0x1116, 0x1118, 0x1117, 0x1119, 0x1015};
const std::vector<TW_UINT32> kDats = {0x00010010, 0x00010001, 0x00010403, 0x00010002, 0x00010003,
                                      0x00010005, 0x00010007, 0x00010006, 0x00010008, 0x00010009,
                                      0x00020101, 0x00020102, 0x00020105, 0x00020103, 0x00020104};

// A fresh application folder: no "processing.ini", so the settings' default count (1) holds.
const Row kRows[] = {
    {"SupportedCaps", CAP_SUPPORTEDCAPS, TWTY_UINT16, TWON_ARRAY, k13, kCaps, 0},
    {"SupportedDats", CAP_SUPPORTEDDATS, TWTY_UINT32, TWON_ARRAY, k13, kDats, 0},
    {"Compression", ICAP_COMPRESSION, TWTY_UINT16, TWON_ENUMERATION, k31, {TWCP_NONE}, 0},
    {"PlanarChunky", ICAP_PLANARCHUNKY, TWTY_UINT16, TWON_ENUMERATION, k31, {TWPC_CHUNKY}, 0},
    {"Units", ICAP_UNITS, TWTY_UINT16, TWON_ENUMERATION, k31, {0, 5, 1, 2, 3, 4}, 0},
    {"XferMech", ICAP_XFERMECH, TWTY_UINT16, TWON_ENUMERATION, k31, {TWSX_FILE, TWSX_MEMORY, TWSX_NATIVE}, 2},
    {"PixelType", ICAP_PIXELTYPE, TWTY_UINT16, TWON_ENUMERATION, k31, {TWPT_GRAY}, 0},
    {"UiControllable", CAP_UICONTROLLABLE, TWTY_BOOL, TWON_ENUMERATION, k13, {1}, 0},
    {"EnableDsUiOnly", CAP_ENABLEDSUIONLY, TWTY_BOOL, TWON_ENUMERATION, k13, {1}, 0},
    {"XferCount", CAP_XFERCOUNT, TWTY_INT16, TWON_ONEVALUE, k31, {1}, 0},
    {"BitOrder", ICAP_BITORDER, TWTY_UINT16, TWON_ENUMERATION, k31, {TWBO_LSBFIRST, TWBO_MSBFIRST}, 0},
    {"ImageFileFormat", ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWON_ENUMERATION, k31, {TWFF_BMP, TWFF_TIFF}, 0},
    {"PixelFlavor", ICAP_PIXELFLAVOR, TWTY_UINT16, TWON_ENUMERATION, k31, {TWPF_CHOCOLATE}, 0},
    {"DeviceOnline", CAP_DEVICEONLINE, TWTY_BOOL, TWON_ENUMERATION, k13, {1, 0}, 0},
    {"Indicators", CAP_INDICATORS, TWTY_BOOL, TWON_ENUMERATION, k31, {0}, 0},
    {"CustomDsData", CAP_CUSTOMDSDATA, TWTY_BOOL, TWON_ENUMERATION, k13, {1}, 0},
    {"BitDepth", ICAP_BITDEPTH, TWTY_UINT16, TWON_ENUMERATION, k31, {8, 16}, 0},
    {"XNativeResolution", ICAP_XNATIVERESOLUTION, TWTY_FIX32, TWON_ONEVALUE, k13, {kDpi}, 0},
    {"YNativeResolution", ICAP_YNATIVERESOLUTION, TWTY_FIX32, TWON_ONEVALUE, k13, {kDpi}, 0},
    {"XResolution", ICAP_XRESOLUTION, TWTY_FIX32, TWON_ENUMERATION, k31, {kDpi}, 0},
    {"YResolution", ICAP_YRESOLUTION, TWTY_FIX32, TWON_ENUMERATION, k31, {kDpi}, 0},
    {"PhysicalWidth", ICAP_PHYSICALWIDTH, TWTY_FIX32, TWON_ONEVALUE, k13, {kWidth}, 0},
    {"PhysicalHeight", ICAP_PHYSICALHEIGHT, TWTY_FIX32, TWON_ONEVALUE, k13, {kHeight}, 0},
};

// The fixed-point values as the source stores them, as float bit patterns: an answer's TW_FIX32
// keeps 16 bits of fraction, so it cannot tell the stored float from its neighbours.
struct StoredRow
{
    const char* name;
    TW_UINT16 cap;
    std::uint32_t bits;
};

// Exact float bit patterns the source's containers must hold for current, default and the single
// supported value of each fixed-point capability.
const StoredRow kStored[] = {
    {"XNativeResolution", ICAP_XNATIVERESOLUTION, 0x44E2C925u},
    {"YNativeResolution", ICAP_YNATIVERESOLUTION, 0x44E2C925u},
    {"XResolution", ICAP_XRESOLUTION, 0x44E2C925u},
    {"YResolution", ICAP_YRESOLUTION, 0x44E2C925u},
    {"PhysicalWidth", ICAP_PHYSICALWIDTH, 0x3F82A929u},
    {"PhysicalHeight", ICAP_PHYSICALHEIGHT, 0x3FB59947u},
};

// Copies the float's bytes into an integer, so two floats are compared by representation and not
// by value.
std::uint32_t bitsOf(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Runs the source through the manager with one application opened in SetUp; the capability
// triplets of every test go to that application unless another is given.
class CapabilityTable : public qvtest::SourceThroughManager
{
protected:
    void SetUp() override
    {
        SourceThroughManager::SetUp();
        // The application is added and opened before any test body runs; Ask and SetOne default to
        // m_App.
        m_App = m_Manager.AddApplication();
        Open(m_App);
    }

    // Close what the test opened, so the source is deleted and the leak check sees nothing of it.
    void TearDown() override
    {
        // Only applications still open are closed, since a test may already have closed one
        // itself.
        for (TW_UINT32 app : m_Opened)
            if (m_Manager.Dsm().IsSourceOpen(app))
                m_Manager.Dsm().CloseSource(app);
    }

    // Every application opened through here is recorded, so TearDown closes it, including extra
    // ones a test adds.
    void Open(TW_UINT32 app)
    {
        SourceThroughManager::Open(app);
        m_Opened.push_back(app);
    }

    std::vector<TW_UINT32> m_Opened;

    // One capability triplet; the answer's container decoded and freed.
    TW_UINT16 Ask(TW_UINT16 MSG, TW_UINT16 cap, Answer& answer, TW_UINT32 app = 0)
    {
        TW_CAPABILITY request{};
        request.Cap = cap;
        // The source chooses the container; Ask then decodes whatever type came back in
        // request.ConType.
        request.ConType = static_cast<TW_UINT16>(TWON_DONTCARE32); // any container
        const TW_UINT16 rc =
            m_Manager.Call(app != 0 ? app : m_App, DG_CONTROL, DAT_CAPABILITY, MSG, &request);
        // On failure, or when no container came back, the answer is left untouched and only the
        // return code is passed on.
        if (rc != TWRC_SUCCESS || request.hContainer == nullptr)
            return rc;
        auto& memory = m_Manager.Dsm().Memory();
        const auto* p = static_cast<const TW_UINT8*>(memory.Lock(request.hContainer));
        answer.conType = request.ConType;
        std::memcpy(&answer.itemType, p, 2);
        // A one-value container has no count: its single item follows the two-byte item type at
        // offset 2.
        TW_UINT32 count = 1;
        TW_UINT32 offset = 2;
        // An array's items start at 6, after the item type and the four-byte count; an enumeration
        // also holds the current and default indices at 6 and 10, so its items start at 14.
        if (request.ConType == TWON_ARRAY || request.ConType == TWON_ENUMERATION)
        {
            std::memcpy(&count, p + 2, 4);
            offset = 6;
            if (request.ConType == TWON_ENUMERATION)
            {
                std::memcpy(&answer.currentIndex, p + 6, 4);
                std::memcpy(&answer.defaultIndex, p + 10, 4);
                offset = 14;
            }
        }
        // Items are read at the type's stride: for an enumeration of three TWTY_UINT16 items they
        // are at 14, 16 and 18.
        for (TW_UINT32 i = 0; i < count; ++i)
            answer.items.push_back(readItem(p + offset + i * itemSize(answer.itemType), answer.itemType));
        // The container returned by the source is freed here, so no test leaves manager memory
        // behind.
        memory.Unlock(request.hContainer);
        memory.Free(request.hContainer);
        return rc;
    }

    TW_UINT16 SetOne(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 value, TW_UINT16 conType = TWON_ONEVALUE)
    {
        auto& memory = m_Manager.Dsm().Memory();
        TW_CAPABILITY request{};
        request.Cap = cap;
        request.ConType = conType;
        // 32 bytes holds a one-value container or a one-item enumeration, and the memset zeroes
        // every byte not written.
        request.hContainer = memory.Allocate(32);
        auto* p = static_cast<TW_UINT8*>(memory.Lock(request.hContainer));
        std::memset(p, 0, 32);
        std::memcpy(p, &itemType, 2);
        // A one-value container gets four bytes copied at offset 2 whatever the item type; a
        // TWTY_UINT16 value then sits in the first two of them.
        if (conType == TWON_ONEVALUE)
            std::memcpy(p + 2, &value, 4);
        else
        {
            // An enumeration of the one value.
            const TW_UINT32 one = 1;
            std::memcpy(p + 2, &one, 4);
            std::memcpy(p + 14, &value, 2);
        }
        memory.Unlock(request.hContainer);
        // The block is unlocked before the call so the source can lock it itself, and it is freed
        // after, whatever the result.
        const TW_UINT16 rc = m_Manager.Call(m_App, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &request);
        memory.Free(request.hContainer);
        return rc;
    }

    TW_UINT32 m_App = 0;
};

// Mixes in the parameter interface so each row of kRows runs with the same opened source and
// helpers.
class CapabilityRows : public CapabilityTable, public ::testing::WithParamInterface<Row>
{
};

TEST_P(CapabilityRows, AnswersItsTypesValuesAndQueries)
{
    const Row& row = GetParam();

    Answer get;
    ASSERT_EQ(Ask(MSG_GET, row.cap, get), TWRC_SUCCESS);
    EXPECT_EQ(get.conType, row.getType);
    EXPECT_EQ(get.itemType, row.itemType);
    EXPECT_EQ(get.items, row.values);
    // Only an enumeration carries indices; for an array answer they stay 0 and say nothing.
    if (row.getType == TWON_ENUMERATION)
    {
        EXPECT_EQ(get.currentIndex, row.defaultIndex);
        EXPECT_EQ(get.defaultIndex, row.defaultIndex);
    }

    // Current and default: the whole list for the arrays, else the one value marked default.
    for (const TW_UINT16 msg : {MSG_GETCURRENT, MSG_GETDEFAULT})
    {
        Answer one;
        ASSERT_EQ(Ask(msg, row.cap, one), TWRC_SUCCESS) << msg;
        EXPECT_EQ(one.itemType, row.itemType);
        if (row.getType == TWON_ARRAY)
        {
            EXPECT_EQ(one.conType, TWON_ARRAY);
            EXPECT_EQ(one.items, row.values);
        }
        else
        {
            EXPECT_EQ(one.conType, TWON_ONEVALUE);
            // For XferMech, defaultIndex 2 picks TWSX_NATIVE from {TWSX_FILE, TWSX_MEMORY,
            // TWSX_NATIVE} as both the current and the default value.
            EXPECT_EQ(one.items, std::vector<TW_UINT32>{row.values[row.defaultIndex]});
        }
    }

    Answer support;
    ASSERT_EQ(Ask(MSG_QUERYSUPPORT, row.cap, support), TWRC_SUCCESS);
    // The query-support answer is a single item, so the whole vector must equal the row's one
    // value.
    EXPECT_EQ(support.items, std::vector<TW_UINT32>{row.queries});
}

// Test names come from the rows' names, so every name must be unique and valid as a gtest
// identifier.
INSTANTIATE_TEST_SUITE_P(All23, CapabilityRows, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info)
                         { return std::string(info.param.name); });

// The source object itself, in this process, with its table built (the stored floats are not
// visible through triplets).
class CapabilityTableStored : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application folders are made before the source is built and initialized.
        ASSERT_TRUE(QuorvikDevice::CreateDefaultTwainAppFolders());
        TW_IDENTITY app{};
        // DF_APP2 marks the identity as a TWAIN 2 application, the case the rows' getType values
        // describe.
        app.SupportedGroups = DF_APP2 | DG_CONTROL | DG_IMAGE;
        m_pSource = std::make_unique<CTWAINDS_Quorvik>(app);
        ASSERT_EQ(m_pSource->Initialize(), TWRC_SUCCESS);
    }

    // Declared before the source, so the source is destroyed first, while the folder still exists.
    qvtest::InstalledAppFolder m_Folder;
    std::unique_ptr<CTWAINDS_Quorvik> m_pSource;
};

TEST_F(CapabilityTableStored, FixedPointValuesAreStoredBitForBit)
{
    CTWAINDS_Quorvik& source = *m_pSource;
    for (const StoredRow& row : kStored)
    {
        SCOPED_TRACE(row.name);
        // The cast must succeed: a null result means the capability is missing or held in another
        // container type.
        auto* container = dynamic_cast<CTWAINContainerFix32*>(source.findCapability(row.cap));
        ASSERT_NE(container, nullptr);
        float current = 0.0f;
        float byDefault = 0.0f;
        ASSERT_TRUE(container->GetCurrent(current));
        ASSERT_TRUE(container->GetDefault(byDefault));
        EXPECT_EQ(bitsOf(current), row.bits);
        EXPECT_EQ(bitsOf(byDefault), row.bits);
        // Exactly one supported value is required, so the bits compared at index 0 are the whole
        // list.
        ASSERT_EQ(container->GetSupported().size(), 1u);
        EXPECT_EQ(bitsOf(container->GetSupported()[0]), row.bits);
    }
}

// CAP_SUPPORTEDCAPS and the table are written apart: the list names each capability the source
// answers once, and nothing else, whatever identifier an application asks for.
TEST_F(CapabilityTableStored, SupportedCapsNamesExactlyTheCapabilitiesTheSourceHolds)
{
    CTWAINDS_Quorvik& source = *m_pSource;
    auto* pList = dynamic_cast<CTWAINContainerInt*>(source.findCapability(CAP_SUPPORTEDCAPS));
    ASSERT_NE(pList, nullptr);
    // Duplicates are counted before the set removes them; the comparison below only checks which
    // identifiers are present.
    const std::vector<int>& listed = pList->GetSupported();
    const std::set<int> unique(listed.begin(), listed.end());
    EXPECT_EQ(unique.size(), listed.size()) << "an identifier is listed twice";

    // Every 16-bit identifier is probed in ascending order, so held comes out sorted like the set
    // it is compared with.
    std::vector<int> held;
    for (int capId = 0; capId <= 0xFFFF; ++capId)
        if (source.findCapability(static_cast<TW_UINT16>(capId)) != nullptr)
            held.push_back(capId);
    EXPECT_EQ(held, std::vector<int>(unique.begin(), unique.end()));
}

TEST_F(CapabilityTable, ReadOnlyListsRefuseSet)
{
    // A one-value set on the read-only list must fail, and the condition code is read straight
    // after, before another call can change it.
    EXPECT_EQ(SetOne(CAP_SUPPORTEDCAPS, TWTY_UINT16, 0x100F), TWRC_FAILURE);
    EXPECT_EQ(m_Manager.ConditionCode(m_App), TWCC_CAPBADOPERATION);
}

TEST_F(CapabilityTable, ApplicationWithoutTwain2SeesOneValueTruths)
{
    // The groups lack DF_APP2, so the manager treats this as an application without TWAIN 2.
    const TW_UINT32 app1 = m_Manager.AddApplication("twain 1 application", DG_CONTROL | DG_IMAGE);
    Open(app1);
    Answer online;
    // The same capability a TWAIN 2 application gets as the enumeration {1, 0} comes back here as
    // a one-value container.
    ASSERT_EQ(Ask(MSG_GET, CAP_DEVICEONLINE, online, app1), TWRC_SUCCESS);
    EXPECT_EQ(online.conType, TWON_ONEVALUE);
    EXPECT_EQ(online.items, std::vector<TW_UINT32>{1});
}

TEST_F(CapabilityTable, BmpAndSixteenBitsExcludeEachOther)
{
    // The starting format is BMP, the row's default, so 16 bits is refused both as a one value and
    // as a one-item enumeration.
    EXPECT_EQ(SetOne(ICAP_BITDEPTH, TWTY_UINT16, 16), TWRC_FAILURE);
    EXPECT_EQ(m_Manager.ConditionCode(m_App), TWCC_BADVALUE);
    EXPECT_EQ(SetOne(ICAP_BITDEPTH, TWTY_UINT16, 16, TWON_ENUMERATION), TWRC_FAILURE);
    EXPECT_EQ(m_Manager.ConditionCode(m_App), TWCC_BADVALUE);

    // With TIFF current, 16 bits is accepted, and from then on the refusal moves to setting BMP.
    ASSERT_EQ(SetOne(ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWFF_TIFF), TWRC_SUCCESS);
    ASSERT_EQ(SetOne(ICAP_BITDEPTH, TWTY_UINT16, 16), TWRC_SUCCESS);
    EXPECT_EQ(SetOne(ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWFF_BMP), TWRC_FAILURE);
    EXPECT_EQ(m_Manager.ConditionCode(m_App), TWCC_BADVALUE);

    Answer format;
    ASSERT_EQ(Ask(MSG_GETCURRENT, ICAP_IMAGEFILEFORMAT, format), TWRC_SUCCESS);
    EXPECT_EQ(format.items, std::vector<TW_UINT32>{TWFF_TIFF});

    // The file-transfer setup is another way to set the format: it is refused there too.
    TW_SETUPFILEXFER setup{};
    std::strcpy(setup.FileName, "image.bmp");
    setup.Format = TWFF_BMP;
    // FileName is set to a name ending in .bmp and Format to BMP, and the request must fail with
    // the same condition code as the capability set.
    EXPECT_EQ(m_Manager.Call(m_App, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_FAILURE);
    EXPECT_EQ(m_Manager.ConditionCode(m_App), TWCC_BADVALUE);
    Answer formatAfterSetup;
    ASSERT_EQ(Ask(MSG_GETCURRENT, ICAP_IMAGEFILEFORMAT, formatAfterSetup), TWRC_SUCCESS);
    EXPECT_EQ(formatAfterSetup.items, std::vector<TW_UINT32>{TWFF_TIFF});

    // Back to 8 bits, BMP is taken again.
    ASSERT_EQ(SetOne(ICAP_BITDEPTH, TWTY_UINT16, 8), TWRC_SUCCESS);
    // The pair is refused only while 16 bits is current: after going back to 8, BMP is accepted.
    EXPECT_EQ(SetOne(ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWFF_BMP), TWRC_SUCCESS);
}

TEST_F(CapabilityTable, AnEnumerationClaimingMoreItemsThanItsBlockIsRefused)
{
    // 1,000 TWTY_UINT16 items claimed in a 20-byte block of our manager: the three that fit are
    // values the capability offers, so only a read held to the block refuses the request.
    auto& memory = m_Manager.Dsm().Memory();
    TW_CAPABILITY request{};
    request.Cap = ICAP_BITORDER;
    request.ConType = TWON_ENUMERATION;
    // The 14-byte enumeration header leaves 6 bytes, three TWTY_UINT16 items, while 1,000 claimed
    // items would need 14 + 2000 bytes.
    request.hContainer = memory.Allocate(20);
    auto* p = static_cast<TW_UINT8*>(memory.Lock(request.hContainer));
    const TW_UINT16 itemType = TWTY_UINT16;
    const TW_UINT32 claimed = 1000;
    const TW_UINT16 items[] = {TWBO_MSBFIRST, TWBO_LSBFIRST, TWBO_MSBFIRST};
    std::memcpy(p, &itemType, 2);
    std::memcpy(p + 2, &claimed, 4);
    std::memcpy(p + 14, items, sizeof items);
    memory.Unlock(request.hContainer);
    // The block is freed only after the call, since the source reads it during MSG_SET.
    EXPECT_EQ(m_Manager.Call(m_App, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &request), TWRC_FAILURE);
    EXPECT_EQ(m_Manager.ConditionCode(m_App), TWCC_BADVALUE);
    memory.Free(request.hContainer);

    Answer order;
    // The unchanged list and current index show that the refused set altered nothing.
    ASSERT_EQ(Ask(MSG_GET, ICAP_BITORDER, order), TWRC_SUCCESS);
    EXPECT_EQ(order.items, (std::vector<TW_UINT32>{TWBO_LSBFIRST, TWBO_MSBFIRST}));
    EXPECT_EQ(order.currentIndex, 0u);
}

// The transfer count starts from "processing.ini"; a count the dialog could never store is taken as 1.
struct CountRow
{
    const char* name;
    const char* ini; // the [General]-less keys written before the source opens
    TW_UINT32 expected;
};

void PrintTo(const CountRow& row, std::ostream* os)
{
    *os << row.name;
}

class XferCountFromSettings : public ::testing::TestWithParam<CountRow>
{
};

TEST_P(XferCountFromSettings, StartsTheNegotiatedCount)
{
    qvtest::InstalledAppFolder folder;
    // The settings file is written before the manager loads the source, so the count it holds is
    // the one the source starts from.
    qvtest::WriteTextFile(folder.AppFolder() + "processing_parameters/processing.ini",
                          std::string("[Image]\n") + GetParam().ini);
    // Built after the folder, so it is destroyed first, while the folder still exists.
    qvtest::ManagerWithBuiltSource manager;
    ASSERT_TRUE(manager.IsLoaded()) << manager.LastError();
    const TW_UINT32 app = manager.AddApplication();
    ASSERT_EQ(manager.Dsm().OpenSource(app), TWRC_SUCCESS) << manager.LastError();

    TW_CAPABILITY request{};
    request.Cap = CAP_XFERCOUNT;
    request.ConType = static_cast<TW_UINT16>(TWON_DONTCARE32); // any container
    ASSERT_EQ(manager.Call(app, DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &request), TWRC_SUCCESS);
    auto& memory = manager.Dsm().Memory();
    TW_ONEVALUE one{};
    // Only a one-value container is decoded here: the test expects CAP_XFERCOUNT's current value
    // to come back in that form.
    std::memcpy(&one, memory.Lock(request.hContainer), sizeof one);
    memory.Unlock(request.hContainer);
    memory.Free(request.hContainer);
    EXPECT_EQ(one.ItemType, TWTY_INT16);
    // The INT16 sits in the low two bytes of Item, so only they are compared: a current value of
    // -1 reads as 65535.
    EXPECT_EQ(one.Item & 0xFFFF, GetParam().expected);
}

// Both the unlimited switch and a stored -1 give 65535, the low 16 bits of -1; 32767 is the
// largest INT16 and is kept, while 40000, 0 and -7 become 1.
const CountRow kCounts[] = {
    {"StoredFive", "XferCount=5\nXferCountInfinite=false\n", 5},
    {"UnlimitedSwitch", "XferCount=5\nXferCountInfinite=true\n", 65535},
    {"StoredMinusOne", "XferCount=-1\nXferCountInfinite=false\n", 65535},
    {"Largest", "XferCount=32767\nXferCountInfinite=false\n", 32767},
    {"ZeroTakenAsOne", "XferCount=0\nXferCountInfinite=false\n", 1},
    {"TooLargeTakenAsOne", "XferCount=40000\nXferCountInfinite=false\n", 1},
    {"NegativeTakenAsOne", "XferCount=-7\nXferCountInfinite=false\n", 1},
};
// As with the rows above, each case is named by its name field, so those names must be unique.
INSTANTIATE_TEST_SUITE_P(Counts, XferCountFromSettings, ::testing::ValuesIn(kCounts),
                         [](const ::testing::TestParamInfo<CountRow>& info)
                         { return std::string(info.param.name); });

} // namespace
