/*
 * Runs frames until input reports a quit, then stops watching and closes the screen.
 */
#include <SDL.h>

#include "Board.h"
#include "CInput.h"
#include "CScreen.h"

int main(int /*argc*/, char* /*argv*/[]) {
    const CPalette palette = StartUp();

    while (!input.QuitRequested()) RunFrame(palette);

    input.StopWatching();
    screen.Close();
    return 0;
}
