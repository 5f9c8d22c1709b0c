/*
 * Draws lines and rectangle outlines on a canvas and compares the inked pixels with an expected
 * set, so a stray pixel counts as much as a missing one. Expectations come from two sources: a
 * table of small figures worked out by hand, and models that compute the pixels from the end
 * points alone. The models are run over a small grid of point pairs and over long lines between
 * the centre and the buffer's edge. Drawing goes through the fixture, which wipes the canvas
 * before it inks a figure, so cases do not depend on their order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Canvas.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

enum class Figure { Line, Outline };

// A call of a drawing method and what it must draw: the figure, the points it is given
// in order (as many as the method takes), and every pixel it inks.
using Points = std::vector<std::pair<int, int>>;
struct DrawCase {
    const char* name;
    Figure figure;
    Points points;
    Pixels expected;
};

// Both ends are included, and from > to gives an empty set, so callers pass the smaller end first
// even for a line drawn right to left.
Pixels Row(int y, int from, int to) {
    Pixels row;
    for (int x = from; x <= to; ++x) row.insert({x, y});
    return row;
}

Pixels Column(int x, int from, int to) {
    Pixels column;
    for (int y = from; y <= to; ++y) column.insert({x, y});
    return column;
}

// Parts may overlap: a set keeps a shared pixel once.
Pixels Join(std::initializer_list<Pixels> parts) {
    Pixels all;
    for (const Pixels& part : parts) all.insert(part.begin(), part.end());
    return all;
}

const std::vector<DrawCase>& Cases() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<DrawCase> cases = {
        {"line with coinciding ends draws nothing", Figure::Line, {{4, 4}, {4, 4}}, {}},
        {"shallow line", Figure::Line, {{0, 0}, {3, 1}}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"shallow line with halves",
         Figure::Line,
         {{0, 0}, {4, 2}},
         {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"half rounds away from the start",
         Figure::Line,
         {{0, 0}, {2, 1}},
         {{0, 0}, {1, 1}, {2, 1}}},
        {"...so the reverse differs", Figure::Line, {{2, 1}, {0, 0}}, {{2, 1}, {1, 0}, {0, 0}}},
        {"steep line", Figure::Line, {{0, 0}, {1, 2}}, {{0, 0}, {1, 1}, {1, 2}}},
        {"steep line reversed", Figure::Line, {{1, 2}, {0, 0}}, {{1, 2}, {0, 1}, {0, 0}}},
        {"45 degrees down-left",
         Figure::Line,
         {{5, 0}, {0, 5}},
         {{5, 0}, {4, 1}, {3, 2}, {2, 3}, {1, 4}, {0, 5}}},
        {"horizontal right to left", Figure::Line, {{7, 3}, {2, 3}}, Row(3, 2, 7)},
        {"vertical bottom to top", Figure::Line, {{2, 9}, {2, 6}}, Column(2, 6, 9)},
        {"single-pixel-long horizontal", Figure::Line, {{8, 8}, {9, 8}}, {{8, 8}, {9, 8}}},
        {"outline",
         Figure::Outline,
         {{2, 2}, {5, 4}},
         Join({Row(2, 2, 5), Row(4, 2, 5), {{2, 3}, {5, 3}}})},
        {"flat outline is one row", Figure::Outline, {{2, 3}, {6, 3}}, Row(3, 2, 6)},
        {"two-row outline has no sides",
         Figure::Outline,
         {{2, 3}, {6, 4}},
         Join({Row(3, 2, 6), Row(4, 2, 6)})},
        {"thin outline is one column", Figure::Outline, {{3, 1}, {3, 5}}, Column(3, 1, 5)},
        {"x0 > x1: sides only",
         Figure::Outline,
         {{6, 1}, {2, 4}},
         {{6, 2}, {6, 3}, {2, 2}, {2, 3}}},
        {"y0 > y1: rows only",
         Figure::Outline,
         {{2, 5}, {6, 1}},
         Join({Row(5, 2, 6), Row(1, 2, 6)})},
        {"single-pixel outline", Figure::Outline, {{7, 7}, {7, 7}}, {{7, 7}}},
    };
    return cases;
}

class DrawingTest : public CanvasTest {
  protected:
    // The buffer cleared to the sentinel, then the figure drawn through `points` in ink.
    void Draw(Figure figure, const Points& p) {
        // Without this, ink left by the previous figure would count as part of this one.
        canvas.Clear(CColor(kSentinel));
        switch (figure) {
            case Figure::Line:
                // Access through at() makes a case with fewer than two points throw instead of
                // reading past the vector.
                canvas.DrawLine(p.at(0).first, p.at(0).second, p.at(1).first, p.at(1).second,
                                CColor(kInk));
                break;
            case Figure::Outline:
                canvas.DrawRect(p.at(0).first, p.at(0).second, p.at(1).first, p.at(1).second,
                                CColor(kInk));
                break;
        }
    }
    void Draw(Figure figure, int x0, int y0, int x1, int y1) { Draw(figure, {{x0, y0}, {x1, y1}}); }
    // Joins the points for a failure trace, as in "(0, 0) to (3, 1)".
    static std::string Call(const Points& points) {
        std::string text;
        for (const auto& [x, y] : points)
            text +=
                (text.empty() ? "(" : " to (") + std::to_string(x) + ", " + std::to_string(y) + ")";
        return text;
    }
    static std::string Call(int x0, int y0, int x1, int y1) { return Call({{x0, y0}, {x1, y1}}); }
};

TEST_F(DrawingTest, KnownFigures) {
    for (const DrawCase& c : Cases()) {
        SCOPED_TRACE(std::string(c.name) + ": " + Call(c.points));
        Draw(c.figure, c.points);
        EXPECT_TRUE(InkedExactly([&](int x, int y) { return c.expected.count({x, y}) != 0; }));
    }
}

// The line's pixels in closed form: pixel i of n = max(|dx|, |dy|) lies i steps along the
// driving axis and floor((2im + n) / 2n) steps along the other, m = min(|dx|, |dy|).
Pixels LinePixels(int x0, int y0, int x1, int y1) {
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    const int adx = std::abs(dx);
    const int ady = std::abs(dy);
    // The sign of the difference: 1, 0 or -1.
    const int sx = (dx > 0) - (dx < 0);
    const int sy = (dy > 0) - (dy < 0);
    const int n = std::max(adx, ady);
    const int m = std::min(adx, ady);
    Pixels pixels;
    // Coinciding ends ink nothing, and leaving here also keeps the division below from dividing by
    // zero.
    if (n == 0) return pixels;
    for (int i = 0; i <= n; ++i) {
        // Adding n before dividing by 2n rounds to nearest with halves going up. From (0, 0) to
        // (4, 2), n = 4 and m = 2, so i = 0 to 4 gives 0, 1, 1, 2, 2. The sign is applied
        // afterwards, so a half moves away from the start in either direction.
        const int minor = (2 * i * m + n) / (2 * n);
        // At 45 degrees m equals n and minor equals i, so both branches would give the same pixel.
        if (adx >= ady)
            pixels.insert({x0 + i * sx, y0 + minor * sy});
        else
            pixels.insert({x0 + minor * sx, y0 + i * sy});
    }
    // These check the model itself: the driving axis advances one pixel per step, so no two pixels
    // coincide, and at i = n the minor offset is exactly m, which lands on the end point.
    EXPECT_EQ(pixels.size(), static_cast<std::size_t>(n) + 1);
    EXPECT_EQ(pixels.count({x0, y0}), 1u);
    EXPECT_EQ(pixels.count({x1, y1}), 1u);
    return pixels;
}

bool OnOutline(int x, int y, int x0, int y0, int x1, int y1) {
    // Rows need x0 <= x1 but put no order on y0 and y1.
    const bool onRows = x0 <= x1 && x >= x0 && x <= x1 && (y == y0 || y == y1);
    // Sides cover only the rows strictly between y0 and y1, in either order of x. From (6, 1) to
    // (2, 4) there are no rows, just x = 6 and x = 2 at y = 2 and 3.
    const bool onSides = y1 > y0 + 1 && y > y0 && y < y1 && (x == x0 || x == x1);
    return onRows || onSides;
}

// Calls check(x0, y0, x1, y1) for every ordered pair of points of a 9 x 7 grid, so
// both directions, the degenerate pairs and x0 > x1, y0 > y1 are all among them. The
// check returns false to stop at the first failure.
template <class Check>
void ForEveryPairInAGrid(Check&& check) {
    constexpr int kGridW = 9;
    constexpr int kGridH = 7;
    // Each index encodes a point row by row: 20 is x = 20 % 9 = 2, y = 20 / 9 = 2. The 63 points
    // make 3969 pairs.
    for (int a = 0; a < kGridW * kGridH; ++a)
        for (int b = 0; b < kGridW * kGridH; ++b)
            if (!check(a % kGridW, a / kGridW, b % kGridW, b / kGridW)) return;
}

TEST_F(DrawingTest, EveryLineInAGridMatchesTheClosedForm) {
    ForEveryPairInAGrid([&](int x0, int y0, int x1, int y1) {
        SCOPED_TRACE(Call(x0, y0, x1, y1));
        const Pixels expected = LinePixels(x0, y0, x1, y1);
        Draw(Figure::Line, x0, y0, x1, y1);
        const testing::AssertionResult ok = InkedExactly([&](int x, int y) {
            return expected.count({x, y}) != 0;
        });
        // A fatal assertion returns void, which this bool lambda cannot do, so the result is
        // recorded here and returned to stop the loop.
        EXPECT_TRUE(ok);
        return static_cast<bool>(ok);
    });
}

TEST_F(DrawingTest, LongLinesFromTheCentreToEveryEdgePixel) {
    std::vector<std::pair<int, int>> edge;
    for (int x = 0; x < kWidth; ++x) edge.insert(edge.end(), {{x, 0}, {x, kHeight - 1}});
    // Starts at 1 and stops before the last row because the loop above already added the corners.
    for (int y = 1; y < kHeight - 1; ++y) edge.insert(edge.end(), {{0, y}, {kWidth - 1, y}});
    constexpr int cx = kWidth / 2, cy = kHeight / 2;
    for (const auto& [ex, ey] : edge) {
        // Both directions are drawn because halves round away from the start, so the reverse may
        // ink other pixels.
        for (const bool outward : {true, false}) {
            const int x0 = outward ? cx : ex, y0 = outward ? cy : ey;
            const int x1 = outward ? ex : cx, y1 = outward ? ey : cy;
            SCOPED_TRACE(Call(x0, y0, x1, y1));
            const Pixels expected = LinePixels(x0, y0, x1, y1);
            Draw(Figure::Line, x0, y0, x1, y1);
            ASSERT_TRUE(InkedExactly([&](int x, int y) { return expected.count({x, y}) != 0; }));
        }
    }
}

TEST_F(DrawingTest, EveryOutlineInAGridFollowsItsTwoSteps) {
    ForEveryPairInAGrid([&](int x0, int y0, int x1, int y1) {
        SCOPED_TRACE(Call(x0, y0, x1, y1));
        Draw(Figure::Outline, x0, y0, x1, y1);
        const testing::AssertionResult ok =
            InkedExactly([&](int x, int y) { return OnOutline(x, y, x0, y0, x1, y1); });
        EXPECT_TRUE(ok);
        return static_cast<bool>(ok);
    });
}

TEST_F(DrawingTest, OutlineAlongTheBufferEdges) {
    // The largest outline the buffer holds, with its corners on the first and last pixels of both
    // axes.
    Draw(Figure::Outline, 0, 0, kWidth - 1, kHeight - 1);
    EXPECT_TRUE(InkedExactly(
        [&](int x, int y) { return x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1; }));
}

}  // namespace
