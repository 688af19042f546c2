#!/usr/bin/env python3
"""Draws the fight and shop screens into data/screens: one picture per
monster and the Dracula's (message window only: rows 12-21, columns 3-52,
so the fight's lines in the menu window and the status panel stay), the
death and victory screens (full screen, ANSI and RIP) and the shop fronts."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from canvas import Canvas  # noqa: E402
from draw_screens import (bar, circle, colour, fill, font, line, rip,  # noqa: E402
                          text, write, FULL, DARK, MED, LIGHT, UPPER, LOWER, DOT)

# One legend for all creatures: letters choose block shapes and colours.
LEGEND = {
    "#": (FULL, 7, 0), "G": (FULL, 8, 0), "B": (FULL, 6, 0), "W": (FULL, 15, 0),
    "R": (FULL, 4, 0), "r": (FULL, 12, 0), "g": (FULL, 2, 0), "L": (FULL, 10, 0),
    "b": (FULL, 1, 0), "c": (FULL, 11, 0), "m": (FULL, 5, 0), "y": (FULL, 14, 0),
    "k": (FULL, 0, 0), "=": (DARK, 8, 0), "%": (MED, 7, 0), ":": (LIGHT, 8, 0),
    "^": (UPPER, 7, 0), "_": (LOWER, 7, 0), "'": (UPPER, 8, 0), ",": (LOWER, 8, 0),
    "o": (0xF8, 12, 0), "O": (0xFE, 14, 0), "e": (0xF9, 15, 0), "*": (DOT, 14, 0),
    "v": (0x76, 15, 0), "/": (0x2F, 7, 0), "\\": (0x5C, 7, 0), "|": (0xB3, 7, 0),
    "-": (0xC4, 7, 0), "!": (0xB3, 14, 0), "t": (0x5E, 14, 0), "s": (0xF0, 8, 0),
    "x": (0xB1, 2, 0), "w": (0xF7, 9, 1), "~": (0x7E, 11, 1), "n": (0xEF, 12, 0),
}

# Where each area's monsters live, as a backdrop along the bottom rows.
def backdrop(c, kind):
    if kind == "forest":
        for col in range(3, 53, 7):
            c.put(19, col, "^", 2)
            c.put(20, col, "\xb3", 6)
        c.put(21, 3, "\xb1" * 50, 2)
    elif kind == "road":
        c.put(20, 3, "\xc4" * 50, 6)
        c.put(21, 3, "\xb0" * 50, 6)
    elif kind == "castle":
        c.put(21, 3, "\xb2\xb1" * 25, 8)
        for r in range(12, 21):
            c.put(r, 3, "\xb0", 8)
            c.put(r, 52, "\xb0", 8)
    elif kind == "swamp":
        c.put(20, 3, "~\xf7" * 25, 3)
        c.put(21, 3, "\xf7~" * 25, 1)
    else:  # night
        for r, col in ((12, 6), (13, 30), (12, 44), (14, 50)):
            c.put(r, col, "\xfa", 15)
        c.put(12, 48, "\xdb\xdb", 15)
        c.put(21, 3, "\xdf" * 50, 8)


def plate(c, name, motto, fg):
    c.box(13, 34, 17, 52, 8, 0, double=False)
    c.put(14, 35 + max(0, (17 - len(name)) // 2), name[:17], fg)
    c.put(16, 35 + max(0, (17 - len(motto)) // 2), motto[:17], 7)


MONSTERS = [
    ("Rabid Dog", "froth and fangs", "forest", 14, [
        "     _  _        ",
        "    #o##^        ",
        "  __######____   ",
        " ' ###########   ",
        "    #  #  # #    ",
        "    '  '  ' '    "]),
    ("Giant Rat", "as big as a cat", "forest", 8, [
        "  ,,             ",
        " GoGG,______     ",
        "  'GGGGGGGGG,    ",
        "    G  G  'GG--- ",
        "    '  '     '   "]),
    ("Pickpocket", "a hand too quick", "road", 6, [
        "    ___          ",
        "   (BBB)         ",
        "   BeBeB         ",
        "  _BBBBB_  *     ",
        " / BBBBB \\/      ",
        "   BB BB         ",
        "   BB BB         ",
        "  ''  ''         "]),
    ("Wild Boar", "tusks like knives", "forest", 6, [
        "        ,,,,,,   ",
        "  _BBBBBBBBBBBB  ",
        " WBoBBBBBBBBBBB  ",
        " ^'BBBBBBBBBBB'  ",
        "    BB  BB BB    ",
        "    ''  '' ''    "]),
    ("Footpad", "your purse or...", "road", 7, [
        "    ___          ",
        "   (GGG)         ",
        "   GrGrG    /    ",
        "  _GGGGG___/     ",
        " / GGGGG         ",
        "   GG GG         ",
        "   GG GG         ",
        "  ''  ''         "]),
    ("Grey Wolf", "hungry in winter", "night", 7, [
        "  ^_             ",
        " %o%%_______     ",
        "  '%%%%%%%%%%_   ",
        "    %%%%%%%%% '_ ",
        "    %  %  % %    ",
        "    '  '  ' '    "]),
    ("Highwayman", "stand and deliver", "road", 4, [
        "  _RRRRR_        ",
        "   (###)         ",
        "   #e#e#   --=   ",
        " __RRRRR__/      ",
        "/  RRRRR         ",
        "   RR RR         ",
        "   BB BB         ",
        "  ''  ''         "]),
    ("Bog Troll", "smells of the fen", "swamp", 2, [
        "    _ggggg_      ",
        "   gg o o gg     ",
        "   ggg===ggg     ",
        " _ggggggggggg_   ",
        "gg ggggggggg gg  ",
        "'  ggg   ggg  '  ",
        "   ggg   ggg     "]),
    ("Cave Bat Swarm", "a cloud of wings", "castle", 8, [
        " v_v    v_v      ",
        "'GoG'  'GoG'  v_v",
        "    v_v      'GoG",
        "   'GoG'  v_v    ",
        " v_v     'GoG'   ",
        "'GoG'       v_v  ",
        "           'GoG' "]),
    ("Skeleton Guard", "rattling and loyal", "castle", 15, [
        "    _WWW_        ",
        "    WkWkW   !    ",
        "    _WWW_   !    ",
        "  W-W-W-W-W-!    ",
        "    |WWW|   !    ",
        "    W   W        ",
        "    W   W        ",
        "   ''   ''       "]),
    ("Castle Ghoul", "it eats the dead", "castle", 10, [
        "    ,LLL,        ",
        "   LL o oL       ",
        "   'LLsLL'       ",
        "  _LLLLLLL_      ",
        " L' LLLLL 'L     ",
        "    LL LL        ",
        "    ''  ''       "]),
    ("Stone Gargoyle", "wakes at dusk", "castle", 7, [
        " /\\  ___  /\\     ",
        "/%%\\%o%o%/%%\\    ",
        "%%%%%%%%%%%%%    ",
        " '%%%%%%%%%'     ",
        "   %%%%%%%       ",
        "  %%'   '%%      ",
        " ''       ''     "]),
    ("Marsh Witch", "brews in the mire", "swamp", 5, [
        "     _m_         ",
        "    mmmmm        ",
        "  _mmmmmmm_      ",
        "    (yOy)        ",
        "   mmmmmmm  /    ",
        "  mmmmmmmmm/     ",
        "  mmmmmmmmm      ",
        "  '''''''''      "]),
    ("Mountain Ogre", "hills walk with him", "road", 6, [
        "     _BBB_       ",
        "    BBo oBB      ",
        "    'BnnnB'      ",
        " __BBBBBBBBB__ ! ",
        "BB  BBBBBBB  BB! ",
        "'   BBB BBB   '! ",
        "    BBB BBB      ",
        "    ''' '''      "]),
    ("Black Knight", "none shall pass", "castle", 8, [
        "    _GGG_    t   ",
        "    G-=-G    !   ",
        "    _GGG_    !   ",
        " _GGGGGGGGG__!   ",
        "GG  GGGGG        ",
        "    GG GG        ",
        "    GG GG        ",
        "   ''' '''       "]),
    ("Wraith", "cold as the grave", "night", 11, [
        "     ,ccc,       ",
        "    cc e ec      ",
        "    'ccccc'      ",
        "  _ccccccccc_    ",
        " c' ccccccc 'c   ",
        "    :ccccc:      ",
        "     :ccc:       ",
        "      :::        "]),
    ("Werewolf", "the moon is full", "night", 6, [
        "   ^_   _^       ",
        "   BBoBoBB       ",
        "   'BBnBB'       ",
        " _BBBBBBBBB_     ",
        "B' BBBBBBB 'B    ",
        "v  BBB BBB  v    ",
        "   BBB BBB       ",
        "   v'' ''v       "]),
    ("Vampire Bride", "a kiss to kill", "night", 12, [
        "     _kkk_       ",
        "    kWoWoWk      ",
        "    kWWnWWk      ",
        "   _RRRRRRR_     ",
        "  R' RRRRR 'R    ",
        "    RRRRRRR      ",
        "   RRRRRRRRR     ",
        "   '''''''''     "]),
    ("Night Horror", "it has no name", "night", 13, [
        "  _m_     _m_    ",
        " mmomm___mmomm   ",
        " 'mmmmmmmmmmm'   ",
        "   mmmmmmmmm     ",
        " _mm'mmmmm'mm_   ",
        "m'  mm   mm  'm  ",
        "    ''   ''      "]),
]


def monster_picture(name, motto, kind, fg, art):
    c = Canvas()
    backdrop(c, kind)
    c.art(13, 8, art, LEGEND)
    plate(c, name, motto, fg)
    return c.ansi(12, 21)


def dracula_picture():
    c = Canvas()
    backdrop(c, "night")
    art = [
        "        _kkkkkkk_          ",
        "  _kk  kkWWWWWWWkk  kk_    ",
        " kk'kk kWWoWWWoWWk kk'kk   ",
        "kk  'kkkWWWWWWWWWkkk'  kk  ",
        "k     kkWWWvWvWWWkk     k  ",
        "      kRRRRRRRRRRRk        ",
        "     kkRRRRRRRRRRRkk       ",
        "    kkkkRRRRRRRRRkkkk      ",
    ]
    c.art(13, 4, art, LEGEND)
    c.box(13, 34, 17, 52, 4, 0)
    c.put(14, 37, "The DRACULA", 12)
    c.put(16, 36, "lord of the land", 7)
    c.put(19, 35, "There is no", 8)
    c.put(20, 35, "running from him.", 8)
    return c.ansi(12, 21)


def dead_screen():
    c = Canvas()
    c.put(3, 30, "\xdc" * 19, 8)
    for r in range(4, 13):
        c.put(r, 29, "\xdb" + "\xb2" * 19 + "\xdb", 8)
    c.put(5, 36, "R.I.P.", 15)
    c.put(7, 33, "Here lies a", 7)
    c.put(8, 34, "brave soul", 7)
    c.put(10, 38, "\xc5", 14)
    c.put(13, 20, "\xdf" * 40, 6)
    c.put(14, 18, "\xb1" * 44, 2)
    c.put(16, 22, "You perished at the wrath of a monster.", 12)
    c.put(18, 20, "Half thy experience is lost, and all thy gold", 7)
    c.put(19, 24, "but three pieces is gone to the grave.", 7)
    c.put(21, 29, "Thy journey ends here", 14)
    c.put(22, 31, "...until tomorrow.", 8)
    return c.ansi(1, 22)


def win_screen():
    c = Canvas()
    for col in range(5, 78, 9):
        c.put(2, col, "*", 14)
        c.put(4, col + 4, "\xfa", 15)
    c.box(6, 14, 16, 66, 14, 0)
    c.put(8, 30, "V I C T O R Y !", 14)
    c.put(10, 20, "The Dracula is dust, and the land is free.", 15)
    c.put(12, 22, "Bells ring from London to the mountain;", 7)
    c.put(13, 25, "thy name is sung in every tavern.", 7)
    c.put(15, 32, "Enjoy thy glory", 10)
    c.put(18, 10, "\xdc" * 60, 2)
    c.put(19, 10, "\xb1" * 60, 2)
    return c.ansi(1, 19)


def shop_front(title, sign, goods, fg):
    c = Canvas()
    c.box(3, 15, 19, 65, fg, 0)
    c.put(2, 14, "\xdc" * 53, 4)
    c.put(5, 40 - len(title) // 2, title, 15)
    c.put(7, 40 - len(sign) // 2, sign, 7)
    for i, (row_text, colour_) in enumerate(goods):
        c.put(10 + i, 40 - len(row_text) // 2, row_text, colour_)
    c.put(17, 30, "\xdb\xdb\xb3 door \xb3\xdb\xdb", 6)
    c.put(20, 10, "\xdf" * 60, 8)
    return c.ansi(1, 20)


def rip_scenes():
    return {
        "dead.rip": rip("*", "E", fill(1, 0), bar(0, 0, 639, 349), fill(1, 8), bar(250, 60, 390, 250),
                        colour(15), font(2, 4), text(270, 90, "R.I.P."), colour(4), font(0, 1),
                        text(200, 290, "You perished at the wrath of a monster."),
                        colour(14), text(240, 320, "Thy journey ends here")),
        "win.rip": rip("*", "E", fill(1, 1), bar(0, 0, 639, 349), fill(1, 2), bar(0, 280, 639, 349),
                       colour(14), circle(320, 120, 50), colour(15), font(2, 6),
                       text(170, 200, "VICTORY!"), colour(10), font(0, 1),
                       text(210, 300, "The Dracula is dust. Enjoy thy glory.")),
    }


def main():
    for i, m in enumerate(MONSTERS, start=1):
        write("mon%02d.ans" % i, monster_picture(*m))
    write("drac.ans", dracula_picture())
    write("dead.ans", dead_screen())
    write("win.ans", win_screen())
    write("weap.ans", shop_front("Ye Olde Weapon Smithy", "Steel for every purse",
                                 [("\xc4\xc4\xc4\xc4\xc4\xc5\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd>", 7),
                                  ("Daggers  Swords  Axes  Hammers", 14),
                                  ("Old blades bought back!", 10)], 8))
    write("armor.ans", shop_front("The Armourer", "Mail, plate and shields",
                                  [("\xdb\xdf\xdb   \xdc\xdb\xdc   \xc9\xcd\xbb", 7),
                                   ("Tunics  Mail  Plate  Shields", 14),
                                   ("Fair price for thy old coat", 10)], 7))
    write("item.ans", shop_front("Sundries & Provisions", "For the road ahead",
                                 [("Tents  Compasses  Herbs  Garlic", 14),
                                  ("Keys  Picks  Rope", 14),
                                  ("No haggling.", 10)], 6))
    for name, data in rip_scenes().items():
        write(name, data)


if __name__ == "__main__":
    main()
