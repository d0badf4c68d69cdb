// QuorvikDevice: the processing step and the 8- and 16-bit reductions
#include "source/QuorvikDevice.h"

#include "logging/Log.h"
#include "settings/ProcessingValues.h"
#include "source/DynamicLoadQuorvik.h"
#include "source/QuorvikException.h"
#include "source/imageprocessing.h"

#include <QString>

#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>

namespace
{

// The bridge's text for `code`, or the code itself when the bridge has none that fits.
std::string ProcessingErrorText(const imageprocessing& processing, int code)
{
    char text[260] = {};
    const QString message = processing.m_Proc_GetErrorDesciption(code, text, 260) == 0
                                ? QString::fromLocal8Bit(text)
                                : QString("Processing error code=%1").arg(code);
    return std::string(message.toLocal8Bit().constData());
}

} // namespace

bool QuorvikDevice::DoProcessing(imageprocessing* pProcessing, int width, int height,
                                 const ProcessingValues& v, int nRotation)
{
    if (pProcessing == nullptr || !pProcessing->IsProcessingLibraryLoaded())
        return false;

    // The bridge turns by 0, 1, 2 for a quarter, half and three-quarter turn.
    const bool bEnableImageRotation = nRotation != 0;
    const int nBridgeRotation = nRotation != 0 ? nRotation - 1 : 0;

    const std::string context = GetDeviceTwainName() + " DoProcessing:";
    // The bridge keeps the mask's pointer until its next buffer but reads it only inside the calls below.
    std::unique_ptr<std::uint16_t[]> mask;
    try
    {
        // A size that is not positive or does not fit an int cannot describe the image.
        const long long count = static_cast<long long>(width) * height;
        if (width <= 0 || height <= 0 || count > INT_MAX)
            throw QuorvikException(
                context, false, "invalid image size " + std::to_string(width) + "x" + std::to_string(height));
        mask.reset(new (std::nothrow) std::uint16_t[static_cast<std::size_t>(count)]);
        if (!mask)
            throw QuorvikException(context, false, "cannot allocate the mask");

        if (gpDynamicLoadQuorvik == nullptr ||
            gpDynamicLoadQuorvik->m_Sensa2_GetImageMaskCornerZone == nullptr ||
            gpDynamicLoadQuorvik->m_Sensa2_GetImageMaskCornerZone(width, height, mask.get(), 1) == 0)
            throw QuorvikException(context, true, "");

        auto check = [&](int code)
        {
            if (code != 0)
                throw QuorvikException(context, false, ProcessingErrorText(*pProcessing, code));
        };

        check(pProcessing->m_Proc_LoadBuffer(reinterpret_cast<std::uint16_t*>(m_pImage.get()), width, height,
                                             16, mask.get()));

        logs::logger()->Info(
            "{}::DoProcessing\t\t\t\t\t\nbEnableHistoStretching={}\t\t\t\t\t\nbEnableSharpnessEnhancement={}"
            "\t\t\t\t\t\nbEnableContrastEnhancement={}\t\t\t\t\t\nbEnableDisplayEnhancement={}\t\t\t\t\t\n"
            "bEnableInvertImage={}\t\t\t\t\t\nbEnableGammaCorrection={}\t\t\t\t\t\nbEnableImageFlip={}"
            "\t\t\t\t\t\n"
            "bEnableImageRotation={}",
            GetDeviceTwainName(), v.m_bEnableHistoStretching, v.m_bEnableSharpnessEnhancement,
            v.m_bEnableContrastEnhancement, v.m_bEnableDisplayEnhancement, v.m_bEnableInvertImage,
            v.m_bEnableGammaCorrection, v.m_bEnableImageFlip, bEnableImageRotation);
        check(pProcessing->m_Proc_SetProcessingStep(
            v.m_bEnableHistoStretching, v.m_bEnableSharpnessEnhancement, v.m_bEnableContrastEnhancement,
            v.m_bEnableDisplayEnhancement, v.m_bEnableInvertImage, v.m_bEnableGammaCorrection,
            v.m_bEnableImageFlip, bEnableImageRotation));

        logs::logger()->Info(
            "{}::DoProcessing\t\t\t\t\t\ndHistoStretchLowerTreshold={}\t\t\t\t\t\ndHistoStretchUpperTreshold="
            "{}"
            "\t\t\t\t\t\nSharpnessSizeOfMeanMaskBF = {}\t\t\t\t\t\nSharpnessSizeOfMeanMaskHF = {}\t\t\t\t\t\n"
            "dSharpnessK={}\t\t\t\t\t\ndSharpenessSigmaOfGaussianMaskBF={}\t\t\t\t\t\n"
            "dSharpenessSigmaOfGaussianMaskHF={}\t\t\t\t\t\ndContrast={}\t\t\t\t\t\ndBrightness={}"
            "\t\t\t\t\t\n"
            "dDisplayEnhancementCurve={}\t\t\t\t\t\ndDisplayEnhancementTranslation={}\t\t\t\t\t\n"
            "dDisplayEnhancementSaturation={}\t\t\t\t\t\ndGamma={}\t\t\t\t\t\nnFlip={}\t\t\t\t\t\nnRotation={"
            "}",
            GetDeviceTwainName(), v.m_dHistoStretchLowerTreshold, v.m_dHistoStretchUpperTreshold,
            v.m_nSharpnessSizeOfMeanMaskBF, v.m_nSharpnessSizeOfMeanMaskHF, v.m_dSharpnessK,
            v.m_dSharpenessSigmaOfGaussianMaskBF, v.m_dSharpenessSigmaOfGaussianMaskHF, v.m_dContrast,
            v.m_dBrightness, v.m_dDisplayEnhancementCurve, v.m_dDisplayEnhancementTranslation,
            v.m_dDisplayEnhancementSaturation, v.m_dGamma, v.m_nFlip, nBridgeRotation);
        check(pProcessing->m_Proc_SetProcessingParameters1(
            v.m_dHistoStretchLowerTreshold, v.m_dHistoStretchUpperTreshold, v.m_nSharpnessSizeOfMeanMaskBF,
            v.m_nSharpnessSizeOfMeanMaskHF, v.m_dSharpnessK, v.m_dSharpenessSigmaOfGaussianMaskBF,
            v.m_dSharpenessSigmaOfGaussianMaskHF, v.m_dContrast, v.m_dBrightness,
            v.m_dDisplayEnhancementCurve, v.m_dDisplayEnhancementTranslation,
            v.m_dDisplayEnhancementSaturation, v.m_dGamma, v.m_nFlip, nBridgeRotation));

        // On success the bridge has written the processed image back into m_pImage.
        check(pProcessing->m_Proc_StartProcessing1());
        return true;
    }
    // A failed run writes nothing back, so the image stays as delivered. The caller is told, because
    // a rotation it has already reported the size of did not happen either; nothing may reach DS_Entry.
    catch (const QuorvikException& e)
    {
        logs::logger()->Error("{}", e.GetErrorText());
    }
    catch (const std::exception& e)
    {
        logs::logger()->Error("{} {}", context, e.what());
    }
    catch (...)
    {
        logs::logger()->Error("{} unknown error", context);
    }
    return false;
}

void QuorvikDevice::ConvertMono12ToMono8(std::uint32_t width, std::uint32_t height)
{
    if (m_pImage == nullptr || width == 0 || height == 0)
        return;
    const std::uint32_t n = width * height;
    // Byte i is written after value i (bytes 2i and 2i + 1) has been read, and i <= 2i, so the rising
    // order never overwrites a value before it is read.
    for (std::uint32_t i = 0; i < n; ++i)
    {
        std::uint16_t value;
        std::memcpy(&value, m_pImage.get() + 2 * static_cast<std::size_t>(i), sizeof value);
        // Saturate: a value above 12 bits is the brightest, not a wrapped dark one.
        m_pImage[i] = static_cast<char>(value > 4095 ? 255 : value >> 4);
    }
    std::memset(m_pImage.get() + n, 0, n);
}

void QuorvikDevice::Shift16bitMsb(std::uint32_t width, std::uint32_t height)
{
    if (m_pImage == nullptr || width == 0 || height == 0)
        return;
    const std::uint32_t n = width * height;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        std::uint16_t value;
        std::memcpy(&value, m_pImage.get() + 2 * static_cast<std::size_t>(i), sizeof value);
        value = static_cast<std::uint16_t>(value << 4);
        std::memcpy(m_pImage.get() + 2 * static_cast<std::size_t>(i), &value, sizeof value);
    }
}
