#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "CColor.h"

// Span writers behind the drawing methods: rows of pixels written four at a time.
namespace span {

// Four pixels of one colour: the colour word that Put4 writes four times side by side.
// GCC and clang merge the four word stores into one 16-byte store where the machine has
// one (SSE2, NEON), and it is plain C++ for every other compiler. (One memcpy from four
// words in a struct would look the same, but clang splits that copy into 8-byte stores.)
struct Quad {
    std::uint32_t word;
};

inline Quad Splat(CColor color) {
    Quad quad;
    std::memcpy(&quad.word, &color, sizeof quad.word);
    return quad;
}

inline void Put4(CColor* dst, const Quad& quad) {
    for (int i = 0; i < 4; ++i)
        std::memcpy(static_cast<void*>(dst + i), &quad.word, sizeof quad.word);
}

// Writes 8 to 16 pixels from `dst` with four stores, the last two overlapping the first
// two unless `count` is 16.
inline void Fill8To16(CColor* dst, std::ptrdiff_t count, const Quad& quad) {
    Put4(dst, quad);
    Put4(dst + 4, quad);
    Put4(dst + count - 8, quad);
    Put4(dst + count - 4, quad);
}

// Writes `count` copies of the colour from `dst` upward, four pixels per store. A span
// that is not a multiple of four is finished by stores that overlap the ones before, so
// a span of 4 to 16 pixels takes two or four stores and no loop.
inline void Fill(CColor* dst, std::ptrdiff_t count, CColor color, const Quad& quad) {
    if (count < 4) {
        for (std::ptrdiff_t i = 0; i < count; ++i) dst[i] = color;
    } else if (count <= 8) {
        Put4(dst, quad);
        Put4(dst + count - 4, quad);
    } else if (count <= 16) {
        Fill8To16(dst, count, quad);
    } else {
        std::ptrdiff_t i = 0;
        for (; i + 16 <= count; i += 16) {
            Put4(dst + i, quad);
            Put4(dst + i + 4, quad);
            Put4(dst + i + 8, quad);
            Put4(dst + i + 12, quad);
        }
        for (; i + 4 <= count; i += 4) Put4(dst + i, quad);
        if (i < count) Put4(dst + count - 4, quad);
    }
}

inline void Fill(CColor* dst, std::ptrdiff_t count, CColor color) {
    Fill(dst, count, color, Splat(color));
}

// Fills `rows` rows of `count` pixels from `first`, the rows `stride` pixels apart.
void FillRows(CColor* first, std::ptrdiff_t stride, std::ptrdiff_t count, int rows, CColor color);

}  // namespace span
