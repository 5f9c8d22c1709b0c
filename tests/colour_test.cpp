#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Board.h"
#include "CColor.h"
#include "Picture.h"

namespace {

// A number never becomes a colour by itself: with an implicit channel constructor a packed
// word passed where a colour is expected would compile and draw red = its low byte.
static_assert(!std::is_convertible_v<std::uint32_t, CColor>);
static_assert(!std::is_convertible_v<int, CColor>);
static_assert(!std::is_convertible_v<std::uint8_t, CColor>);
static_assert(std::is_constructible_v<CColor, std::uint32_t>);
static_assert(CColor().Word() == 0xFF000000u && CColor{}.Word() == 0xFF000000u);

struct ColourCase {
    const char* name;
    CColor colour;
    std::uint32_t word;
    std::array<std::uint8_t, 4> memory;  // bytes in address order
};

const ColourCase kColours[] = {
    {"grey", CColor(100, 100, 100, 255), 0xFF646464u, {0x64, 0x64, 0x64, 0xFF}},
    {"red", CColor(200, 0, 0, 255), 0xFFC80000u, {0x00, 0x00, 0xC8, 0xFF}},
    {"green", CColor(0, 120, 0, 255), 0xFF007800u, {0x00, 0x78, 0x00, 0xFF}},
    {"default is opaque black", CColor(), 0xFF000000u, {0x00, 0x00, 0x00, 0xFF}},
    {"alpha defaults to opaque", CColor(1, 2, 3), 0xFF010203u, {0x03, 0x02, 0x01, 0xFF}},
    {"green, blue and alpha default",
     CColor(std::uint8_t{9}),
     0xFF090000u,
     {0x00, 0x00, 0x09, 0xFF}},
    {"channels in argument order",
     CColor(0x11, 0x22, 0x33, 0x44),
     0x44112233u,
     {0x33, 0x22, 0x11, 0x44}},
    {"from word", CColor(0x80402010u), 0x80402010u, {0x10, 0x20, 0x40, 0x80}},
    {"from transparent word", CColor(0x00000000u), 0x00000000u, {0, 0, 0, 0}},
    {"from white word", CColor(0xFFFFFFFFu), 0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF}},
    {"from word, every byte apart", CColor(0x01020304u), 0x01020304u, {0x04, 0x03, 0x02, 0x01}},
    {"from word, high bits", CColor(0xFEDCBA98u), 0xFEDCBA98u, {0x98, 0xBA, 0xDC, 0xFE}},
    {"from word, sign bits of the bytes",
     CColor(0x7F800001u),
     0x7F800001u,
     {0x01, 0x00, 0x80, 0x7F}},
};

TEST(Colour, WordBytesInMemoryAndRoundTrips) {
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
        // The word and the channels each build the same colour again.
        EXPECT_EQ(CColor(c.word), c.colour);
        EXPECT_EQ(CColor(c.colour.r, c.colour.g, c.colour.b, c.colour.a), c.colour);
    }
}

TEST(Colour, PaletteIsTheStatedColours) {
    const CPalette palette = MakePalette();
    for (std::size_t state = 0; state < palette.size(); ++state)
        EXPECT_EQ(Hex(palette[state].Word()), Hex(kStateColours[state])) << "state " << state;
}

}  // namespace
