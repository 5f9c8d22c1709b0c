#include "Span.h"

namespace span {

void FillRows(CColor* first, std::ptrdiff_t stride, std::ptrdiff_t count, int rows, CColor color) {
    const Quad quad = Splat(color);
    // The width class is chosen once for all rows.
    if (count >= 8 && count <= 16) {
        for (int i = 0; i < rows; ++i) Fill8To16(first + i * stride, count, quad);
    } else {
        for (int i = 0; i < rows; ++i) Fill(first + i * stride, count, color, quad);
    }
}

}  // namespace span
