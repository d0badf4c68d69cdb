// The records are packed to 2 bytes, so a host may hand any of them, and its own identity, at an
// address that is 2-aligned and no more: a whole acquisition by memory transfer, every record of it
// placed so, through the built source's DS_Entry. Under UBSan (build-asan) a 4-byte field that the
// source reads through a reference (a log line's argument, std::max) aborts the test.
#include "tests/support/EndToEnd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace
{

// One record at an address that is 2 past an 8-aligned one: fit for the record, unfit for its
// 4- and 8-byte fields.
template <typename Record> class OddlyPlaced
{
public:
    explicit OddlyPlaced(const Record& value = Record{}) : m_pRecord(new (m_Storage + 2) Record(value))
    {
        static_assert(alignof(Record) <= 2, "a packed record");
    }
    OddlyPlaced(const OddlyPlaced&) = delete;
    OddlyPlaced& operator=(const OddlyPlaced&) = delete;

    Record* get() { return m_pRecord; }
    bool IsPlacedOddly() const { return reinterpret_cast<std::uintptr_t>(m_pRecord) % 4 == 2; }
    // A copy, to read the fields the source answered in. The copy is packed too: a field wider than
    // two bytes goes into a variable of its own before a check (which takes it by reference) sees it.
    Record value() const
    {
        Record copy;
        std::memcpy(&copy, m_pRecord, sizeof copy);
        return copy;
    }

private:
    alignas(8) unsigned char m_Storage[sizeof(Record) + 2];
    Record* m_pRecord;
};

class EntryRecordAlignment : public qvtest::EndToEndTest
{
protected:
    // One triplet straight into the source's DS_Entry, from the application's identity placed oddly.
    template <typename Record>
    TW_UINT16 Send(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, OddlyPlaced<Record>& record)
    {
        EXPECT_TRUE(m_Origin->IsPlacedOddly());
        EXPECT_TRUE(record.IsPlacedOddly());
        return m_Manager.Dsm().SourceEntry()(m_Origin->get(), DG, DAT, MSG, record.get());
    }

    // Opening goes through the manager, which must know the source is open to take its
    // notifications; it hands the source's records on as they are.
    TW_UINT32 OpenOddly()
    {
        TW_IDENTITY app{};
        app.ProtocolMajor = TWON_PROTOCOLMAJOR;
        app.ProtocolMinor = TWON_PROTOCOLMINOR;
        app.SupportedGroups = DF_APP2 | DG_CONTROL | DG_IMAGE;
        std::strcpy(app.ProductName, "oddly placed records");
        const TW_UINT32 appId = m_Manager.Dsm().RegisterApplication(app);
        m_Origin = std::make_unique<OddlyPlaced<TW_IDENTITY>>(app);
        m_Opened.push_back(appId);

        OddlyPlaced<TW_IDENTITY> source;
        source.get()->Id = 0x5A000001;
        EXPECT_EQ(Send(DG_CONTROL, DAT_IDENTITY, MSG_GET, source), TWRC_SUCCESS);
        EXPECT_STREQ(source.value().ProductName, "quorvik Twain");
        OddlyPlaced<TW_ENTRYPOINT> entryPoint(dsm::DataSourceManager::EntryPoint());
        EXPECT_EQ(m_Manager.Call(appId, DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, entryPoint.get()), TWRC_SUCCESS);
        EXPECT_EQ(m_Manager.Call(appId, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, source.get()), TWRC_SUCCESS);
        EXPECT_TRUE(m_Manager.Dsm().IsSourceOpen(appId));
        return appId;
    }

    std::unique_ptr<OddlyPlaced<TW_IDENTITY>> m_Origin;
};

TEST_F(EntryRecordAlignment, AWholeMemoryTransferTakesEveryRecordAtATwoAlignedAddress)
{
    const TW_UINT32 app = OpenOddly();

    // Capabilities: a one-value set and the answers to each kind of question.
    dsm::MemoryTable& memory = m_Manager.Dsm().Memory();
    OddlyPlaced<TW_CAPABILITY> cap;
    cap.get()->Cap = ICAP_XFERMECH;
    cap.get()->ConType = TWON_ONEVALUE;
    const TW_HANDLE hSet = memory.Allocate(sizeof(TW_ONEVALUE));
    cap.get()->hContainer = hSet;
    auto* pOne = static_cast<TW_ONEVALUE*>(memory.Lock(hSet));
    pOne->ItemType = TWTY_UINT16;
    pOne->Item = TWSX_MEMORY;
    memory.Unlock(hSet);
    EXPECT_EQ(Send(DG_CONTROL, DAT_CAPABILITY, MSG_SET, cap), TWRC_SUCCESS);
    memory.Free(hSet);
    for (const TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_QUERYSUPPORT, MSG_RESET})
    {
        cap.get()->Cap = ICAP_XRESOLUTION;
        cap.get()->ConType = static_cast<TW_UINT16>(TWON_DONTCARE32);
        cap.get()->hContainer = nullptr;
        EXPECT_EQ(Send(DG_CONTROL, DAT_CAPABILITY, msg, cap), TWRC_SUCCESS) << msg;
        const TW_HANDLE hAnswer = cap.value().hContainer;
        ASSERT_NE(hAnswer, nullptr) << msg;
        memory.Free(hAnswer);
    }

    // The file transfer's name and the memory transfer's sizes, before enabling.
    OddlyPlaced<TW_SETUPFILEXFER> file;
    EXPECT_EQ(Send(DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, file), TWRC_SUCCESS);
    EXPECT_STREQ(file.value().FileName, "sample.bmp");
    std::strcpy(file.get()->FileName, "oddly.bmp");
    file.get()->Format = TWFF_BMP;
    EXPECT_EQ(Send(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, file), TWRC_SUCCESS);
    OddlyPlaced<TW_SETUPMEMXFER> setup;
    EXPECT_EQ(Send(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, setup), TWRC_SUCCESS);
    const TW_UINT32 maxBufSize = setup.value().MaxBufSize;
    EXPECT_EQ(maxBufSize, 0x10000u);

    // Enabled without the dialog: the sensor delivers at once and the source says so.
    OddlyPlaced<TW_USERINTERFACE> ui;
    ASSERT_EQ(Send(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, ui), TWRC_SUCCESS);
    const auto note = m_Manager.Dsm().TakeNotification(app);
    ASSERT_TRUE(note.has_value());
    EXPECT_EQ(note->Message, MSG_XFERREADY);
    OddlyPlaced<TW_EVENT> event;
    EXPECT_EQ(Send(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, event), TWRC_NOTDSEVENT);
    OddlyPlaced<TW_PENDINGXFERS> pending;
    EXPECT_EQ(Send(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.value().Count, 1);
    EXPECT_EQ(Send(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, setup), TWRC_SUCCESS);
    const TW_UINT32 minBufSize = setup.value().MinBufSize;
    EXPECT_GE(minBufSize, 150u);
    OddlyPlaced<TW_IMAGEINFO> info;
    ASSERT_EQ(Send(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, info), TWRC_SUCCESS);
    const TW_INT32 width = info.value().ImageWidth;
    const TW_INT32 length = info.value().ImageLength;
    EXPECT_EQ(width, 150);
    EXPECT_EQ(length, 200);

    // The strips, one buffer of the smallest size each, and the information again in state 7.
    std::vector<std::uint8_t> buffer(minBufSize);
    OddlyPlaced<TW_IMAGEMEMXFER> xfer;
    TW_UINT32 rows = 0;
    TW_UINT16 rc = TWRC_SUCCESS;
    for (int strip = 0; strip < 1000 && rc == TWRC_SUCCESS; ++strip)
    {
        *xfer.get() = TW_IMAGEMEMXFER{};
        xfer.get()->Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        xfer.get()->Memory.Length = minBufSize;
        xfer.get()->Memory.TheMem = buffer.data();
        rc = Send(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, xfer);
        const TW_UINT32 yOffset = xfer.value().YOffset;
        EXPECT_EQ(yOffset, rows);
        rows += xfer.value().Rows;
        if (strip == 0)
        {
            EXPECT_EQ(Send(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, info), TWRC_SUCCESS);
        }
    }
    EXPECT_EQ(rc, TWRC_XFERDONE);
    EXPECT_EQ(rows, 200u);

    EXPECT_EQ(Send(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.value().Count, 0);
    EXPECT_EQ(Send(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, ui), TWRC_SUCCESS);
    OddlyPlaced<TW_CUSTOMDSDATA> custom;
    EXPECT_EQ(Send(DG_CONTROL, DAT_CUSTOMDSDATA, MSG_GET, custom), TWRC_FAILURE);
    OddlyPlaced<TW_STATUS> status;
    EXPECT_EQ(Send(DG_CONTROL, DAT_STATUS, MSG_GET, status), TWRC_SUCCESS);
    EXPECT_EQ(status.value().ConditionCode, TWCC_BADPROTOCOL);

    OddlyPlaced<TW_IDENTITY> source(*m_Manager.Dsm().OpenSourceIdentity(app));
    EXPECT_EQ(m_Manager.Call(app, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, source.get()), TWRC_SUCCESS);
    EXPECT_FALSE(m_Manager.Dsm().IsSourceOpen(app));
}

} // namespace
