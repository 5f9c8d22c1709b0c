// Prints the board's facts from Board.h as shell assignments, one a line: the file
// board.env that the build writes from it is read by CMake (the packaging texts, the web
// page), by the Python checkers and by the scripts, so that none of them states a number
// of its own. Built and run for the build machine, whatever the build's target.
#include <cstdio>

#include "Board.h"

namespace {

// The title is written as it is into shell, CMake, HTML, XML and roff.
constexpr bool PlainTitle(const char* title) {
    if (*title == '\0') return false;
    for (; *title != '\0'; ++title) {
        const char c = *title;
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == ' ' || c == '.' || c == ',' || c == '-' ||
                           c == '_' || c == '+';
        if (!plain) return false;
    }
    return true;
}
static_assert(PlainTitle(kWindowTitle),
              "the title must be letters, digits, spaces and . , - _ + only (board.env, the "
              "web page, the AppStream metadata and the manual page carry it unescaped)");

}  // namespace

int main() {
    std::printf("# The board as app/Board.h states it, written by the build. Do not edit.\n");
    std::printf("KELVARINE_WINDOW_TITLE='%s'\n", kWindowTitle);
    std::printf("KELVARINE_WINDOW_WIDTH=%d\n", kWindowWidth);
    std::printf("KELVARINE_WINDOW_HEIGHT=%d\n", kWindowHeight);
    std::printf("KELVARINE_BOARD_CELLS=%d\n", kBoardCells);
    std::printf("KELVARINE_CELL_PITCH=%d\n", kCellPitch);
    std::printf("KELVARINE_CELL_SIZE=%d\n", kCellSize);
    // 0xAARRGGBB words in hex, without the 0x.
    std::printf("KELVARINE_BACKGROUND_COLOUR=%08X\n", static_cast<unsigned>(kBackgroundColour));
    std::printf("KELVARINE_STATE_COLOURS='");
    for (std::size_t state = 0; state < kStateColours.size(); ++state)
        std::printf("%s%08X", state == 0 ? "" : " ", static_cast<unsigned>(kStateColours[state]));
    std::printf("'\n");
    return 0;
}
