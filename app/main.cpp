#include <SDL.h>

#include "Board.h"
#include "CInput.h"
#include "CScreen.h"
#include "StandardStreams.h"

int main(int /*argc*/, char* /*argv*/[]) {
    OpenClosedStandardStreams();
    screen.Init(kWindowTitle, kWindowWidth, kWindowHeight);
    screen.CreateBuffer();
    screen.Clear(CColor(0, 0, 0, 255));
    const CPalette palette = MakePalette();
    ResetBoard();

    while (!input.QuitRequested()) RunFrame(palette);

    screen.Close();
    return 0;
}
