// Run-time checks of the record layouts that the compile-time table cannot express.
#include "twain/twain.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(RecordsLayout, IdentityFieldsLieWhereTheManagerReadsThem)
{
    unsigned char raw[sizeof(TW_IDENTITY)] = {};
    TW_IDENTITY identity{};
    identity.SupportedGroups = DF_DS2 | DG_CONTROL | DG_IMAGE;
    std::strcpy(identity.Manufacturer, "quorvik");
    std::memcpy(raw, &identity, sizeof identity);

    std::uint32_t groups = 0;
    std::memcpy(&groups, raw + 50, sizeof groups);
    EXPECT_EQ(groups, 0x40000003u);
    EXPECT_STREQ(reinterpret_cast<const char*>(raw + 54), "quorvik");
}
