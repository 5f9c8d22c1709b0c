#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CScreen.h"
#include "Child.h"
#include "ChildWait.h"
#include "Fault.h"
#include "Preload.h"

namespace {

using std::chrono::seconds;

ChildResult RunProgram(const std::vector<std::string>& env) {
    ChildProcess program;
    EXPECT_TRUE(program.Start({KELVARINE_BIN}, env));
    return WaitForEnd(program, seconds(60), "kelvarine did not end by itself");
}

// SDL's error text for starting with `driver`, found by doing the same in a separate process.
std::string SdlTextWith(const char* driver) {
    const ChildResult probe = RunInChild([&] {
        setenv("SDL_VIDEODRIVER", driver, 1);
        if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) std::fputs(SDL_GetError(), stdout);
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

// Failures the real SDL produces by itself with the video driver it is given, whether or
// not a Wayland display is named beside it (where Wayland would otherwise come first).
TEST(Failure, FailedBySdlItself) {
    const struct {
        const char* name;
        const char* driver;
        const char* wayland;  // WAYLAND_DISPLAY, or null for none
        const char* method;
    } cases[] = {
        {"an unknown video driver", "kelvarine-no-such-driver", nullptr, "CSDL::Init"},
        {"an unknown video driver beside Wayland", "kelvarine-no-such-driver",
         "kelvarine-absent-wayland", "CSDL::Init"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> env = {std::string("SDL_VIDEODRIVER=") + c.driver};
        env.push_back(c.wayland != nullptr ? std::string("WAYLAND_DISPLAY=") + c.wayland
                                           : std::string("WAYLAND_DISPLAY"));
        const ChildResult run = RunProgram(env);
        ExpectFailureLine(run, c.method, SdlTextWith(c.driver));
    }
}

// Failures the real SDL is made to produce by the injector beneath the binary.
TEST(Failure, InjectedIntoTheProgram) {
    const struct {
        const char* function;
        const char* method;
    } cases[] = {
        {"SDL_CreateWindow", "CSDL::CreateWindow"},
        {"SDL_CreateRenderer", "CSDL::CreateRenderer"},
        {"SDL_RenderSetLogicalSize", "CSDL::RenderSetLogicalSize"},
        {"SDL_CreateTexture", "CSDL::CreateTexture"},
        {"SDL_SetTextureScaleMode", "CSDL::SetTextureScaleMode"},
        {"SDL_UpdateTexture", "CSDL::UpdateTexture"},
        {"SDL_RenderCopy", "CSDL::RenderCopy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        FaultLog log;
        std::vector<std::string> env = FaultEnvironment(c.function);
        env.push_back("KELVARINE_FAULT_LOG=" + log.Path());
        const ChildResult run = RunProgram(env);
        ExpectFailureLine(run, c.method, log.Text());
    }
}

// The draw colour and the renderer clear, which Present calls every frame, made to fail
// through Clear before CreateBuffer, their other caller, in a child of this test program,
// which has the injector linked in.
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
