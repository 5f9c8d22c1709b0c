#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CScreen.h"
#include "Child.h"
#include "Fault.h"

namespace {

using std::chrono::seconds;

// The preloaded injector is not the first library of a sanitized program; tell ASan so.
std::string AsanOptions() {
    const char* existing = std::getenv("ASAN_OPTIONS");
    return std::string("ASAN_OPTIONS=") + (existing ? std::string(existing) + ":" : "") +
           "verify_asan_link_order=0";
}

ChildResult RunProgram(const std::vector<std::string>& env) {
    ChildProcess program;
    EXPECT_TRUE(program.Start({KELVARINE_BIN}, env));
    std::optional<ChildResult> result = program.Wait(seconds(60));
    EXPECT_TRUE(result.has_value()) << "kelvarine did not end by itself";
    return result.value_or(ChildResult{});
}

// SDL's error text for the failing step, found by doing the same in a separate process.
std::string SdlTextWith(const char* driver, bool createRenderer) {
    const ChildResult probe = RunInChild([&] {
        setenv("SDL_VIDEODRIVER", driver, 1);
        if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
            std::fputs(SDL_GetError(), stdout);
            return;
        }
        if (!createRenderer) return;
        SDL_Window* window = SDL_CreateWindow("probe", SDL_WINDOWPOS_UNDEFINED,
                                              SDL_WINDOWPOS_UNDEFINED, 480, 480, SDL_WINDOW_SHOWN);
        if (window == nullptr) return;
        if (SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) == nullptr)
            std::fputs(SDL_GetError(), stdout);
    });
    EXPECT_FALSE(probe.out.empty()) << "the probe did not fail as expected: " << probe.Describe();
    return probe.out;
}

void ExpectFailureLine(const ChildResult& run, const std::string& method, const std::string& text) {
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(run.out, "Error in " + method + " : " + text + "\n") << run.Describe();
    EXPECT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(run.code, 1) << run.Describe();
}

TEST(Failure, InitWithAnUnknownVideoDriver) {
    const char* driver = "kelvarine-no-such-driver";
    const ChildResult run = RunProgram({std::string("SDL_VIDEODRIVER=") + driver});
    ExpectFailureLine(run, "CSDL::Init", SdlTextWith(driver, false));
}

TEST(Failure, CreateRendererWithoutAcceleration) {
    // SDL's dummy video driver has windows but no accelerated renderer.
    const ChildResult run = RunProgram({"SDL_VIDEODRIVER=dummy"});
    ExpectFailureLine(run, "CSDL::CreateRenderer", SdlTextWith("dummy", true));
}

// Failures the real SDL is made to produce by the injector beneath the binary.
TEST(Failure, InjectedIntoTheProgram) {
    const struct {
        const char* function;
        const char* method;
    } cases[] = {
        {"SDL_CreateWindow", "CSDL::CreateWindow"},
        {"SDL_CreateTexture", "CSDL::CreateTexture"},
        {"SDL_UpdateTexture", "CSDL::UpdateTexture"},
        {"SDL_RenderCopy", "CSDL::RenderCopy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        FaultLog log;
        const ChildResult run = RunProgram(
            {std::string("LD_PRELOAD=") + KELVARINE_FAULT_LIB, AsanOptions(),
             std::string("KELVARINE_FAULT=") + c.function, "KELVARINE_FAULT_LOG=" + log.Path()});
        ExpectFailureLine(run, c.method, log.Text());
    }
}

// The draw colour and the renderer clear are reached only by Clear before CreateBuffer.
// This test program has the injector linked in, so a child of it shows the failure.
TEST(Failure, InjectedIntoClearWithoutBuffer) {
    const struct {
        const char* function;
        const char* method;
    } cases[] = {
        {"SDL_SetRenderDrawColor", "CSDL::SetRenderDrawColor"},
        {"SDL_RenderClear", "CSDL::RenderClear"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        FaultLog log;
        const ChildResult run = RunInChild([&] {
            CScreen bare;
            bare.Init("Kelvarine", 64, 64);
            setenv("KELVARINE_FAULT", c.function, 1);
            setenv("KELVARINE_FAULT_LOG", log.Path().c_str(), 1);
            bare.Clear(CColor(1, 2, 3, 255));
            std::fputs("Clear returned", stderr);
        });
        ExpectFailureLine(run, c.method, log.Text());
    }
}

}  // namespace
