// What one board frame costs, measured side by side in one run:
//   - the board's cell fills, against SDL_FillRect on an ARGB8888 surface with the same
//     rectangles, against one contiguous fill of as many pixels (the memory floor) and
//     against the same cells filled by the plainest FillRect, row by row with std::fill_n;
//   - Clear, DrawRect and DrawLine, in pixels per second, each against the plainest code
//     for it, std::fill_n for its rows;
//   - the whole frame (draw and Present), against the same frame written directly on SDL,
//     against a loop that only uploads, copies and presents the buffer, and against the
//     same frame without the background that Present clears the drawable to first;
//   - the whole frame in a window forced to 1920 x 1080 (as a fullscreen does), against
//     the same without the background around the board: what the background costs there.
// Each benchmark runs in repetitions, and the repetitions of all of them are interleaved
// in a random order (Google Benchmark's --benchmark_enable_random_interleaving), so the
// two sides of a ratio meet the same state of a shared machine. The ratios of the median
// times are printed at the end. Run it with scripts/bench.sh.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "Board.h"
#include "CScreen.h"
#include "Xvfb.h"

namespace {

constexpr int kCells = kBoardCells * kBoardCells;
constexpr long kCellPixels = kCellSize * kCellSize;

CPalette palette;

// --- The plainest code for the same drawing -------------------------------------------

// CScreen's drawing methods written the plainest way, their rows with std::fill_n, and
// built as the program builds them (FillRect inline into the board's loop, the others
// out of line, the colour unknown to the compiler), for the ratios below: the program's
// drawing is to be at least as fast as this.
namespace plainest {

inline void FillRect(CScreen& s, int x0, int y0, int x1, int y1, CColor color) {
    CColor* const pixels = s.pixels;
    const std::ptrdiff_t width = s.width;
    for (int y = y0; y < y1; ++y) std::fill_n(pixels + x0 + y * width, x1 - x0, color);
}

[[gnu::noinline]] void DrawBoard(const CPalette& palette) {
    for (int y = 0; y < kBoardCells; ++y) {
        for (int x = 0; x < kBoardCells; ++x) {
            const int left = x * kCellPitch;
            const int top = y * kCellPitch;
            FillRect(screen, left, top, left + kCellSize, top + kCellSize,
                     palette[static_cast<std::size_t>(board[x][y])]);
        }
    }
}

[[gnu::noinline]] void Clear(CScreen& s, CColor color) {
    std::fill_n(s.pixels, static_cast<std::ptrdiff_t>(s.width) * s.height, color);
}

[[gnu::noinline]] void DrawRect(CScreen& s, int x0, int y0, int x1, int y1, CColor color) {
    CColor* const pixels = s.pixels;
    const std::ptrdiff_t width = s.width;
    if (x0 <= x1) {
        std::fill_n(pixels + x0 + y0 * width, x1 - x0 + 1, color);
        std::fill_n(pixels + x0 + y1 * width, x1 - x0 + 1, color);
    }
    for (int y = y0 + 1; y < y1; ++y) {
        pixels[x0 + y * width] = color;
        pixels[x1 + y * width] = color;
    }
}

// DrawLine's rows are its horizontal lines; every other line is DrawLine's own.
[[gnu::noinline]] void DrawLine(CScreen& s, int x0, int y0, int x1, int y1, CColor color) {
    if (y0 != y1) {
        s.DrawLine(x0, y0, x1, y1, color);
        return;
    }
    if (x0 != x1)
        std::fill_n(s.pixels + std::min(x0, x1) + y0 * s.width, std::abs(x1 - x0) + 1, color);
}

}  // namespace plainest

// --- The board's fills ---------------------------------------------------------------

// The three ways of writing the pixels of the board's cells.
struct Fills {
    SDL_Surface* surface = nullptr;
    Uint32 surfaceGrey = 0;
    std::vector<SDL_Rect> rects;

    Fills() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, kWindowWidth, kWindowHeight, 32,
                                                 SDL_PIXELFORMAT_ARGB8888);
        const CColor grey(kStateColours[0]);
        surfaceGrey = SDL_MapRGBA(surface->format, grey.r, grey.g, grey.b, grey.a);
        for (int y = 0; y < kBoardCells; ++y)
            for (int x = 0; x < kBoardCells; ++x)
                rects.push_back({x * kCellPitch, y * kCellPitch, kCellSize, kCellSize});
    }
    ~Fills() { SDL_FreeSurface(surface); }

    void Board() {
        DrawBoard(palette);
        benchmark::DoNotOptimize(screen.pixels);
        benchmark::ClobberMemory();
    }
    void Sdl() {
        for (const SDL_Rect& rect : rects) SDL_FillRect(surface, &rect, surfaceGrey);
        benchmark::DoNotOptimize(surface->pixels);
        benchmark::ClobberMemory();
    }
    // As many pixels as the board's cells, in one run of 32-bit words, in a buffer allocated
    // the way the screen's is (same size and alignment), so both meet the same kind of
    // memory.
    void Contiguous() {
        std::fill_n(words.get(), kCells * kCellPixels, palette[0].Word());
        benchmark::DoNotOptimize(words.get());
        benchmark::ClobberMemory();
    }

    // The same pixels in the plainest order, row by row across the whole buffer, with
    // std::fill_n: what writing exactly these pixels costs, whatever the order. Each run
    // of a cell's row covers only part of a cache line, and the machine must read such a
    // line before it can write part of it; a contiguous fill writes whole lines.
    void PartialLines() {
        const std::uint32_t grey = palette[0].Word();
        for (int y = 0; y < kBoardCells * kCellPitch; ++y) {
            if (y % kCellPitch >= kCellSize) continue;
            std::uint32_t* const row = words.get() + y * kWindowWidth;
            for (int x = 0; x < kBoardCells; ++x)
                std::fill_n(row + x * kCellPitch, kCellSize, grey);
        }
        benchmark::DoNotOptimize(words.get());
        benchmark::ClobberMemory();
    }

    // The same cells in the same order, each filled by the plainest FillRect.
    void Plainest() {
        plainest::DrawBoard(palette);
        benchmark::DoNotOptimize(screen.pixels);
        benchmark::ClobberMemory();
    }

    struct AlignedDelete {
        void operator()(std::uint32_t* p) const { ::operator delete[](p, std::align_val_t{64}); }
    };
    std::unique_ptr<std::uint32_t[], AlignedDelete> words{static_cast<std::uint32_t*>(
        ::operator new[](std::size_t{kWindowWidth} * kWindowHeight * 4, std::align_val_t{64}))};
};

template <void (Fills::*Body)()>
void BM_Fill(benchmark::State& state) {
    Fills fills;
    for (auto _ : state) (fills.*Body)();
    state.SetItemsProcessed(state.iterations() * kCells * kCellPixels);
}

void BM_BoardFills(benchmark::State& state) {
    BM_Fill<&Fills::Board>(state);
}
void BM_SdlFillRect(benchmark::State& state) {
    BM_Fill<&Fills::Sdl>(state);
}
void BM_ContiguousFill(benchmark::State& state) {
    BM_Fill<&Fills::Contiguous>(state);
}
void BM_SameSpansRowByRow(benchmark::State& state) {
    BM_Fill<&Fills::PartialLines>(state);
}
void BM_PlainestBoardFills(benchmark::State& state) {
    BM_Fill<&Fills::Plainest>(state);
}

// --- Clear -----------------------------------------------------------------------------

constexpr long kScreenPixels = long{kWindowWidth} * kWindowHeight;

template <class Clear>
void Clears(benchmark::State& state, Clear&& clear) {
    CColor colour(1, 2, 3, 255);
    benchmark::DoNotOptimize(colour);
    for (auto _ : state) {
        clear(colour);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kScreenPixels);
}

void BM_Clear(benchmark::State& state) {
    Clears(state, [](CColor colour) { screen.Clear(colour); });
}
void BM_PlainestClear(benchmark::State& state) {
    Clears(state, [](CColor colour) { plainest::Clear(screen, colour); });
}

// --- Lines and outlines --------------------------------------------------------------

struct Segment {
    int x0, y0, x1, y1;
};

// Every direction and a spread of lengths, from the middle of the window: the longest
// reaches 200 pixels from it.
constexpr int kLongestReach = 200;
static_assert(kWindowWidth / 2 > kLongestReach && kWindowHeight / 2 > kLongestReach,
              "the benchmark's lines reach 200 pixels from the middle of the window");
std::vector<Segment> Mix() {
    std::vector<Segment> mix;
    const int lengths[] = {3, 17, 60, kLongestReach};
    const int directions[][2] = {{1, 0},  {1, 1}, {0, 1}, {-1, 1}, {-1, 0},  {-1, -1}, {0, -1},
                                 {1, -1}, {2, 1}, {1, 2}, {-2, 1}, {-1, -2}, {3, -1},  {-1, 3}};
    const int cx = kWindowWidth / 2, cy = kWindowHeight / 2;
    for (const int length : lengths)
        for (const auto& d : directions)
            mix.push_back({cx, cy, cx + d[0] * length / 3, cy + d[1] * length / 3});
    return mix;
}

long LinePixels(const std::vector<Segment>& mix) {
    long pixels = 0;
    for (const Segment& s : mix) {
        const int n = std::max(std::abs(s.x1 - s.x0), std::abs(s.y1 - s.y0));
        pixels += n == 0 ? 0 : n + 1;
    }
    return pixels;
}

template <class Draw>
void DrawLines(benchmark::State& state, Draw&& draw) {
    const std::vector<Segment> mix = Mix();
    CColor ink(kStateColours[1]);
    benchmark::DoNotOptimize(ink);
    for (auto _ : state) {
        for (const Segment& s : mix) draw(s.x0, s.y0, s.x1, s.y1, ink);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * LinePixels(mix));
}

void BM_DrawLine(benchmark::State& state) {
    DrawLines(state, [](int x0, int y0, int x1, int y1, CColor ink) {
        screen.DrawLine(x0, y0, x1, y1, ink);
    });
}
void BM_PlainestDrawLine(benchmark::State& state) {
    DrawLines(state, [](int x0, int y0, int x1, int y1, CColor ink) {
        plainest::DrawLine(screen, x0, y0, x1, y1, ink);
    });
}

template <class Draw>
void DrawOutlines(benchmark::State& state, Draw&& draw) {
    std::vector<Segment> boxes;
    const int right = kWindowWidth - 1, bottom = kWindowHeight - 1;
    for (const int size : {2, 14, 60, 200, right})
        for (const int offset : {0, 1, 7})
            boxes.push_back({offset, offset, std::min(right, offset + size),
                             std::min(bottom, offset + size / 2)});
    long perPass = 0;
    for (const Segment& b : boxes)
        perPass += 2L * (b.x1 - b.x0 + 1) + 2L * std::max(0, b.y1 - b.y0 - 1);
    CColor ink(kStateColours[2]);
    benchmark::DoNotOptimize(ink);
    for (auto _ : state) {
        for (const Segment& b : boxes) draw(b.x0, b.y0, b.x1, b.y1, ink);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * perPass);
}

void BM_DrawRect(benchmark::State& state) {
    DrawOutlines(state, [](int x0, int y0, int x1, int y1, CColor ink) {
        screen.DrawRect(x0, y0, x1, y1, ink);
    });
}
void BM_PlainestDrawRect(benchmark::State& state) {
    DrawOutlines(state, [](int x0, int y0, int x1, int y1, CColor ink) {
        plainest::DrawRect(screen, x0, y0, x1, y1, ink);
    });
}

// --- Whole frames on the virtual display ----------------------------------------------

// The frame loop's drawing and showing, without its 1 ms delay and event poll.
void DrawAndPresent() {
    DrawBoard(palette);
    screen.Present();
}

void BM_Frame(benchmark::State& state) {
    for (auto _ : state) DrawAndPresent();
}

// The same frame in plain code straight on SDL: its own buffer, plain loops, and the
// three SDL calls, with no call layer and no checks.
void PlainSdlFrame(std::vector<std::uint32_t>& pixels) {
    const std::uint32_t grey = kStateColours[0];
    for (int cy = 0; cy < kBoardCells; ++cy)
        for (int cx = 0; cx < kBoardCells; ++cx)
            for (int y = cy * kCellPitch; y < cy * kCellPitch + kCellSize; ++y)
                for (int x = cx * kCellPitch; x < cx * kCellPitch + kCellSize; ++x)
                    pixels[x + y * kWindowWidth] = grey;
    SDL_UpdateTexture(screen.texture, nullptr, pixels.data(), kWindowWidth * 4);
    SDL_RenderCopy(screen.renderer, screen.texture, nullptr, nullptr);
    SDL_RenderPresent(screen.renderer);
}

void BM_PlainSdlFrame(benchmark::State& state) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWindowWidth) * kWindowHeight,
                                      kBackgroundColour);
    for (auto _ : state) PlainSdlFrame(pixels);
}

void BM_UploadOnly(benchmark::State& state) {
    for (auto _ : state) {
        SDL_UpdateTexture(screen.texture, nullptr, screen.pixels, kWindowWidth * 4);
        SDL_RenderCopy(screen.renderer, screen.texture, nullptr, nullptr);
        SDL_RenderPresent(screen.renderer);
    }
}

// The frame without the background: Present's calls but the draw colour and the clear.
void FrameWithoutBackground() {
    DrawBoard(palette);
    SDL_UpdateTexture(screen.texture, nullptr, screen.pixels, kWindowWidth * 4);
    SDL_RenderCopy(screen.renderer, screen.texture, nullptr, nullptr);
    SDL_RenderPresent(screen.renderer);
}

void BM_FrameWithoutBackground(benchmark::State& state) {
    for (auto _ : state) FrameWithoutBackground();
}

// The display's size, which a fullscreen window takes.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

// For its lifetime the window is `width` x `height`, as a window manager that forces a size
// leaves it (the renderer has seen the change), and then its own size again.
class ForcedSize {
  public:
    ForcedSize(int width, int height) {
        SDL_SetWindowMaximumSize(screen.window, width, height);
        Resize(width, height);
    }
    ~ForcedSize() {
        Resize(kWindowWidth, kWindowHeight);
        SDL_SetWindowMaximumSize(screen.window, kWindowWidth, kWindowHeight);
    }
    ForcedSize(const ForcedSize&) = delete;
    ForcedSize& operator=(const ForcedSize&) = delete;

  private:
    static void Resize(int width, int height) {
        SDL_SetWindowSize(screen.window, width, height);
        int w = 0, h = 0;
        for (int i = 0; i < 500 && !(w == width && h == height); ++i) {
            SDL_PumpEvents();
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
            SDL_GetRendererOutputSize(screen.renderer, &w, &h);
            SDL_Delay(2);
        }
    }
};

void BM_FullscreenFrame(benchmark::State& state) {
    const ForcedSize fullscreen(kScreenWidth, kScreenHeight);
    for (auto _ : state) DrawAndPresent();
}

// The same frame without the background around the board: what lies there is whatever the
// drawable held.
void BM_FullscreenFrameWithoutBackground(benchmark::State& state) {
    const ForcedSize fullscreen(kScreenWidth, kScreenHeight);
    for (auto _ : state) FrameWithoutBackground();
}

// Keeps each benchmark's real time for the ratios: the median of its repetitions, or
// its one run when it ran once.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    using ConsoleReporter::ConsoleReporter;
    std::map<std::string, double> time;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (run.aggregate_name == "median" || (run.aggregate_name.empty() && runs.size() == 1))
                time[name] = run.GetAdjustedRealTime();
        }
    }
};

void Ratio(const RatioReporter& r, const char* what, const char* a, const char* b) {
    const auto x = r.time.find(a);
    const auto y = r.time.find(b);
    if (x != r.time.end() && y != r.time.end())
        std::printf("  %-56s %6.3f\n", what, x->second / y->second);
}

// Google Benchmark's flags with this program's defaults where the command line gives
// none: 9 repetitions of each benchmark, interleaved at random, and only their
// aggregates shown.
std::vector<char*> WithDefaults(int argc, char** argv) {
    static char repetitions[] = "--benchmark_repetitions=9";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_display_aggregates_only=true";
    std::vector<char*> args(argv, argv + argc);
    const auto given = [&](std::string_view flag) {
        return std::any_of(args.begin() + 1, args.end(), [&](const char* arg) {
            return std::string_view(arg).starts_with(flag);
        });
    };
    if (!given("--benchmark_repetitions")) args.push_back(repetitions);
    if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleave);
    if (!given("--benchmark_display_aggregates_only") &&
        !given("--benchmark_report_aggregates_only"))
        args.push_back(aggregates);
    args.push_back(nullptr);
    return args;
}

}  // namespace

BENCHMARK(BM_BoardFills);
BENCHMARK(BM_SdlFillRect);
BENCHMARK(BM_ContiguousFill);
BENCHMARK(BM_SameSpansRowByRow);
BENCHMARK(BM_PlainestBoardFills);
BENCHMARK(BM_Clear);
BENCHMARK(BM_PlainestClear);
BENCHMARK(BM_DrawLine);
BENCHMARK(BM_PlainestDrawLine);
BENCHMARK(BM_DrawRect);
BENCHMARK(BM_PlainestDrawRect);
BENCHMARK(BM_Frame);
BENCHMARK(BM_PlainSdlFrame);
BENCHMARK(BM_UploadOnly);
BENCHMARK(BM_FrameWithoutBackground);
BENCHMARK(BM_FullscreenFrame);
BENCHMARK(BM_FullscreenFrameWithoutBackground);

int main(int argc, char** argv) {
    std::vector<char*> args = WithDefaults(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;
    XvfbServer display;
    if (!display.StartAsProcessDisplay(kScreenWidth, kScreenHeight)) return 1;

    palette = StartUp();

    RatioReporter reporter(isatty(STDOUT_FILENO) ? RatioReporter::OO_ColorTabular
                                                 : RatioReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // What each ratio compares. None is a pass mark: they are there to be compared from
    // one change, compiler or machine to the next.
    //   - SDL_FillRect: SDL's own fill of the same rectangles on an ARGB8888 surface.
    //   - The contiguous fill writes as many pixels in one run: what the memory traffic
    //     costs. The board's cell rows each fill only part of the cache lines they touch,
    //     and touch more lines than the contiguous fill, which writes them whole.
    //   - Row by row: the same pixels with std::fill_n in address order, row after row
    //     across the whole buffer, where the board fills one cell's rows after another.
    //   - The plainest FillRect, Clear, DrawRect and DrawLine (namespace plainest): the
    //     same drawing with std::fill_n for every row, built as the program's is. The
    //     program's drawing is to be at least as fast as that, so these four stay at or
    //     under about 1.
    //   - The plain SDL frame: what the call layer and its checks cost (about 1).
    //   - Upload, copy and present alone: how much of a frame the drawing adds.
    //   - Without the background: what clearing the drawable to the background costs, at
    //     the window's own size (where the copy covers it all) and around a board forced
    //     to fullscreen (above 1: the cost).
    std::printf(
        "\nRatios of the median real times above (below 1: the first is faster; none is a "
        "pass mark):\n");
    Ratio(reporter, "board fills / SDL_FillRect on the same rectangles", "BM_BoardFills",
          "BM_SdlFillRect");
    Ratio(reporter, "board fills / one contiguous fill of as many pixels", "BM_BoardFills",
          "BM_ContiguousFill");
    Ratio(reporter, "board fills / the same spans row by row (std::fill_n)", "BM_BoardFills",
          "BM_SameSpansRowByRow");
    Ratio(reporter, "board fills / the same with the plainest FillRect", "BM_BoardFills",
          "BM_PlainestBoardFills");
    Ratio(reporter, "Clear / the plainest Clear (std::fill_n)", "BM_Clear", "BM_PlainestClear");
    Ratio(reporter, "DrawRect / the plainest DrawRect", "BM_DrawRect", "BM_PlainestDrawRect");
    Ratio(reporter, "DrawLine / the plainest DrawLine", "BM_DrawLine", "BM_PlainestDrawLine");
    Ratio(reporter, "whole frame / the same frame in plain SDL code", "BM_Frame",
          "BM_PlainSdlFrame");
    Ratio(reporter, "whole frame / upload, copy and present alone", "BM_Frame", "BM_UploadOnly");
    Ratio(reporter, "whole frame / the same without the background", "BM_Frame",
          "BM_FrameWithoutBackground");
    Ratio(reporter, "fullscreen frame / the same without the background", "BM_FullscreenFrame",
          "BM_FullscreenFrameWithoutBackground");
#ifdef KELVARINE_BENCHMARK_SHUTDOWN
    benchmark::Shutdown();
#endif
    screen.Close();
    return 0;
}
