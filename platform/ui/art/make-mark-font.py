#!/usr/bin/env python3
"""Makes the program's mark font and writes it as a C++ source.

The font has two glyphs. At U+F8FF: the image catalogue's neutral vendor mark
(the "applelogo" symbol of SymbolArt.cpp: a disc with a four-pointed star cut
out of it). Texts of the system hold that private-use character; no font on
the machines we run on draws it, so the look registers this one as every UI
font's fallback. At U+24D8: the circled small i that captions use as an
information sign ("ⓘ These entitlements must match ..."), which the UI
fonts and their fallbacks here lack.

usage: make-mark-font.py <out.cpp> [<out.ttf>]
"""
import math
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

FAMILY = "Kestrix Marks"
UNITS_PER_EM = 1000
ASCENT, DESCENT = 905, 212  # the UI fonts' own, so a line keeps its height
# The symbol is drawn on a 24-unit grid; its disc has radius 10 about (12, 12).
SCALE = 34.0
ADVANCE = round(24 * SCALE)
CENTRE_Y = round(10 * SCALE)  # the disc sits on the baseline
# A fixed date keeps the output the same from build to build (2020-01-01).
TIMESTAMP = 3660681600


def point(x, y):
    """A point of the 24-unit symbol grid (y down) in font units (y up)."""
    return (round(ADVANCE / 2 + (x - 12) * SCALE), round(CENTRE_Y - (y - 12) * SCALE))


def mark_glyph():
    pen = TTGlyphPen(None)
    # The disc: eight quadratic arcs, clockwise (TrueType's outer direction).
    radius = 10.0
    steps = 8
    control = radius / math.cos(math.pi / steps)

    def on_circle(k, r):
        # k counts sixteenths of a turn from the top, clockwise.
        angle = math.pi / 2 - k * 2 * math.pi / (2 * steps)
        return point(12 + r * math.cos(angle), 12 - r * math.sin(angle))

    pen.moveTo(on_circle(0, radius))
    for k in range(steps):
        pen.qCurveTo(on_circle(2 * k + 1, control), on_circle(2 * k + 2, radius))
    pen.closePath()
    # The star, counter-clockwise: a hole in the disc.
    star = [(12, 4.5), (13.7, 10.3), (19.5, 12), (13.7, 13.7), (12, 19.5), (10.3, 13.7), (4.5, 12), (10.3, 10.3)]
    # The list runs clockwise (top, then right): walk it backwards.
    star.reverse()
    pen.moveTo(point(*star[0]))
    for x, y in star[1:]:
        pen.lineTo(point(x, y))
    pen.closePath()
    return pen.glyph()


def circle(pen, radius, clockwise, centre=(12, 12)):
    """A circle of the symbol grid as eight quadratic arcs."""
    steps = 8
    control = radius / math.cos(math.pi / steps)

    def on(k, r):
        # k counts sixteenths of a turn from the top.
        turn = k * 2 * math.pi / (2 * steps)
        angle = math.pi / 2 - (turn if clockwise else -turn)
        return point(centre[0] + r * math.cos(angle), centre[1] - r * math.sin(angle))

    pen.moveTo(on(0, radius))
    for k in range(steps):
        pen.qCurveTo(on(2 * k + 1, control), on(2 * k + 2, radius))
    pen.closePath()


def info_glyph():
    """U+24D8: a ring with a small i in it, on the mark's disc of radius 10."""
    pen = TTGlyphPen(None)
    circle(pen, 10.0, clockwise=True)
    circle(pen, 8.6, clockwise=False)  # the ring's hole
    circle(pen, 1.35, clockwise=True, centre=(12, 7.6))  # the dot
    # The stem, clockwise in font units (y up): top left, top right, ...
    left, right, top, bottom = 10.9, 13.1, 10.4, 17.2
    pen.moveTo(point(left, top))
    pen.lineTo(point(right, top))
    pen.lineTo(point(right, bottom))
    pen.lineTo(point(left, bottom))
    pen.closePath()
    return pen.glyph()


def build():
    builder = FontBuilder(UNITS_PER_EM, isTTF=True)
    builder.setupGlyphOrder([".notdef", "mark", "info"])
    builder.setupCharacterMap({0xF8FF: "mark", 0x24D8: "info"})
    empty = TTGlyphPen(None).glyph()
    builder.setupGlyf({".notdef": empty, "mark": mark_glyph(), "info": info_glyph()})
    left_bearing = point(2, 12)[0]
    builder.setupHorizontalMetrics({".notdef": (ADVANCE, 0), "mark": (ADVANCE, left_bearing), "info": (ADVANCE, left_bearing)})
    builder.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT)
    builder.setupNameTable({"familyName": FAMILY, "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=ASCENT, sTypoDescender=-DESCENT, usWinAscent=ASCENT, usWinDescent=DESCENT)
    builder.setupPost()
    builder.updateHead(created=TIMESTAMP, modified=TIMESTAMP)
    return builder.font


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    font = build()
    if len(argv) == 3:
        font.save(argv[2])
    from io import BytesIO

    data = BytesIO()
    font.save(data)
    blob = data.getvalue()
    lines = [", ".join(str(b) for b in blob[i:i + 24]) for i in range(0, len(blob), 24)]
    source = (
        "// Made by platform/ui/art/make-mark-font.py at build time; not edited by hand.\n"
        '#include "platform/ui/art/MarkFont.h"\n\n'
        "namespace kx::ui {\n"
        f"const char kMarkFontFamily[] = \"{FAMILY}\";\n"
        f"const unsigned char kMarkFont[] = {{\n    " + ",\n    ".join(lines) + "};\n"
        f"const std::size_t kMarkFontSize = {len(blob)};\n"
        "} // namespace kx::ui\n"
    )
    with open(argv[1], "w", encoding="ascii") as out:
        out.write(source)


if __name__ == "__main__":
    main(sys.argv)
