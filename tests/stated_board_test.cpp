// Pins the program's stated geometry, title and colours: the one place outside
// app/Board.h where their values are written down. Every other test, checker, page and
// script takes them from Board.h (or from the build's board.env, which CMake writes from
// it), so a deliberate change to the board edits Board.h and this test, and nothing else.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Board.h"
#include "Picture.h"

namespace {

TEST(StatedBoard, WindowBoardAndCells) {
    EXPECT_EQ(std::string(kWindowTitle), "Kelvarine");
    EXPECT_EQ(kWindowWidth, 480);
    EXPECT_EQ(kWindowHeight, 480);
    EXPECT_EQ(kBoardCells, 30);
    EXPECT_EQ(kCellPitch, 16);
    EXPECT_EQ(kCellSize, 14);
    // What follows from them: the last cell ends at pixel 477, and 900 cells are drawn.
    EXPECT_EQ((kBoardCells - 1) * kCellPitch + kCellSize - 1, 477);
    EXPECT_EQ(kBoardCells * kBoardCells, 900);
}

TEST(StatedBoard, Colours) {
    EXPECT_EQ(Hex(kBackgroundColour), Hex(0xFF000000u)) << "opaque black";
    ASSERT_EQ(kStateColours.size(), 3u);
    EXPECT_EQ(Hex(kStateColours[0]), Hex(0xFF464646u)) << "state 0: grey 70, 70, 70";
    EXPECT_EQ(Hex(kStateColours[1]), Hex(0xFFDC0000u)) << "state 1: red 220, 0, 0";
    EXPECT_EQ(Hex(kStateColours[2]), Hex(0xFF009600u)) << "state 2: green 0, 150, 0";
}

// CMake reads the facts from Board.h's text (cmake/BoardFacts.cmake) for the texts, the
// page and the scripts: what it wrote into this build's board.env is what the compiler read.
TEST(StatedBoard, AsTheBuildReadsThem) {
    std::ifstream file(KELVARINE_BOARD_FACTS);
    ASSERT_TRUE(file) << "cannot read " << KELVARINE_BOARD_FACTS;
    std::map<std::string, std::string> facts;
    for (std::string line; std::getline(file, line);) {
        const auto equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
        std::string value = line.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
            value = value.substr(1, value.size() - 2);
        facts[line.substr(0, equals)] = value;
    }
    std::string states;
    for (const std::uint32_t word : kStateColours) {
        if (!states.empty()) states += ' ';
        states += Hex(word).substr(2);
    }
    const std::map<std::string, std::string> compiled = {
        {"KELVARINE_WINDOW_TITLE", kWindowTitle},
        {"KELVARINE_WINDOW_WIDTH", std::to_string(kWindowWidth)},
        {"KELVARINE_WINDOW_HEIGHT", std::to_string(kWindowHeight)},
        {"KELVARINE_BOARD_CELLS", std::to_string(kBoardCells)},
        {"KELVARINE_CELL_PITCH", std::to_string(kCellPitch)},
        {"KELVARINE_CELL_SIZE", std::to_string(kCellSize)},
        {"KELVARINE_BACKGROUND_COLOUR", Hex(kBackgroundColour).substr(2)},
        {"KELVARINE_STATE_COLOURS", states},
    };
    EXPECT_EQ(facts, compiled) << "in " << KELVARINE_BOARD_FACTS;
}

// Nowhere else: no file of the tree but Board.h and this test writes a board value down, so
// that a change to the board is a change to those two. Looked for in every text file of
// the tree but its builds, .git, README.md, HACKING.md and docs/ (whose words describe the
// board, and are updated by hand) and the icons (which packaging/make-icons.sh draws from
// Board.h and icon_test checks):
//   - as a number, the window's width, height, last column and last row, its pixels and
//     its buffer's bytes, and the pixels of all cells, each where it is 100 or more (the
//     smaller ones are everyday numbers), with or without thousands commas;
//   - as a pair "A x B" (x, X, × or *), the window's size, the board's cells and a cell's
//     drawn square, and the number of cells in all followed by "cell";
//   - each state's colour, and the background unless it is black or white (too common to
//     tell), as RGB in hex (six digits, or the eight of a 0xAARRGGBB word) or as decimal
//     "r, g, b".
// The rule above, made once from Board.h's values.
class BoardValues {
  public:
    BoardValues() {
        const long width = kWindowWidth, height = kWindowHeight;
        const long cells = static_cast<long>(kBoardCells) * kBoardCells;
        const std::pair<long, const char*> all[] = {
            {width, "the window's width"},
            {height, "the window's height"},
            {width - 1, "the window's last column"},
            {height - 1, "the window's last row"},
            {width * height, "the window's pixels"},
            {width * height * 4, "the window buffer's bytes"},
            {cells * kCellSize * kCellSize, "the cells' pixels"},
        };
        for (const auto& [value, what] : all)
            if (value >= 100) numbers.emplace(value, what);
        pairs = {{{width, height}, "the window's size"},
                 {{kBoardCells, kBoardCells}, "the board's cells"},
                 {{kCellSize, kCellSize}, "a cell's drawn square"}};
        cellsInAll = cells;
        for (std::size_t state = 0; state < kStateColours.size(); ++state)
            colours.emplace_back(kStateColours[state] & 0xFFFFFFu,
                                 "the colour of state " + std::to_string(state));
        const std::set<std::uint32_t> common = {0x000000u, 0xFFFFFFu};
        if (common.count(kBackgroundColour & 0xFFFFFFu) == 0)
            colours.emplace_back(kBackgroundColour & 0xFFFFFFu, "the background colour");
    }

    // What the rule finds in one line of text.
    std::vector<std::string> In(const std::string& line) const {
        std::vector<std::string> found;
        // Numbers: digits not inside a word or after a point, with groups of three after
        // commas.
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (!IsDigit(line, i)) continue;
            if (i > 0 && (IsWordChar(line[i - 1]) || line[i - 1] == '.')) {
                while (i < line.size() && IsWordChar(line[i])) ++i;
                continue;
            }
            std::size_t j = i;
            std::string digits;
            while (IsDigit(line, j)) digits += line[j++];
            while (line[j] == ',' && IsDigit(line, j + 1) && IsDigit(line, j + 2) &&
                   IsDigit(line, j + 3) && !IsDigit(line, j + 4)) {
                digits += line.substr(j + 1, 3);
                j += 4;
            }
            if (digits.size() < 10) {
                const long value = std::stol(digits);
                const auto hit = numbers.find(value);
                if (hit != numbers.end())
                    found.push_back(hit->second + ", " + line.substr(i, j - i));
                // What follows it: "x B" of a pair, " cell", or ", g, b" of a colour.
                for (const auto& [values, what] : pairs) {
                    std::size_t k = j;
                    if (value == values.first && Separator(line, k) &&
                        NumberAt(line, k, values.second) && !IsWordChar(line[k]))
                        found.push_back(what);
                }
                if (value == cellsInAll && line.compare(j, 5, " cell") == 0)
                    found.push_back("the number of cells");
                for (const auto& [colour, what] : colours) {
                    std::size_t k = j;
                    if (value == static_cast<long>(colour >> 16) && Comma(line, k) &&
                        NumberAt(line, k, (colour >> 8) & 0xFF) && Comma(line, k) &&
                        NumberAt(line, k, colour & 0xFF))
                        found.push_back(what + " in decimal");
                }
            }
            i = j;
        }
        // Colours in hex: words of six or eight hex digits, with or without 0x and u.
        for (std::size_t i = 0; i < line.size();) {
            if (!IsWordChar(line[i])) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < line.size() && IsWordChar(line[j])) ++j;
            std::string word = line.substr(i, j - i);
            i = j;
            if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
                word = word.substr(2);
            if (!word.empty() && (word.back() == 'u' || word.back() == 'U')) word.pop_back();
            if ((word.size() != 6 && word.size() != 8) ||
                word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                continue;
            const std::uint32_t rgb = std::stoul(word.substr(word.size() - 6), nullptr, 16);
            for (const auto& [colour, what] : colours)
                if (rgb == colour) found.push_back(what + ", " + word);
        }
        return found;
    }

  private:
    static bool IsWordChar(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    }
    // Whether line[i] is there and a digit (std::string's line[size()] is its '\0').
    static bool IsDigit(const std::string& line, std::size_t i) {
        return i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) != 0;
    }
    // Whether the whole number `want` stands at line[k], not followed by a digit; k moves
    // past it.
    static bool NumberAt(const std::string& line, std::size_t& k, long want) {
        const std::string digits = std::to_string(want);
        if (line.compare(k, digits.size(), digits) != 0 || IsDigit(line, k + digits.size()))
            return false;
        k += digits.size();
        return true;
    }
    // Whether a pair's separator stands at line[k] ("x", "X", "×" or "*", a space on either
    // side or none); k moves past it.
    static bool Separator(const std::string& line, std::size_t& k) {
        std::size_t at = k + (line[k] == ' ' ? 1 : 0);
        if (line[at] == 'x' || line[at] == 'X' || line[at] == '*')
            at += 1;
        else if (line.compare(at, 2, "\xC3\x97") == 0)  // ×
            at += 2;
        else
            return false;
        k = at + (line[at] == ' ' ? 1 : 0);
        return true;
    }
    // Whether a comma, with a space after it or none, stands at line[k]; k moves past it.
    static bool Comma(const std::string& line, std::size_t& k) {
        if (line[k] != ',') return false;
        k += line[k + 1] == ' ' ? 2 : 1;
        return true;
    }

    std::map<long, std::string> numbers;
    std::vector<std::pair<std::pair<long, long>, std::string>> pairs;
    long cellsInAll = 0;
    std::vector<std::pair<std::uint32_t, std::string>> colours;
};

TEST(StatedBoard, NowhereElse) {
    namespace fs = std::filesystem;
    const fs::path root = KELVARINE_SOURCE_DIR;
    const std::set<std::string> left_out = {"app/Board.h", "tests/stated_board_test.cpp",
                                            "README.md", "HACKING.md"};
    const BoardValues rule;
    std::vector<std::string> stated;
    int files = 0;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path relative = fs::relative(it->path(), root);
        const std::string name = relative.generic_string();
        const std::string first = relative.begin()->string();
        if (it->is_directory()) {
            if (first.rfind("build", 0) == 0 || first == ".git" || first == "dist" ||
                first == "docs" || it->path().filename() == "__pycache__")
                it.disable_recursion_pending();
            continue;
        }
        const std::string extension = relative.extension().string();
        if (!it->is_regular_file() || left_out.count(name) != 0 || extension == ".png" ||
            extension == ".ico" || extension == ".svg")
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find('\0') != std::string::npos) continue;  // not text
        ++files;
        std::string line;
        for (int number = 1; std::getline(text, line); ++number)
            for (const std::string& what : rule.In(line))
                stated.push_back(name + ":" + std::to_string(number) + ": " + what);
    }
    EXPECT_GT(files, 50) << "this test does not see the tree in " << root;
    std::string all;
    for (const std::string& where : stated) all += "\n  " + where;
    EXPECT_TRUE(stated.empty()) << "board values written outside app/Board.h (take them from "
                                   "there, or from the build's board.env):"
                                << all;
}

// The rule itself, on lines made from the board's own values.
TEST(StatedBoard, NowhereElseFindsEachForm) {
    const std::string w = std::to_string(kWindowWidth), h = std::to_string(kWindowHeight);
    const std::string c = std::to_string(kBoardCells), s = std::to_string(kCellSize);
    const long pixels = static_cast<long>(kWindowWidth) * kWindowHeight;
    const std::string comma = std::to_string(pixels / 1000) + "," + [&] {
        std::string rest = std::to_string(pixels % 1000);
        return std::string(3 - rest.size(), '0') + rest;
    }();
    const std::string grey = Hex(kStateColours[0]).substr(4);  // RRGGBB
    const CColor state0(kStateColours[0]);
    const std::string decimal = std::to_string(state0.r) + ", " + std::to_string(state0.g) + ", " +
                                std::to_string(state0.b);
    const struct {
        std::string line;
        bool found;
    } cases[] = {
        {"resize(" + w + ", " + h + ");", kWindowWidth >= 100},
        {"every one of its " + std::to_string(pixels) + " pixels", true},
        {"every one of its " + comma + " pixels", pixels >= 1000},
        {"a " + w + " x " + h + " window", true},
        {"a " + c + "×" + c + " board", true},
        {"cells of " + s + "x" + s, true},
        {"the " + std::to_string(kBoardCells * kBoardCells) + " cells", true},
        {"fill #" + grey + ";", true},
        {"0xFF" + grey + "u", true},
        {"CColor(" + decimal + ", 255)", true},
        {"version 2.0.14, 16-bit, " + s + " pixels, TIMEOUT 900", false},
        {"0x1" + w + " and v" + w + " and " + w + "1", false},
    };
    const BoardValues rule;
    for (const auto& c : cases) EXPECT_EQ(!rule.In(c.line).empty(), c.found) << c.line;
}

}  // namespace
