// kelvarine-check-board, the screenshot checker, against pictures made here with libpng:
// right ones in each layout it reads, at each place a window may be, and wrong ones whose
// first wrong pixel, size or loose pixel it must name, with its exit status. The pictures
// are drawn from the board's rule that the checker takes too.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Child.h"
#include "Picture.h"

namespace {

using namespace std::chrono_literals;

constexpr int W = kWindowWidth;
constexpr int H = kWindowHeight;
// Must stay the same colour as the "203040" text in the two option lists below. If only one of
// them changes, the checker is told of a desktop that the pictures do not have.
constexpr std::uint32_t kDesktop = 0x203040;
const std::vector<std::string> kOnDesktop = {"--background", "203040"};
const std::vector<std::string> kFramed = {"--background", "203040", "--frame"};

// Window pixel (x, y) as 0xRRGGBB.
using Window = std::function<std::uint32_t(int, int)>;
// The mask drops the top byte, since the PNG files here are compared as 0xRRGGBB: a word
// 0xFF102030 becomes 0x102030.
std::uint32_t Board(int x, int y) {
    return StartingBoardPixel(x, y) & 0xFFFFFFu;
}

// A picture of 0xRRGGBB words, row by row.
struct Words {
    int width, height;
    std::vector<std::uint32_t> pixels;
    // The index is not checked, so callers keep x and y inside the picture. In a picture 64 wide,
    // (3, 2) is word 2 * 64 + 3 = 131. The operator is not const, so a picture that is read
    // through it cannot be const either.
    std::uint32_t& operator()(int x, int y) {
        return pixels[static_cast<std::size_t>(y * width + x)];
    }
};

// The desktop, width x height, with a window_width x window_height `window` at `at`.
Words Desktop(int width, int height, std::pair<int, int> at = {0, 0}, const Window& window = Board,
              int window_width = W, int window_height = H) {
    // The whole picture starts as desktop and the window is painted over it, so what the window
    // does not cover is already the background.
    Words picture{width, height,
                  std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), kDesktop)};
    // Whatever runs past the right or bottom edge is clipped, but `at` must not be negative. A
    // window of 0 x 0 paints nothing and leaves plain desktop.
    for (int y = 0; y < window_height; ++y)
        for (int x = 0; x < window_width; ++x)
            if (at.first + x < width && at.second + y < height)
                picture(at.first + x, at.second + y) = window(x, y);
    return picture;
}
// The picture is exactly as large as the window, so no desktop shows and no --background is
// needed. A width below W cuts the board off on the right instead of scaling it.
Words Alone(const Window& window = Board, int width = W, int height = H) {
    return Desktop(width, height, {0, 0}, window, width, height);
}

// The desktop with the window at `at` in a frame of its own, `margins` wide on the left,
// top, right and bottom: a title bar's colour with something written in it.
Words Framed(int width, int height, std::pair<int, int> at,
             std::array<int, 4> margins = {6, 30, 6, 6}, const Window& window = Board) {
    // The window goes in first; the loops below then paint only the ring around it.
    Words picture = Desktop(width, height, at, window);
    const auto [left, top] = at;
    // These bounds are not clipped, so the picture must have room for the margins on every side.
    // With `at` (60, 50) and the default margins the ring starts at (54, 20). Pixels whose x + y
    // divides by 7 are light and the others dark, and neither colour is the desktop's.
    for (int y = top - margins[1]; y < top + H + margins[3]; ++y)
        for (int x = left - margins[0]; x < left + W + margins[2]; ++x)
            if (!(left <= x && x < left + W && top <= y && y < top + H))
                picture(x, y) = (x + y) % 7 ? 0x080808 : 0xF0F0F0;
    return picture;
}

// The coordinates are the window's own, not the picture's. The inner window is captured by value,
// so the result can be stored or wrapped again after this call has returned.
Window WithPixel(int at_x, int at_y, std::uint32_t word, Window window = Board) {
    return [=](int x, int y) { return x == at_x && y == at_y ? word : window(x, y); };
}

// The window at scale 2 (each pixel a block of 2 x 2) and at scale 1.5, by nearest sampling.
std::uint32_t BoardTwice(int x, int y) {
    // Integer division gives two neighbours the same board pixel: screen columns 6 and 7 both show
    // column 3.
    return Board(x / 2, y / 2);
}
// The centre of screen pixel x lies at (x + 1/2) / 1.5 = (2x + 1) / 3 on the board. Screen columns
// 0 to 5 thus show board columns 0, 1, 1, 2, 3, 3, which are one and two pixels wide by turns.
std::uint32_t BoardThreeHalves(int x, int y) {
    return Board((2 * x + 1) / 3, (2 * y + 1) / 3);
}

// Relies on Hex putting four characters before the six colour digits. Another form there would
// break every expected message built with this.
std::string Rgb(std::uint32_t word) {
    return Hex(word).substr(4);
}  // "RRGGBB"

// A pixel inside a cell in the middle of the board, and a colour it never has.
const int kCellX = kCellPitch * (kBoardCells / 2) + kCellSize / 2;
const int kCellY = kCellPitch * (kBoardCells / 3) + 1;
// Flipping all 24 bits changes every channel, so the result can never equal the right colour of
// this pixel: 0x102030 would become 0xEFDFCF.
const std::uint32_t kStranger = Board(kCellX, kCellY) ^ 0xFFFFFFu;

// Each test works in a folder of its own. Png turns a picture into a file there, Check puts the
// path before the options, and Run starts the checker as a child process and collects its exit
// status and output.
class CheckBoardTest : public testing::Test {
  protected:
    // Writes `picture` as an 8-bit PNG, RGB or RGBA with `alpha` in every pixel.
    std::string Png(const Words& picture, bool with_alpha = false, png_byte alpha = 0xFF) {
        // The pixels are packed without padding, three or four bytes each, which is what the row
        // stride of 0 in the write call below stands for.
        std::vector<png_byte> bytes;
        for (const std::uint32_t word : picture.pixels) {
            bytes.insert(bytes.end(),
                         {static_cast<png_byte>(word >> 16), static_cast<png_byte>(word >> 8),
                          static_cast<png_byte>(word)});
            if (with_alpha) bytes.push_back(alpha);
        }
        // Zeroing the struct clears the fields that libpng needs empty, and the version has to be
        // set before libpng accepts it.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(picture.width);
        image.height = static_cast<png_uint_32>(picture.height);
        image.format = with_alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
        const std::string path = NewFile(".png");
        // EXPECT is used because ASSERT returns without a value and would not compile in a
        // function that returns a string. The path is returned even when the write fails, so the
        // check that follows fails too.
        EXPECT_NE(png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr), 0)
            << image.message;
        return path;
    }

    // A path of its own under the test's folder.
    std::string NewFile(const std::string& suffix) {
        // Only the name is made here, not the file. The counter goes up with each call, so a test
        // gets picture-0.png, picture-1.png and so on without overwriting one of its own.
        return (folder / ("picture-" + std::to_string(files++) + suffix)).string();
    }

    // Runs the checker on `path` with `options`.
    ChildResult Check(const std::string& path, std::vector<std::string> options = {}) {
        std::vector<std::string> argv = {path};
        argv.insert(argv.end(), options.begin(), options.end());
        return Run(argv);
    }

    // Runs the checker with `arguments`.
    ChildResult Run(std::vector<std::string> arguments) {
        // The list is taken by value, so putting the program's path in front does not change the
        // caller's copy.
        arguments.insert(arguments.begin(), KELVARINE_CHECK_BOARD);
        ChildProcess child;
        EXPECT_TRUE(child.Start(arguments));
        // If the checker gives no result within 60 seconds, a default ChildResult takes its place
        // and the caller's expectations judge that.
        return child.Wait(60s).value_or(ChildResult{});
    }

    // Reads an 8-bit PNG as 0xRRGGBB words; an empty picture when it cannot.
    static Words Read(const std::string& path) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
            ADD_FAILURE() << path << ": " << image.message;
            return {0, 0, {}};
        }
        // Set after the header is read, which fills in the file's own format, and before
        // PNG_IMAGE_SIZE, which depends on it. libpng then delivers three bytes per pixel, whether
        // or not the file has alpha.
        image.format = PNG_FORMAT_RGB;
        std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
            ADD_FAILURE() << path << ": " << image.message;
            png_image_free(&image);
            return {0, 0, {}};
        }
        Words picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
        // Takes the bytes in threes, in row order: 0x20, 0x30, 0x40 become the word 0x203040.
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
            picture.pixels.push_back(std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 |
                                     std::uint32_t{rgb[i + 2]});
        return picture;
    }

    void SetUp() override {
        // The process id and the test's name keep apart the folders of tests that run at the same
        // time, in one process or in several.
        folder = std::filesystem::path(testing::TempDir()) /
                 ("kelvarine-check-board-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    // Runs after a failed test as well, so the pictures of a failure are not kept.
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    int files = 0;
};

struct Case {
    std::string name;
    std::string png;
    std::vector<std::string> options;
    // The tests expect 0 for a right picture, 1 for a wrong one, 2 when there is only desktop, and
    // 3 for a file that cannot be read or written or a wrong command line.
    int status;
    std::string says;  // a part of its line
};

void ExpectEach(const std::vector<Case>& cases,
                const std::function<ChildResult(const Case&)>& check) {
    // Uses only EXPECT, so a failing case does not keep the later ones from running; the trace
    // names the case in the failure message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult run = check(c);
        EXPECT_TRUE(run.exited && run.code == c.status) << run.Describe();
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.Describe();
    }
}

// Counts the pixels at scale 1; the scaled and filled cases build the same sentence with their own
// totals.
const std::string kExact = "every one of its " + std::to_string(W * H) + " pixels exact";

// The checker's words for the first wrong pixel: at (x, y) of the picture, (wx, wy) of the
// window.
std::string WrongPixel(int x, int y, int wx, int wy, std::uint32_t want, std::uint32_t got) {
    // Ends in "; " because the checker's count of wrong pixels follows. A case may append that
    // count or leave it out, as only a part of the line has to match.
    return "first wrong pixel (" + std::to_string(x) + ", " + std::to_string(y) +
           ") = window pixel (" + std::to_string(wx) + ", " + std::to_string(wy) + "): expected " +
           Rgb(want) + ", actual " + Rgb(got) + "; ";
}

TEST_F(CheckBoardTest, RightPicturesPass) {
    const std::vector<Case> cases = {
        {"the window alone, RGB", Png(Alone()), {}, 0, kExact + ", at (0, 0)"},
        {"the window alone, RGBA", Png(Alone(), true), {}, 0, kExact},
        {"RGBA, the alpha ignored", Png(Alone(), true, 0x80), {}, 0, kExact},
        {"on a desktop", Png(Desktop(W + 120, H + 80, {37, 21})), kOnDesktop, 0,
         kExact + ", at (37, 21) on a " + std::to_string(W + 120) + " x " + std::to_string(H + 80) +
             " picture"},
        {"in a corner", Png(Desktop(W + 20, H + 10, {20, 10})), kOnDesktop, 0,
         kExact + ", at (20, 10)"},
    };
    ExpectEach(cases, [&](const Case& c) { return Check(c.png, c.options); });
}

TEST_F(CheckBoardTest, Frames) {
    Words stray = Framed(W + 160, H + 120, {60, 50});
    // The frame spans columns from 54 and rows up to H + 55, so this pixel touches it neither on
    // the left nor below and counts as a second piece.
    stray(5, H + 100) = 0xFFFFFF;  // a pointer left on the desktop
    // The window at (60, 50) less the margins 6 and 30 gives (54, 20). The far corner is 60 + W +
    // 6 and 50 + H + 6, one past the last frame pixel.
    const std::string box =
        "(54, 20) to (" + std::to_string(66 + W) + ", " + std::to_string(56 + H) + ")";
    // A wrong pixel in a bare window is still named under --frame, while inside a frame the
    // checker reports only that no exact board is there. The last case has a left margin of 70,
    // above the limit of 64.
    const std::vector<Case> cases = {
        {"no frame", Png(Desktop(W + 120, H + 80, {37, 21})), kFramed, 0,
         kExact + ", at (37, 21) on a"},
        {"no frame, a wrong pixel",
         Png(Desktop(W + 120, H + 80, {37, 21}, WithPixel(kCellX, kCellY, kStranger))), kFramed, 1,
         WrongPixel(37 + kCellX, 21 + kCellY, kCellX, kCellY, Board(kCellX, kCellY), kStranger)},
        {"a title bar and a border", Png(Framed(W + 160, H + 120, {60, 50})), kFramed, 0,
         kExact + ", at (60, 50) in a frame " + box + " on a"},
        {"a wrong pixel inside the frame",
         Png(Framed(W + 160, H + 120, {60, 50}, {6, 30, 6, 6},
                    WithPixel(kCellX, kCellY, kStranger))),
         kFramed, 1,
         "no exact " + std::to_string(W) + " x " + std::to_string(H) + " board is in it"},
        {"something apart from the frame", Png(stray), kFramed, 1,
         "the pixel (5, " + std::to_string(H + 100) + ") is neither the desktop nor of one piece"},
        {"a frame too wide", Png(Framed(W + 220, H + 120, {100, 50}, {70, 30, 6, 6})), kFramed, 1,
         "more than 64 pixels wide"},
    };
    ExpectEach(cases, [&](const Case& c) { return Check(c.png, c.options); });
}

TEST_F(CheckBoardTest, WrongPicturesNameTheFirstWrongPixel) {
    const std::string all = std::to_string(W * H);
    const std::uint32_t cell = Board(kCellX, kCellY);
    const std::uint32_t background = kBackgroundColour & 0xFFFFFFu;
    Words stray = Desktop(W + 120, H + 80, {37, 21});
    // Lies 27 columns left of the window but within its rows. The area that differs from the
    // desktop therefore starts at (10, 21) and is W + 27 wide, with its height still H.
    stray(10, 21 + H / 2) = 0xFFFFFF;  // a pointer left on the desktop
    // Not const, because two more cases are added below when the board has background pixels to
    // spoil.
    std::vector<Case> cases = {
        {"a cell pixel in another colour",
         Png(Alone(WithPixel(kCellX, kCellY, kStranger))),
         {},
         1,
         WrongPixel(kCellX, kCellY, kCellX, kCellY, cell, kStranger) + "1 of " + all +
             " pixels wrong"},
        {"the picture cut short",
         Png(Alone(Board, W - 10, H)),
         {},
         1,
         "the window is " + std::to_string(W - 10) + " x " + std::to_string(H) +
             " at (0, 0), expected " + std::to_string(W) + " x " + std::to_string(H)},
        {"something beside the window", Png(stray), kOnDesktop, 1,
         "the window is " + std::to_string(W + 27) + " x " + std::to_string(H) +
             " at (10, 21), expected"},
        {"the board one pixel off in its window",
         Png(Alone(
             [](int x, int y) { return x > 0 ? Board(x - 1, y) : kBackgroundColour & 0xFFFFFFu; })),
         {},
         1,
         WrongPixel(0, 0, 0, 0, Board(0, 0), background)},
    };
    // The first background pixel of the window in row order, and the last column's.
    std::vector<std::pair<int, int>> last_column;
    // Stays -1 when the board shows no background at all, and the case that needs such a pixel is
    // then left out.
    int gx = -1, gy = -1;
    // Rows are the outer loop so that the first hit is also the first in row order, the one the
    // checker has to name.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (Board(x, y) == background) {
                if (gx < 0) gx = x, gy = y;
                if (x == W - 1) last_column.emplace_back(x, y);
            }
    // The total here is the whole picture's, desktop included, because the checker is given a
    // background; the cases with the window alone count W * H.
    if (gx >= 0)
        cases.push_back({"a background pixel drawn",
                         Png(Desktop(W + 120, H + 80, {37, 21}, WithPixel(gx, gy, cell))),
                         kOnDesktop, 1,
                         WrongPixel(37 + gx, 21 + gy, gx, gy, background, cell) + "1 of " +
                             std::to_string((W + 120) * (H + 80)) + " pixels wrong"});
    // Only the rows whose last pixel should be background turn wrong when the column is painted,
    // so the expected count is the size of this list.
    if (!last_column.empty())
        cases.push_back(
            {"the last column drawn",
             Png(Alone([=](int x, int y) { return x == W - 1 ? Board(0, 0) : Board(x, y); })),
             {},
             1,
             WrongPixel(W - 1, last_column[0].second, W - 1, last_column[0].second, background,
                        Board(0, 0)) +
                 std::to_string(last_column.size()) + " of " + all + " pixels wrong"});
    ExpectEach(cases, [&](const Case& c) { return Check(c.png, c.options); });
}

// --scale F: at 2 every window pixel a block of 2 x 2 screen pixels, at 1.5 of 2 x 2, 1 x 2,
// 2 x 1 or 1 x 1 by turns.
TEST_F(CheckBoardTest, Scaled) {
    // The second column and first row of a block: (2 * kCellX + 1) / 2 is kCellX again, so the
    // right colour is that of the board pixel (kCellX, kCellY). The message gives the place in
    // screen pixels, not board pixels.
    const int x = 2 * kCellX + 1, y = 2 * kCellY;
    // The sizes 3 * W / 2 and 9 * W * H / 4 agree only while W and H are even; an odd one would be
    // rounded down.
    const std::vector<Case> cases = {
        {"at scale 2",
         Png(Alone(BoardTwice, 2 * W, 2 * H)),
         {"--scale", "2"},
         0,
         "every one of its " + std::to_string(4 * W * H) + " pixels exact"},
        {"at scale 2 on a desktop",
         Png(Desktop(2 * W + 50, 2 * H + 40, {30, 20}, BoardTwice, 2 * W, 2 * H)),
         {"--background", "203040", "--scale", "2"},
         0,
         "at (30, 20)"},
        {"at scale 2, one screen pixel of a block off",
         Png(Alone(WithPixel(x, y, kStranger, BoardTwice), 2 * W, 2 * H)),
         {"--scale", "2"},
         1,
         "first wrong pixel (" + std::to_string(x) + ", " + std::to_string(y) +
             ") = window pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): expected " +
             Rgb(Board(kCellX, kCellY)) + ", actual " + Rgb(kStranger) + "; 1 of " +
             std::to_string(4 * W * H) + " pixels wrong"},
        {"at scale 1, where 2 is expected",
         Png(Alone()),
         {"--scale", "2"},
         1,
         "the window is " + std::to_string(W) + " x " + std::to_string(H) +
             " at (0, 0), expected " + std::to_string(2 * W) + " x " + std::to_string(2 * H)},
        // At 1.5 drawable pixel x shows board pixel floor((2x + 1) / 3).
        {"at scale 1.5",
         Png(Desktop(3 * W / 2 + 50, 3 * H / 2 + 40, {30, 20}, BoardThreeHalves, 3 * W / 2,
                     3 * H / 2)),
         {"--background", "203040", "--scale", "1.5"},
         0,
         "every one of its " + std::to_string(9 * W * H / 4) + " pixels exact, at (30, 20)"},
        {"at scale 1.5 the board drawn at 2, its top-left corner cut to size",
         Png(Alone(BoardTwice, 3 * W / 2, 3 * H / 2)),
         {"--scale", "1.5"},
         1,
         "first wrong pixel"},
    };
    ExpectEach(cases, [&](const Case& c) { return Check(c.png, c.options); });
}

// --fill: a window of a size forced on it, the board scaled by one factor and centred.
TEST_F(CheckBoardTest, Filled) {
    constexpr int kWide = 1920, kHigh = 1080;  // a desktop: the board scaled to fit, centred
    // Width and height are captured by value, so each returned window keeps the size it was made
    // for: 1080 rows for fullscreen, 1041 for the maximised window that starts at row 39.
    const auto filled = [](int width, int height) {
        return [=](int x, int y) { return ScaledBoardPixel(x, y, width, height, 0x01000000u); };
    };
    // The board stretched over the whole window, as a copy without SDL's logical size does.
    const auto stretched = [](int x, int y) { return Board(x * W / kWide, y * H / kHigh); };
    // Where the scaled board lies in the window. The wrong pixel of the last case is placed from
    // its corner, so that it falls on the board and not on the border around it.
    const PictureRect board = PictureViewport(kWide, kHigh);
    const std::vector<Case> cases = {
        {"fullscreen",
         Png(Alone(filled(kWide, kHigh), kWide, kHigh)),
         {"--fill"},
         0,
         "every one of its " + std::to_string(kWide * kHigh) + " pixels exact, at (0, 0)"},
        {"maximised, on a desktop",
         Png(Desktop(kWide, kHigh, {0, 39}, filled(kWide, kHigh - 39), kWide, kHigh - 39)),
         {"--background", "203040", "--fill"},
         0,
         "at (0, 39)"},
        {"stretched out of square",
         Png(Alone(stretched, kWide, kHigh)),
         {"--fill"},
         1,
         "first wrong pixel (0, 0) = window pixel (0, 0): expected " +
             Rgb(kBackgroundColour & 0xFFFFFFu) + ", actual " + Rgb(Board(0, 0))},
        {"a cell pixel in another colour",
         Png(Alone(WithPixel(board.x + 3, board.y + 3, kStranger, filled(kWide, kHigh)), kWide,
                   kHigh)),
         {"--fill"},
         1,
         "1 of " + std::to_string(kWide * kHigh) + " pixels wrong"},
    };
    ExpectEach(cases, [&](const Case& c) { return Check(c.png, c.options); });
}

// --draw writes the window that the check expects, at scale 1, 2 and 1.5 as the pictures
// above draw it (where a pixel may show either of two board pixels, the first), and the
// check passes it.
TEST_F(CheckBoardTest, DrawsTheWindowItChecks) {
    const struct {
        std::string name;
        std::vector<std::string> scale;
        int width, height;
        Window window;
    } cases[] = {
        {"at scale 1", {}, W, H, Board},
        {"at scale 2", {"--scale", "2"}, 2 * W, 2 * H, BoardTwice},
        {"at scale 1.5", {"--scale", "1.5"}, 3 * W / 2, 3 * H / 2, BoardThreeHalves},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = NewFile(".png");
        // The same scale options go to the drawing run and to the check afterwards; a picture
        // drawn at one scale would not pass at another.
        std::vector<std::string> draw = {"--draw", path};
        draw.insert(draw.end(), c.scale.begin(), c.scale.end());
        const ChildResult drawn = Run(draw);
        // Fatal, because there may be no picture to read after a failed run.
        ASSERT_TRUE(drawn.exited && drawn.code == 0) << drawn.Describe();
        EXPECT_NE(drawn.out.find("the window as it must be, " + std::to_string(c.width) + " x " +
                                 std::to_string(c.height)),
                  std::string::npos)
            << drawn.Describe();
        Words picture = Read(path);
        ASSERT_EQ(picture.width, c.width);
        ASSERT_EQ(picture.height, c.height);
        // Compares with the formulas of this file before the checker sees its own picture. An
        // error shared by its drawing and its checking would pass the second step but not this
        // one.
        EXPECT_TRUE(EveryPixel(c.width, c.height, picture, c.window));
        const ChildResult checked = Check(path, c.scale);
        EXPECT_TRUE(checked.exited && checked.code == 0) << checked.Describe();
    }
    const std::string folder_path = folder.string();
    // Each of these must be refused with status 3 and the usage text on the error stream.
    const std::vector<std::vector<std::string>> wrong = {
        {"--draw"},
        {"--draw", "--scale", "2"},
        {"--draw", folder_path + "/a.png", "--fill"},
        {"--draw", folder_path + "/a.png", "--scale", "0"},
        {"--draw", folder_path + "/a.png", "--scale"},
    };
    for (const auto& arguments : wrong) {
        SCOPED_TRACE(arguments.back());
        const ChildResult run = Run(arguments);
        EXPECT_TRUE(run.exited && run.code == 3) << run.Describe();
        EXPECT_NE(run.err.find("usage: "), std::string::npos) << run.Describe();
    }
    // The command line is right but the folder "none" does not exist, so the file's name is
    // expected on standard output, where the checker's verdicts go, and not the usage text.
    const ChildResult unwritable = Run({"--draw", folder_path + "/none/a.png"});
    EXPECT_TRUE(unwritable.exited && unwritable.code == 3) << unwritable.Describe();
    EXPECT_NE(unwritable.out.find("none/a.png: "), std::string::npos) << unwritable.Describe();
}

TEST_F(CheckBoardTest, NoWindowUnreadableFilesAndWrongCommandLines) {
    const Words plain = Desktop(64, 48, {0, 0}, Board, 0, 0);
    const std::string gif = NewFile(".png");
    {
        std::FILE* f = std::fopen(gif.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("GIF89a, not a PNG at all", f);
        std::fclose(f);
    }
    const std::string cut = Png(Alone());
    // The closing chunk of a PNG takes 12 bytes, so removing 40 also cuts into what stands before
    // it. The header stays whole, and the file still begins as a PNG.
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 40);
    // 16-bit samples, which libpng would convert.
    const std::string deep = NewFile(".png");
    {
        std::vector<png_uint_16> samples(64 * 48 * 3, 0x2020);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = 64;
        image.height = 48;
        // The linear format takes 16-bit samples, and the 0 passed as the third argument of the
        // write call keeps libpng from reducing them to 8 bits in the file.
        image.format = PNG_FORMAT_LINEAR_RGB;
        ASSERT_NE(png_image_write_to_file(&image, deep.c_str(), 0, samples.data(), 0, nullptr), 0)
            << image.message;
    }
    // A right picture, so that in the cases using it the status 3 can come only from the options.
    const std::string right = Png(Alone());
    const std::vector<Case> cases = {
        {"only desktop", Png(plain), kOnDesktop, 2,
         "no window: every pixel is the desktop colour 203040"},
        {"not a PNG", gif, {}, 3, gif + ": Not a PNG file"},
        {"no such file", folder.string() + "/none.png", {}, 3, "none.png: "},
        {"16-bit samples", deep, {}, 3, "unsupported PNG: 16-bit samples"},
        {"cut-off data", cut, {}, 3, cut + ": "},
        {"--frame without --background", right, {"--frame"}, 3, ""},
        {"a colour that is not six hex digits", right, {"--background", "20304"}, 3, ""},
        {"a scale of 0", right, {"--scale", "0"}, 3, ""},
        // (Half a pixel more than the window's width.)
        {"a scale at which the window is no whole number of pixels",
         right,
         {"--scale", std::to_string(1 + 0.5 / kWindowWidth)},
         3,
         ""},
        {"--fill beside --scale", right, {"--fill", "--scale", "2"}, 3, ""},
        {"an unknown option", right, {"--board", "board.env"}, 3, ""},
    };
    ExpectEach(cases, [&](const Case& c) { return Check(c.png, c.options); });
    SCOPED_TRACE("no file named");
    ChildProcess child;
    ASSERT_TRUE(child.Start({KELVARINE_CHECK_BOARD}));
    const ChildResult run = child.Wait(60s).value_or(ChildResult{});
    EXPECT_TRUE(run.exited && run.code == 3) << run.Describe();
    EXPECT_NE(run.err.find("usage: kelvarine-check-board FILE.png"), std::string::npos)
        << run.Describe();
}

}  // namespace
