// A header of the lowest layer that includes one of a higher layer: the offender that
// Layering.ReportsAnUpwardInclude gives include_layering.cmake, which must name it.
#pragma once
#include "High.h"
