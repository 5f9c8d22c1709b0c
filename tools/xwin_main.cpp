// kelvarine-xwin: what a window manager and a screenshot tool would do, for the run
// script on a virtual display.
//
//   kelvarine-xwin wait TITLE SECONDS   waits until a window titled TITLE is shown
//   kelvarine-xwin shot TITLE FILE.png  saves that window's inside as a PNG
//   kelvarine-xwin close TITLE          asks it to close (WM_DELETE_WINDOW)
//
// Exit status 0 when done, 1 when the display, the window, the capture or the file
// failed (with a line on standard error), 2 for a wrong command line.
#include <png.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "XWindow.h"

namespace {

// Writes the picture as an 8-bit RGB PNG; false, with the reason in `error`, when it
// could not.
bool WritePng(const XPicture& picture, const char* path, std::string& error) {
    std::vector<png_byte> rgb;
    rgb.reserve(picture.pixels.size() * 3);
    for (const std::uint32_t pixel : picture.pixels)
        rgb.insert(rgb.end(), {static_cast<png_byte>(pixel >> 16),
                               static_cast<png_byte>(pixel >> 8), static_cast<png_byte>(pixel)});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    const bool written = png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) != 0;
    if (!written) error = image.message;
    png_image_free(&image);
    return written;
}

// Whether `text` is a whole number of seconds, 1 or more.
bool IsSeconds(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value > 0 && value <= 3600;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: kelvarine-xwin wait TITLE SECONDS | shot TITLE FILE.png | close TITLE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The command line first: a wrong one is told at once, not after a wait for a window.
    const std::string command = argc > 1 ? argv[1] : "";
    if (!((command == "wait" && argc == 4 && IsSeconds(argv[3])) ||
          (command == "shot" && argc == 4) || (command == "close" && argc == 3)))
        return Usage();
    const std::string title = argv[2];
    const char* name = std::getenv("DISPLAY");
    XConnection x(name);
    if (!x) {
        std::fprintf(stderr, "kelvarine-xwin: cannot open display %s\n", name ? name : "(unset)");
        return 1;
    }
    const int seconds = command == "wait" ? std::atoi(argv[3]) : 10;
    const Window window = WaitForWindow(x.Get(), title, std::chrono::seconds(seconds));
    if (window == 0) {
        std::fprintf(stderr, "kelvarine-xwin: no window titled \"%s\"\n", title.c_str());
        return 1;
    }
    if (command == "wait") return 0;
    if (command == "close") {
        RequestClose(x.Get(), window);
        return 0;
    }
    // shot
    const XPicture picture = Capture(x.Get(), window);
    if (picture.width <= 0 || picture.height <= 0) {
        std::fprintf(stderr, "kelvarine-xwin: cannot capture the window titled \"%s\"\n",
                     title.c_str());
        return 1;
    }
    std::string error;
    if (WritePng(picture, argv[3], error)) return 0;
    std::fprintf(stderr, "kelvarine-xwin: cannot write %s: %s\n", argv[3], error.c_str());
    return 1;
}
