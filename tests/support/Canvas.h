#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "CScreen.h"
#include "Picture.h"

// A small real screen (window, renderer, texture, buffer) on the test's display.
class CanvasTest : public testing::Test {
  public:
    static constexpr int kWidth = 40;
    static constexpr int kHeight = 24;
    // Fills the buffer before a draw, so that any pixel a call should not touch shows.
    static constexpr std::uint32_t kSentinel = 0x5A6B7C8Du;
    static constexpr std::uint32_t kInk = 0xFFC81E3Cu;

  protected:
    CScreen canvas;

    void SetUp() override {
        canvas.Init("Kelvarine canvas test", kWidth, kHeight);
        canvas.CreateBuffer();
    }
    void TearDown() override { canvas.Close(); }

    std::uint32_t At(int x, int y) const { return canvas.GetPixel(x, y).Word(); }

    // Every pixel of the buffer: kInk where `inked(x, y)`, kSentinel elsewhere.
    template <class Inked>
    testing::AssertionResult InkedExactly(Inked&& inked) const {
        return EveryPixel(
            kWidth, kHeight, [&](int x, int y) { return At(x, y); },
            [&](int x, int y) { return inked(x, y) ? kInk : kSentinel; });
    }
};
