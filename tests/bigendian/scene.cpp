// Draws one fixed scene with every drawing method of CScreen into a buffer of its own,
// checks every byte of it against the scene's rule and writes the buffer's bytes, in
// memory order, to the file named on the command line. Built for two machines of
// opposite byte order, the two files must be identical: the buffer holds blue, green,
// red, alpha in memory on both, which is what the BGRA32 texture expects.
//
// Nothing here starts SDL: the screen gets its size and buffer as CreateBuffer would
// give them, and no window, renderer or texture.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "CColor.h"
#include "CScreen.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 40;

// Four different bytes in each colour, alpha included, so that any two channels trading
// places show.
struct Channels {
    std::uint8_t r, g, b, a;
};

constexpr Channels kBackground{0x10, 0x20, 0x30, 0x40};
constexpr Channels kNarrow{0xC1, 0x12, 0x23, 0xF4};
constexpr Channels kCell{0x46, 0x57, 0x68, 0xFF};
constexpr Channels kWide{0x9A, 0xAB, 0xBC, 0x01};
constexpr Channels kOutline{0x35, 0x86, 0xD7, 0xE8};
constexpr Channels kLine{0x7E, 0x0F, 0x5D, 0xA2};
constexpr Channels kDiagonal{0xE3, 0x74, 0x05, 0x96};
// Built from its packed 0xAARRGGBB word, the other constructor.
constexpr std::uint32_t kPointWord = 0x80E0A050u;
constexpr Channels kPoint{0xE0, 0xA0, 0x50, 0x80};

CColor Colour(Channels c) {
    return CColor(c.r, c.g, c.b, c.a);
}

using Covers = std::function<bool(int x, int y)>;

struct Layer {
    Covers covers;
    Channels colour;
};

bool In(int v, int from, int to) {
    return from <= v && v <= to;
}

Covers Points(std::set<std::pair<int, int>> points) {
    return [points = std::move(points)](int x, int y) { return points.count({x, y}) != 0; };
}

// Draws the scene; returns its rule, the layers in drawing order (the last that covers a
// pixel gives its colour).
std::vector<Layer> Draw(CScreen& canvas) {
    std::vector<Layer> layers;
    canvas.Clear(Colour(kBackground));
    layers.push_back({[](int, int) { return true; }, kBackground});

    // Rectangles 5, 14 (a board cell's) and 35 pixels wide: rows that are no multiple of
    // the four pixels one vector store takes.
    canvas.FillRect(2, 2, 7, 9, Colour(kNarrow));
    layers.push_back({[](int x, int y) { return In(x, 2, 6) && In(y, 2, 8); }, kNarrow});
    canvas.FillRect(10, 2, 24, 9, Colour(kCell));
    layers.push_back({[](int x, int y) { return In(x, 10, 23) && In(y, 2, 8); }, kCell});
    canvas.FillRect(26, 2, 61, 5, Colour(kWide));
    layers.push_back({[](int x, int y) { return In(x, 26, 60) && In(y, 2, 4); }, kWide});

    // An outline 39 pixels wide: rows that are no multiple of four long.
    canvas.DrawRect(2, 12, 40, 20, Colour(kOutline));
    layers.push_back({[](int x, int y) {
                          return (In(x, 2, 40) && (y == 12 || y == 20)) ||
                                 ((x == 2 || x == 40) && In(y, 13, 19));
                      },
                      kOutline});

    // Lines: horizontal both ways, vertical, both diagonals (crossing), shallow and steep.
    canvas.DrawLine(44, 12, 61, 12, Colour(kLine));
    canvas.DrawLine(61, 14, 47, 14, Colour(kLine));
    canvas.DrawLine(44, 16, 44, 30, Colour(kLine));
    canvas.DrawLine(2, 24, 6, 26, Colour(kLine));
    canvas.DrawLine(10, 24, 11, 26, Colour(kLine));
    layers.push_back({[](int x, int y) {
                          return (y == 12 && In(x, 44, 61)) || (y == 14 && In(x, 47, 61)) ||
                                 (x == 44 && In(y, 16, 30));
                      },
                      kLine});
    layers.push_back({Points({{2, 24}, {3, 25}, {4, 25}, {5, 26}, {6, 26}}), kLine});
    layers.push_back({Points({{10, 24}, {11, 25}, {11, 26}}), kLine});
    canvas.DrawLine(46, 16, 60, 30, Colour(kDiagonal));
    canvas.DrawLine(60, 16, 46, 30, Colour(kDiagonal));
    layers.push_back({[](int x, int y) {
                          return In(x, 46, 60) && In(y, 16, 30) &&
                                 (x - 46 == y - 16 || 60 - x == y - 16);
                      },
                      kDiagonal});

    // The four corners of the buffer, one pixel each.
    const CColor point(kPointWord);
    for (const auto& [x, y] :
         {std::pair{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}})
        canvas.SetPixel(x, y, point);
    layers.push_back(
        {Points({{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}}), kPoint});
    return layers;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    std::vector<CColor> buffer(static_cast<std::size_t>(kWidth) * kHeight, CColor(0u));
    CScreen canvas;
    canvas.width = kWidth;
    canvas.height = kHeight;
    canvas.pixels = buffer.data();
    const std::vector<Layer> layers = Draw(canvas);
    canvas.pixels = nullptr;

    std::vector<unsigned char> bytes(buffer.size() * sizeof(CColor));
    std::memcpy(bytes.data(), buffer.data(), bytes.size());

    long wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            Channels want{};
            for (const Layer& layer : layers)
                if (layer.covers(x, y)) want = layer.colour;
            const unsigned char* got = &bytes[static_cast<std::size_t>(x + y * kWidth) * 4];
            if (got[0] == want.b && got[1] == want.g && got[2] == want.r && got[3] == want.a)
                continue;
            if (wrong++ == 0)
                std::fprintf(stderr,
                             "first wrong pixel (%d, %d): expected bytes B,G,R,A %02X %02X "
                             "%02X %02X, actual %02X %02X %02X %02X\n",
                             x, y, want.b, want.g, want.r, want.a, got[0], got[1], got[2], got[3]);
        }
    }
    const char* order = std::endian::native == std::endian::big ? "big-endian" : "little-endian";
    if (wrong != 0) {
        std::fprintf(stderr, "%s: %ld of %d pixels wrong\n", order, wrong, kWidth * kHeight);
        return 1;
    }

    std::FILE* out = std::fopen(argv[1], "wb");
    bool written =
        out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out != nullptr && std::fclose(out) != 0) written = false;
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %d x %d pixels, every one B,G,R,A in memory as drawn; %zu bytes in %s\n",
                order, kWidth, kHeight, bytes.size(), argv[1]);
    return 0;
}
