/*
 * Holds the cell states and paints them into the screen's buffer. StartUp must run first: it
 * creates that buffer and returns the palette RunFrame needs.
 */
#include "Board.h"

#include "CInput.h"
#include "CScreen.h"
#include "StandardStreams.h"

std::int32_t board[kBoardCells][kBoardCells];

CPalette MakePalette() {
    CPalette palette;
    for (std::size_t state = 0; state < palette.size(); ++state)
        palette[state] = CColor(kStateColours[state]);
    return palette;
}

void ResetBoard() {
    for (int y = 0; y < kBoardCells; ++y)
        for (int x = 0; x < kBoardCells; ++x) board[x][y] = 0;
}

void DrawBoard(const CPalette& palette) {
    for (int y = 0; y < kBoardCells; ++y) {
        for (int x = 0; x < kBoardCells; ++x) {
            const int left = x * kCellPitch;
            const int top = y * kCellPitch;
            // Column 29 spans pixels 464 up to but excluding 478, inside the 480-pixel window. A
            // state outside 0 to 2 would index past the palette.
            screen.FillRect(left, top, left + kCellSize, top + kCellSize,
                            palette[static_cast<std::size_t>(board[x][y])]);
        }
    }
}

CPalette StartUp() {
    // Comes first, because a display connection opened earlier could already occupy descriptor 0,
    // 1 or 2.
    OpenClosedStandardStreams();
    screen.Init(kWindowTitle, kWindowWidth, kWindowHeight);
    input.StartWatching();
    screen.CreateBuffer();
    screen.Clear(CColor(kBackgroundColour));
    screen.background = CColor(kBackgroundColour);
    const CPalette palette = MakePalette();
    ResetBoard();
    return palette;
}

void RunFrame(const CPalette& palette) {
    DrawBoard(palette);
    screen.Present();
    input.Delay(1);
    input.Poll();
}
