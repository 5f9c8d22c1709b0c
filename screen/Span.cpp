/*
 * Fills a block of pixels with one Fill call per row.
 */
#include "Span.h"

namespace span {

void FillRows(CColor* first, std::ptrdiff_t stride, std::ptrdiff_t count, int rows, CColor color) {
    for (int i = 0; i < rows; ++i) Fill(first + i * stride, count, color);
}

}  // namespace span
