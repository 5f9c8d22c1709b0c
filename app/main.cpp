#include <SDL.h>

#include "Board.h"
#include "CInput.h"
#include "CScreen.h"

int main(int /*argc*/, char* /*argv*/[]) {
    screen.Init(kWindowTitle, kWindowWidth, kWindowHeight);
    screen.CreateBuffer();
    screen.Clear(CColor(0, 0, 0, 255));
    const CPalette palette = MakePalette();
    ResetBoard();

    while (!input.QuitRequested()) {
        DrawBoard(screen, palette);
        screen.Present();
        input.Delay(1);
        input.Poll();
    }

    screen.Close();
    return 0;
}
