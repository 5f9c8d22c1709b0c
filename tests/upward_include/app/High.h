// A header of a higher layer, included from sdl/ (see sdl/Low.h).
#pragma once
