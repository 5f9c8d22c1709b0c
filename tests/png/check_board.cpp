// kelvarine-check-board: checks a screenshot of Kelvarine against the board picture,
// every pixel.
//
//   kelvarine-check-board FILE.png                  the picture is the window itself
//   kelvarine-check-board FILE.png --background RGB the window lies somewhere on a desktop
//                                                   of that one colour (hex, e.g. 203040)
//   kelvarine-check-board FILE.png --background RGB --frame
//                                                   the same, the window perhaps in a
//                                                   frame of its own (title bar, border)
//   --scale F, after any of these: the window shows the board scaled F times (F from 1 to
//   16, the window's sides then whole numbers: 2, or 1.5 for a scaled Wayland output or a
//   browser's device scale), each pixel of the window the board's pixel that nearest
//   sampling (SDL's, or a pixelated canvas's) shows there (ScaledBoardPixel): at a whole F
//   each board pixel a block of F x F.
//   --fill, instead of --scale: the window is of whatever size it has (a window manager
//   forced it), and shows the board scaled by one factor to fit it and centred on the
//   board's background, as SDL's logical size draws it (ScaledBoardPixel).
//
//   kelvarine-check-board --draw FILE.png [--scale F]
//                           writes the window as the check expects it (at --scale F, F times
//                           its size), an 8-bit RGB PNG, for tests of other checkers that
//                           hand their pictures to this one; where a pixel may show either
//                           of two board pixels, the first.
//
// The window and the board are as the board's facts state them (BoardPixel, every cell in
// state 0). With --background the window is found as the bounding box of the pixels that
// differ from the desktop colour, and every pixel outside it must be the desktop colour.
// With --frame that box may also be a frame around the board, at most 64 pixels wide on
// any side and all of one piece with it: the board is then found inside it, every pixel
// exact, and the frame's own pixels are not checked; a box of the window's own size has no
// frame, and is checked as the window. Alpha is ignored.
//
// Exit status: 0 when every pixel is right (one line says where the board is); 1 when
// one is wrong (the first wrong pixel in row order is named with its expected and actual
// colour) or the window has another size (both sizes are named); 2 when no window is in
// the picture at all; 3 when the file is not a PNG of 8-bit samples or the command line
// is wrong (or, with --draw, the file cannot be written).
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "BoardPicture.h"

namespace {

// A picture as 0xRRGGBB words, row by row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// A rectangle of a picture: left and top inclusive, right and bottom exclusive.
struct Box {
    int left, top, right, bottom;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Holds(int x, int y) const { return left <= x && x < right && top <= y && y < bottom; }
};

// The widest frame around the board that --frame accepts, on any side.
constexpr int kFrameMargin = 64;

std::string Rgb(std::uint32_t word) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(word & 0xFFFFFFu));
    return text;
}

// "(x, y)".
std::string At(int x, int y) {
    char text[32];
    std::snprintf(text, sizeof text, "(%d, %d)", x, y);
    return text;
}

// Reads an 8-bit PNG of any colour type; false, with the reason in `error`, when it cannot.
// 16-bit samples are refused: libpng would convert them, and the check is of exact colours.
bool ReadPng(const char* path, Picture& picture, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path) == 0) {
        error = image.message;
        return false;
    }
    if ((image.format & PNG_FORMAT_FLAG_LINEAR) != 0) {
        png_image_free(&image);
        error = "unsupported PNG: 16-bit samples";
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels.resize(rgba.size() / 4);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = std::uint32_t{rgba[4 * i]} << 16 | std::uint32_t{rgba[4 * i + 1]} << 8 |
                            std::uint32_t{rgba[4 * i + 2]};
    return true;
}

// Writes `picture` as an 8-bit RGB PNG; false, with the reason in `error`, when it cannot.
bool WritePng(const char* path, const Picture& picture, std::string& error) {
    std::vector<png_byte> rgb;
    rgb.reserve(picture.pixels.size() * 3);
    for (const std::uint32_t word : picture.pixels)
        rgb.insert(rgb.end(), {static_cast<png_byte>(word >> 16), static_cast<png_byte>(word >> 8),
                               static_cast<png_byte>(word)});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    if (png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) == 0) {
        error = image.message;
        return false;
    }
    return true;
}

// The window's expected picture, width x height: the board at every cell in state 0 as SDL
// shows it at that size (where a pixel may show either of two board pixels, the first).
Picture ExpectedWindow(int width, int height) {
    constexpr std::uint32_t kNoColour = 0x01000000u;  // matches no board colour
    Picture window;
    window.width = width;
    window.height = height;
    window.pixels.reserve(static_cast<std::size_t>(window.width) *
                          static_cast<std::size_t>(window.height));
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x)
            window.pixels.push_back(ScaledBoardPixel(x, y, width, height, kNoColour));
    return window;
}

// The bounding box of the pixels that are not `background`; false when there are none.
bool FindWindow(const Picture& picture, std::uint32_t background, Box& box) {
    box = {picture.width, picture.height, 0, 0};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.At(x, y) != background)
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
    return box.right > 0;
}

// Whether `window` lies exact at (left, top) of `picture`.
bool ShowsAt(const Picture& picture, const Picture& window, int left, int top) {
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x)
            if (picture.At(left + x, top + y) != window.At(x, y)) return false;
    return true;
}

// The first pixel in row order inside `box` that is neither `background` nor of one piece
// with the board at `board` (joined to it through such pixels); false when there is none.
bool LoosePixel(const Picture& picture, const Box& box, const Box& board, std::uint32_t background,
                int& loose_x, int& loose_y) {
    std::vector<char> joined(picture.pixels.size(), 0);
    const auto index = [&](int x, int y) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
               static_cast<std::size_t>(x);
    };
    std::vector<std::pair<int, int>> todo;
    for (int x = board.left - 1; x <= board.right; ++x)
        todo.insert(todo.end(), {{x, board.top - 1}, {x, board.bottom}});
    for (int y = board.top; y < board.bottom; ++y)
        todo.insert(todo.end(), {{board.left - 1, y}, {board.right, y}});
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        if (!box.Holds(x, y) || board.Holds(x, y) || joined[index(x, y)] ||
            picture.At(x, y) == background)
            continue;
        joined[index(x, y)] = 1;
        todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
    }
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            if (!board.Holds(x, y) && !joined[index(x, y)] && picture.At(x, y) != background) {
                loose_x = x;
                loose_y = y;
                return true;
            }
    return false;
}

// The check of a window that may have a frame: a status as main returns it.
int CheckFramed(const char* path, const Picture& picture, const Picture& window, const Box& box,
                std::uint32_t background) {
    Box board{};
    bool found = false;
    for (int y = box.top; !found && y + window.height <= box.bottom; ++y)
        for (int x = box.left; !found && x + window.width <= box.right; ++x)
            if (ShowsAt(picture, window, x, y)) {
                board = {x, y, x + window.width, y + window.height};
                found = true;
            }
    if (!found) {
        std::printf("%s: the window is %d x %d at %s, and no exact %d x %d board is in it\n", path,
                    box.Width(), box.Height(), At(box.left, box.top).c_str(), window.width,
                    window.height);
        return 1;
    }
    const int margins[] = {board.left - box.left, board.top - box.top, box.right - board.right,
                           box.bottom - board.bottom};
    bool framed = false;
    for (const int margin : margins) {
        if (margin > kFrameMargin) {
            std::printf("%s: the board at %s has a frame %s to %s more than %d pixels wide\n", path,
                        At(board.left, board.top).c_str(), At(box.left, box.top).c_str(),
                        At(box.right, box.bottom).c_str(), kFrameMargin);
            return 1;
        }
        framed = framed || margin > 0;
    }
    int x = 0, y = 0;
    if (LoosePixel(picture, box, board, background, x, y)) {
        std::printf(
            "%s: the pixel %s is neither the desktop nor of one piece with the board's "
            "frame\n",
            path, At(x, y).c_str());
        return 1;
    }
    const std::string frame =
        framed ? " in a frame " + At(box.left, box.top) + " to " + At(box.right, box.bottom) : "";
    std::printf("%s: the board, every one of its %zu pixels exact, at %s%s on a %d x %d picture\n",
                path, window.pixels.size(), At(board.left, board.top).c_str(), frame.c_str(),
                picture.width, picture.height);
    return 0;
}

// The check of a window that is the whole box: a status as main returns it.
int CheckWindow(const char* path, const Picture& picture, const Picture& window, const Box& box) {
    if (box.Width() != window.width || box.Height() != window.height) {
        std::printf("%s: the window is %d x %d at %s, expected %d x %d\n", path, box.Width(),
                    box.Height(), At(box.left, box.top).c_str(), window.width, window.height);
        return 1;
    }
    // Outside the box every pixel is the desktop colour, since the box bounds the others.
    long wrong = 0;
    std::string first;
    for (int y = 0; y < window.height; ++y) {
        for (int x = 0; x < window.width; ++x) {
            const std::uint32_t got = picture.At(box.left + x, box.top + y);
            const std::uint32_t want = ScaledBoardPixel(x, y, window.width, window.height, got);
            if (want == got) continue;
            if (wrong++ == 0)
                first = "first wrong pixel " + At(box.left + x, box.top + y) + " = window pixel " +
                        At(x, y) + ": expected " + Rgb(want) + ", actual " + Rgb(got);
        }
    }
    if (wrong > 0) {
        std::printf("%s: %s; %ld of %zu pixels wrong\n", path, first.c_str(), wrong,
                    picture.pixels.size());
        return 1;
    }
    std::printf("%s: the board, every one of its %zu pixels exact, at %s on a %d x %d picture\n",
                path, window.pixels.size(), At(box.left, box.top).c_str(), picture.width,
                picture.height);
    return 0;
}

// Reads `text` as a scale from 1 to 16 at which the window's sides are whole numbers of
// pixels, into `width` and `height`.
bool Scale(const char* text, int& width, int& height) {
    char* end = nullptr;
    const double scale = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(scale >= 1 && scale <= 16)) return false;
    const double w = kWindowWidth * scale;
    const double h = kWindowHeight * scale;
    width = static_cast<int>(std::lround(w));
    height = static_cast<int>(std::lround(h));
    return std::fabs(w - width) < 1e-9 && std::fabs(h - height) < 1e-9;
}

// Reads `text` as a colour of six hex digits, into `word`.
bool Colour(const char* text, std::uint32_t& word) {
    char* end = nullptr;
    word = static_cast<std::uint32_t>(std::strtoul(text, &end, 16));
    return std::strlen(text) == 6 && *end == '\0' && text[0] != '-' && text[0] != '+';
}

int Usage() {
    std::fprintf(stderr,
                 "usage: kelvarine-check-board FILE.png [--background RRGGBB [--frame]] "
                 "[--scale F | --fill]\n"
                 "       kelvarine-check-board --draw FILE.png [--scale F]\n");
    return 3;
}

// --draw FILE.png [--scale F]: a status as main returns it.
int Draw(int argc, char** argv) {
    if (argc < 3 || argv[2][0] == '-') return Usage();
    int width = kWindowWidth;
    int height = kWindowHeight;
    if (argc == 5 && std::string(argv[3]) == "--scale") {
        if (!Scale(argv[4], width, height)) return Usage();
    } else if (argc != 3) {
        return Usage();
    }
    std::string error;
    if (!WritePng(argv[2], ExpectedWindow(width, height), error)) {
        std::printf("%s: %s\n", argv[2], error.c_str());
        return 3;
    }
    std::printf("%s: the window as it must be, %d x %d\n", argv[2], width, height);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--draw") return Draw(argc, argv);
    if (argc < 2 || argv[1][0] == '-') return Usage();
    const char* path = argv[1];
    bool desktop = false;
    bool framed = false;
    std::uint32_t background = 0;
    bool scaled = false;
    bool fill = false;
    int width = kWindowWidth;
    int height = kWindowHeight;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--background" && i + 1 < argc && Colour(argv[i + 1], background)) {
            desktop = true;
            ++i;
        } else if (option == "--frame") {
            framed = true;
        } else if (option == "--scale" && i + 1 < argc && Scale(argv[i + 1], width, height)) {
            scaled = true;
            ++i;
        } else if (option == "--fill") {
            fill = true;
        } else {
            return Usage();
        }
    }
    if ((framed && !desktop) || (fill && (scaled || framed))) return Usage();

    Picture picture;
    std::string error;
    if (!ReadPng(path, picture, error)) {
        std::printf("%s: %s\n", path, error.c_str());
        return 3;
    }
    Box box{0, 0, picture.width, picture.height};
    if (desktop && !FindWindow(picture, background, box)) {
        std::printf("%s: no window: every pixel is the desktop colour %s\n", path,
                    Rgb(background).c_str());
        return 2;
    }
    const Picture window =
        fill ? ExpectedWindow(box.Width(), box.Height()) : ExpectedWindow(width, height);
    if (framed && (box.Width() != window.width || box.Height() != window.height))
        return CheckFramed(path, picture, window, box, background);
    return CheckWindow(path, picture, window, box);
}
