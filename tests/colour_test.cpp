#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "Board.h"
#include "CColor.h"
#include "Picture.h"

namespace {

struct ColourCase {
    const char* name;
    CColor colour;
    std::uint32_t word;
    std::array<std::uint8_t, 4> memory;  // bytes in address order
};

const ColourCase kColours[] = {
    {"grey", CColor(70, 70, 70, 255), 0xFF464646u, {0x46, 0x46, 0x46, 0xFF}},
    {"red", CColor(220, 0, 0, 255), 0xFFDC0000u, {0x00, 0x00, 0xDC, 0xFF}},
    {"green", CColor(0, 150, 0, 255), 0xFF009600u, {0x00, 0x96, 0x00, 0xFF}},
    {"default is opaque black", CColor(), 0xFF000000u, {0x00, 0x00, 0x00, 0xFF}},
    {"alpha defaults to opaque", CColor(1, 2, 3), 0xFF010203u, {0x03, 0x02, 0x01, 0xFF}},
    {"channels in argument order",
     CColor(0x11, 0x22, 0x33, 0x44),
     0x44112233u,
     {0x33, 0x22, 0x11, 0x44}},
    {"from word", CColor(0x80402010u), 0x80402010u, {0x10, 0x20, 0x40, 0x80}},
    {"from transparent word", CColor(0x00000000u), 0x00000000u, {0, 0, 0, 0}},
    {"from white word", CColor(0xFFFFFFFFu), 0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF}},
};

TEST(Colour, WordAndBytesInMemory) {
    for (const ColourCase& c : kColours) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hex(c.colour.Word()), Hex(c.word));
        std::array<std::uint8_t, 4> bytes{};
        std::memcpy(bytes.data(), &c.colour, sizeof c.colour);
        EXPECT_EQ(bytes, c.memory);
        // Read back as a little-endian word, the bytes are the ARGB8888 pixel.
        const std::uint32_t little = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                     std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
        EXPECT_EQ(Hex(little), Hex(c.word));
    }
}

TEST(Colour, WordRoundTripsThroughChannels) {
    for (const std::uint32_t word : {0x00000000u, 0x01020304u, 0xFEDCBA98u, 0x7F800001u}) {
        const CColor colour(word);
        EXPECT_EQ(colour, CColor(colour.r, colour.g, colour.b, colour.a)) << Hex(word);
        EXPECT_EQ(colour.Word(), word);
    }
}

TEST(Colour, PaletteIsGreyRedGreen) {
    const CPalette palette = MakePalette();
    EXPECT_EQ(Hex(palette[0].Word()), Hex(0xFF464646u));
    EXPECT_EQ(Hex(palette[1].Word()), Hex(0xFFDC0000u));
    EXPECT_EQ(Hex(palette[2].Word()), Hex(0xFF009600u));
}

}  // namespace
