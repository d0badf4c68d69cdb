// Preparing the winning sensor's image: sizes, pixels and what the processing bridge receives, for each
// depth, alignment and rotation; one preparation per image; rotation kept when processing fails.
#include "tests/support/SensorSetFixture.h"

#include "settings/CSettings.h"
#include "tests/source/recording_tonalbridge.h"

#include <dlfcn.h>

#include <cstring>

namespace
{
using Pixels = std::vector<std::uint16_t>;

// The fake bridge's turns, clockwise by a quarter per step; gives the turned image's width.
Pixels Rotated(const Pixels& source, int nWidth, int nHeight, int nQuarters)
{
    // Starting from a copy means zero quarters gives back the source unchanged. Each pass moves
    // pixel (x, y) of a w-wide image to row x, column h-1-y of an h-wide image. For example, with
    // 40x30, pixel (0,0) lands at index 0*30+29 = 29, the top-right corner of the 30-wide result.
    Pixels result = source;
    for (int q = 0; q < nQuarters; ++q)
    {
        Pixels turned(result.size());
        for (int y = 0; y < nHeight; ++y)
            for (int x = 0; x < nWidth; ++x)
                turned[static_cast<std::size_t>(x) * nHeight + (nHeight - 1 - y)] =
                    result[static_cast<std::size_t>(y) * nWidth + x];
        result.swap(turned);
        // Width and height swap after each turn so the next pass indexes the turned image: 40x30
        // becomes 30x40, then 40x30 again for a half turn.
        std::swap(nWidth, nHeight);
    }
    return result;
}

// Mirrors the fake bridge's inversion step, so 0 becomes 4095 and 4095 becomes 0. The vector is
// taken by value, so the caller's pixels stay as they were.
Pixels Inverted(Pixels pixels)
{
    for (std::uint16_t& value : pixels)
        value = static_cast<std::uint16_t>(4095 - value);
    return pixels;
}
} // namespace

class ImagePreparationTest : public SensorSetTest
{
protected:
    void SetUp() override
    {
        // The recording bridge is copied under the bridge's real file name into the app folder's
        // processing/x64. The scanner's later LoadProcessingLibrary then loads this copy, and the
        // handle opened here from the same file lets the control functions steer that loaded
        // instance.
        SensorSetTest::SetUp();
        // The stand-in bridge, where the source looks for the bridge.
        const std::string strFolder = env.AppFolder() + "processing/x64";
        std::filesystem::create_directories(strFolder);
        std::filesystem::copy_file(QV_RECORDING_BRIDGE_PATH, strFolder + "/libtonalbridge.so");
        m_pBridge = dlopen((strFolder + "/libtonalbridge.so").c_str(), RTLD_NOW);
        // An assertion in SetUp ends the test, and dlerror gives the loader's reason.
        ASSERT_NE(m_pBridge, nullptr) << dlerror();
        m_Reset = reinterpret_cast<tFakeBridge_Reset>(dlsym(m_pBridge, "FakeBridge_Reset"));
        m_FailStarts = reinterpret_cast<tFakeBridge_FailStarts>(dlsym(m_pBridge, "FakeBridge_FailStarts"));
        m_RunCount = reinterpret_cast<tFakeBridge_RunCount>(dlsym(m_pBridge, "FakeBridge_RunCount"));
        m_GetRun = reinterpret_cast<tFakeBridge_GetRun>(dlsym(m_pBridge, "FakeBridge_GetRun"));
        // All four control symbols must resolve, since every test calls them without further
        // checks.
        ASSERT_TRUE(m_Reset && m_FailStarts && m_RunCount && m_GetRun);
    }

    void TearDown() override
    {
        SensorSetTest::TearDown();
        // The handle is closed only if dlopen succeeded, because a failed assertion in SetUp can
        // leave it null.
        if (m_pBridge != nullptr)
            dlclose(m_pBridge);
    }

    // One sensor of the given size that exposes at arming; the bridge loaded.
    void StartSensor(const std::string& strSize)
    {
        // Each test uses a single sensor, so the image prepared is always that sensor's.
        Start("sensor name=\"Sensor A\" id=000000A1 size=" + strSize + " exposure=0\n");
        ASSERT_TRUE(scanner->LoadProcessingLibrary());
        ASSERT_TRUE(scanner->updateDevicesList());
    }

    // One scan up to the image information: the sensor's raw pixels, untouched by that query.
    Pixels ScanAndGetImageInfo()
    {
        // Reset clears the recorded runs and any pending failures. Tests therefore call
        // m_FailStarts only after this helper returns, or the failures would be wiped.
        m_Reset();
        EXPECT_TRUE(scanner->armDevices());
        scanner->LaunchAllAcquisitionThreads();
        bool bCanceled = false;
        EXPECT_TRUE(scanner->WaitForAllAcquisitionThreads(&bCanceled, false));
        // The size-only query: the tests show it reports sizes without running the bridge, while
        // UpdateImageInfos(false) does the preparation.
        EXPECT_TRUE(scanner->UpdateImageInfos(true));
        TW_UINT16 u16Width = 0, u16Height = 0;
        EXPECT_TRUE(scanner->GetImageInfo(u16Width, u16Height));
        const auto* pImage = reinterpret_cast<const std::uint16_t*>(scanner->GetImage());
        // The copy spans width times height 16-bit values, a product unchanged by a quarter turn.
        // It is empty when there is no image, so callers' size checks catch a missing buffer.
        return pImage != nullptr ? Pixels(pImage, pImage + std::size_t{u16Width} * u16Height) : Pixels();
    }

    // Reads the first nPixels 16-bit values of the current buffer. The caller must know the buffer
    // holds at least that many.
    Pixels Image16(std::size_t nPixels) const
    {
        const auto* pImage = reinterpret_cast<const std::uint16_t*>(scanner->GetImage());
        return Pixels(pImage, pImage + nPixels);
    }

    // Reads the byte range [nFrom, nTo), used to inspect 8-bit output, which sits one byte per
    // pixel at the buffer's start.
    std::vector<std::uint8_t> Bytes(std::size_t nFrom, std::size_t nTo) const
    {
        const auto* pImage = reinterpret_cast<const std::uint8_t*>(scanner->GetImage());
        return std::vector<std::uint8_t>(pImage + nFrom, pImage + nTo);
    }

    FakeBridgeRun Run(int nIndex) const
    {
        // A zero-filled record is returned, and the expectation fails, when the index is outside
        // the recorded runs.
        FakeBridgeRun run{};
        EXPECT_EQ(m_GetRun(nIndex, &run), 1);
        return run;
    }

    void SetDepth(TW_UINT16 u16Depth)
    {
        // The depth is changed on a copy of the settings structure, which is then written back
        // whole.
        SQuorvik settings = scanner->getSetting();
        settings.m_nPixelDepth = u16Depth;
        scanner->setSetting(settings);
    }

    // The handle this fixture opened on the copied bridge; every control function below comes from
    // it.
    void* m_pBridge = nullptr;
    tFakeBridge_Reset m_Reset = nullptr;
    tFakeBridge_FailStarts m_FailStarts = nullptr;
    tFakeBridge_RunCount m_RunCount = nullptr;
    tFakeBridge_GetRun m_GetRun = nullptr;
};

TEST_F(ImagePreparationTest, DepthAlignmentAndRotationGiveTheirSizesPixelsAndBridgeValues)
{
    constexpr int kWidth = 40;
    constexpr int kHeight = 30;
    // 40 x 30 = 1200 pixels in every pass.
    constexpr std::size_t kPixels = std::size_t{kWidth} * kHeight;
    StartSensor("40x30");
    // A reference, so each setRotation below changes the scanner's own settings.
    CSettings& settings = scanner->GetSettings();
    // The rotation switch of the settings plays no part: the rotation value alone decides.
    settings.setEnableImageRotation(true);

    // 2 depths x 2 shift states x 4 rotations gives 16 scans, each traced by its values.
    for (TW_UINT16 u16Depth : {8, 16})
        for (bool bShift : {false, true})
            for (int nRotation = 0; nRotation < 4; ++nRotation)
            {
                SCOPED_TRACE(testing::Message()
                             << "depth " << u16Depth << " shift " << bShift << " rotation " << nRotation);
                // All three values are set anew on each pass so none carries over from the pass
                // before.
                SetDepth(u16Depth);
                scanner->SetShift16bitMsb(bShift);
                settings.setRotation(nRotation);

                const Pixels raw = ScanAndGetImageInfo();
                ASSERT_EQ(raw.size(), kPixels);
                // Rotations 1 and 3 are quarter turns that swap the sides, so 40x30 is reported as
                // right 30, bottom 40. Rotations 0 and 2 keep 40x30.
                const bool bTurned = nRotation % 2 == 1;
                EXPECT_EQ(scanner->getSetting().m_nRight, bTurned ? kHeight : kWidth);
                EXPECT_EQ(scanner->getSetting().m_nBottom, bTurned ? kWidth : kHeight);
                // The size query alone left the bridge unused.
                EXPECT_EQ(m_RunCount(), 0);

                ASSERT_TRUE(scanner->UpdateImageInfos(false));
                EXPECT_EQ(scanner->getSetting().m_nRight, bTurned ? kHeight : kWidth);
                EXPECT_EQ(scanner->getSetting().m_nBottom, bTurned ? kWidth : kHeight);

                // The bridge gets the sensor's own size, the 16-bit buffer, the settings' switches
                // and values, and the rotation as 0, 1, 2 for a quarter, half and three-quarter turn.
                ASSERT_EQ(m_RunCount(), 1);
                const FakeBridgeRun run = Run(0);
                EXPECT_EQ(run.nWidth, kWidth);
                EXPECT_EQ(run.nHeight, kHeight);
                EXPECT_EQ(run.nDepth, 16);
                EXPECT_TRUE(run.bMask);
                // Switches 1 and 4 are on for every pass, with 4 being the one the fake bridge
                // inverts on. Switch 7, the turn, is on only for a non-zero rotation.
                const bool expectedSteps[8] = {false, true, false, false, true, false, false, nRotation != 0};
                EXPECT_EQ(std::memcmp(run.bSteps, expectedSteps, sizeof(expectedSteps)), 0);
                // Rotations 1, 2 and 3 reach the bridge as 0, 1 and 2. Rotation 0 also sends 0,
                // but with switch 7 off nothing is turned.
                EXPECT_EQ(run.nRotation, nRotation != 0 ? nRotation - 1 : 0);
                EXPECT_EQ(run.nMaskBF, 30);
                EXPECT_DOUBLE_EQ(run.dK, 4.0);
                EXPECT_DOUBLE_EQ(run.dSigmaBF, 0.55);
                EXPECT_DOUBLE_EQ(run.dContrast, 1.1);
                EXPECT_DOUBLE_EQ(run.dTranslation, 0.65);
                EXPECT_DOUBLE_EQ(run.dGamma, 1.5);
                EXPECT_EQ(run.nFlip, 0);

                // Inversion comes first and the turn second, the same order the fake bridge
                // applies them.
                const Pixels processed = Rotated(Inverted(raw), kWidth, kHeight, nRotation);
                if (u16Depth == 8)
                {
                    std::vector<std::uint8_t> expected(kPixels);
                    for (std::size_t i = 0; i < kPixels; ++i)
                        expected[i] = static_cast<std::uint8_t>(processed[i] >> 4);
                    EXPECT_EQ(Bytes(0, kPixels), expected);
                    // The upper half of the 16-bit buffer, bytes 1200 to 2399, must be all zeros
                    // after reduction.
                    EXPECT_EQ(Bytes(kPixels, 2 * kPixels), std::vector<std::uint8_t>(kPixels, 0));
                }
                else
                {
                    Pixels expected = processed;
                    if (bShift)
                        for (std::uint16_t& value : expected)
                            value = static_cast<std::uint16_t>(value << 4);
                    EXPECT_EQ(Image16(kPixels), expected);
                }

                // Asked again (a retried transfer, a second image-information query): nothing more
                // is done to the pixels, and the sizes stay.
                const Pixels prepared = Image16(kPixels);
                ASSERT_TRUE(scanner->UpdateImageInfos(false));
                ASSERT_TRUE(scanner->UpdateImageInfos(true));
                // Still a single run: the image is prepared once, and repeated queries leave its
                // pixels and sizes as they are.
                EXPECT_EQ(m_RunCount(), 1);
                EXPECT_EQ(Image16(kPixels), prepared);
                EXPECT_EQ(scanner->getSetting().m_nRight, bTurned ? kHeight : kWidth);

                // Ends this image so the next pass scans and prepares a fresh one.
                scanner->ResetDevicesImageAvailable();
            }
}

TEST_F(ImagePreparationTest, EightBitImageOfAFullSensorIsOneBytePerPixel)
{
    StartSensor("1500x2000");
    // With inversion and sharpness off, the bridge changes no pixel values, so only the 8-bit
    // reduction is visible.
    scanner->GetSettings().setEnableInvertImage(false);
    scanner->GetSettings().setEnableSharpnessEnhancement(false);
    const Pixels raw = ScanAndGetImageInfo();
    // 1500 x 2000 = 3,000,000 pixels, i.e. a 6,000,000-byte 16-bit buffer.
    ASSERT_EQ(raw.size(), 3000000u);

    ASSERT_TRUE(scanner->UpdateImageInfos(false));
    std::vector<std::uint8_t> expected(3000000);
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<std::uint8_t>(raw[i] >> 4);
    EXPECT_EQ(Bytes(0, 3000000), expected);
    // The second half of that buffer, bytes 3,000,000 to 5,999,999, is cleared after reduction.
    EXPECT_EQ(Bytes(3000000, 6000000), std::vector<std::uint8_t>(3000000, 0));
}

TEST_F(ImagePreparationTest, FailedProcessingStillRotatesTheImageToTheReportedSize)
{
    struct Case
    {
        const char* pszWhy;
        int nFailingStarts; // starts of the bridge that fail with -4
        double dGamma;      // 0 makes the bridge refuse the values
        bool bFailMask;     // the SDK gives no mask once, so the chain never reaches the bridge
    } cases[] = {
        {"a processing step fails", 1, 1.5, false},
        {"the bridge refuses the settings' values", 0, 0.0, false},
        {"the SDK gives no mask", 0, 1.5, true},
    };
    StartSensor("40x30");
    SetDepth(16);
    CSettings& settings = scanner->GetSettings();
    // A quarter turn, so every case must end reported and laid out as 30 wide and 40 high.
    settings.setRotation(1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhy);
        settings.setGamma(c.dGamma);
        const Pixels raw = ScanAndGetImageInfo();
        // Set after the scan helper, whose Reset would otherwise clear it; a count of 0 arms no
        // failure.
        m_FailStarts(-4, c.nFailingStarts);
        if (c.bFailMask)
        {
            ASSERT_EQ(sim.FailCall("Sensa2_GetImageMaskCornerZone", -1, 1, "no mask today"), 1);
        }

        // In all three cases preparation still succeeds, because a turn-only run follows the
        // failed processing.
        ASSERT_TRUE(scanner->UpdateImageInfos(false));
        EXPECT_EQ(scanner->getSetting().m_nRight, 30);
        EXPECT_EQ(scanner->getSetting().m_nBottom, 40);
        // The last run turned the unprocessed image, with rotation as its only step.
        ASSERT_GE(m_RunCount(), 1);
        // The fallback run is the last one recorded. An nResult of 0 shows the turn itself
        // succeeded, and rotation code 0 is the quarter turn.
        const FakeBridgeRun run = Run(m_RunCount() - 1);
        EXPECT_EQ(run.nResult, 0);
        const bool expectedSteps[8] = {false, false, false, false, false, false, false, true};
        EXPECT_EQ(std::memcmp(run.bSteps, expectedSteps, sizeof(expectedSteps)), 0);
        EXPECT_EQ(run.nRotation, 0);
        // The raw pixels are turned once but not inverted, since only the rotation switch was on.
        EXPECT_EQ(Image16(raw.size()), Rotated(raw, 40, 30, 1));
        scanner->ResetDevicesImageAvailable();
    }
}

TEST_F(ImagePreparationTest, ImageThatCannotBeRotatedFailsAndIsPreparedAgainOnTheRetry)
{
    StartSensor("40x30");
    SetDepth(8);
    // Rotation 3 is a three-quarter turn, sent to the bridge as code 2.
    scanner->GetSettings().setRotation(3);
    const Pixels raw = ScanAndGetImageInfo();
    // Two failing starts cover both the full run and the turn-only run that follows it.
    m_FailStarts(-4, 2);

    // With the turn impossible, the reported 30x40 size cannot be met, so preparation fails.
    EXPECT_FALSE(scanner->UpdateImageInfos(false));
    EXPECT_EQ(m_RunCount(), 2);
    // Neither turned nor reduced: the raw pixels wait for the retry.
    EXPECT_EQ(Image16(raw.size()), raw);
    EXPECT_NE(LogText().find("the image cannot be rotated"), std::string::npos);

    // The failures are used up, so the third run processes fully: inverted, turned three quarters
    // and reduced to 8 bits.
    ASSERT_TRUE(scanner->UpdateImageInfos(false));
    EXPECT_EQ(m_RunCount(), 3);
    const Pixels processed = Rotated(Inverted(raw), 40, 30, 3);
    std::vector<std::uint8_t> expected(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        expected[i] = static_cast<std::uint8_t>(processed[i] >> 4);
    EXPECT_EQ(Bytes(0, raw.size()), expected);
}

TEST_F(ImagePreparationTest, FailedProcessingWithoutRotationTransfersTheUnprocessedImage)
{
    StartSensor("40x30");
    SetDepth(16);
    const Pixels raw = ScanAndGetImageInfo();
    // Without rotation a single failed run is enough. No turn-only run follows, and the raw 16-bit
    // image is transferred as it is.
    m_FailStarts(-4, 1);

    EXPECT_TRUE(scanner->UpdateImageInfos(false));
    EXPECT_EQ(m_RunCount(), 1);
    EXPECT_EQ(Image16(raw.size()), raw);
}

TEST_F(ImagePreparationTest, RotationSettingChangedAfterTheSizeWasReportedKeepsTheReportedOne)
{
    StartSensor("40x30");
    SetDepth(16);
    // The rotation in force at the size query fixes the reported 30-wide size.
    scanner->GetSettings().setRotation(1);
    const Pixels raw = ScanAndGetImageInfo();
    EXPECT_EQ(scanner->getSetting().m_nRight, 30);

    scanner->GetSettings().setRotation(0);
    ASSERT_TRUE(scanner->UpdateImageInfos(false));
    EXPECT_EQ(scanner->getSetting().m_nRight, 30);
    // The quarter turn reported earlier is still applied, with code 0 and switch 7, even though
    // the setting is now 0.
    EXPECT_EQ(Run(0).nRotation, 0);
    EXPECT_TRUE(Run(0).bSteps[7]);
    EXPECT_EQ(Image16(raw.size()), Rotated(Inverted(raw), 40, 30, 1));
}

TEST_F(ImagePreparationTest, TheImageRecordDescribesThePixelsAsTheyAreNow)
{
    struct Case
    {
        const char* pszWhy;
        // Two failing starts defeat both the full run and the turn-only run.
        int nFailingStarts; // starts of the bridge that fail: two leave the image unturned
        unsigned nWidth, nHeight, nBits;
    } cases[] = {
        {"prepared: turned and reduced", 0, 30, 40, 8},
        {"the turn failed: as delivered", 2, 40, 30, 16},
    };
    StartSensor("40x30");
    SetDepth(8);
    scanner->GetSettings().setRotation(1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhy);
        ScanAndGetImageInfo();
        // Only the size was asked for: the pixels are still the sensor's.
        DeviceImage image = scanner->GetDeviceImage();
        ASSERT_NE(image.m_pData, nullptr);
        EXPECT_EQ(image.m_pData, scanner->GetImage());
        // 40 x 30 pixels x 2 bytes = 2400 bytes. This count describes the buffer and stays the
        // same after reduction to 8 bits.
        EXPECT_EQ(image.m_nBytes, 40u * 30u * 2u);
        EXPECT_EQ(image.m_nWidth, 40u);
        EXPECT_EQ(image.m_nHeight, 30u);
        EXPECT_EQ(image.m_nBitsPerPixel, 16u);

        m_FailStarts(-4, c.nFailingStarts);
        // The result is not checked, because the second case fails on purpose and the record must
        // still be right.
        scanner->UpdateImageInfos(false);
        image = scanner->GetDeviceImage();
        EXPECT_EQ(image.m_nBytes, 40u * 30u * 2u);
        EXPECT_EQ(image.m_nWidth, c.nWidth);
        EXPECT_EQ(image.m_nHeight, c.nHeight);
        EXPECT_EQ(image.m_nBitsPerPixel, c.nBits);

        scanner->ResetDevicesImageAvailable();
        image = scanner->GetDeviceImage();
        // Once the image is released, the record carries no data and zero bytes.
        EXPECT_EQ(image.m_pData, nullptr);
        EXPECT_EQ(image.m_nBytes, 0u);
    }
}
