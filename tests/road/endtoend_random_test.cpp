// Bad input while the simulated sensor delivers images: a seeded random walk of two applications
// through enables, transfers of every kind with random records (none, short or odd buffers, odd
// flags), ends and resets of transfers, disables and closes. Every call must come back with a TWAIN
// return code, nothing may hang, and the manager's memory must be used without a fault or a leak.
#include "tests/support/EndToEnd.h"
#include "tests/support/FlatFieldFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

struct Step
{
    TW_UINT32 DG;
    TW_UINT16 DAT;
    TW_UINT16 MSG;
    int weight;
};

// Transfers weigh most, so that the walk spends its time where the images are.
const Step kSteps[] = {
    {DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, 3},
    {DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, 2},
    {DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, 8},
    {DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDSUIONLY, 1},
    {DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, 6},
    {DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, 2},
    {DG_CONTROL, DAT_CAPABILITY, MSG_SET, 3},
    {DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, 1},
    {DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, 6},
    {DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, 2},
    {DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, 2},
    {DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, 2},
    {DG_IMAGE, DAT_IMAGEINFO, MSG_GET, 4},
    {DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, 4},
    {DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, 8},
    {DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, 3},
};

constexpr int kWalkSteps = 1500;

class EndToEndRandomWalk : public qvtest::EndToEndTest
{
protected:
    void SetUp() override
    {
        // The dialog is shown offscreen, so that the walk reaches it as well.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        qvtest::EndToEndTest::SetUp();
        // With its flat-field file the sensor needs no download, and the dialog asks nothing.
        ASSERT_TRUE(qvtest::WriteFlatFieldFiles(m_Folder.SdkLibrary(), m_Folder.AppFolder()));

    }

    std::uint32_t Draw(std::uint32_t bound)
    {
        return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(m_Random);
    }
    bool Chance(int percent) { return static_cast<int>(Draw(100)) < percent; }

    const Step& DrawStep()
    {
        int total = 0;
        for (const Step& s : kSteps)
            total += s.weight;
        int pick = static_cast<int>(Draw(static_cast<std::uint32_t>(total)));
        for (const Step& s : kSteps)
        {
            if (pick < s.weight)
                return s;
            pick -= s.weight;
        }
        return kSteps[0];
    }

    // A buffer length around the rows of the images: none, a byte short of a row, a row, odd sizes,
    // a whole image and more.
    TW_UINT32 BufferLength()
    {
        const TW_UINT32 lengths[] = {0, 1, 149, 151, 152, 299, 300, 301, 303, 304, 1001, 4096, 65536};
        return Chance(80) ? lengths[Draw(std::size(lengths))]
                          : Draw(static_cast<std::uint32_t>(m_Strip.size()));
    }

    // Runs one step with a random record; returns the source's answer.
    TW_UINT16 Run(TW_UINT32 app, const Step& step)
    {
        dsm::MemoryTable& memory = m_Manager.Dsm().Memory();
        const bool noRecord = Chance(8);
        switch (step.DAT)
        {
        case DAT_IDENTITY:
        {
            TW_IDENTITY source{};
            source.Id = 0x61000000 + Draw(1000);
            return m_Manager.Call(app, step.DG, step.DAT, step.MSG, &source);
        }
        case DAT_USERINTERFACE:
        {
            TW_USERINTERFACE ui{};
            ui.ShowUI = Chance(80) ? 0 : 1; // the dialog less often: no one clicks it here
            const TW_UINT16 rc = m_Manager.Call(app, step.DG, step.DAT, step.MSG, noRecord ? nullptr : &ui);
            if (rc == TWRC_SUCCESS && !noRecord && step.MSG == MSG_ENABLEDS && ui.ShowUI != 0)
                ++m_DialogEnables;
            if (rc == TWRC_SUCCESS && step.MSG == MSG_ENABLEDSUIONLY)
                ++m_SetupEnables;
            return rc;
        }
        case DAT_CAPABILITY:
        {
            const TW_UINT16 caps[] = {CAP_XFERCOUNT, ICAP_BITDEPTH, ICAP_XFERMECH, ICAP_IMAGEFILEFORMAT};
            const TW_UINT16 cap = caps[Draw(4)];
            const TW_UINT32 values[] = {0, 1, 2, 3, 8, 16, 0xFFFF, 0x7FFF, 12};
            return SetOneValue(app, cap, cap == CAP_XFERCOUNT ? TWTY_INT16 : TWTY_UINT16, values[Draw(9)]);
        }
        case DAT_PENDINGXFERS:
        {
            TW_PENDINGXFERS xfers{};
            return m_Manager.Call(app, step.DG, step.DAT, step.MSG, noRecord ? nullptr : &xfers);
        }
        case DAT_SETUPMEMXFER:
        {
            TW_SETUPMEMXFER sizes{};
            return m_Manager.Call(app, step.DG, step.DAT, step.MSG, noRecord ? nullptr : &sizes);
        }
        case DAT_SETUPFILEXFER:
        {
            TW_SETUPFILEXFER setup{};
            const std::string name = m_Folder.Root() + "/walk" + std::to_string(Draw(4)) + ".img";
            std::strncpy(setup.FileName, name.c_str(), sizeof(setup.FileName) - 1);
            setup.Format =
                static_cast<TW_UINT16>(Chance(80) ? (Chance(50) ? TWFF_BMP : TWFF_TIFF) : Draw(20));
            return m_Manager.Call(app, step.DG, step.DAT, step.MSG, noRecord ? nullptr : &setup);
        }
        case DAT_IMAGEINFO:
        {
            TW_IMAGEINFO info{};
            return m_Manager.Call(app, step.DG, step.DAT, step.MSG, noRecord ? nullptr : &info);
        }
        case DAT_IMAGENATIVEXFER:
        {
            TW_MEMREF hImage = nullptr;
            const TW_UINT16 rc =
                m_Manager.Call(app, step.DG, step.DAT, step.MSG, noRecord ? nullptr : &hImage);
            if (hImage != nullptr)
                memory.Free(hImage);
            return rc;
        }
        case DAT_IMAGEMEMXFER:
        {
            TW_IMAGEMEMXFER xfer{};
            TW_HANDLE hBuffer = nullptr;
            const TW_UINT32 length = BufferLength();
            xfer.Memory.Length = length;
            const int kind = static_cast<int>(Draw(10));
            if (kind < 6)
            {
                xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
                xfer.Memory.TheMem = m_Strip.data();
            }
            else if (kind < 8)
            {
                hBuffer = memory.Allocate(std::max<TW_UINT32>(length, 1));
                xfer.Memory.Flags = TWMF_APPOWNS | TWMF_HANDLE;
                xfer.Memory.TheMem = hBuffer;
            }
            else if (kind < 9)
            {
                xfer.Memory.Flags = TWMF_APPOWNS; // neither pointer nor handle
                xfer.Memory.TheMem = m_Strip.data();
            }
            else
            {
                xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
                xfer.Memory.TheMem = nullptr;
            }
            const TW_UINT16 rc = m_Manager.Call(app, step.DG, step.DAT, step.MSG, noRecord ? nullptr : &xfer);
            if (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE)
            {
                EXPECT_LE(TW_UINT32(xfer.BytesWritten), length); // by value: the record is packed
            }
            if (hBuffer != nullptr)
                memory.Free(hBuffer);
            return rc;
        }
        case DAT_IMAGEFILEXFER:
            return m_Manager.Call(app, step.DG, step.DAT, step.MSG, nullptr);
        case DAT_EVENT:
        {
            char osEvent[32] = {};
            TW_EVENT event{};
            event.pEvent = osEvent;
            return m_Manager.Call(app, step.DG, step.DAT, step.MSG, noRecord ? nullptr : &event);
        }
        default:
            return m_Manager.Call(app, step.DG, step.DAT, step.MSG, nullptr);
        }
    }

    std::mt19937 m_Random{20261214u};
    int m_DialogEnables = 0; // enabled with the dialog
    int m_SetupEnables = 0;  // enabled for setup
    std::vector<std::uint8_t> m_Strip = std::vector<std::uint8_t>(70000);
};

TEST_F(EndToEndRandomWalk, EveryCallAnswersAReturnCodeWhileImagesFlow)
{
    std::vector<TW_UINT32> apps = {OpenApplication("first application"),
                                   OpenApplication("second application")};
    int transferred = 0;
    for (int i = 0; i < kWalkSteps; ++i)
    {
        const TW_UINT32 app = apps[Chance(85) ? 0 : 1]; // the second mostly contends for the sensor
        const Step& step = DrawStep();
        const TW_UINT16 rc = Run(app, step);
        ASSERT_LE(rc, TWRC_XFERDONE) << "step " << i << " DAT " << step.DAT << " MSG " << step.MSG;
        if (rc == TWRC_XFERDONE)
            ++transferred;
        if (rc == TWRC_FAILURE && Chance(30))
        {
            const int code = m_Manager.ConditionCode(app);
            ASSERT_GE(code, TWCC_SUCCESS) << "step " << i;
            ASSERT_LE(code, 40) << "step " << i;
        }
        while (m_Manager.Dsm().TakeNotification(app))
        {
        }
        // A source closed by the walk is opened again at its next open step; keep the manager's view
        // of which applications have one.
        if (step.DAT == DAT_IDENTITY && step.MSG == MSG_OPENDS && rc == TWRC_SUCCESS)
            m_Opened.push_back(app);
    }
    EXPECT_GT(transferred, 10); // the walk really moved images
    EXPECT_GT(m_DialogEnables, 0);
    EXPECT_GT(m_SetupEnables, 0);
}

} // namespace
