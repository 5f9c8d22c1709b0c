#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "CColor.h"

// Span writers behind the drawing methods: rows of pixels written four at a time.
namespace span {

// The colour's four bytes as one 32-bit word, in memory order: what each store repeats.
inline std::uint32_t Bits(CColor color) {
    std::uint32_t bits;
    std::memcpy(&bits, &color, sizeof bits);
    return bits;
}

// Four pixels of the colour whose Bits() are `bits`, as four word stores side by side.
// GCC and clang merge them into one 16-byte store where the machine has one (SSE2, NEON),
// and it is plain C++ for every other compiler. (One memcpy from four words in a struct
// would look the same, but clang splits that copy into 8-byte stores.)
inline void Put4(CColor* dst, std::uint32_t bits) {
    for (int i = 0; i < 4; ++i) std::memcpy(static_cast<void*>(dst + i), &bits, sizeof bits);
}

// Writes 8 to 16 pixels from `dst` with four stores, the last two overlapping the first
// two unless `count` is 16.
inline void Fill8To16(CColor* dst, std::ptrdiff_t count, CColor color) {
    const std::uint32_t bits = Bits(color);
    Put4(dst, bits);
    Put4(dst + 4, bits);
    Put4(dst + count - 8, bits);
    Put4(dst + count - 4, bits);
}

// Writes `count` copies of the colour from `dst` upward, four pixels per store. A span
// that is not a multiple of four is finished by stores that overlap the ones before, so
// a span of 4 to 16 pixels takes two or four stores and no loop.
inline void Fill(CColor* dst, std::ptrdiff_t count, CColor color) {
    const std::uint32_t bits = Bits(color);
    if (count < 4) {
        for (std::ptrdiff_t i = 0; i < count; ++i) dst[i] = color;
    } else if (count <= 8) {
        Put4(dst, bits);
        Put4(dst + count - 4, bits);
    } else if (count <= 16) {
        Fill8To16(dst, count, color);
    } else {
        std::ptrdiff_t i = 0;
        for (; i + 16 <= count; i += 16) {
            Put4(dst + i, bits);
            Put4(dst + i + 4, bits);
            Put4(dst + i + 8, bits);
            Put4(dst + i + 12, bits);
        }
        for (; i + 4 <= count; i += 4) Put4(dst + i, bits);
        if (i < count) Put4(dst + count - 4, bits);
    }
}

// Fills `rows` rows of `count` pixels from `first`, the rows `stride` pixels apart.
void FillRows(CColor* first, std::ptrdiff_t stride, std::ptrdiff_t count, int rows, CColor color);

}  // namespace span
