"""A small CP437 canvas that writes ANSI screens the way the game shows them.

Every line of a screen file starts by positioning the cursor (ESC[row;colH)
and skips runs of blanks with ESC[nC, so it paints only where it draws. The
file opens with ESC[s (save cursor): the door sends a file holding that
sequence (or a bare cursor move) in one piece instead of paging it.

Bytes below 32 are glyphs on a PC but control codes to a board that turns
CP437 into UTF-8, which drops them; whatever follows one on its row is
positioned absolutely, so nothing else moves when a terminal drops it."""

ESC = "\x1b"
# PC colour -> (bold, ANSI colour digit)
_PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]


class Canvas:
    def __init__(self, rows=25, cols=80):
        self.rows, self.cols = rows, cols
        self.cells = [[None] * cols for _ in range(rows)]  # (byte, fg, bg) or None

    # Bytes every terminal acts on rather than draws (NUL, BEL, BS, TAB, LF,
    # FF, CR, ESC): a picture must not hold them.
    CONTROLS = {0, 7, 8, 9, 10, 12, 13, 27}

    def put(self, row, col, text, fg=7, bg=0):
        """Writes text (str of CP437 code points < 256, or bytes) at 1-based row/col."""
        data = text.encode("latin-1") if isinstance(text, str) else text
        for b in data:
            if b in self.CONTROLS:
                raise ValueError(f"control byte {b} in a picture at row {row}")
        for i, b in enumerate(data):
            c = col + i
            if 1 <= row <= self.rows and 1 <= c <= self.cols:
                self.cells[row - 1][c - 1] = (b, fg, bg)

    def fill(self, row, col, height, width, byte, fg=7, bg=0):
        for r in range(row, row + height):
            self.put(r, col, bytes([byte]) * width, fg, bg)

    def box(self, top, left, bottom, right, fg=9, bg=0, double=True):
        h, v, tl, tr, bl, br = (0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC) if double else \
                               (0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9)
        self.put(top, left, bytes([tl]) + bytes([h]) * (right - left - 1) + bytes([tr]), fg, bg)
        self.put(bottom, left, bytes([bl]) + bytes([h]) * (right - left - 1) + bytes([br]), fg, bg)
        for r in range(top + 1, bottom):
            self.put(r, left, bytes([v]), fg, bg)
            self.put(r, right, bytes([v]), fg, bg)

    def art(self, row, col, lines, legend, default=(7, 0)):
        """Draws lines of text; legend maps a character to (byte, fg, bg).
        A blank leaves the cell untouched."""
        for i, line in enumerate(lines):
            for j, ch in enumerate(line):
                if ch == " ":
                    continue
                byte, fg, bg = legend.get(ch, (ord(ch), default[0], default[1]))
                self.put(row + i, col + j, bytes([byte]), fg, bg)

    def ansi(self, first_row=1, last_row=None):
        last_row = last_row or self.rows
        out = bytearray(f"{ESC}[s".encode())
        current = None
        for r in range(first_row, last_row + 1):
            row = self.cells[r - 1]
            painted = [c for c in range(self.cols) if row[c] is not None]
            if not painted:
                continue
            first = painted[0]
            out += f"{ESC}[{r};{first + 1}H".encode()
            c = first
            last = painted[-1]
            lost = False  # the last glyph may not have reached the screen
            while c <= last:
                if row[c] is None:
                    run = c
                    while run <= last and row[run] is None:
                        run += 1
                    out += (f"{ESC}[{r};{run + 1}H" if lost else f"{ESC}[{run - c}C").encode()
                    lost = False
                    c = run
                    continue
                if lost:
                    out += f"{ESC}[{r};{c + 1}H".encode()
                b, fg, bg = row[c]
                if (fg, bg) != current:
                    bold = "1;" if fg >= 8 else ""
                    out += f"{ESC}[0;{bold}3{_PC_TO_ANSI[fg & 7]};4{_PC_TO_ANSI[bg & 7]}m".encode()
                    current = (fg, bg)
                out.append(b)
                lost = b < 32
                c += 1
            out += b"\r\n"
        out += f"{ESC}[0m".encode()
        return bytes(out)
