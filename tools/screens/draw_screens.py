#!/usr/bin/env python3
"""Draws Morrowvane's ANSI screens into data/screens (run from anywhere).

The screens are ours; this script is their readable source. The status
screen's labels leave room exactly where the game writes the player's
figures, and the area screens paint only the message window (rows 12-21,
columns 3-52) so the menu window and the status panel stay as they are."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from canvas import Canvas  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "screens")

# CP437 bytes used below
FULL, DARK, MED, LIGHT = 0xDB, 0xB2, 0xB1, 0xB0
UPPER, LOWER = 0xDF, 0xDC
DOT = 0xFA


def status_screen():
    """One frame around the menu window (rows 2-10), the message window
    (rows 12-21) and the panel right of column 56. The frame keeps off every
    cell the game writes or clears: menu texts reach column 55 and row 10,
    the fights clear to column 53, the panel's figures run to column 78, and
    row 22 of the panel is the compass notice's (a gap in the bottom edge).
    Nothing goes below row 22: the sysop's screen scrolls when a screen
    file reaches row 23."""
    c = Canvas()
    edge = 1
    c.put(1, 2, "\xc9" + "\xcd" * 53 + "\xcb" + "\xcd" * 22 + "\xbb", edge)
    for r in range(2, 22):
        for col in (2, 56, 79):
            c.put(r, col, "\xba", edge)
    c.put(11, 2, "\xcc" + "\xcd" * 53 + "\xce" + "\xcd" * 22 + "\xb9", edge)
    c.put(22, 2, "\xc8" + "\xcd" * 53 + "\xca\xcd", edge)
    c.put(22, 77, "\xcd\xcd\xbc", edge)
    c.put(1, 20, " Morrowvane ", 14, 1)
    c.put(1, 61, "\xae Adventurer \xaf", 11)
    for row, label in ((3, "Hits:"), (4, "Experience:"), (5, "Gold:"), (6, "Level:"),
                       (7, "Garlic:"), (8, "Strength:"), (9, "Defence:")):
        c.put(row, 58, label, 3)
    c.put(11, 62, "\xae Compass \xaf", 11)
    # faint rose lines between the points the game writes
    for r in (14, 16, 18, 20):
        c.put(r, 66, "\xb3", 8)
    for col in list(range(59, 65)) + list(range(68, 74)):
        c.put(17, col, "\xc4", 8)
    c.put(17, 66, "*", 6)
    return c.ansi(1, 23)


BIG = {  # 5 x 5 pixel letters, "#" set
    "M": ["#   #", "## ##", "# # #", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", " ### "],
    "R": ["#### ", "#   #", "#### ", "#  # ", "#   #"],
    "W": ["#   #", "#   #", "# # #", "## ##", "#   #"],
    "V": ["#   #", "#   #", "#   #", " # # ", "  #  "],
    "A": [" ### ", "#   #", "#####", "#   #", "#   #"],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #"],
    "E": ["#####", "#    ", "#### ", "#    ", "#####"],
}


def big_word(c, row, col, word, fg, shadow):
    x = col
    for ch in word:
        glyph = BIG[ch]
        for i, line in enumerate(glyph):
            for j, p in enumerate(line):
                if p != " ":
                    c.put(row + i + 1, x + j + 1, bytes([DARK]), shadow)
        for i, line in enumerate(glyph):
            for j, p in enumerate(line):
                if p != " ":
                    c.put(row + i, x + j, bytes([FULL]), fg)
        x += len(glyph[0]) + 2
    return x


def title_screen():
    c = Canvas()
    # night sky
    for r, cols in ((1, (4, 17, 33, 48, 61, 75)), (2, (9, 26, 55, 70)), (3, (2, 40, 66))):
        for col in cols:
            c.put(r, col, "\xfa" if col % 3 else "*", 8 if col % 2 else 15)
    c.put(2, 71, "\xdb\xdb", 15)
    c.put(3, 70, "\xdb\xdb\xdb\xdb", 15)
    c.put(4, 71, "\xdb\xdb", 7)
    big_word(c, 5, 6, "MORROWVANE", 12, 4)
    c.put(11, 21, "\xc4" * 38, 8)
    c.put(12, 23, "A quest from London to the Dracula's land", 14)
    c.put(13, 21, "\xc4" * 38, 8)
    # the castle on the hill
    castle = [
        "            \xdc \xdc         \xdc \xdc            ",
        "            \xdb\xdb\xdb         \xdb\xdb\xdb            ",
        "   \xdc \xdc      \xdb\xfe\xdb  \xdc\xdc\xdc\xdc\xdc  \xdb\xfe\xdb      \xdc \xdc   ",
        "   \xdb\xdb\xdb\xdc\xdc\xdc\xdc\xdc\xdc\xdb\xdb\xdb\xdc\xdc\xdb\xdb\xdb\xdb\xdb\xdc\xdc\xdb\xdb\xdb\xdc\xdc\xdc\xdc\xdc\xdc\xdb\xdb\xdb   ",
        "   \xdb\xfe\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb \xdf\xdb\xdf \xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xfe\xdb   ",
        " \xdc\xdc\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb   \xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdc\xdc ",
    ]
    for i, line in enumerate(castle):
        for j, ch in enumerate(line):
            if ch == " ":
                continue
            b = ord(ch)
            fg = 14 if b == 0xFE else 8
            c.put(14 + i, 20 + j, bytes([b]), fg)
    c.put(20, 1, "\xdc" * 79, 2)
    c.put(21, 1, "\xb1" * 79, 2)
    c.put(22, 37, "v2.00", 3)
    return c.ansi(1, 22)


def london_screen():
    """London's skyline in the message window: Big Ben, the bridge, the Thames."""
    c = Canvas()
    legend = {
        "#": (FULL, 8, 0), "=": (DARK, 8, 0), "c": (0xE9, 14, 0), "^": (0x5E, 8, 0),
        "w": (0xF7, 9, 1), "~": (0x7E, 11, 1), "-": (0xCD, 7, 0), "|": (0xBA, 7, 0),
        "o": (0xFE, 14, 0), "*": (0xFA, 15, 0), ".": (LOWER, 2, 0), ")": (0x29, 12, 0),
    }
    art = [
        "      ^                  *          *         *  ",
        "     |#|        *                ^      ^        ",
        "     |c|  *                     |#|    |#|       ",
        "     |#|           *         ---|#|----|#|---    ",
        "    =###=                    ---|o|----|o|---    ",
        "   =#o#o#=   ^   ^           |  |#|    |#|  |    ",
        "   #######  =#= =#=    ...   |  |#|    |#|  |    ",
        "...#######..#o#.#o#...#####..|..|#|....|#|..|....",
        "~w~~w~~~w~~~~w~~~~~w~~~~w~~~~~w~~~~~w~~~~~w~~~~w~",
        "~~~~~w~~~~~~w~~~~~~~~~w~~~~~~~~~~w~~~~~~~~~~~w~~~",
    ]
    c.art(12, 3, art, legend)
    return c.ansi(12, 21)


def quest_screen():
    c = Canvas()
    c.box(2, 6, 21, 74, fg=4)
    c.put(3, 30, "\xae The Quest \xaf", 14)
    text = [
        (5, "Word has reached London of a shadow in the east. Travellers", 7),
        (6, "speak of a castle through the mountain, of a town where", 7),
        (7, "nothing is quite as it seems, and beyond it a land where the", 7),
        (8, "Dracula waits for the warm and the foolish.", 7),
        (10, "You arrive in London with a little gold and a lot of nerve.", 15),
        (11, "Fight in the forest, buy what steel and wisdom you can afford,", 15),
        (12, "and when you are ready, buy a compass and set out:", 15),
        (14, "  London  \xaf  Antigonia  \xaf  the castle  \xaf  the weird town", 11),
        (15, "        \xaf  the Dracula's land", 11),
        (17, "Garlic bites the undead. Herbs mend wounds. A rope, a pick,", 10),
        (18, "a tent and a key may all be worth their price on the road.", 10),
        (20, "Defeat the Dracula, and London will sing your name.", 12),
    ]
    for row, line, fg in text:
        c.put(row, 9, line, fg)
    return c.ansi(1, 22)


INSTRUCTIONS = """\
                         MORROWVANE - HOW TO PLAY

You begin in London with 250 gold pieces, 7 hit points and a heart full of
courage. Your goal is to travel east and destroy the Dracula.

THE SCREEN
  The top left window holds the menus, the window below it the happenings of
  the road and the fights. On the right you see your hit points, experience,
  gold, level, garlic, strength and defence, and - once you own one - the
  points of your compass.

LONDON
  W, A, I    The weapons, armour and items shops. Better gear, better odds.
  F          Fight monsters in the forest to earn gold and experience.
  T          The Traveller's Inn: 75 gold for a full night's rest.
  B          The bar, where you may overhear something useful.
  K          Kellie's, for those with coins to spend on themselves.
  H          The Town Crier: today's news, yesterday's, or your own words.
  C          Continue your trek east. You need a compass to find the way.
  *          The player menu: other warriors, prayer, and worse.
  Q          Leave the game for now. Your warrior waits for your next call.

FIGHTING
  Press A to attack, R to run, or I to use an item (herbs heal you).
  Experience raises your level, and every level doubles your maximum hit
  points. Die, and you lose half your experience and nearly all your gold -
  but you live to call again.

THE ROAD
  Beyond London lie Antigonia, a castle through the mountain, a weird town
  and the Dracula's land. Some ways are blocked: think about what you might
  need before you go. In the castle and the Dracula's land you walk with the
  number keys of your keypad (8 up, 2 down, 4 left, 6 right).
  Past London there is no inn until the weird town: carry a tent from the
  items shop to rest on the road. Hurt far from a bed? Prayers at the player
  menu (*) add experience, and a new level heals you at your next fight.

Good luck, warrior. London is counting on you.
"""


# --- the areas beyond London -------------------------------------------------
# Rows 12-21, columns 3-52 are the message window; the walk's marker moves in
# rows 13-20, columns 4-51. Maps are laid out on that interior as grids of
# 8 rows x 48 columns; "maze cells" sit on a lattice and the walls between
# them are knocked through by a seeded backtracker, so every cell is reached.
WALK_TOP, WALK_LEFT, WALK_ROWS, WALK_COLS = 13, 4, 8, 48
CASTLE_WALL, CASTLE_EXIT, CASTLE_UP, CASTLE_DOWN = 0xB0, 0x10, 0x18, 0x19
DRAC_CELL, DRAC_ATTR, DOOR = 0xB1, 1, ord(")")


def maze(seed, rows, cols, row_phase):
    """A perfect maze: True = floor. Cells on rows of the given parity and on
    even columns; walls between them opened by a depth-first walk."""
    import random
    rnd = random.Random(seed)
    grid = [[False] * WALK_COLS for _ in range(WALK_ROWS)]
    cells = [(r, c) for r in range(row_phase, rows, 2) for c in range(0, cols, 2)]
    for r, c in cells:
        grid[r][c] = True
    seen = {cells[0]}
    stack = [cells[0]]
    while stack:
        r, c = stack[-1]
        nexts = [(r + dr, c + dc) for dr, dc in ((0, 2), (0, -2), (2, 0), (-2, 0))
                 if (r + dr, c + dc) in set(cells) and (r + dr, c + dc) not in seen]
        if not nexts:
            stack.pop()
            continue
        nr, nc = rnd.choice(nexts)
        grid[(r + nr) // 2][(c + nc) // 2] = True
        seen.add((nr, nc))
        stack.append((nr, nc))
    return grid


def reach(passable, start):
    """Cells reachable from start by keypad moves (diagonals too)."""
    seen = {start}
    todo = [start]
    while todo:
        r, c = todo.pop()
        for dr in (-1, 0, 1):
            for dc in (-1, 0, 1):
                n = (r + dr, c + dc)
                if 0 <= n[0] < WALK_ROWS and 0 <= n[1] < WALK_COLS and n not in seen and passable(n):
                    seen.add(n)
                    todo.append(n)
    return seen


# Castle rooms: (grid index) of the arrows and the exit. The marker keeps its
# row and column when it changes rooms, so every arrow lands on floor.
CASTLE_START = (17 - WALK_TOP, 4 - WALK_LEFT)
CASTLE_MARKS = {
    1: {(0, 46): CASTLE_UP},
    2: {(6, 24): CASTLE_DOWN, (6, 46): CASTLE_UP},
    3: {(0, 0): CASTLE_DOWN, (2, 46): CASTLE_EXIT},
}


def castle_grid(room):
    g = maze(300 + room, WALK_ROWS, WALK_COLS, 0)
    cells = [[CASTLE_WALL if not g[r][c] else 0x20 for c in range(WALK_COLS)] for r in range(WALK_ROWS)]
    for (r, c), ch in CASTLE_MARKS[room].items():
        cells[r][c] = ch
    return cells


def check_castle():
    grids = {room: castle_grid(room) for room in (1, 2, 3)}
    for room, g in grids.items():
        assert g[CASTLE_START[0]][CASTLE_START[1]] == 0x20, room
        seen = reach(lambda n: g[n[0]][n[1]] != CASTLE_WALL, CASTLE_START)
        for pos, ch in CASTLE_MARKS[room].items():
            assert pos in seen, (room, pos)
            if ch in (CASTLE_UP, CASTLE_DOWN):
                other = grids[room + (1 if ch == CASTLE_UP else -1)]
                assert other[pos[0]][pos[1]] == 0x20, (room, pos)
    return grids


def castle_screen(room):
    grid = check_castle()[room]
    c = Canvas()
    c.fill(12, 3, 1, 50, CASTLE_WALL, 8)
    c.fill(21, 3, 1, 50, CASTLE_WALL, 8)
    c.fill(12, 3, 10, 1, CASTLE_WALL, 8)
    c.fill(12, 52, 10, 1, CASTLE_WALL, 8)
    colours = {CASTLE_WALL: 7, CASTLE_EXIT: 14, CASTLE_UP: 11, CASTLE_DOWN: 11, 0x20: 0}
    for r in range(WALK_ROWS):
        for col in range(WALK_COLS):
            ch = grid[r][col]
            c.put(WALK_TOP + r, WALK_LEFT + col, bytes([ch]), colours[ch])
    c.put(21, 5, " Room %d " % room, 15, 4)
    return c.ansi(12, 21)


# The Dracula's land: a maze on the left, the Dracula's chamber on the right
# behind one wall column with a single door in it.
DRAC_START = (16 - WALK_TOP, 4 - WALK_LEFT)
CHAMBER_WALL_COL = 39
DOOR_POS = (5, CHAMBER_WALL_COL)
DRACULA_POS = (3, 45)
DRAC_WALL, CHAMBER_WALL = 0xB2, 0xDB


def dracula_grid():
    g = maze(500, WALK_ROWS, CHAMBER_WALL_COL, 1)
    cells = [[0x20 if g[r][c] else DRAC_WALL for c in range(WALK_COLS)] for r in range(WALK_ROWS)]
    for r in range(WALK_ROWS):
        cells[r][CHAMBER_WALL_COL] = CHAMBER_WALL
        for col in range(CHAMBER_WALL_COL + 1, WALK_COLS):
            cells[r][col] = 0x20
    cells[DOOR_POS[0]][DOOR_POS[1]] = DOOR
    cells[DRACULA_POS[0]][DRACULA_POS[1]] = DRAC_CELL
    return cells


def check_dracula(g):
    assert g[DRAC_START[0]][DRAC_START[1]] == 0x20
    free = lambda n: g[n[0]][n[1]] == 0x20
    without_key = reach(free, DRAC_START)
    assert DOOR_POS[1] - 1 == max(c for r, c in without_key if r == DOOR_POS[0]), "door unreachable"
    near = lambda n, p: abs(n[0] - p[0]) <= 1 and abs(n[1] - p[1]) <= 1
    assert not any(near(n, DRACULA_POS) for n in without_key), "the Dracula reached without the door"
    with_key = reach(lambda n: free(n) or g[n[0]][n[1]] == DOOR, DRAC_START)
    assert any(near(n, DRACULA_POS) for n in with_key), "the Dracula unreachable"


def dracula_screen():
    g = dracula_grid()
    check_dracula(g)
    c = Canvas()
    colours = {0x20: 0, DRAC_WALL: 4, CHAMBER_WALL: 8, DOOR: 14}
    for r in range(WALK_ROWS):
        for col in range(WALK_COLS):
            ch = g[r][col]
            fg = DRAC_ATTR if ch == DRAC_CELL else colours[ch]
            c.put(WALK_TOP + r, WALK_LEFT + col, bytes([ch]), fg)
    c.put(12, 3, "\xdf" * 50, 4)
    c.put(21, 3, "\xdc" * 50, 4)
    c.put(12, 35, " Dracula's land ", 12)
    return c.ansi(12, 21)


def antigonia_screen():
    """The road into Antigonia: rooftops, a market and a marble boulder ahead."""
    c = Canvas()
    legend = {
        "#": (FULL, 6, 0), "^": (0x5E, 4, 0), "=": (DARK, 7, 0), "o": (0xFE, 14, 0),
        "T": (0x5E, 2, 0), "t": (0xB3, 6, 0), ".": (DOT, 6, 0), "B": (FULL, 15, 0),
        "b": (DARK, 7, 0), "*": (0x2A, 14, 0), "-": (0xC4, 8, 0),
    }
    art = [
        "   *          ^           ^                       ",
        "             ^^^    ^    ^^^        T    T        ",
        "     ^      ^###^  ^^^  ^###^      TTT  TTT   bB  ",
        "    ^^^     #o#o#  #o#  #o#o#       t    t   bBBB ",
        "   ^###^    #####  ###  #####   T            bBBBB",
        "   #o#o#  T  ...........................    bBBBBB",
        "   #####  t .......-------------......... T       ",
        "  ..........------             -------....t  T  T ",
        "..........-----------------------------..    t  t ",
        "   T   T     T      T       T      T      T       ",
    ]
    c.art(12, 3, art, legend)
    c.put(19, 23, "Antigonia", 15)  # text, not legend symbols
    return c.ansi(12, 21)


def weird_town_screen():
    """The weird town: crooked houses under two moons."""
    c = Canvas()
    legend = {
        "#": (FULL, 5, 0), "/": (0x2F, 13, 0), "\\": (0x5C, 13, 0), "o": (0xFE, 10, 0),
        "C": (0x28, 15, 0), "c": (0x29, 11, 0), "~": (0xF7, 3, 0), "?": (0x3F, 14, 0),
        ".": (DOT, 8, 0), "|": (0xB3, 6, 0),
    }
    art = [
        "  C                                         c     ",
        "        /\\           /\\/\\          /\\             ",
        "       /##\\    /\\   /####\\   ?    /##\\    /\\      ",
        "      /#o##\\  /##\\  #o##o#       /#oo#\\  /##\\     ",
        "      ######  #o##  ######  /\\   ######  #o##  ?  ",
        "   ?  ##o###  ####  ##||##  ##   ##||##  ####     ",
        "      ##||##  #||#  ##||##  #o   ##||##  #||#     ",
        "......................................................",
        "  ~  ~~  ~   ~~~  ~    ~~   ~ ~~   ~   ~~  ~  ~~  ",
        "                               ~~   ~  ~     ~    ",
    ]
    c.art(12, 3, [line[:50] for line in art], legend)
    c.put(21, 6, "Where the heck is this?", 14)  # text, not legend symbols
    return c.ansi(12, 21)


def write(name, data):
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    write("status.ans", status_screen())
    write("title.ans", title_screen())
    write("1.ans", london_screen())
    write("quest.ans", quest_screen())
    write("2.ans", antigonia_screen())
    write("3a.ans", castle_screen(1))
    write("3b.ans", castle_screen(2))
    write("3c.ans", castle_screen(3))
    write("4.ans", weird_town_screen())
    write("5.ans", dracula_screen())
    write("instruct.doc", INSTRUCTIONS.replace("\n", "\r\n").encode("latin-1"))


if __name__ == "__main__":
    main()


# --- RIPscrip scenes ------------------------------------------------------
# Coordinates are on RIPscrip's 640 x 350 screen, written as two-digit
# base-36 "MegaNums"; colours are the 16 EGA colours.

def mega(n, width=2):
    digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    out = ""
    for _ in range(width):
        out = digits[n % 36] + out
        n //= 36
    return out


def rip(*commands):
    return ("!|" + "|".join(commands) + "|#|#|#\r\n").encode("latin-1")


def bar(x0, y0, x1, y1):
    return "B" + "".join(mega(v) for v in (x0, y0, x1, y1))


def fill(pattern, colour):
    return "S" + mega(pattern) + mega(colour)


def colour(c):
    return "c" + mega(c)


def text(x, y, s):
    return "@" + mega(x) + mega(y) + s


def font(f, size):
    return "Y" + mega(f) + mega(0) + mega(size) + mega(0)


def line(x0, y0, x1, y1):
    return "L" + "".join(mega(v) for v in (x0, y0, x1, y1))


def circle(x, y, r):
    return "C" + mega(x) + mega(y) + mega(r)


def rip_scenes():
    return {
        "mrw.rip": rip("*", "E", fill(1, 1), bar(0, 0, 639, 349), fill(1, 0), bar(0, 250, 639, 349),
                       colour(15), circle(540, 60, 30), colour(12), font(2, 8),
                       text(120, 110, "MORROWVANE"), colour(14), font(0, 1),
                       text(170, 200, "A quest from London to the Dracula's land"),
                       colour(7), text(250, 300, "Press a key to begin")),
        "london.rip": rip("*", "E", fill(1, 1), bar(0, 0, 639, 220), fill(1, 9), bar(0, 221, 639, 349),
                          fill(1, 8), bar(80, 60, 120, 221), bar(300, 120, 340, 221),
                          bar(460, 120, 500, 221), colour(7), line(340, 150, 460, 150),
                          colour(14), circle(100, 90, 12), colour(15), font(0, 1),
                          text(250, 30, "London")),
        "newday.rip": rip("*", "E", fill(1, 0), bar(0, 0, 639, 349), colour(14), circle(320, 200, 60),
                          colour(6), line(0, 260, 639, 260), colour(15), font(2, 4),
                          text(200, 60, "A new day dawns"), colour(7), font(0, 1),
                          text(240, 300, "Press a key")),
        "road.rip": rip("*", "E", fill(1, 3), bar(0, 0, 639, 200), fill(1, 2), bar(0, 201, 639, 349),
                        fill(1, 6), bar(260, 201, 380, 349), fill(1, 7), bar(470, 150, 560, 230),
                        colour(14), circle(80, 60, 25), colour(15), font(0, 1),
                        text(230, 30, "The road to Antigonia")),
        "dungeon.rip": rip("*", "E", fill(1, 0), bar(0, 0, 639, 349), fill(9, 8), bar(40, 40, 600, 320),
                           fill(1, 0), bar(280, 180, 360, 320), colour(14), circle(200, 150, 10),
                           circle(440, 150, 10), colour(7), font(0, 1),
                           text(180, 20, "The castle through the mountain")),
        "drackie.rip": rip("*", "E", fill(1, 0), bar(0, 0, 639, 349), fill(1, 4), bar(0, 260, 639, 349),
                           colour(15), circle(500, 70, 40), colour(12), circle(280, 160, 8),
                           circle(340, 160, 8), colour(4), font(2, 4),
                           text(160, 40, "The Dracula's land")),
        "downldme.rip": rip("*", "E", fill(1, 1), bar(0, 0, 639, 349), colour(15), font(0, 1),
                            text(120, 60, "Morrowvane's RIP screens come as one ZIP file,"),
                            text(120, 80, "MRWRIPS.ZIP, sent to you by Zmodem."),
                            text(120, 120, "Unzip it into your RipTerm ICONS directory"),
                            text(120, 140, "and the game's scenes will come from your disk."),
                            colour(14), text(120, 200, "Press a key to receive it, or Q to skip.")),
    }


def weird_rip():
    """The weird town's scene lies in the game directory itself."""
    return rip("*", "E", fill(1, 5), bar(0, 0, 639, 220), fill(1, 0), bar(0, 221, 639, 349),
               colour(10), circle(120, 70, 30), colour(11), circle(520, 90, 20),
               fill(1, 13), bar(200, 140, 260, 221), bar(380, 120, 450, 221), colour(15),
               font(0, 1), text(220, 300, "Where the heck is this?"))


def write_rip():
    for name, data in rip_scenes().items():
        write(name, data)
    with open(os.path.join(OUT, "..", "weird.rip"), "wb") as f:
        f.write(weird_rip())


if __name__ == "__main__":
    write_rip()
