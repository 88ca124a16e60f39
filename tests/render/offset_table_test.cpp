/*
 * Pins the twelve rows of offsetTable to literal values, comparing x and y once as raw bits and
 * once as decimals. The two columns check each other: a slip in either one fails its own
 * comparison while the other still passes.
 */
#include "app/render/render_constants.h"

#include <gtest/gtest.h>

#include <bit>

namespace tessivo {
namespace {

// The encodings and the printed decimals are two independent columns of the same table.
TEST(OffsetTable, HoldsTheExactEncodingsOfTheDecimalOffsets) {
    struct Row {
        float x, y;
        std::uint32_t xBits, yBits;
    };
    const Row rows[12] = {
        {-0.003185664f, -0.0039629885f, 0xbb50c693u, 0xbb81dbf5u},
        {-0.008204531f, -0.0007185547f, 0xbc066c4cu, 0xba3c5d64u},
        {-0.006796035f, 0.0044642286f, 0xbbdeb146u, 0x3b9248aau},
        {-0.001985791f, 0.0060616797f, 0xbb02240bu, 0x3bc6a10eu},
        {0.009397851f, -0.0019041309f, 0x3c19f972u, 0xbaf99408u},
        {0.004623379f, -0.004687754f, 0x3b977fb7u, 0xbb999bbbu},
        {0.0050728125f, 0.007490449f, 0x3ba639d6u, 0x3bf57271u},
        {0.0018111425f, -0.008721914f, 0x3aed63dcu, 0xbc0ee65cu},
        {0.0049553807f, 0.00062915037f, 0x3ba260bfu, 0x3a24ed91u},
        {0.008754102f, 0.00402791f, 0x3c0f6d5du, 0x3b83fc8fu},
        {-0.0031439452f, -0.009107862f, 0xbb4e0aa6u, 0xbc153924u},
        {-0.0077299806f, -0.0058370116f, 0xbbfd4bc7u, 0xbbbf4467u},
    };
    for (int k = 0; k < 12; ++k) {
        // Adds the row index to a failure message, since the same source lines run for twelve
        // rows.
        SCOPED_TRACE(k);
        // Bits are compared as well because float equality treats -0.0f and 0.0f as the same.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(offsetTable[k].x), rows[k].xBits);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(offsetTable[k].y), rows[k].yBits);
        EXPECT_EQ(offsetTable[k].x, rows[k].x);
        EXPECT_EQ(offsetTable[k].y, rows[k].y);
        EXPECT_EQ(offsetTable[k].z, 0.0f);
        EXPECT_EQ(offsetTable[k].w, 0.0f);
    }
}

} // namespace
} // namespace tessivo
