// The sensor's serial number: two upper-case hexadecimal digits per identification byte.
#include "source/QuorvikDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(DeviceSerialNumber, TwoDigitsPerIdentificationByte)
{
    struct Case
    {
        std::vector<unsigned char> bytes;
        const char* expected;
    };
    const Case cases[] = {
        {{0x00, 0x1A, 0xB2, 0xFF}, "001AB2FF"},
        {{0x0F, 0x80, 0x7F, 0x01}, "0F807F01"}, // below 0x10: a leading 0; above 0x7F: no sign
        {{0xAB}, "AB"},
        {{}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        const QuorvikDevice device(nullptr, Sensa2_DEVICE_INFO{},
                                   reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size(), 64, 48);
        EXPECT_EQ(device.GetSerialNumber(), c.expected);
    }
    const QuorvikDevice withoutBytes(nullptr, Sensa2_DEVICE_INFO{}, nullptr, 4, 64, 48);
    EXPECT_EQ(withoutBytes.GetSerialNumber(), "");
}

} // namespace
