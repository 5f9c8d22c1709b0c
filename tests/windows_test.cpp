// The Windows program as its zip ships it (kelvarine.exe with SDL2.dll and the licences
// beside it, unpacked alone into an empty folder): the folder and the program file, and
// the program run under Wine on the test's own virtual X display from another working
// directory, looked at from outside like the native one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Board.h"
#include "BoardWindow.h"
#include "Child.h"
#include "ChildWait.h"
#include "XWindow.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

std::vector<unsigned char> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian fields of a PE file; 0 past its end.
std::uint32_t Field(const std::vector<unsigned char>& file, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | (at + i < file.size() ? file[at + i] : 0u);
    return value;
}

// The resource types (RT_ICON is 3, RT_GROUP_ICON 14, RT_VERSION 16) at the root of a
// 64-bit PE file's resource directory; none when it has no resources.
std::set<std::uint32_t> ResourceTypes(const std::vector<unsigned char>& pe) {
    const std::size_t header = Field(pe, 0x3c, 4);
    if (Field(pe, header, 4) != 0x00004550) return {};  // "PE\0\0"
    const std::size_t coff = header + 4;
    const std::uint32_t sections = Field(pe, coff + 2, 2);
    const std::size_t optional = coff + 20;
    if (Field(pe, optional, 2) != 0x20b) return {};  // PE32+
    // Data directory 2 of the PE32+ optional header: the resources.
    const std::uint32_t rva = Field(pe, optional + 112 + 2 * 8, 4);
    if (rva == 0) return {};
    const std::size_t table = optional + Field(pe, coff + 16, 2);
    for (std::uint32_t i = 0; i < sections; ++i) {
        const std::size_t section = table + 40 * i;
        const std::uint32_t address = Field(pe, section + 12, 4);
        const std::uint32_t size = Field(pe, section + 16, 4);
        if (rva < address || rva >= address + size) continue;
        const std::size_t root = Field(pe, section + 20, 4) + (rva - address);
        const std::uint32_t entries = Field(pe, root + 12, 2) + Field(pe, root + 14, 2);
        std::set<std::uint32_t> types;
        for (std::uint32_t e = 0; e < entries; ++e) types.insert(Field(pe, root + 16 + 8 * e, 4));
        return types;
    }
    return {};
}

// The file version of the VS_FIXEDFILEINFO in a version resource, as "a.b.c.d"; empty
// when there is none.
std::string FileVersion(const std::vector<unsigned char>& pe) {
    const unsigned char signature[] = {0xbd, 0x04, 0xef, 0xfe};
    const auto found =
        std::search(pe.begin(), pe.end(), std::begin(signature), std::end(signature));
    if (found == pe.end()) return "";
    const std::size_t at = static_cast<std::size_t>(found - pe.begin());
    const std::uint32_t high = Field(pe, at + 8, 4), low = Field(pe, at + 12, 4);
    return std::to_string(high >> 16) + "." + std::to_string(high & 0xffff) + "." +
           std::to_string(low >> 16) + "." + std::to_string(low & 0xffff);
}

// What the zip puts in the folder: the program, the one DLL that is not Windows' own
// (the C++ and GCC runtimes are linked into the program) and the licences.
TEST(WindowsFolder, HoldsTheProgramSdlAndTheLicencesOnly) {
    const fs::path folder = fs::path(KELVARINE_WINDOWS_EXE).parent_path();
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.insert(entry.path().lexically_relative(folder).string());
    const std::set<std::string> expected = {"kelvarine.exe",      "SDL2.dll",
                                            "LICENSE.txt",        "licences/SDL2.txt",
                                            "licences/MINGW.txt", "licences/GCC.txt"};
    EXPECT_EQ(files, expected);
    // The program runs from somewhere else, so nothing is found through the working folder.
    EXPECT_NE(fs::canonical(fs::current_path()), fs::canonical(folder));
}

// Both binaries come stripped: no COFF symbol table (the exports stay in their own table).
TEST(WindowsProgramFile, ProgramAndSdlAreStripped) {
    const fs::path folder = fs::path(KELVARINE_WINDOWS_EXE).parent_path();
    for (const char* name : {"kelvarine.exe", "SDL2.dll"}) {
        const std::vector<unsigned char> pe = ReadFile(folder / name);
        ASSERT_FALSE(pe.empty()) << "cannot read " << name;
        const std::size_t coff = Field(pe, 0x3c, 4) + 4;
        EXPECT_EQ(Field(pe, coff + 12, 4), 0u) << name << " has a symbol table";
    }
}

TEST(WindowsProgramFile, HasItsIconAndVersionResources) {
    const std::vector<unsigned char> pe = ReadFile(KELVARINE_WINDOWS_EXE);
    ASSERT_FALSE(pe.empty()) << "cannot read " << KELVARINE_WINDOWS_EXE;
    const std::set<std::uint32_t> types = ResourceTypes(pe);
    EXPECT_TRUE(types.count(3) && types.count(14)) << "no icon resource";
    EXPECT_TRUE(types.count(16)) << "no version resource";
    EXPECT_EQ(FileVersion(pe), KELVARINE_VERSION ".0");
}

// Wine's own settings for every process it runs here: the prefix the build chose, 64-bit
// only, no debug channels on standard error but the loader's errors (a DLL that is not
// found), and neither Mono nor Gecko (which some Wine builds offer to download in a
// dialog that waits for a click when a prefix is made).
std::vector<std::string> WineEnvironment() {
    return {"WINEPREFIX=" KELVARINE_WINEPREFIX, "WINEARCH=win64", "WINEDEBUG=-all,err+module",
            "WINEDLLOVERRIDES=mscoree,mshtml="};
}

std::vector<std::string> With(std::vector<std::string> env, const std::vector<std::string>& more) {
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

// Runs one Wine tool to its end; false, with what it said, when it failed or took too long.
testing::AssertionResult RunWineTool(const std::vector<std::string>& argv,
                                     std::chrono::milliseconds limit) {
    ChildProcess tool;
    if (!tool.Start(argv, WineEnvironment()))
        return testing::AssertionFailure() << "cannot start " << argv[0];
    const std::optional<ChildResult> result = tool.Wait(limit);
    if (!result)
        return testing::AssertionFailure()
               << argv[0] << " did not end within " << limit.count() << " ms";
    if (!result->exited || result->code != 0)
        return testing::AssertionFailure() << argv[0] << ": " << result->Describe();
    return testing::AssertionSuccess();
}

// Brings the Wine prefix up once for the whole program, so that its first-start cost
// (making the prefix takes seconds) is not charged to any one test, and ends every Wine
// process of the prefix afterwards, while the display they were started on still exists.
class WinePrefix : public testing::Environment {
  public:
    void SetUp() override {
        const auto started = Clock::now();
        ASSERT_TRUE(RunWineTool({KELVARINE_WINE, "wineboot", "--init"}, 300s));
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        std::printf("Wine prefix %s ready in %d ms\n", KELVARINE_WINEPREFIX,
                    static_cast<int>(took.count()));
    }
    void TearDown() override {
        EXPECT_TRUE(RunWineTool({KELVARINE_WINESERVER, "--kill"}, 60s));
        EXPECT_TRUE(RunWineTool({KELVARINE_WINESERVER, "--wait"}, 60s));
    }
};

testing::Environment* const kWinePrefix = testing::AddGlobalTestEnvironment(new WinePrefix);

// A Windows program on Wine takes longer to show its first frame and to end than the
// native one; these bounds are generous for a slow machine.
constexpr auto kShowBound = 60s;
constexpr auto kEndBound = 60s;

class WindowsProgramTest : public testing::Test {
  protected:
    ChildProcess program;
    XConnection x{std::getenv("DISPLAY")};
    Window window = 0;

    void Launch(const std::vector<std::string>& args = {}) {
        ASSERT_TRUE(x) << "no X display";
        std::vector<std::string> argv = {KELVARINE_WINE, KELVARINE_WINDOWS_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        ASSERT_TRUE(program.Start(argv, WineEnvironment()));
        // A program that ends meanwhile (a DLL missing, say) is not waited for.
        std::optional<ChildResult> early;
        const BoardWindow shown = WaitForBoardWindow(x.Get(), kShowBound, 0, [&] {
            early = program.Wait(0ms);
            return early.has_value();
        });
        ASSERT_FALSE(early.has_value())
            << "kelvarine.exe ended before it showed the board: " << early->Describe();
        window = shown.window;
        ASSERT_NE(window, 0u) << shown.failure;
    }

    ChildResult Ended() { return WaitForEnd(program, kEndBound, "kelvarine.exe is still running"); }
};

TEST_F(WindowsProgramTest, OneWindowOfTheStatedTitleAndSizeShowingTheBoard) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    EXPECT_TRUE(IsTheOnlyKelvarineWindow(x.Get(), window));
    // Launch() waited for the board; later frames must show it just the same.
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(ShowsBoard(Capture(x.Get(), window))) << "capture " << i;
    }
    RequestClose(x.Get(), window);
    Ended();
}

TEST_F(WindowsProgramTest, CloseRequestEndsWithStatusZeroAndNoOutput) {
    // Arguments are accepted and ignored.
    ASSERT_NO_FATAL_FAILURE(Launch({"--help", "board.txt"}));
    RequestClose(x.Get(), window);
    const ChildResult run = Ended();
    EXPECT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(run.code, 0) << run.Describe();
    EXPECT_EQ(run.out, "") << run.Describe();
    EXPECT_TRUE(FindWindows(x.Get(), kWindowTitle).empty());
}

TEST_F(WindowsProgramTest, UnknownVideoDriverPrintsTheFailureLineAndEndsWithOne) {
    ASSERT_TRUE(program.Start({KELVARINE_WINE, KELVARINE_WINDOWS_EXE},
                              With(WineEnvironment(), {"SDL_VIDEODRIVER=bogus"})));
    const ChildResult run = Ended();
    // Standard output is a text stream: the C runtime writes the line's newline the
    // Windows way, as CR LF.
    EXPECT_EQ(run.out, "Error in CSDL::Init : bogus not available\r\n") << run.Describe();
    EXPECT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(run.code, 1) << run.Describe();
    EXPECT_TRUE(FindWindows(x.Get(), kWindowTitle).empty());
}

}  // namespace
