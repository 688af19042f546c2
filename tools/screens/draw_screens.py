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
SUN = 0x0F


def status_screen():
    c = Canvas()
    # menu window: rows 2-9, columns 3-51
    c.box(1, 2, 10, 52, fg=1)
    c.put(1, 20, " Morrowvane ", 14, 1)
    # message window: rows 12-21, columns 3-52
    c.box(11, 2, 22, 53, fg=1)
    # status panel from column 58; its bottom edge is row 22, where the game
    # writes "You need a compass!" into it. Nothing goes below row 22: the
    # sysop's screen scrolls when a screen file reaches row 23.
    c.box(1, 56, 22, 79, fg=1)
    c.put(2, 60, "\xae Adventurer \xaf", 11)
    for row, label in ((3, "Hits:"), (4, "Experience:"), (5, "Gold:"), (6, "Level:"),
                       (7, "Garlic:"), (8, "Strength:"), (9, "Defence:")):
        c.put(row, 58, label, 3)
    c.put(10, 56, "\xcc" + "\xcd" * 22 + "\xb9", 1)
    c.put(11, 62, "\xae Compass \xaf", 11)
    # faint rose lines between the points the game writes
    for r in (14, 16, 18, 20):
        c.put(r, 66, "\xb3", 8)
    for col in list(range(59, 65)) + list(range(68, 74)):
        c.put(17, col, "\xc4", 8)
    c.put(17, 66, bytes([SUN]), 6)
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
        "#": (FULL, 8, 0), "=": (DARK, 8, 0), "c": (0xE9, 14, 0), "^": (0x1E, 8, 0),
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
        (14, "  London  \x10  Antigonia  \x10  the castle  \x10  the weird town", 11),
        (15, "        \x10  the Dracula's land", 11),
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
  A ttack, R un or use an I tem (herbs heal you). Experience raises your
  level, and every level doubles your maximum hit points. Die, and you lose
  half your experience and nearly all your gold - but you live to call again.

THE ROAD
  Beyond London lie Antigonia, a castle through the mountain, a weird town
  and the Dracula's land. Some ways are blocked: think about what you might
  need before you go. In the castle and the Dracula's land you walk with the
  number keys of your keypad (8 up, 2 down, 4 left, 6 right).

Good luck, warrior. London is counting on you.
"""


def write(name, data):
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    write("status.ans", status_screen())
    write("title.ans", title_screen())
    write("1.ans", london_screen())
    write("quest.ans", quest_screen())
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
    }


def write_rip():
    for name, data in rip_scenes().items():
        write(name, data)


if __name__ == "__main__":
    write_rip()
