// Symbol images: line drawings whose stroke follows the weight asked for,
// and filled forms (".fill") with their marks cut out. All are templates.
#include "platform/ui/art/CatalogueArt.h"

#include <QtMath>

#include <cmath>

namespace kx::ui::art {

namespace {

// A font weight (100–900) that goes with a stroke width.
int weightFor(qreal line)
{
    // Maps widths 0.8 to 3.7 linearly onto weights 100 to 900, so a glyph keeps pace with the
    // strokes beside it. A line of 2.25 gives a share of 0.5 and weight 500; widths beyond either
    // end stay at 100 or 900.
    const qreal share = std::clamp((line - 0.8) / (3.7 - 0.8), 0.0, 1.0);
    return int(std::lround(100 + share * 800));
}

void line(QPainter& p, qreal x1, qreal y1, qreal x2, qreal y2, qreal width)
{
    stroke(p, polygon({{x1, y1}, {x2, y2}}, false), width);
}

// The counterpart of line(): the same segment, but taken out of what is already painted, so it has
// to come after the shape it cuts.
void cutLine(QPainter& p, qreal x1, qreal y1, qreal x2, qreal y2, qreal width)
{
    cutStroke(p, polygon({{x1, y1}, {x2, y2}}, false), width);
}

void dashed(QPainter& p, const QPainterPath& path, qreal width)
{
    // Flat caps keep each dash at its stated length. Round or square caps would add half the width
    // at both ends and, from a width of 1.6 up, close the gaps entirely.
    QPen pen(Qt::black, width, Qt::CustomDashLine, Qt::FlatCap, Qt::RoundJoin);
    // Qt counts dash lengths in pen widths, so dividing by the width keeps dashes 2.2 and gaps 1.6
    // units long at any weight. At width 2 the pattern is 1.1 and 0.8. The width must be above
    // zero.
    pen.setDashPattern({2.2 / width, 1.6 / width});
    p.strokePath(path, pen);
}

// An exclamation mark cut out of a filled shape, centred on x.
void cutExclamation(QPainter& p, qreal x, qreal top, qreal bottom, qreal l)
{
    // The bar follows the line but never gets thinner than 1.6, a floor that applies to lines
    // below about 1.78.
    const qreal w = std::max<qreal>(1.6, l * 0.9);
    cut(p, roundRect(x - w / 2, top, w, bottom - top, w / 2));
    // bottom is where the bar ends, not the whole mark: the dot hangs below it. With w at 1.6 its
    // centre is 2.26 lower and its radius about 0.99, so the mark ends some 3.25 units under
    // bottom, and the shape must have room for that.
    cut(p, circle(x, bottom + w * 0.6 + 1.3, w * 0.62));
}

// The arrowhead of a symbol's arc grows with the line.
qreal symbolArrowHead(qreal line)
{
    // The constant part keeps a visible head on thin lines: a line of 1 gives 2.7, a line of 2
    // gives 3.6.
    return 1.8 + line * 0.9;
}

void eyeShape(QPainter& p, qreal l)
{
    QPainterPath lid;
    lid.moveTo(2, 12);
    // A quadratic curve goes only halfway to its control point, so the lids peak at y 7 and 17,
    // not 2 and 22. The second curve ends where the first began, which closes the outline.
    lid.quadTo(12, 2, 22, 12);
    lid.quadTo(12, 22, 2, 12);
    stroke(p, lid, l);
    fill(p, circle(12, 12, 2.6 + l * 0.4));
}

void magnifier(QPainter& p, qreal l)
{
    stroke(p, circle(10, 10, 7), l);
    // The handle starts about 7.35 from the lens centre, just outside the radius of 7, so its
    // thicker stroke joins the rim without entering the glass. Callers centre their marks on (10,
    // 10), the middle of the lens.
    line(p, 15.2, 15.2, 21, 21, l * 1.4);
}

void gearOutline(QPainter& p, qreal l, int teeth)
{
    // The last argument is 0 here, where gearFilled passes 3.2 * scale; the centre ring is stroked
    // separately below so that it has the same line as the teeth.
    QPainterPath outline = gear(12, 12, 10, 7.9, teeth, 0);
    stroke(p, outline, l * 0.75);
    stroke(p, circle(12, 12, 3), l * 0.75);
}

void gearFilled(QPainter& p, qreal cx, qreal cy, qreal scale, int teeth)
{
    fill(p, gear(cx, cy, 10 * scale, 7.9 * scale, teeth, 3.2 * scale));
}

// Has the signature sym() expects, so it serves directly as the drawing of one symbol and as the
// base of another.
void dashedSquare(QPainter& p, qreal l)
{
    dashed(p, roundRect(3.5, 3.5, 17, 17, 3.5), l);
}

SymbolArt sym(const char* name, std::function<void(QPainter&, qreal)> draw)
{
    return {QString::fromLatin1(name), std::move(draw)};
}

// Signs: in a circle, a triangle, a square or a shield.
QList<SymbolArt> signSymbols()
{
    return {
        sym("info.circle",
            [](QPainter& p, qreal l) {
                stroke(p, circle(12, 12, 9.8), l);
                // The dot grows more slowly than the stem but starts larger: at a line of 2 it is
                // 3 units across against a stem of 2.
                fill(p, circle(12, 7.4, 0.6 + l * 0.45));
                line(p, 12, 11, 12, 17, l);
            }),
        sym("questionmark.circle",
            [](QPainter& p, qreal l) {
                stroke(p, circle(12, 12, 9.8), l);
                fill(p, glyph(QStringLiteral("?"), QRectF(8.5, 6, 7, 12), weightFor(l)));
            }),
        sym("checkmark.circle",
            [](QPainter& p, qreal l) {
                stroke(p, circle(12, 12, 9.8), l);
                stroke(p, polygon({{7.5, 12.5}, {10.8, 15.8}, {16.5, 8.5}}, false), l);
            }),
        sym("person.crop.circle",
            [](QPainter& p, qreal l) {
                stroke(p, circle(12, 12, 9.8), l);
                stroke(p, circle(12, 9.5, 3.3), l);
                QPainterPath shoulders;
                shoulders.moveTo(6, 18.8);
                // The ends lie about 9.07 from the centre, so at ordinary widths they run into the
                // ring's stroke (radius 9.8) and the shoulders look cut off by it.
                shoulders.cubicTo(7.5, 14.5, 16.5, 14.5, 18, 18.8);
                stroke(p, shoulders, l);
            }),
        sym("building.2.crop.circle",
            [](QPainter& p, qreal l) {
                stroke(p, circle(12, 12, 9.8), l);
                stroke(p, roundRect(7, 10, 5, 7, 0.6), l * 0.75);
                // Its left edge, x 12, is also the right edge of the lower building (7 + 5), so
                // the two strokes coincide as one shared wall.
                stroke(p, roundRect(12, 6.5, 5, 10.5, 0.6), l * 0.75);
            }),
        sym("exclamationmark.triangle",
            [](QPainter& p, qreal l) {
                // Inset half a unit on each side compared with the filled triangle below, because
                // a stroke also spreads outwards by half its width. The outlined and filled hearts
                // differ in the same way.
                stroke(p, triangle(QRectF(2, 3, 20, 18), 2), l);
                line(p, 12, 9.5, 12, 14, l);
                fill(p, circle(12, 17.2, 0.5 + l * 0.45));
            }),
        sym("exclamationmark.triangle.fill",
            [](QPainter& p, qreal l) {
                fill(p, triangle(QRectF(1.5, 2.5, 21, 19), 2));
                cutExclamation(p, 12, 8.5, 14.2, l);
            }),
        sym("exclamationmark.square.fill",
            [](QPainter& p, qreal l) {
                fill(p, roundRect(2.5, 2.5, 19, 19, 4.5));
                cutExclamation(p, 12, 6.3, 13.2, l);
            }),
        sym("exclamationmark.shield.fill",
            [](QPainter& p, qreal l) {
                fill(p, shield(QRectF(3.5, 1.5, 17, 21)));
                cutExclamation(p, 12, 6.5, 12.8, l);
            }),
        sym("checkmark.shield.fill",
            [](QPainter& p, qreal l) {
                fill(p, shield(QRectF(3.5, 1.5, 17, 21)));
                // The floor of 1.5 keeps the tick readable in the filled shield when the line is
                // thin.
                cutStroke(p, polygon({{8.2, 11.5}, {11, 14.5}, {16, 8.3}}, false), std::max<qreal>(1.5, l));
            }),
    };
}

// Gears, documents, mail, hearts, folders and other things.
QList<SymbolArt> thingSymbols()
{
    return {
        sym("gearshape", [](QPainter& p, qreal l) { gearOutline(p, l, 8); }),
        sym("gearshape.fill", [](QPainter& p, qreal) { gearFilled(p, 12, 12, 1.0, 8); }),
        sym("gear", [](QPainter& p, qreal) { gearFilled(p, 12, 12, 1.0, 12); }),
        sym("gear.badge.checkmark",
            [](QPainter& p, qreal l) {
                gearFilled(p, 10, 10, 0.85, 12);
                // Clears room for the badge where the gear, reaching to about 18.5, would run into
                // it. It has to come after the gear and before the tick, which would otherwise be
                // erased.
                cut(p, circle(18, 18, 6.5));
                stroke(p, polygon({{14.5, 18}, {17, 20.5}, {21.5, 15}}, false), l);
            }),
        sym("scissors",
            [](QPainter& p, qreal l) {
                stroke(p, circle(7, 17.5, 3), l);
                stroke(p, circle(17, 17.5, 3), l);
                line(p, 9, 15, 17, 2.5, l);
                line(p, 15, 15, 7, 2.5, l);
            }),
        sym("doc",
            [](QPainter& p, qreal l) {
                stroke(p, document(QRectF(5, 2.5, 14, 19), 4.5), l);
                // The fold matches the 4.5 corner given to document(): 19 - 4.5 is 14.5 across,
                // and 2.5 + 4.5 is 7 down. Change the page or the corner and these points must
                // move too.
                stroke(p, polygon({{14.5, 2.5}, {14.5, 7}, {19, 7}}, false), l * 0.8);
            }),
        sym("doc.on.doc",
            [](QPainter& p, qreal l) {
                stroke(p, roundRect(8.5, 2, 12, 15, 2), l);
                // Erases the back sheet wherever the front one covers it, so that the front sheet
                // looks opaque. The same stroke, cut, stroke order serves the clipboard and the
                // overlapping windows.
                cut(p, roundRect(3.5, 7, 12, 15, 2));
                stroke(p, roundRect(3.5, 7, 12, 15, 2), l);
            }),
        sym("doc.on.clipboard",
            [](QPainter& p, qreal l) {
                stroke(p, roundRect(3.5, 4, 13, 17, 2), l);
                fill(p, roundRect(7, 2, 6, 3.5, 1));
                cut(p, roundRect(11, 10, 10, 12.5, 1.6));
                stroke(p, roundRect(11, 10, 10, 12.5, 1.6), l);
            }),
        sym("note.text",
            [](QPainter& p, qreal l) {
                stroke(p, roundRect(3, 3, 18, 18, 3), l);
                for (const auto& [y, x2] : {std::pair{9.0, 17.0}, std::pair{13.0, 17.0}, std::pair{17.0, 13.0}})
                    line(p, 7, y, x2, y, l * 0.8);
            }),
        sym("mail",
            [](QPainter& p, qreal l) {
                stroke(p, roundRect(2.5, 5, 19, 14, 2.5), l);
                stroke(p, polygon({{3.5, 6.5}, {12, 13}, {20.5, 6.5}}, false), l);
            }),
        sym("heart", [](QPainter& p, qreal l) { stroke(p, heart(QRectF(2.5, 4, 19, 17)), l); }),
        sym("heart.fill", [](QPainter& p, qreal) { fill(p, heart(QRectF(2, 3.5, 20, 18))); }),
        sym("folder", [](QPainter& p, qreal l) { stroke(p, folder(QRectF(2.5, 4.5, 19, 15)), l); }),
        sym("lightbulb",
            [](QPainter& p, qreal l) {
                QPainterPath bulb;
                bulb.moveTo(9.5, 16);
                bulb.lineTo(9.5, 14.5);
                // Qt measures angles anticlockwise from three o'clock. Starting at 235, lower
                // left, a sweep of -290 runs clockwise over the top to -55, lower right, leaving
                // 70 degrees open for the neck. arcTo also draws the straight lead-in from the
                // current point.
                bulb.arcTo(QRectF(6, 2.5, 12, 12), 235, -290);
                bulb.lineTo(14.5, 16);
                bulb.closeSubpath();
                stroke(p, bulb, l);
                line(p, 9.5, 18.5, 14.5, 18.5, l);
                line(p, 10.5, 21.2, 13.5, 21.2, l);
            }),
        // The vendor's logo: a neutral mark of our own.
        sym("applelogo",
            [](QPainter& p, qreal) {
                fill(p, circle(12, 12, 10));
                cut(p, polygon({{12, 4.5}, {13.7, 10.3}, {19.5, 12}, {13.7, 13.7}, {12, 19.5}, {10.3, 13.7}, {4.5, 12}, {10.3, 10.3}}));
            }),
    };
}

// Squares, rectangles, windows and magnifying glasses.
QList<SymbolArt> shapeSymbols()
{
    return {
        sym("squareshape", [](QPainter& p, qreal l) { stroke(p, roundRect(3.5, 3.5, 17, 17, 3.5), l); }),
        sym("squareshape.squareshape.dashed",
            [](QPainter& p, qreal l) {
                dashed(p, roundRect(2, 2, 20, 20, 4), l);
                stroke(p, roundRect(6.5, 6.5, 11, 11, 2.5), l);
            }),
        sym("square.dashed", dashedSquare),
        sym("questionmark.square.dashed",
            [](QPainter& p, qreal l) {
                dashedSquare(p, l);
                fill(p, glyph(QStringLiteral("?"), QRectF(8.8, 7, 6.4, 10), weightFor(l)));
            }),
        sym("square.grid.3x2",
            [](QPainter& p, qreal l) {
                for (qreal x : {2.5, 9.5, 16.5})
                    for (qreal y : {6.0, 13.0})
                        stroke(p, roundRect(x, y, 5, 5, 1), l * 0.7);
            }),
        sym("square.and.pencil",
            [](QPainter& p, qreal l) {
                QPainterPath box;
                // The path starts mid-top, runs left, down, right and up, and stops at (19.5, 12)
                // unclosed. The missing top right corner is where the pencil stroke passes.
                box.moveTo(12, 4.5);
                box.lineTo(6, 4.5);
                box.quadTo(3.5, 4.5, 3.5, 7);
                box.lineTo(3.5, 18);
                box.quadTo(3.5, 20.5, 6, 20.5);
                box.lineTo(17, 20.5);
                box.quadTo(19.5, 20.5, 19.5, 18);
                box.lineTo(19.5, 12);
                stroke(p, box, l);
                line(p, 10, 14, 20, 4, l * 1.2);
            }),
        sym("square.and.line.vertical.and.square",
            [](QPainter& p, qreal l) {
                stroke(p, roundRect(2, 7, 7, 10, 1.5), l);
                stroke(p, roundRect(15, 7, 7, 10, 1.5), l);
                line(p, 12, 3, 12, 21, l);
            }),
        sym("square.and.arrow.down",
            [](QPainter& p, qreal l) {
                // The tray stays open between x 8 and 16 so that the arrow's shaft can enter from
                // above; the arrowhead's tip then meets the end of the shaft at (12, 15).
                stroke(p, polygon({{8, 9}, {5, 9}, {5, 21}, {19, 21}, {19, 9}, {16, 9}}, false), l);
                line(p, 12, 2.5, 12, 15, l);
                stroke(p, polygon({{8, 11}, {12, 15}, {16, 11}}, false), l);
            }),
        sym("cursorarrow.and.square.on.square.dashed",
            [](QPainter& p, qreal l) {
                dashed(p, roundRect(2, 2, 13, 13, 2.2), l);
                stroke(p, roundRect(6, 6, 13, 13, 2.2), l);
                const QPainterPath arrow = polygon({{12.5, 11}, {12.5, 22.5}, {15.3, 19.8}, {17.3, 23.5}, {19, 22.7}, {17.1, 19}, {21, 18.8}});
                // Clears a margin of 1.1 units, half of 2.2, around the pointer so that it stands
                // apart from the squares. Lines left inside the outline don't matter, since the
                // fill covers them.
                cutStroke(p, arrow, 2.2);
                fill(p, arrow);
            }),
        sym("rectangle.portrait.arrowtriangle.2.inward",
            [](QPainter& p, qreal l) {
                stroke(p, roundRect(7.5, 3, 9, 18, 2), l);
                // The triangles mirror each other about x 12, and their tips at 5 and 19 stop
                // short of the frame at 7.5 and 16.5. The outward version swaps tip and base
                // within the same span.
                fill(p, polygon({{0.8, 8.5}, {5, 12}, {0.8, 15.5}}));
                fill(p, polygon({{23.2, 8.5}, {19, 12}, {23.2, 15.5}}));
            }),
        sym("rectangle.portrait.arrowtriangle.2.outward",
            [](QPainter& p, qreal l) {
                stroke(p, roundRect(7.5, 3, 9, 18, 2), l);
                fill(p, polygon({{5, 8.5}, {0.8, 12}, {5, 15.5}}));
                fill(p, polygon({{19, 8.5}, {23.2, 12}, {19, 15.5}}));
            }),
        sym("plus.magnifyingglass",
            [](QPainter& p, qreal l) {
                magnifier(p, l);
                line(p, 7, 10, 13, 10, l * 0.9);
                line(p, 10, 7, 10, 13, l * 0.9);
            }),
        sym("minus.magnifyingglass",
            [](QPainter& p, qreal l) {
                magnifier(p, l);
                line(p, 7, 10, 13, 10, l * 0.9);
            }),
        sym("1.magnifyingglass",
            [](QPainter& p, qreal l) {
                magnifier(p, l);
                fill(p, glyph(QStringLiteral("1"), QRectF(7.5, 6.5, 5, 7), weightFor(l)));
            }),
        sym("macwindow.on.rectangle",
            [](QPainter& p, qreal l) {
                stroke(p, roundRect(7, 3, 15, 12, 2), l);
                cut(p, roundRect(2, 9, 15, 12, 2));
                stroke(p, roundRect(2, 9, 15, 12, 2), l);
                line(p, 2, 13, 17, 13, l * 0.8);
            }),
    };
}

// Lists, stacks, arrows and the rest.
QList<SymbolArt> listSymbols()
{
    return {
        sym("list.triangle",
            [](QPainter& p, qreal l) {
                for (qreal y : {6.0, 12.0, 18.0}) {
                    // Each marker is centred on its row: for y 6 it spans 3.8 to 8.2 with the tip
                    // at 6, level with the line beside it.
                    fill(p, polygon({{2.5, y - 2.2}, {6.5, y}, {2.5, y + 2.2}}));
                    line(p, 10, y, 21, y, l);
                }
            }),
        sym("lock.rectangle.stack",
            [](QPainter& p, qreal l) {
                line(p, 6.5, 3, 17.5, 3, l * 0.8);
                line(p, 4.5, 6, 19.5, 6, l * 0.8);
                fill(p, roundRect(3, 8.5, 18, 13.5, 2.5));
                QPainterPath shackle;
                shackle.moveTo(10, 14.5);
                shackle.lineTo(10, 13);
                // Half a turn clockwise from (10, 13) over the top to (14, 13), which joins the
                // two legs of the shackle.
                shackle.arcTo(QRectF(10, 11, 4, 4), 180, -180);
                shackle.lineTo(14, 14.5);
                cutStroke(p, shackle, 1.3);
                // The lock's body starts at 14.3, slightly above the ends of the shackle at 14.5,
                // so the two cuts merge into one padlock. Neither follows the line weight.
                cut(p, roundRect(8.8, 14.3, 6.4, 5, 1));
            }),
        sym("arrow.counterclockwise", [](QPainter& p, qreal l) { arcArrow(p, 12, 12.5, 8, -150, 300, l, symbolArrowHead(l)); }),
        sym("arrow.triangle.2.circlepath",
            [](QPainter& p, qreal l) {
                // The two arcs start 180 degrees apart and span 150 each, which leaves two equal
                // openings of 30 degrees.
                arcArrow(p, 12, 12, 8, 200, -150, l, symbolArrowHead(l));
                arcArrow(p, 12, 12, 8, 20, -150, l, symbolArrowHead(l));
            }),
        sym("eye.slash",
            [](QPainter& p, qreal l) {
                eyeShape(p, l);
                // Clears a band 2.6 lines wide before the slash fills its middle line, leaving 0.8
                // of a line empty on either side. Drawn in the other order, the cut would remove
                // the slash.
                cutLine(p, 4, 3, 20, 21, l * 2.6);
                line(p, 4, 3, 20, 21, l);
            }),
        sym("safari",
            [](QPainter& p, qreal l) {
                stroke(p, circle(12, 12, 9.8), l);
                fill(p, polygon({{16.5, 7.5}, {13.4, 13.4}, {7.5, 16.5}, {10.6, 10.6}}));
            }),
        sym("ladybug",
            [](QPainter& p, qreal l) {
                stroke(p, circle(12, 14, 7), l);
                QPainterPath head;
                // Places the pen at the start of the arc; without it arcTo would draw a line there
                // from the origin. The arc then runs from 20 to 160 degrees, over the top of the
                // head.
                head.arcMoveTo(QRectF(8.5, 3.5, 7, 7), 20);
                head.arcTo(QRectF(8.5, 3.5, 7, 7), 20, 140);
                stroke(p, head, l);
                line(p, 12, 7, 12, 21, l * 0.8);
                for (const QPointF& dot : {QPointF(8.8, 12), QPointF(15.2, 12), QPointF(9, 16.5), QPointF(15, 16.5)})
                    fill(p, circle(dot.x(), dot.y(), 1.1));
            }),
    };
}

} // namespace

const QList<SymbolArt>& symbols()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. C++ guarantees that concurrent first calls initialise it once. A new group of
    // symbols has to be added to this sum to appear in the list.
    static const QList<SymbolArt> list = signSymbols() + thingSymbols() + shapeSymbols() + listSymbols();
    return list;
}

} // namespace kx::ui::art
