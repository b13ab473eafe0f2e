#include "platform/com/Guid.h"

#include <gtest/gtest.h>

using namespace brindle::platform::com;

TEST(Guid, TheRegistryFormRoundTripsWithItsBytesInPlatformOrder) {
    constexpr GUID guid = guidOf("{149cea2d-A00C-4509-bbdd-1155C4CD2204}");
    EXPECT_EQ(guid.Data1, 0x149CEA2Du);
    EXPECT_EQ(guid.Data2, 0xA00Cu);
    EXPECT_EQ(guid.Data3, 0x4509u);
    const std::uint8_t data4[8] = {0xBB, 0xDD, 0x11, 0x55, 0xC4, 0xCD, 0x22, 0x04};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(guid.Data4[i], data4[i]) << i;
    EXPECT_EQ(formatGuid(guid), "{149CEA2D-A00C-4509-BBDD-1155C4CD2204}");
    EXPECT_EQ(parseGuid(formatGuid(guid)), guid);
    EXPECT_NE(guid, guidOf("{149CEA2D-A00C-4509-BBDD-1155C4CD2205}"));
    EXPECT_EQ(formatGuid(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
}

TEST(Guid, AnythingButTheRegistryFormIsRefused) {
    for (const char* text : {"", "149CEA2D-A00C-4509-BBDD-1155C4CD2204", "{149CEA2D-A00C-4509-BBDD-1155C4CD220}",
                             "{149CEA2D-A00C-4509-BBDD-1155C4CD22041}", "{149CEA2DA-00C-4509-BBDD-1155C4CD2204}",
                             "{149CEA2D-A00C-4509-BBDD-1155C4CD22G4}", "(149CEA2D-A00C-4509-BBDD-1155C4CD2204)",
                             "{149CEA2D A00C 4509 BBDD 1155C4CD2204}"})
        EXPECT_FALSE(parseGuid(text).has_value()) << text;
}
