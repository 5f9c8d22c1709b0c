"""The board's facts for the Python checkers: the window and the board as a build's
board.env states them (CMake writes it from cmake/BoardFacts.cmake). The board's picture
rule is the screenshot checker's (kelvarine-check-board), which every capture is handed to.

A checker takes --board FILE, a build's board.env; by default it reads the one in the
tree's build/."""

import os

TREE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir)


class BadFacts(Exception):
    pass


class Board:
    """The window and the board: size, title, cell geometry and colours (0xRRGGBB words)."""

    def __init__(self, path=None):
        path = path or os.path.join(TREE, "build", "board.env")
        facts = {}
        try:
            with open(path) as f:
                for line in f:
                    line = line.strip()
                    if line and not line.startswith("#") and "=" in line:
                        name, value = line.split("=", 1)
                        facts[name] = value.strip("'")
        except OSError as e:
            raise BadFacts(
                "the board's facts: %s (a configured build writes board.env: cmake --preset "
                "release; or name one with --board FILE)" % e
            )
        try:
            self.title = facts["KELVARINE_WINDOW_TITLE"]
            self.width = int(facts["KELVARINE_WINDOW_WIDTH"])
            self.height = int(facts["KELVARINE_WINDOW_HEIGHT"])
            self.cells = int(facts["KELVARINE_BOARD_CELLS"])
            self.pitch = int(facts["KELVARINE_CELL_PITCH"])
            self.size = int(facts["KELVARINE_CELL_SIZE"])
            self.background = int(facts["KELVARINE_BACKGROUND_COLOUR"], 16) & 0xFFFFFF
            self.states = [int(w, 16) & 0xFFFFFF for w in facts["KELVARINE_STATE_COLOURS"].split()]
        except (KeyError, ValueError) as e:
            raise BadFacts("the board's facts in %s: bad or missing %s" % (path, e))
        self.path = path


def take_option(argv, name):
    """The value of option `name` (`name VALUE`) in a test program's argv, taken out of it
    (so that unittest never sees it); None where it is not given."""
    if name not in argv:
        return None
    at = argv.index(name)
    value = argv[at + 1]
    del argv[at : at + 2]
    return value


def board_of_test(argv):
    """The Board a test program is given: --board FILE, taken out of argv, or else the
    tree's build/board.env."""
    return Board(take_option(argv, "--board"))

