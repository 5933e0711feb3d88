/*
 * Asks for the non-client metrics with the full structure size and with the shorter one that stops
 * before iPaddedBorderWidth, checks the fields filled in, and expects a size of 12 to be refused.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "platform/ui/WinGdi.h"
#include "platform/ui/WinUser.h"

namespace {

TEST(NonClientMetricsTest, MenuFontForBothStructureSizes) {
    for (const UINT size : {static_cast<UINT>(sizeof(NONCLIENTMETRICSA)),
                            static_cast<UINT>(offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth))}) {
        NONCLIENTMETRICSA metrics;
        // The fill marks every byte, so a field the call leaves alone still reads as four 0x5A
        // bytes, 0x5A5A5A5A.
        std::memset(&metrics, 0x5A, sizeof metrics);
        metrics.cbSize = size;
        ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, size, &metrics, 0)) << size;
        EXPECT_EQ(metrics.cbSize, size);
        EXPECT_STREQ(metrics.lfMenuFont.lfFaceName, "Segoe UI");
        EXPECT_EQ(metrics.lfMenuFont.lfHeight, -12);
        EXPECT_EQ(metrics.lfMenuFont.lfWeight, FW_NORMAL);
        EXPECT_EQ(metrics.iScrollWidth, GetSystemMetrics(SM_CXVSCROLL));
        if (size < sizeof metrics) {
            EXPECT_EQ(metrics.iPaddedBorderWidth, 0x5A5A5A5A);  // beyond cbSize: untouched
        }
    }
    NONCLIENTMETRICSA wrong{};
    wrong.cbSize = 12;
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 12, &wrong, 0));
}

}  // namespace
