#pragma once

#include <cstdint>

// A 32-bit colour whose bytes in memory are blue, green, red, alpha: read as a
// little-endian word it is 0xAARRGGBB, SDL's ARGB8888 pixel layout.
struct CColor {
    std::uint8_t b = 0;
    std::uint8_t g = 0;
    std::uint8_t r = 0;
    std::uint8_t a = 255;

    // Opaque black, the word 0xFF000000.
    constexpr CColor() = default;
    // From channels, alpha opaque unless given. Explicit, so that a packed word or any
    // other number never turns into a colour by its low byte.
    explicit constexpr CColor(std::uint8_t red, std::uint8_t green = 0, std::uint8_t blue = 0,
                              std::uint8_t alpha = 255)
        : b(blue), g(green), r(red), a(alpha) {}
    // From a packed 0xAARRGGBB word, unchanged.
    explicit constexpr CColor(std::uint32_t word)
        : b(static_cast<std::uint8_t>(word)),
          g(static_cast<std::uint8_t>(word >> 8)),
          r(static_cast<std::uint8_t>(word >> 16)),
          a(static_cast<std::uint8_t>(word >> 24)) {}

    // The packed 0xAARRGGBB word.
    constexpr std::uint32_t Word() const {
        return std::uint32_t{a} << 24 | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
    }

    friend constexpr bool operator==(CColor, CColor) = default;
};

static_assert(sizeof(CColor) == 4 && alignof(CColor) <= 4, "CColor must pack into one word");
