// InternalFrame: a rectangle in thousandths of an inch, and the table of standard paper sizes.
#include "twain/InternalFrame.h"

#include "twain/Conversions.h"

#include <cmath>
#include <cstdlib>

namespace
{

struct PaperSize
{
    TW_UINT16 code;
    float width;
    float height;
    int units;
};

// Width and height as the paper standards give them. ISO B4 stays at 35.4 cm and the business
// card in landscape, as they have always been reported: changing them would move frames that
// applications have stored.
constexpr PaperSize kPaperSizes[] = {
    {TWSS_A4, 21.0f, 29.7f, TWUN_CENTIMETERS},      {TWSS_JISB5, 18.2f, 25.7f, TWUN_CENTIMETERS},
    {TWSS_USLETTER, 8.5f, 11.0f, TWUN_INCHES},      {TWSS_USLEGAL, 8.5f, 14.0f, TWUN_INCHES},
    {TWSS_A5, 14.8f, 21.0f, TWUN_CENTIMETERS},      {TWSS_ISOB4, 25.0f, 35.4f, TWUN_CENTIMETERS},
    {TWSS_ISOB6, 12.5f, 17.6f, TWUN_CENTIMETERS},   {TWSS_USLEDGER, 11.0f, 17.0f, TWUN_INCHES},
    {TWSS_USEXECUTIVE, 7.25f, 10.5f, TWUN_INCHES},  {TWSS_A3, 29.7f, 42.0f, TWUN_CENTIMETERS},
    {TWSS_ISOB3, 35.3f, 50.0f, TWUN_CENTIMETERS},   {TWSS_A6, 10.5f, 14.8f, TWUN_CENTIMETERS},
    {TWSS_C4, 22.9f, 32.4f, TWUN_CENTIMETERS},      {TWSS_C5, 16.2f, 22.9f, TWUN_CENTIMETERS},
    {TWSS_C6, 11.4f, 16.2f, TWUN_CENTIMETERS},      {TWSS_4A0, 168.2f, 237.8f, TWUN_CENTIMETERS},
    {TWSS_2A0, 118.9f, 168.2f, TWUN_CENTIMETERS},   {TWSS_A0, 84.1f, 118.9f, TWUN_CENTIMETERS},
    {TWSS_A1, 59.4f, 84.1f, TWUN_CENTIMETERS},      {TWSS_A2, 42.0f, 59.4f, TWUN_CENTIMETERS},
    {TWSS_A7, 7.4f, 10.5f, TWUN_CENTIMETERS},       {TWSS_A8, 5.2f, 7.4f, TWUN_CENTIMETERS},
    {TWSS_A9, 3.7f, 5.2f, TWUN_CENTIMETERS},        {TWSS_A10, 2.6f, 3.7f, TWUN_CENTIMETERS},
    {TWSS_ISOB0, 100.0f, 141.4f, TWUN_CENTIMETERS}, {TWSS_ISOB1, 70.7f, 100.0f, TWUN_CENTIMETERS},
    {TWSS_ISOB2, 50.0f, 70.7f, TWUN_CENTIMETERS},   {TWSS_ISOB5, 17.6f, 25.0f, TWUN_CENTIMETERS},
    {TWSS_ISOB7, 8.8f, 12.5f, TWUN_CENTIMETERS},    {TWSS_ISOB8, 6.2f, 8.8f, TWUN_CENTIMETERS},
    {TWSS_ISOB9, 4.4f, 6.2f, TWUN_CENTIMETERS},     {TWSS_ISOB10, 3.1f, 4.4f, TWUN_CENTIMETERS},
    {TWSS_JISB0, 103.0f, 145.6f, TWUN_CENTIMETERS}, {TWSS_JISB1, 72.8f, 103.0f, TWUN_CENTIMETERS},
    {TWSS_JISB2, 51.5f, 72.8f, TWUN_CENTIMETERS},   {TWSS_JISB3, 36.4f, 51.5f, TWUN_CENTIMETERS},
    {TWSS_JISB4, 25.7f, 36.4f, TWUN_CENTIMETERS},   {TWSS_JISB6, 12.8f, 18.2f, TWUN_CENTIMETERS},
    {TWSS_JISB7, 9.1f, 12.8f, TWUN_CENTIMETERS},    {TWSS_JISB8, 6.4f, 9.1f, TWUN_CENTIMETERS},
    {TWSS_JISB9, 4.5f, 6.4f, TWUN_CENTIMETERS},     {TWSS_JISB10, 3.2f, 4.5f, TWUN_CENTIMETERS},
    {TWSS_C0, 91.7f, 129.7f, TWUN_CENTIMETERS},     {TWSS_C1, 64.8f, 91.7f, TWUN_CENTIMETERS},
    {TWSS_C2, 45.8f, 64.8f, TWUN_CENTIMETERS},      {TWSS_C3, 32.4f, 45.8f, TWUN_CENTIMETERS},
    {TWSS_C7, 8.1f, 11.4f, TWUN_CENTIMETERS},       {TWSS_C8, 5.7f, 8.1f, TWUN_CENTIMETERS},
    {TWSS_C9, 4.0f, 5.7f, TWUN_CENTIMETERS},        {TWSS_C10, 2.8f, 4.0f, TWUN_CENTIMETERS},
    {TWSS_USSTATEMENT, 5.5f, 8.5f, TWUN_INCHES},    {TWSS_BUSINESSCARD, 3.5f, 2.0f, TWUN_INCHES},
};

// The resolution that paper sizes are converted with; no paper size is given in pixels, so it
// never changes a result.
constexpr float kPaperResolution = 100.0f;

// A length in `units` in whole thousandths of an inch, truncated toward zero. A length that no
// int can hold (a tiny pixel resolution, an infinite or undefined value) saturates or gives 0
// instead of overflowing the conversion.
int toThousandths(float value, int units, float resolution)
{
    const float converted = ConvertUnits(value, units, kUnitThousandthsOfInch, resolution);
    if (std::isnan(converted))
        return 0;
    if (converted >= 2147483648.0f)
        return 2147483647;
    if (converted <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(converted);
}

float fromThousandths(int value, int units, float resolution)
{
    return ConvertUnits(static_cast<float>(value), kUnitThousandthsOfInch, units, resolution);
}

} // namespace

InternalFrame::InternalFrame() : nLeft(0), nTop(0), nRight(0), nBottom(0) {}

InternalFrame::InternalFrame(int left, int top, int right, int bottom)
    : nLeft(left), nTop(top), nRight(right), nBottom(bottom)
{
}

InternalFrame::InternalFrame(TW_UINT16 paperSize) : InternalFrame()
{
    for (const PaperSize& size : kPaperSizes)
    {
        if (size.code == paperSize)
        {
            SetFrame(0.0f, 0.0f, size.width, size.height, size.units, kPaperResolution, kPaperResolution);
            return;
        }
    }
}

InternalFrame::InternalFrame(const TW_FRAME& frame, int units, float xResolution, float yResolution)
    : InternalFrame()
{
    SetFrame(FIX32ToFloat(frame.Left), FIX32ToFloat(frame.Top), FIX32ToFloat(frame.Right),
             FIX32ToFloat(frame.Bottom), units, xResolution, yResolution);
}

InternalFrame& InternalFrame::SetFrame(float left, float top, float right, float bottom, int units,
                                       float xResolution, float yResolution)
{
    nLeft = toThousandths(left, units, xResolution);
    nTop = toThousandths(top, units, yResolution);
    nRight = toThousandths(right, units, xResolution);
    nBottom = toThousandths(bottom, units, yResolution);
    return *this;
}

TW_FRAME InternalFrame::AsTW_FRAME(int units, float xResolution, float yResolution) const
{
    TW_FRAME frame;
    frame.Left = FloatToFIX32(fromThousandths(nLeft, units, xResolution));
    frame.Top = FloatToFIX32(fromThousandths(nTop, units, yResolution));
    frame.Right = FloatToFIX32(fromThousandths(nRight, units, xResolution));
    frame.Bottom = FloatToFIX32(fromThousandths(nBottom, units, yResolution));
    return frame;
}

bool InternalFrame::operator==(const InternalFrame& other) const
{
    // Widened so that sides near the ends of the int range cannot overflow the difference.
    const auto near = [](int a, int b) { return std::llabs(static_cast<long long>(a) - b) < 2; };
    return near(nLeft, other.nLeft) && near(nTop, other.nTop) && near(nRight, other.nRight) &&
           near(nBottom, other.nBottom);
}
