// What one board frame costs, measured side by side in one run:
//   - the 900 cell fills, against SDL_FillRect on an ARGB8888 surface with the same
//     rectangles and against one contiguous fill of as many pixels (the memory floor);
//   - DrawLine and DrawRect on a fixed mix, in pixels per second;
//   - the whole frame (draw and Present), against the same frame written directly on SDL
//     and against a loop that only uploads, copies and presents the buffer.
// It prints the ratios at the end. Run it with scripts/bench.sh.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Board.h"
#include "CScreen.h"
#include "Xvfb.h"

namespace {

constexpr int kCells = 30 * 30;
constexpr long kCellPixels = 14 * 14;

CPalette palette;

// --- The board's fills ---------------------------------------------------------------

// The three ways of writing the board's 176,400 grey pixels.
struct Fills {
    SDL_Surface* surface = nullptr;
    Uint32 surfaceGrey = 0;
    std::vector<SDL_Rect> rects;

    Fills() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, kWindowWidth, kWindowHeight, 32,
                                                 SDL_PIXELFORMAT_ARGB8888);
        surfaceGrey = SDL_MapRGBA(surface->format, 70, 70, 70, 255);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) rects.push_back({x * 16, y * 16, 14, 14});
    }
    ~Fills() { SDL_FreeSurface(surface); }

    void Board() {
        DrawBoard(screen, palette);
        benchmark::DoNotOptimize(screen.pixels);
        benchmark::ClobberMemory();
    }
    void Sdl() {
        for (const SDL_Rect& rect : rects) SDL_FillRect(surface, &rect, surfaceGrey);
        benchmark::DoNotOptimize(surface->pixels);
        benchmark::ClobberMemory();
    }
    // As many pixels as the 900 cells, in one run of 32-bit words, in a buffer allocated
    // the way the screen's is (same size and alignment), so both meet the same kind of
    // memory.
    void Contiguous() {
        std::fill_n(words.get(), kCells * kCellPixels, palette[0].Word());
        benchmark::DoNotOptimize(words.get());
        benchmark::ClobberMemory();
    }

    // The same 176,400 pixels in the plainest order, row by row across the whole
    // buffer, with std::fill_n: what writing exactly these pixels costs, whatever the
    // order. Each 14-pixel run covers 56 of a cache line's 64 bytes, and the machine
    // must read such a line before it can write part of it; a contiguous fill writes
    // whole lines.
    void PartialLines() {
        const std::uint32_t grey = palette[0].Word();
        for (int y = 0; y < kWindowHeight; ++y) {
            if (y % 16 >= 14) continue;
            std::uint32_t* const row = words.get() + y * kWindowWidth;
            for (int x = 0; x < 30; ++x) std::fill_n(row + x * 16, 14, grey);
        }
        benchmark::DoNotOptimize(words.get());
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

// On a shared machine the speed drifts between one benchmark and the next, so the
// ratios are also taken pairwise: short blocks of the two bodies in turn, many times,
// and the median of the block ratios. Each block starts with one untimed run, so both
// are measured with their memory as warm as in a run of their own.
template <class A, class B>
double PairedRatio(A&& a, B&& b, int blocks = 201, int runs = 20) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    for (int k = 0; k < blocks; ++k) {
        a();  // untimed: bring its memory back into the caches after the other one
        const auto t0 = Clock::now();
        for (int i = 0; i < runs; ++i) a();
        const auto t1 = Clock::now();
        b();
        const auto t2 = Clock::now();
        for (int i = 0; i < runs; ++i) b();
        const auto t3 = Clock::now();
        ratios.push_back(std::chrono::duration<double>(t1 - t0).count() /
                         std::chrono::duration<double>(t3 - t2).count());
    }
    std::nth_element(ratios.begin(), ratios.begin() + blocks / 2, ratios.end());
    return ratios[blocks / 2];
}

// --- Lines and outlines --------------------------------------------------------------

struct Segment {
    int x0, y0, x1, y1;
};

// Every direction and a spread of lengths, all inside the 480 x 480 buffer.
std::vector<Segment> Mix() {
    std::vector<Segment> mix;
    const int lengths[] = {3, 17, 60, 200};
    const int directions[][2] = {{1, 0},  {1, 1}, {0, 1}, {-1, 1}, {-1, 0},  {-1, -1}, {0, -1},
                                 {1, -1}, {2, 1}, {1, 2}, {-2, 1}, {-1, -2}, {3, -1},  {-1, 3}};
    for (const int length : lengths)
        for (const auto& d : directions)
            mix.push_back({240, 240, 240 + d[0] * length / 3, 240 + d[1] * length / 3});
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

void BM_DrawLine(benchmark::State& state) {
    const std::vector<Segment> mix = Mix();
    const CColor ink(220, 0, 0, 255);
    for (auto _ : state) {
        for (const Segment& s : mix) screen.DrawLine(s.x0, s.y0, s.x1, s.y1, ink);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * LinePixels(mix));
}

void BM_DrawRect(benchmark::State& state) {
    std::vector<Segment> boxes;
    for (const int size : {2, 14, 60, 200, 479})
        for (const int offset : {0, 1, 7})
            boxes.push_back(
                {offset, offset, std::min(479, offset + size), std::min(479, offset + size / 2)});
    long perPass = 0;
    for (const Segment& b : boxes)
        perPass += 2L * (b.x1 - b.x0 + 1) + 2L * std::max(0, b.y1 - b.y0 - 1);
    const CColor ink(0, 150, 0, 255);
    for (auto _ : state) {
        for (const Segment& b : boxes) screen.DrawRect(b.x0, b.y0, b.x1, b.y1, ink);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * perPass);
}

// --- Whole frames on the virtual display ----------------------------------------------

// The frame loop's drawing and showing, without its 1 ms delay and event poll.
void DrawAndPresent() {
    DrawBoard(screen, palette);
    screen.Present();
}

void BM_Frame(benchmark::State& state) {
    for (auto _ : state) DrawAndPresent();
}

// The same frame in plain code straight on SDL: its own buffer, plain loops, and the
// three SDL calls, with no call layer and no checks.
void PlainSdlFrame(std::vector<std::uint32_t>& pixels) {
    const std::uint32_t grey = 0xFF464646u;
    for (int cy = 0; cy < 30; ++cy)
        for (int cx = 0; cx < 30; ++cx)
            for (int y = cy * 16; y < cy * 16 + 14; ++y)
                for (int x = cx * 16; x < cx * 16 + 14; ++x) pixels[x + y * kWindowWidth] = grey;
    SDL_UpdateTexture(screen.texture, nullptr, pixels.data(), kWindowWidth * 4);
    SDL_RenderCopy(screen.renderer, screen.texture, nullptr, nullptr);
    SDL_RenderPresent(screen.renderer);
}

void BM_PlainSdlFrame(benchmark::State& state) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWindowWidth) * kWindowHeight,
                                      0xFF000000u);
    for (auto _ : state) PlainSdlFrame(pixels);
}

void BM_UploadOnly(benchmark::State& state) {
    for (auto _ : state) {
        SDL_UpdateTexture(screen.texture, nullptr, screen.pixels, kWindowWidth * 4);
        SDL_RenderCopy(screen.renderer, screen.texture, nullptr, nullptr);
        SDL_RenderPresent(screen.renderer);
    }
}

// Keeps the median real time of each benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> median;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                median[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
};

void PrintRatio(const char* what, double ratio, double target) {
    if (target > 0)
        std::printf("  %-56s %6.3f   target <= %.2f  %s\n", what, ratio, target,
                    ratio <= target ? "met" : "MISSED");
    else
        std::printf("  %-56s %6.3f\n", what, ratio);
}

void Ratio(const RatioReporter& r, const char* what, const char* a, const char* b, double target) {
    const auto x = r.median.find(a);
    const auto y = r.median.find(b);
    if (x != r.median.end() && y != r.median.end()) PrintRatio(what, x->second / y->second, target);
}

}  // namespace

BENCHMARK(BM_BoardFills)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SdlFillRect)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ContiguousFill)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SameSpansRowByRow)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_DrawLine)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DrawRect)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Frame)->Repetitions(9)->ReportAggregatesOnly(true)->MinTime(0.5);
BENCHMARK(BM_PlainSdlFrame)->Repetitions(9)->ReportAggregatesOnly(true)->MinTime(0.5);
BENCHMARK(BM_UploadOnly)->Repetitions(9)->ReportAggregatesOnly(true)->MinTime(0.5);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    XvfbServer display;
    if (!display.StartAsProcessDisplay()) return 1;

    screen.Init(kWindowTitle, kWindowWidth, kWindowHeight);
    screen.CreateBuffer();
    screen.Clear(CColor(0, 0, 0, 255));
    palette = MakePalette();
    ResetBoard();

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios of the median times above:\n");
    Ratio(reporter, "board fills / SDL_FillRect on the same rectangles", "BM_BoardFills",
          "BM_SdlFillRect", 0.35);
    Ratio(reporter, "board fills / one contiguous fill of as many pixels", "BM_BoardFills",
          "BM_ContiguousFill", 1.25);
    Ratio(reporter, "board fills / the same spans row by row (std::fill_n)", "BM_BoardFills",
          "BM_SameSpansRowByRow", 0);
    Ratio(reporter, "whole frame / the same frame in plain SDL code", "BM_Frame",
          "BM_PlainSdlFrame", 1.05);
    Ratio(reporter, "whole frame / upload, copy and present alone", "BM_Frame", "BM_UploadOnly", 0);

    Fills fills;
    std::printf("\nPaired ratios (median of 201 alternating blocks of 20 runs each):\n");
    PrintRatio("board fills / SDL_FillRect on the same rectangles",
               PairedRatio([&] { fills.Board(); }, [&] { fills.Sdl(); }), 0.35);
    PrintRatio("board fills / one contiguous fill of as many pixels",
               PairedRatio([&] { fills.Board(); }, [&] { fills.Contiguous(); }), 1.25);
    PrintRatio("board fills / the same spans row by row (std::fill_n)",
               PairedRatio([&] { fills.Board(); }, [&] { fills.PartialLines(); }), 0);
    std::vector<std::uint32_t> plain(static_cast<std::size_t>(kWindowWidth) * kWindowHeight,
                                     0xFF000000u);
    PrintRatio("whole frame / the same frame in plain SDL code",
               PairedRatio(
                   DrawAndPresent, [&] { PlainSdlFrame(plain); }, 41, 10),
               1.05);
    benchmark::Shutdown();
    screen.Close();
    return 0;
}
