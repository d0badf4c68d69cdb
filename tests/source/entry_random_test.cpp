// Bad input: a seeded random walk of triplets, records and missing records from several
// applications through our manager into the built data source. Every call must come back with a
// TWAIN return code, and the manager's memory must be used without a fault.
#include "tests/support/FlatFieldFiles.h"
#include "tests/support/SourceThroughManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
struct Triplet
{
    TW_UINT32 DG;
    TW_UINT16 DAT;
    TW_UINT16 MSG;
    int weight; // how often it is drawn, against the others
};

// Opens, closes and enables weigh more, so that the walk keeps moving between the states.
const Triplet kTriplets[] = {
    {DG_CONTROL, DAT_IDENTITY, MSG_GET, 2},
    {DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, 6},
    {DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, 4},
    {DG_CONTROL, DAT_STATUS, MSG_GET, 3},
    {DG_CONTROL, DAT_CAPABILITY, MSG_GET, 2},
    {DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, 1},
    {DG_CONTROL, DAT_CAPABILITY, MSG_GETDEFAULT, 1},
    {DG_CONTROL, DAT_CAPABILITY, MSG_SET, 2},
    {DG_CONTROL, DAT_CAPABILITY, MSG_RESET, 1},
    {DG_CONTROL, DAT_CAPABILITY, MSG_RESETALL, 1},
    {DG_CONTROL, DAT_CAPABILITY, MSG_QUERYSUPPORT, 1},
    {DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, 4},
    {DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDSUIONLY, 1},
    {DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, 3},
    {DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, 2},
    {DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, 1},
    {DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, 2},
    {DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, 2},
    {DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, 1},
    {DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, 1},
    {DG_CONTROL, DAT_SETUPFILEXFER, MSG_GETDEFAULT, 1},
    {DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, 1},
    {DG_CONTROL, DAT_SETUPFILEXFER, MSG_RESET, 1},
    {DG_CONTROL, DAT_XFERGROUP, MSG_GET, 1},
    {DG_CONTROL, DAT_XFERGROUP, MSG_SET, 1},
    {DG_CONTROL, DAT_CUSTOMDSDATA, MSG_GET, 1},
    {DG_CONTROL, DAT_CUSTOMDSDATA, MSG_SET, 1},
    {DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, 1},
    {DG_CONTROL, DAT_NULL, MSG_XFERREADY, 1},
    {DG_IMAGE, DAT_IMAGEINFO, MSG_GET, 2},
    {DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, 1},
    {DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, 2},
    {DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, 2},
    {DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, 2},
    {DG_IMAGE, DAT_EXTIMAGEINFO, MSG_GET, 1},
};

const TW_UINT16 kCapabilities[] = {
    CAP_XFERCOUNT,          ICAP_COMPRESSION,   ICAP_PIXELTYPE,      ICAP_UNITS,
    ICAP_XFERMECH,          CAP_SUPPORTEDCAPS,  CAP_INDICATORS,      CAP_UICONTROLLABLE,
    CAP_DEVICEONLINE,       CAP_ENABLEDSUIONLY, CAP_CUSTOMDSDATA,    CAP_SUPPORTEDDATS,
    ICAP_IMAGEFILEFORMAT,   ICAP_PHYSICALWIDTH, ICAP_PHYSICALHEIGHT, ICAP_XNATIVERESOLUTION,
    ICAP_YNATIVERESOLUTION, ICAP_XRESOLUTION,   ICAP_YRESOLUTION,    ICAP_BITORDER,
    ICAP_PIXELFLAVOR,       ICAP_PLANARCHUNKY,  ICAP_BITDEPTH,
};

constexpr int kSteps = 3000;
constexpr int kApplications = 3;

class EntryRandomWalk : public qvtest::SourceThroughManager
{
protected:
    void SetUp() override
    {
        // The dialog is shown offscreen, so that the walk reaches it as well.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // One sensor that exposes at once, so that a walk that gets as far as an acquisition never
        // waits long for its image.
        qvtest::WriteTextFile(m_Folder.Root() + "/scenario.txt", "sensor exposure=0\n");
        setenv("SENSA2_SIM_SCENARIO", (m_Folder.Root() + "/scenario.txt").c_str(), 1);
        // With its flat-field file the sensor needs no download, and the dialog asks nothing.
        ASSERT_TRUE(qvtest::WriteFlatFieldFiles(m_Folder.SdkLibrary(), m_Folder.AppFolder()));
        qvtest::SourceThroughManager::SetUp();
    }

    std::uint32_t Draw(std::uint32_t bound)
    {
        return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(m_Random);
    }
    bool Chance(int percent) { return static_cast<int>(Draw(100)) < percent; }
    void Fill(void* pRecord, std::size_t size)
    {
        auto* bytes = static_cast<unsigned char*>(pRecord);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<unsigned char>(Draw(256));
    }
    // A small value most of the time, so that the checks near the valid ones are reached.
    std::uint32_t Value() { return Chance(70) ? Draw(8) : static_cast<std::uint32_t>(m_Random()); }

    const Triplet& DrawTriplet()
    {
        int total = 0;
        for (const Triplet& t : kTriplets)
            total += t.weight;
        int pick = static_cast<int>(Draw(static_cast<std::uint32_t>(total)));
        for (const Triplet& t : kTriplets)
        {
            if (pick < t.weight)
                return t;
            pick -= t.weight;
        }
        return kTriplets[0];
    }

    // A record of the triplet's type with random contents. Addresses in it are null or point at
    // memory the test owns, as a real application's would; handles are the manager's.
    void* MakeRecord(TW_UINT16 DAT)
    {
        std::fill(m_Buffer.begin(), m_Buffer.end(), 0);
        void* pRecord = m_Buffer.data();
        switch (DAT)
        {
        case DAT_IDENTITY: // every byte random: names without a terminator, any Id
        case DAT_STATUS:
        case DAT_PENDINGXFERS:
        case DAT_SETUPMEMXFER:
        case DAT_IMAGEINFO:
        case DAT_IMAGELAYOUT:
            Fill(pRecord, 256);
            break;
        case DAT_CAPABILITY:
        {
            auto* pCap = static_cast<TW_CAPABILITY*>(pRecord);
            pCap->Cap = Chance(85) ? kCapabilities[Draw(std::size(kCapabilities))]
                                   : static_cast<TW_UINT16>(m_Random());
            pCap->ConType = static_cast<TW_UINT16>(Chance(80) ? TWON_ARRAY + Draw(4) : Value());
            pCap->hContainer = nullptr;
            if (Chance(70))
            {
                const TW_UINT32 size = Chance(80) ? 16 + Draw(64) : Draw(16);
                m_hOffered = m_Manager.Dsm().Memory().Allocate(size);
                if (void* p = m_Manager.Dsm().Memory().Lock(m_hOffered))
                {
                    Fill(p, size);
                    if (size >= 2) // an item type near the real ones
                        *static_cast<TW_UINT16*>(p) = static_cast<TW_UINT16>(Value());
                }
                m_Manager.Dsm().Memory().Unlock(m_hOffered);
                pCap->hContainer = m_hOffered;
            }
            break;
        }
        case DAT_USERINTERFACE:
        {
            auto* pUi = static_cast<TW_USERINTERFACE*>(pRecord);
            pUi->ShowUI = static_cast<TW_BOOL>(Chance(80) ? Draw(2) : Value());
            pUi->ModalUI = static_cast<TW_BOOL>(Draw(2));
            pUi->hParent = nullptr;
            break;
        }
        case DAT_EVENT:
        {
            auto* pEvent = static_cast<TW_EVENT*>(pRecord);
            pEvent->pEvent = Chance(50) ? m_OsEvent.data() : nullptr;
            pEvent->TWMessage = static_cast<TW_UINT16>(Value());
            break;
        }
        case DAT_SETUPFILEXFER:
        {
            auto* pFile = static_cast<TW_SETUPFILEXFER*>(pRecord);
            // Inside the test's folder; sometimes filling the whole field without a terminator.
            std::string name = m_Folder.Root() + "/x" + std::to_string(Draw(1000)) + ".img";
            if (Chance(30))
                name.resize(sizeof(pFile->FileName), 'a');
            std::memcpy(pFile->FileName, name.data(), std::min(name.size(), sizeof(pFile->FileName)));
            pFile->Format = static_cast<TW_UINT16>(Chance(80) ? Draw(3) : Value());
            pFile->VRefNum = static_cast<TW_INT16>(Value());
            break;
        }
        case DAT_XFERGROUP:
            *static_cast<TW_UINT32*>(pRecord) = Chance(50) ? DG_IMAGE : Value();
            break;
        case DAT_CUSTOMDSDATA:
            static_cast<TW_CUSTOMDSDATA*>(pRecord)->InfoLength = Value();
            break;
        case DAT_ENTRYPOINT:
        {
            TW_ENTRYPOINT entryPoint = dsm::DataSourceManager::EntryPoint();
            std::memcpy(pRecord, &entryPoint, sizeof(entryPoint));
            break;
        }
        case DAT_IMAGENATIVEXFER:
            m_hImage = nullptr;
            pRecord = &m_hImage;
            break;
        case DAT_IMAGEMEMXFER:
        {
            auto* pMem = static_cast<TW_IMAGEMEMXFER*>(pRecord);
            pMem->Compression = static_cast<TW_UINT16>(Value());
            pMem->Memory.Flags = Chance(80) ? TWMF_APPOWNS | TWMF_POINTER : Value();
            pMem->Memory.Length = Draw(static_cast<std::uint32_t>(m_Strip.size()) + 1);
            pMem->Memory.TheMem = m_Strip.data();
            break;
        }
        default: // a zeroed record of unknown shape: no address in it
            break;
        }
        return pRecord;
    }

    // Handles the source handed to the application are the application's to free.
    void TakeOwnedHandles(TW_UINT16 DAT, void* pRecord, TW_UINT16 rc)
    {
        dsm::MemoryTable& memory = m_Manager.Dsm().Memory();
        if (DAT == DAT_CAPABILITY && pRecord != nullptr)
        {
            const TW_HANDLE hAnswer = static_cast<TW_CAPABILITY*>(pRecord)->hContainer;
            if (hAnswer != nullptr && hAnswer != m_hOffered)
                memory.Free(hAnswer);
        }
        if (DAT == DAT_CUSTOMDSDATA && pRecord != nullptr && rc == TWRC_SUCCESS)
            if (TW_HANDLE hData = static_cast<TW_CUSTOMDSDATA*>(pRecord)->hData)
                memory.Free(hData);
        if (DAT == DAT_IMAGENATIVEXFER && m_hImage != nullptr)
            memory.Free(m_hImage);
        if (m_hOffered != nullptr)
            memory.Free(m_hOffered);
        m_hOffered = nullptr;
        m_hImage = nullptr;
    }

    std::mt19937 m_Random{20261214u};
    std::vector<unsigned char> m_Buffer = std::vector<unsigned char>(4096);
    std::array<unsigned char, 64> m_OsEvent{};
    std::vector<unsigned char> m_Strip = std::vector<unsigned char>(64 * 1024);
    TW_HANDLE m_hOffered = nullptr;
    TW_HANDLE m_hImage = nullptr;
};

TEST_F(EntryRandomWalk, EveryCallAnswersAReturnCodeAndNothingBreaks)
{
    std::vector<TW_UINT32> apps;
    for (int i = 0; i < kApplications; ++i)
        apps.push_back(
            m_Manager.AddApplication(("app " + std::to_string(i)).c_str(),
                                     i == 0 ? DG_CONTROL | DG_IMAGE : DF_APP2 | DG_CONTROL | DG_IMAGE));
    const DSENTRYPROC entry = m_Manager.Dsm().SourceEntry();

    int opened = 0;
    int dialogEnables = 0; // enabled with the dialog
    int setupEnables = 0;  // enabled for setup
    for (int step = 0; step < kSteps; ++step)
    {
        const TW_UINT32 appId = apps[Draw(kApplications)];
        Triplet triplet = DrawTriplet();
        if (Chance(5)) // any group, type and message at all
            triplet = {Chance(50) ? DG_CONTROL : static_cast<TW_UINT32>(Value()),
                       static_cast<TW_UINT16>(m_Random()), static_cast<TW_UINT16>(Value()), 1};
        void* pData = Chance(12) ? nullptr : MakeRecord(triplet.DAT);

        TW_UINT16 rc;
        if (Chance(3))
            rc = entry(nullptr, triplet.DG, triplet.DAT, triplet.MSG, pData);
        else
            rc = m_Manager.Call(appId, triplet.DG, triplet.DAT, triplet.MSG, pData);
        ASSERT_LE(rc, TWRC_XFERDONE) << "step " << step << " DG " << triplet.DG << " DAT " << triplet.DAT
                                     << " MSG " << triplet.MSG;
        if (triplet.DAT == DAT_IDENTITY && triplet.MSG == MSG_OPENDS && rc == TWRC_SUCCESS)
            ++opened;
        if (triplet.DG == DG_CONTROL && triplet.DAT == DAT_USERINTERFACE && rc == TWRC_SUCCESS &&
            pData != nullptr)
        {
            if (triplet.MSG == MSG_ENABLEDS && static_cast<TW_USERINTERFACE*>(pData)->ShowUI != 0)
                ++dialogEnables;
            if (triplet.MSG == MSG_ENABLEDSUIONLY)
                ++setupEnables;
        }
        TakeOwnedHandles(triplet.DAT, pData, rc);

        if (rc == TWRC_FAILURE && Chance(30) && HasObject(appId))
        {
            const int code = m_Manager.ConditionCode(appId);
            ASSERT_GE(code, TWCC_SUCCESS) << "step " << step;
            ASSERT_LE(code, 40) << "step " << step;
        }
        while (m_Manager.Dsm().TakeNotification(appId))
        {
        }
    }
    EXPECT_GT(opened, 10); // the walk really went through the states
    EXPECT_GT(dialogEnables, 0);
    EXPECT_GT(setupEnables, 0);

    for (TW_UINT32 appId : apps)
        Release(appId);
    EXPECT_EQ(m_Manager.Dsm().RejectedCalls(), 0u);
    EXPECT_EQ(m_Manager.Dsm().ForeignThreadCalls(), 0u);
    const dsm::MemoryStats stats = m_Manager.Dsm().Memory().Stats();
    EXPECT_EQ(stats.Misuses(), 0u) << m_Manager.Dsm().Memory().Report();
    EXPECT_EQ(stats.LiveBlocks, 0u) << m_Manager.Dsm().Memory().Report();
}

} // namespace
