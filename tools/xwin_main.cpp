// kelvarine-xwin: what a window manager and a screenshot tool would do, for the run
// script on a virtual display.
//
//   kelvarine-xwin wait TITLE SECONDS   waits until a window titled TITLE is shown
//   kelvarine-xwin shot TITLE FILE.png  saves that window's inside as a PNG
//   kelvarine-xwin close TITLE          asks it to close (WM_DELETE_WINDOW)
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "XWindow.h"

namespace {

void Put32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void Chunk(std::vector<unsigned char>& png, const char* type,
           const std::vector<unsigned char>& data) {
    Put32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, png.data() + start, static_cast<uInt>(png.size() - start));
    Put32(png, static_cast<std::uint32_t>(crc));
}

bool WritePng(const XPicture& picture, const char* path) {
    std::vector<unsigned char> rows;
    for (int y = 0; y < picture.height; ++y) {
        rows.push_back(0);  // no filter
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t rgb = picture.At(x, y);
            rows.insert(rows.end(),
                        {static_cast<unsigned char>(rgb >> 16),
                         static_cast<unsigned char>(rgb >> 8), static_cast<unsigned char>(rgb)});
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 9) !=
        Z_OK)
        return false;
    packed.resize(packedSize);

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    Put32(header, static_cast<std::uint32_t>(picture.width));
    Put32(header, static_cast<std::uint32_t>(picture.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter, no interlace
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", {});
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    return std::fclose(file) == 0 && written;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: kelvarine-xwin wait TITLE SECONDS | shot TITLE FILE.png | close TITLE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    const std::string title = argv[2];
    const char* name = std::getenv("DISPLAY");
    XConnection x(name != nullptr ? name : "");
    if (!x) {
        std::fprintf(stderr, "kelvarine-xwin: cannot open display %s\n", name ? name : "(unset)");
        return 1;
    }
    const int seconds = command == "wait" && argc > 3 ? std::atoi(argv[3]) : 10;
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
    if (command == "shot" && argc > 3) {
        if (WritePng(Capture(x.Get(), window), argv[3])) return 0;
        std::fprintf(stderr, "kelvarine-xwin: cannot write %s\n", argv[3]);
        return 1;
    }
    return Usage();
}
