// Named images, classic type-code icons, the security interface bundle's
// certificate and keychain pictures and the CoreTypes resources. Full-colour
// pictures come from the Adwaita theme where it has a fitting one (folders,
// places, devices) and are drawn here otherwise; template pictures are drawn
// here, in black.
#include "platform/ui/art/CatalogueArt.h"

namespace kx::ui::art {

namespace {

using Kind = ImageCatalogue::Kind;

// These sizes are the natural size stored with an entry. The drawings keep to one grid centred on
// 12,12 whatever the size, so a drawing can serve entries of different sizes.
const QSizeF kIcon(32, 32);
const QSizeF kSmall(16, 16);

// Full-colour pictures.

void caution(QPainter& p)
{
    const QPainterPath shape = triangle(QRectF(1.5, 2, 21, 19.5), 2.4);
    fill(p, shape, vertical(QColor(0xFF, 0xD9, 0x52), QColor(0xF2, 0xB1, 0x00), 2, 21.5));
    stroke(p, shape, 0.6, QColor(0xC2, 0x8A, 0x00));
    // The bar ends at 15.6 and the dot starts at 18.1 − 1.3 = 16.8, which leaves a gap of 1.2.
    // Both are centred on x = 12.
    fill(p, roundRect(10.9, 8, 2.2, 7.6, 1.1), QColor(0x3B, 0x2C, 0x00));
    fill(p, circle(12, 18.1, 1.3), QColor(0x3B, 0x2C, 0x00));
}

void info(QPainter& p)
{
    fill(p, circle(12, 12, 10.5), vertical(QColor(0x5C, 0xAE, 0xFF), QColor(0x0B, 0x67, 0xD8), 1.5, 22.5));
    fill(p, circle(12, 7.2, 1.6), Qt::white);
    fill(p, roundRect(10.8, 10, 2.4, 8.6, 1.1), Qt::white);
}

// One base colour gives the whole dot: 25 % lighter at the top, the colour itself at the bottom
// and a darker rim. The gradient runs from 4.5 to 19.5, which is 12 ± 7.5, so a new radius needs
// new gradient ends.
void statusDot(QPainter& p, const QColor& color)
{
    fill(p, circle(12, 12, 7.5), vertical(color.lighter(125), color, 4.5, 19.5));
    stroke(p, circle(12, 12, 7.5), 0.7, color.darker(135));
    QPainterPath shine;
    shine.addEllipse(QRectF(8, 5.6, 8, 4.4));
    fill(p, shine, QColor(255, 255, 255, 90));
}

void statusNone(QPainter& p)
{
    fill(p, circle(12, 12, 7.5), QColor(0xE4, 0xE4, 0xE6));
    // The ring's radius of 7.1 plus half its width of 1.2 reaches 7.7, close to the 7.85 of
    // statusDot(), so a row of marks looks even.
    stroke(p, circle(12, 12, 7.1), 1.2, QColor(0x9A, 0x9A, 0x9E));
}

// The flat marks tell their state by shape as well as by colour.
void unavailableFlat(QPainter& p)
{
    fill(p, circle(12, 12, 8), QColor(0xEE, 0x45, 0x39));
    stroke(p, polygon({{8.8, 8.8}, {15.2, 15.2}}, false), 2, Qt::white);
    stroke(p, polygon({{15.2, 8.8}, {8.8, 15.2}}, false), 2, Qt::white);
}

void partiallyAvailableFlat(QPainter& p)
{
    const QColor yellow(0xE9, 0xA8, 0x00);
    stroke(p, circle(12, 12, 7.2), 1.6, yellow);
    QPainterPath half;
    half.moveTo(12, 4.8);
    // Qt counts arc angles counter-clockwise from three o'clock, so 90 with a sweep of 180 goes
    // from the top over the left side to the bottom. The box is 12 ± 7.2, and closing the path
    // adds the straight edge down the middle; the left half gets filled.
    half.arcTo(QRectF(4.8, 4.8, 14.4, 14.4), 90, 180);
    half.closeSubpath();
    fill(p, half, yellow);
}

// The caller chooses the tile's colours, the gear's stay fixed. NSAdvanced and ToolbarAdvanced
// pass the same pair, so a change to one has to be made in the other to keep them alike.
void gearTile(QPainter& p, const QColor& top, const QColor& bottom)
{
    fill(p, roundRect(1, 1, 22, 22, 5), vertical(top, bottom, 1, 23));
    fill(p, gear(12, 12, 8.2, 6.4, 10, 2.8), vertical(QColor(0xFA, 0xFA, 0xFB), QColor(0xCB, 0xCF, 0xD6), 4, 20));
}

// A person on a grey disc, scaled into the box.
void avatar(QPainter& p, const QRectF& box)
{
    // save() and restore() keep the transform and the clip from leaking into what the caller draws
    // next, as the icons with two avatars or a badge rely on.
    p.save();
    // Moving before scaling keeps the offset in the caller's units; the other way round it would
    // be scaled along with the drawing.
    p.translate(box.topLeft());
    p.scale(box.width() / kGrid, box.height() / kGrid);
    const QPainterPath disc = circle(12, 12, 11);
    fill(p, disc, vertical(QColor(0xB4, 0xBA, 0xC4), QColor(0x7E, 0x86, 0x93), 1, 23));
    p.setClipPath(disc);
    fill(p, circle(12, 9.5, 4.4), QColor(0xF7, 0xF8, 0xFA));
    QPainterPath body;
    // The ellipse reaches down to 29 while the disc ends at 23; the clip trims it into shoulders.
    body.addEllipse(QRectF(4, 15, 16, 14));
    fill(p, body, QColor(0xF7, 0xF8, 0xFA));
    // The clip has to go before the rim is stroked, or the outer half of the 0.6 line would be
    // lost.
    p.setClipping(false);
    stroke(p, disc, 0.6, QColor(0x6A, 0x72, 0x7E));
    p.restore();
}

void neutralMark(QPainter& p, const QColor& color)
{
    fill(p, circle(12, 12, 10), color);
    // Eight points alternate between tips 7.5 from the centre and inner corners offset by 1.7 on
    // both axes, which makes a four-pointed star. It is cut after the disc it is taken from.
    cut(p, polygon({{12, 4.5}, {13.7, 10.3}, {19.5, 12}, {13.7, 13.7}, {12, 19.5}, {10.3, 13.7}, {4.5, 12}, {10.3, 10.3}}));
}

void globe(QPainter& p, const QRectF& box)
{
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / kGrid, box.height() / kGrid);
    fill(p, circle(12, 12, 10.5), vertical(QColor(0x62, 0xB6, 0xFF), QColor(0x17, 0x6C, 0xD6), 1.5, 22.5));
    const QColor line(255, 255, 255, 200);
    QPainterPath meridians;
    meridians.addEllipse(QRectF(7, 1.5, 10, 21));
    meridians.moveTo(12, 1.5);
    meridians.lineTo(12, 22.5);
    // At 3.5 above and below the centre the circle is √(10.5² − 3.5²) ≈ 9.9 wide to each side, so
    // lines from 2.2 to 21.8 stop just inside the edge. Moving a line means working out its ends
    // again.
    meridians.moveTo(2.2, 8.5);
    meridians.lineTo(21.8, 8.5);
    meridians.moveTo(2.2, 15.5);
    meridians.lineTo(21.8, 15.5);
    stroke(p, meridians, 0.9, line);
    stroke(p, circle(12, 12, 10.5), 0.6, QColor(0x0E, 0x55, 0xAE));
    p.restore();
}

void padlock(QPainter& p)
{
    QPainterPath shackle;
    shackle.moveTo(7.5, 11);
    shackle.lineTo(7.5, 7.5);
    // From the left leg at 180 degrees a sweep of −180 goes clockwise over the top and ends at
    // 16.5,7.5, above the right leg. The legs run down to 11 and the body starts at 10, so the
    // body, drawn later, hides their ends.
    shackle.arcTo(QRectF(7.5, 3, 9, 9), 180, -180);
    shackle.lineTo(16.5, 11);
    stroke(p, shackle, 2.4, QColor(0x8B, 0x90, 0x99));
    fill(p, roundRect(4.5, 10, 15, 12, 2.2), vertical(QColor(0xF7, 0xCD, 0x4D), QColor(0xD4, 0x95, 0x12), 10, 22));
    stroke(p, roundRect(4.5, 10, 15, 12, 2.2), 0.6, QColor(0xA8, 0x73, 0x08));
    cut(p, circle(12, 15, 1.6));
    cut(p, roundRect(11.3, 15, 1.4, 4, 0.6));
}

void ladybug(QPainter& p)
{
    // The legs come first so the body covers their middles. Each pass draws two lines that cross
    // at x = 12, which leaves two feet 2 apart on either side.
    for (qreal y : {10.0, 14.0, 18.0}) {
        stroke(p, polygon({{3, y - 1}, {21, y + 1}}, false), 1, QColor(0x22, 0x22, 0x22));
        stroke(p, polygon({{21, y - 1}, {3, y + 1}}, false), 1, QColor(0x22, 0x22, 0x22));
    }
    fill(p, circle(12, 6.5, 4), QColor(0x1F, 0x1F, 0x22));
    fill(p, circle(12, 14, 8), vertical(QColor(0xF2, 0x4B, 0x3C), QColor(0xBF, 0x1E, 0x12), 6, 22));
    stroke(p, polygon({{12, 6}, {12, 22}}, false), 0.9, QColor(0x1F, 0x1F, 0x22));
    for (const QPointF& dot : {QPointF(8, 11), QPointF(16, 11), QPointF(7.5, 16), QPointF(16.5, 16), QPointF(10, 19.5), QPointF(14, 19.5)})
        fill(p, circle(dot.x(), dot.y(), 1.5), QColor(0x1F, 0x1F, 0x22));
}

// The rosette colour is the one thing a caller picks; the shades of ribbon, seal and rim derive
// from it by percentage.
void certificate(QPainter& p, const QColor& rosette)
{
    const QPainterPath paper = roundRect(1.5, 3.5, 21, 15.5, 1.5);
    fill(p, paper, vertical(QColor(0xFF, 0xFF, 0xFF), QColor(0xEC, 0xEE, 0xF2), 3.5, 19));
    stroke(p, paper, 0.7, QColor(0x98, 0xA1, 0xAD));
    stroke(p, roundRect(3, 5, 18, 12.5, 0.8), 0.4, QColor(0xC3, 0xCA, 0xD3));
    // The lines grow shorter towards the bottom to stay clear of the seal, which starts at 16.4 −
    // 3.8 = 12.6; the lowest line ends at 11.5.
    for (const auto& [x1, y, x2] : {std::tuple{5.0, 8.0, 16.0}, std::tuple{5.0, 11.0, 13.5}, std::tuple{5.0, 14.0, 11.5}})
        stroke(p, polygon({{x1, y}, {x2, y}}, false), 1, QColor(0xB0, 0xB8, 0xC3));
    fill(p, polygon({{14.8, 15.5}, {13.8, 22.5}, {16.4, 20.8}, {19, 22.5}, {18, 15.5}}), rosette.darker(130));
    fill(p, circle(16.4, 14.5, 3.8), vertical(rosette.lighter(130), rosette, 10.7, 18.3));
    stroke(p, circle(16.4, 14.5, 3.8), 0.5, rosette.darker(140));
}

void crossBadge(QPainter& p)
{
    // Drawn over a finished picture in its lower right corner; the white rim sets the disc off
    // from whatever lies below.
    fill(p, circle(18, 18, 5.5), vertical(QColor(0xFF, 0x5C, 0x50), QColor(0xD2, 0x24, 0x18), 12.5, 23.5));
    stroke(p, circle(18, 18, 5.5), 0.8, Qt::white);
    stroke(p, polygon({{15.8, 15.8}, {20.2, 20.2}}, false), 1.5, Qt::white);
    stroke(p, polygon({{20.2, 15.8}, {15.8, 20.2}}, false), 1.5, Qt::white);
}

void certificateStack(QPainter& p, int count, const QColor& rosette)
{
    // Counting down draws the rear sheets first and the front one last. For a count of 3 the
    // offsets are 3.2,−1.6, then 1.6,0, then 0,1.6, so the stack is centred vertically and leans
    // to the right. Only the front sheet is drawn in full, as the others show little more than
    // their edges.
    for (int i = count - 1; i >= 0; --i) {
        p.save();
        p.translate(i * 1.6, -i * 1.6 + (count - 1) * 0.8);
        // These three calls shrink the sheet about 12,12 instead of the origin: the left edge at
        // 1.5 moves to 12 − 10.5 × 0.86 = 2.97.
        p.translate(12, 12);
        p.scale(0.86, 0.86);
        p.translate(-12, -12);
        if (i > 0) {
            const QPainterPath paper = roundRect(1.5, 3.5, 21, 15.5, 1.5);
            fill(p, paper, QColor(0xE2, 0xE5, 0xEA));
            stroke(p, paper, 0.7, QColor(0x98, 0xA1, 0xAD));
        } else {
            certificate(p, rosette);
        }
        p.restore();
    }
}

void key(QPainter& p)
{
    // Head, shaft and teeth share one gradient so their tones meet without a seam. The teeth start
    // at 13, inside the shaft that ends at 13.8, and overlap it for the same reason.
    const QLinearGradient gold = vertical(QColor(0xF9, 0xD5, 0x5C), QColor(0xC9, 0x8A, 0x0E), 6, 18);
    stroke(p, circle(6.5, 6.5, 4), 1.2, QColor(0x9C, 0xA3, 0xAE));
    fill(p, circle(8.5, 12.5, 5.5), gold);
    fill(p, roundRect(12, 11.2, 10.5, 2.6, 0.8), gold);
    fill(p, roundRect(17, 13, 1.8, 3.4, 0.4), gold);
    fill(p, roundRect(20, 13, 1.8, 2.6, 0.4), gold);
    cut(p, circle(7, 12.5, 1.9));
}

void notifications(QPainter& p)
{
    fill(p, roundRect(1, 1, 22, 22, 5), vertical(QColor(0xFF, 0x6E, 0x62), QColor(0xDC, 0x33, 0x27), 1, 23));
    fill(p, roundRect(4.5, 5.5, 15, 5.5, 1.6), Qt::white);
    fill(p, roundRect(4.5, 13, 15, 5.5, 1.6), QColor(255, 255, 255, 200));
}

void clock(QPainter& p)
{
    fill(p, circle(12, 12, 10), vertical(QColor(0xFF, 0xFF, 0xFF), QColor(0xE6, 0xE8, 0xEC), 2, 22));
    stroke(p, circle(12, 12, 10), 1.2, QColor(0x6E, 0x75, 0x80));
    // One line with its bend at the centre draws both hands: 6.5 long to twelve o'clock, about 5.1
    // long towards four.
    stroke(p, polygon({{12, 5.5}, {12, 12}, {16.5, 14.5}}, false), 1.6, QColor(0x2C, 0x31, 0x38));
}

// A can drawn in outline, lid, handle and ribs: tinted as a silhouette (the
// way lists show it in their text colour) it keeps its shape, where the
// theme's full-colour can would come out as one block of ink.
void trashCan(QPainter& p)
{
    const QColor ink(0x4A, 0x50, 0x58);
    stroke(p, polygon({{3.5, 6}, {20.5, 6}}, false), 1.8, ink);
    stroke(p, polygon({{9, 6}, {9.5, 3}, {14.5, 3}, {15, 6}}, false), 1.5, ink);
    stroke(p, polygon({{5.5, 8.5}, {6.8, 21}, {17.2, 21}, {18.5, 8.5}}, false), 1.8, ink);
    for (qreal x : {9.7, 14.3})
        stroke(p, polygon({{x, 10.5}, {x, 18}}, false), 1.4, ink);
}

void compose(QPainter& p)
{
    const QPainterPath paper = document(QRectF(3.5, 2.5, 14, 19), 4);
    fill(p, paper, Qt::white);
    stroke(p, paper, 0.8, QColor(0x8A, 0x92, 0x9E));
    for (qreal y : {9.0, 12.0, 15.0})
        stroke(p, polygon({{6, y}, {13, y}}, false), 0.9, QColor(0xB5, 0xBC, 0xC6));
    p.save();
    // The pencil is drawn upright around its own origin and turned by 45 degrees, clockwise as y
    // points down. Its tip at 0,7.5 lands near 10.7,19.3 on the paper, its blunt end at 0,−9 near
    // 22.4,7.6.
    p.translate(16, 14);
    p.rotate(45);
    fill(p, roundRect(-1.6, -9, 3.2, 13, 0.6), vertical(QColor(0xF6, 0xB0, 0x3C), QColor(0xE0, 0x86, 0x10), -9, 4));
    fill(p, polygon({{-1.6, 4}, {1.6, 4}, {0, 7.5}}), QColor(0x4A, 0x3A, 0x2A));
    p.restore();
}

void arrowBadge(QPainter& p)
{
    fill(p, circle(18, 17.5, 5.5), vertical(QColor(0x4F, 0xA6, 0xFF), QColor(0x0B, 0x67, 0xD8), 12, 23));
    stroke(p, circle(18, 17.5, 5.5), 0.8, Qt::white);
    stroke(p, polygon({{15, 17.5}, {20.5, 17.5}}, false), 1.5, Qt::white);
    stroke(p, polygon({{18.5, 15.2}, {20.8, 17.5}, {18.5, 19.8}}, false), 1.5, Qt::white);
}

void genericUnknown(QPainter& p)
{
    fill(p, roundRect(3, 3, 18, 18, 3.5), QColor(0xF1, 0xF2, 0xF4));
    QPen dashed(QColor(0x8E, 0x95, 0xA0), 1.2, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin);
    // Dash lengths count in pen widths: 2.0 and 1.6 at 1.2 wide are 2.4 drawn and 1.92 free. The
    // round caps add 0.6 at each end, which leaves about 0.7 visibly open.
    dashed.setDashPattern({2.0, 1.6});
    p.strokePath(roundRect(3, 3, 18, 18, 3.5), dashed);
}

void stopSign(QPainter& p)
{
    fill(p, octagon(12, 12, 10.8), vertical(QColor(0xFF, 0x61, 0x55), QColor(0xCC, 0x22, 0x16), 1, 23));
    stroke(p, octagon(12, 12, 9.6), 0.9, QColor(255, 255, 255, 220));
    fill(p, roundRect(6.2, 10.5, 11.6, 3, 1.2), Qt::white);
}

void question(QPainter& p)
{
    fill(p, circle(12, 12, 10.5), vertical(QColor(0x8A, 0x9A, 0xB3), QColor(0x4D, 0x5C, 0x75), 1.5, 22.5));
    fill(p, glyph(QStringLiteral("?"), QRectF(7.5, 5, 9, 14)), Qt::white);
}

void noteBubble(QPainter& p)
{
    QPainterPath bubble = roundRect(2, 3, 20, 14.5, 5);
    bubble.addPath(polygon({{6.5, 15}, {5.5, 21.5}, {12, 16.5}}));
    // Bubble and tail overlap between 15 and 17.5. Merging them keeps the outline from running
    // through the inside and, under the path's default odd-even rule, keeps the overlap from being
    // left unfilled.
    bubble = bubble.simplified();
    fill(p, bubble, vertical(QColor(0xFF, 0xFF, 0xFF), QColor(0xE3, 0xE7, 0xED), 3, 21));
    stroke(p, bubble, 0.8, QColor(0x8A, 0x93, 0xA0));
    fill(p, circle(12, 6.8, 1.2), QColor(0x1A, 0x73, 0xE0));
    fill(p, roundRect(11.1, 9, 1.8, 5.8, 0.8), QColor(0x1A, 0x73, 0xE0));
}

void aliasBadge(QPainter& p)
{
    // Kept to the lower left corner with the rest of the picture left empty, so it can lie over
    // another icon; the caution badge takes the lower right.
    fill(p, roundRect(0.5, 13.5, 10, 10, 2), Qt::white);
    stroke(p, roundRect(0.5, 13.5, 10, 10, 2), 0.6, QColor(0x7A, 0x80, 0x8A));
    QPainterPath curve;
    curve.moveTo(3, 21.5);
    curve.quadTo(3, 17, 6.8, 17);
    stroke(p, curve, 1.4, Qt::black);
    fill(p, polygon({{6.3, 14.8}, {9, 17}, {6.3, 19.2}}), Qt::black);
}

void genericWindow(QPainter& p)
{
    const QPainterPath frame = roundRect(2, 4, 20, 16, 2);
    fill(p, frame, Qt::white);
    QPainterPath bar;
    bar.addRect(QRectF(2, 4, 20, 4));
    // Intersecting with the frame rounds the bar's upper corners; the plain rectangle would stick
    // out past them. The frame is stroked after this so its line stays whole.
    fill(p, bar.intersected(frame), QColor(0xDD, 0xE0, 0xE5));
    stroke(p, frame, 0.8, QColor(0x7E, 0x86, 0x92));
    for (qreal x : {4.5, 7.0, 9.5})
        fill(p, circle(x, 6, 0.9), QColor(0x9A, 0xA1, 0xAC));
}

// Template pictures.

void plus(QPainter& p)
{
    // Template drawings name no colour and take the helpers' default, since what counts is the
    // shape that gets tinted.
    stroke(p, polygon({{12, 4.5}, {12, 19.5}}, false), 2.2);
    stroke(p, polygon({{4.5, 12}, {19.5, 12}}, false), 2.2);
}

// The two directions mirror each other about x = 12: 15 pairs with 9 and 8 with 16. Back and Left
// share one drawing, Forward and Right the other.
void chevron(QPainter& p, bool left)
{
    if (left)
        stroke(p, polygon({{15, 4.5}, {8, 12}, {15, 19.5}}, false), 2.4);
    else
        stroke(p, polygon({{9, 4.5}, {16, 12}, {9, 19.5}}, false), 2.4);
}

void followLink(QPainter& p)
{
    fill(p, circle(12, 12, 9.5));
    // The arrow is cut out of the disc rather than drawn in another colour, because a tinted
    // template shows one colour only and would swallow it. The same goes for the marks in
    // invalidData() and stopProgress().
    cutStroke(p, polygon({{8, 16}, {15.5, 8.5}}, false), 2.2);
    cutStroke(p, polygon({{10, 8.5}, {15.5, 8.5}, {15.5, 14}}, false), 2.2);
}

void invalidData(QPainter& p)
{
    fill(p, circle(12, 12, 9.5));
    cut(p, roundRect(10.9, 6, 2.2, 8.2, 1.1));
    cut(p, circle(12, 17.3, 1.35));
}

void stopProgress(QPainter& p)
{
    fill(p, circle(12, 12, 9.5));
    cutStroke(p, polygon({{8.6, 8.6}, {15.4, 15.4}}, false), 2.2);
    cutStroke(p, polygon({{15.4, 8.6}, {8.6, 15.4}}, false), 2.2);
}

void share(QPainter& p)
{
    // The box is open between 8.5 and 15.5 to let the arrow through; its shaft runs from 2.8 down
    // to 14.5, inside the box.
    stroke(p, polygon({{8.5, 10}, {5, 10}, {5, 21}, {19, 21}, {19, 10}, {15.5, 10}}, false), 1.8);
    stroke(p, polygon({{12, 2.8}, {12, 14.5}}, false), 1.8);
    stroke(p, polygon({{8.2, 6.5}, {12, 2.8}, {15.8, 6.5}}, false), 1.8);
}

void refresh(QPainter& p)
{
    arcArrow(p, 12, 12, 7.5, 120, -290, 2.2, 1.6 + 2.2, 0.9);
}

void eye(QPainter& p, qreal width)
{
    QPainterPath lid;
    lid.moveTo(2, 12);
    // A quadratic curve gets only halfway to its control point: from 12 towards 1.5 it peaks at
    // 6.75, and the lower lid at 17.25. The pupil spans 8.6 to 15.4 and stays clear of both.
    lid.quadTo(12, 1.5, 22, 12);
    lid.quadTo(12, 22.5, 2, 12);
    stroke(p, lid, width);
    fill(p, circle(12, 12, 3.4));
}

void home(QPainter& p)
{
    stroke(p, polygon({{3, 12.5}, {12, 4}, {21, 12.5}}, false), 2);
    stroke(p, polygon({{6, 11}, {6, 20.5}, {18, 20.5}, {18, 11}}, false), 2);
    fill(p, roundRect(10.3, 14, 3.4, 6.5, 0.6));
}

void bookmarks(QPainter& p)
{
    stroke(p, polygon({{12, 6.5}, {3, 4.5}, {3, 18.5}, {12, 20.5}}), 1.7);
    stroke(p, polygon({{12, 6.5}, {21, 4.5}, {21, 18.5}, {12, 20.5}}), 1.7);
}

void rune(QPainter& p)
{
    // One unbroken line whose point order matters: it runs down across the stem, up the stem and
    // back down across it, and the two diagonals cross at 12,12.
    stroke(p, polygon({{7, 7.5}, {17, 16.5}, {12, 21}, {12, 3}, {17, 7.5}, {7, 16.5}}, false), 2);
}

void folderCopyTo(QPainter& p)
{
    stroke(p, folder(QRectF(2.5, 4.5, 19, 15)), 1.6);
    stroke(p, polygon({{7.5, 13}, {16, 13}}, false), 1.8);
    stroke(p, polygon({{13, 10}, {16, 13}, {13, 16}}, false), 1.8);
}

void infoOutline(QPainter& p)
{
    stroke(p, circle(12, 12, 9.2), 1.6);
    fill(p, circle(12, 7.6, 1.3));
    fill(p, roundRect(11, 10.5, 2, 7.2, 1));
}

void listView(QPainter& p)
{
    for (qreal y : {6.5, 12.0, 17.5}) {
        fill(p, circle(5, y, 1.5));
        stroke(p, polygon({{9, y}, {20.5, y}}, false), 2);
    }
}

void iconView(QPainter& p)
{
    for (qreal x : {3.5, 13.0})
        for (qreal y : {3.5, 13.0})
            fill(p, roundRect(x, y, 7.5, 7.5, 1.6));
}

void check(QPainter& p)
{
    stroke(p, polygon({{5, 12.5}, {10, 17.5}, {19, 6.5}}, false), 2.4);
}

void letter(QPainter& p, const QRectF& box)
{
    fill(p, glyph(QStringLiteral("A"), box));
}

void sidebarFolder(QPainter& p)
{
    stroke(p, folder(QRectF(2.5, 4.5, 19, 15)), 1.6);
    stroke(p, polygon({{2.5, 9}, {21.5, 9}}, false), 1.4);
}

void sidebarCloud(QPainter& p)
{
    stroke(p, cloud(QRectF(2, 6, 20, 12.5)), 1.6);
}

Art named(const char* name, QSizeF size, bool isTemplate, std::function<void(QPainter&)> draw)
{
    return {Kind::Named, QString::fromLatin1(name), size, isTemplate, std::move(draw)};
}

// isTemplate comes last here so it can default to false; the two sidebar pictures are the ones
// that set it.
Art of(Kind kind, const char* name, QSizeF size, std::function<void(QPainter&)> draw, bool isTemplate = false)
{
    return {kind, QString::fromLatin1(name), size, isTemplate, std::move(draw)};
}

std::function<void(QPainter&)> theme(const char* icon)
{
    // The name is copied into the lambda, which outlives this call. The theme is asked when the
    // picture is drawn, not when the list is built.
    const QString name = QString::fromLatin1(icon);
    return [name](QPainter& p) { themeIcon(p, name); };
}

// The named images, by the names the named-image lookup takes.
QList<Art> namedPictures()
{
    return {
        // Named images, by the names the named-image lookup takes.
        named("NSActionTemplate", kSmall, true, [](QPainter& p) { fill(p, gear(12, 12, 9.5, 7.2, 8, 3)); }),
        named("NSAddTemplate", kSmall, true, plus),
        named("NSAdvanced", kIcon, false, [](QPainter& p) { gearTile(p, QColor(0xA3, 0xA9, 0xB2), QColor(0x68, 0x70, 0x7B)); }),
        named("NSApplicationIcon", kIcon, false, theme("mimetypes/application-x-executable")),
        named("NSBluetoothTemplate", kSmall, true, rune),
        named("NSBookmarksTemplate", kSmall, true, bookmarks),
        named("NSCaution", kIcon, false, caution),
        named("NSComputer", kIcon, false, theme("devices/computer")),
        named("NSFolder", kIcon, false, theme("places/folder")),
        named("NSFollowLinkFreestandingTemplate", kSmall, true, followLink),
        named("NSGoBackTemplate", kSmall, true, [](QPainter& p) { chevron(p, true); }),
        named("NSGoForwardTemplate", kSmall, true, [](QPainter& p) { chevron(p, false); }),
        named("NSGoLeftTemplate", kSmall, true, [](QPainter& p) { chevron(p, true); }),
        named("NSGoRightTemplate", kSmall, true, [](QPainter& p) { chevron(p, false); }),
        named("NSHomeTemplate", kSmall, true, home),
        named("NSIconViewTemplate", kSmall, true, iconView),
        named("NSInfo", kIcon, false, info),
        named("NSInvalidDataFreestandingTemplate", kSmall, true, invalidData),
        named("NSListViewTemplate", kSmall, true, listView),
        named("NSMenuOnStateTemplate", kSmall, true, check),
        named("NSNetwork", kIcon, false, theme("places/network-workgroup")),
        named("NSPreferencesGeneral", kIcon, false, [](QPainter& p) { gearTile(p, QColor(0x8F, 0x9C, 0xB4), QColor(0x55, 0x63, 0x7C)); }),
        named("NSQuickLookTemplate", kSmall, true, [](QPainter& p) { eye(p, 1.8); }),
        named("NSRefreshTemplate", kSmall, true, refresh),
        named("NSShareTemplate", kSmall, true, share),
        named("NSStatusAvailable", kSmall, false, [](QPainter& p) { statusDot(p, QColor(0x2E, 0xBD, 0x4E)); }),
        named("NSStatusNone", kSmall, false, statusNone),
        named("NSStatusPartiallyAvailable", kSmall, false, [](QPainter& p) { statusDot(p, QColor(0xF4, 0xC0, 0x02)); }),
        named("NSStatusUnavailable", kSmall, false, [](QPainter& p) { statusDot(p, QColor(0xEE, 0x45, 0x39)); }),
        named("NSStatusPartiallyAvailableFlat", kSmall, false, partiallyAvailableFlat),
        named("NSStatusUnavailableFlat", kSmall, false, unavailableFlat),
        named("NSStopProgressFreestandingTemplate", kSmall, true, stopProgress),
        named("NSTouchBarFolderCopyToTemplate", kSmall, true, folderCopyTo),
        named("NSUser", kIcon, false, [](QPainter& p) { avatar(p, QRectF(1, 1, 22, 22)); }),
        named("NSUserAccounts", kIcon, false,
              [](QPainter& p) {
                  avatar(p, QRectF(1, 1, 22, 22));
                  // The grey disc separates the small gear from the person, whose light body would
                  // otherwise swallow the white teeth.
                  fill(p, circle(18.5, 18.5, 5.2), QColor(0x6B, 0x73, 0x7F));
                  fill(p, gear(18.5, 18.5, 4.4, 3.4, 8, 1.4), Qt::white);
              }),
        named("NSUserGroup", kIcon, false,
              [](QPainter& p) {
                  avatar(p, QRectF(8, 1, 15, 15));
                  // The ring is centred on the front person's box, 1 + 8.5 and 5.5 + 8.5, and is
                  // drawn between the two, so it opens a white gap where the front disc overlaps
                  // the rear one.
                  stroke(p, circle(9.5, 14, 8.6), 1.2, Qt::white);
                  avatar(p, QRectF(1, 5.5, 17, 17));
              }),
        named("NSCircleDelete", kSmall, false,
              [](QPainter& p) {
                  fill(p, circle(12, 12, 9.5), vertical(QColor(0x9E, 0x9E, 0xA4), QColor(0x74, 0x74, 0x7A), 2.5, 21.5));
                  fill(p, roundRect(6.8, 10.8, 10.4, 2.4, 1.2), Qt::white);
              }),
        named("NSGetInfoOutline", kSmall, true, infoOutline),
        named("NSTextSmaller", kSmall, true, [](QPainter& p) { letter(p, QRectF(7, 9, 10, 10)); }),
        named("NSTextBigger", kSmall, true, [](QPainter& p) { letter(p, QRectF(3, 3, 18, 18)); }),
        named("NSToolbarSafari", kIcon, false, [](QPainter& p) { globe(p, QRectF(0, 0, kGrid, kGrid)); }),
        named("NSToolbarCompose", kIcon, false, compose),
        named("NSToolbarHistory", kIcon, false, clock),
        named("NSToolbarDelete", kIcon, false, trashCan),
        named("NSToolbarFolderMoveTo", kIcon, false,
              [](QPainter& p) {
                  themeIcon(p, QStringLiteral("places/folder"));
                  arrowBadge(p);
              }),
        named("NSMediaBrowserIcon", kIcon, false, theme("mimetypes/image-x-generic")),
        named("NSBug", kIcon, false, ladybug),
        named("NSSecurity", kIcon, false, padlock),
        named("GateKeeper", kIcon, false,
              [](QPainter& p) {
                  const QPainterPath outline = shield(QRectF(3, 1.5, 18, 21));
                  fill(p, outline, vertical(QColor(0x74, 0xCC, 0x72), QColor(0x2A, 0x93, 0x40), 1.5, 22.5));
                  stroke(p, outline, 0.7, QColor(0x1F, 0x6E, 0x30));
                  stroke(p, polygon({{8, 12}, {11, 15}, {16.5, 8.5}}, false), 2.2, Qt::white);
              }),
        // The vendor's logo names: a neutral mark of our own.
        named("NSApple", kIcon, false, [](QPainter& p) { neutralMark(p, QColor(0x5A, 0x5F, 0x68)); }),
        named("NSApple White", kIcon, false, [](QPainter& p) { neutralMark(p, Qt::white); }),
        named("NSApple Black", kIcon, false, [](QPainter& p) { neutralMark(p, Qt::black); }),

    };
}

// The pictures of the platform's bundles: by type code, the security
// interface's and the core types'.
QList<Art> bundlePictures()
{
    // The entry cbdg refers to NSCaution by kind and name, so a rename there has to be repeated
    // here.
    return {
        // Classic four-character type codes.
        of(Kind::ClassicIcon, "abdg", kIcon, aliasBadge),
        of(Kind::ClassicIcon, "cbdg", kIcon, [](QPainter& p) { picture(p, Kind::Named, QStringLiteral("NSCaution"), QRectF(12, 12, 12, 12)); }),
        of(Kind::ClassicIcon, "disk", kIcon, theme("devices/drive-harddisk")),
        of(Kind::ClassicIcon, "docu", kIcon, theme("mimetypes/text-x-generic")),
        of(Kind::ClassicIcon, "favs", kIcon,
           [](QPainter& p) {
               themeIcon(p, QStringLiteral("places/folder"));
               fill(p, heart(QRectF(8, 10.5, 8, 7.5)), QColor(255, 255, 255, 215));
           }),
        of(Kind::ClassicIcon, "fldr", kIcon, theme("places/folder")),
        of(Kind::ClassicIcon, "gwin", kIcon, genericWindow),
        of(Kind::ClassicIcon, "note", kIcon, noteBubble),
        of(Kind::ClassicIcon, "ofld", kIcon, theme("places/folder-open")),
        of(Kind::ClassicIcon, "ques", kIcon, question),
        of(Kind::ClassicIcon, "rmov", kIcon, theme("devices/drive-removable-media")),
        of(Kind::ClassicIcon, "srvr", kIcon, theme("places/network-server")),
        of(Kind::ClassicIcon, "stop", kIcon, stopSign),
        of(Kind::ClassicIcon, "unfs", kIcon, genericUnknown),

        // The security interface bundle's pictures.
        of(Kind::SecurityInterface, "All Items", kIcon, key),
        of(Kind::SecurityInterface, "CertSmallStd", kIcon, [](QPainter& p) { certificate(p, QColor(0x3A, 0x86, 0xF0)); }),
        of(Kind::SecurityInterface, "CertSmallStd_Invalid", kIcon,
           [](QPainter& p) {
               certificate(p, QColor(0x3A, 0x86, 0xF0));
               crossBadge(p);
           }),
        of(Kind::SecurityInterface, "CertSmallRoot", kIcon, [](QPainter& p) { certificate(p, QColor(0xE6, 0xA0, 0x12)); }),
        of(Kind::SecurityInterface, "CertStackSmall", kIcon, [](QPainter& p) { certificateStack(p, 2, QColor(0x3A, 0x86, 0xF0)); }),
        of(Kind::SecurityInterface, "CertStackLarge", QSizeF(64, 64), [](QPainter& p) { certificateStack(p, 3, QColor(0x3A, 0x86, 0xF0)); }),

        // CoreTypes bundle resources.
        of(Kind::CoreTypes, "ToolbarAdvanced", kIcon, [](QPainter& p) { gearTile(p, QColor(0xA3, 0xA9, 0xB2), QColor(0x68, 0x70, 0x7B)); }),
        of(Kind::CoreTypes, "SidebarGenericFolder", kSmall, sidebarFolder, true),
        of(Kind::CoreTypes, "SidebariCloud", kSmall, sidebarCloud, true),
        of(Kind::CoreTypes, "GenericURLIcon", kIcon,
           [](QPainter& p) {
               const QPainterPath paper = document(QRectF(3.5, 1.5, 17, 21), 5);
               fill(p, paper, Qt::white);
               stroke(p, paper, 0.8, QColor(0x8A, 0x92, 0x9E));
               // An 11 unit box centred on x = 12 like the paper; globe() scales its line widths
               // down with it.
               globe(p, QRectF(6.5, 7.5, 11, 11));
           }),
        of(Kind::CoreTypes, "Notifications", kIcon, notifications),
        of(Kind::CoreTypes, "HomeFolderIcon", kIcon, theme("places/user-home")),
        of(Kind::CoreTypes, "DesktopFolderIcon", kIcon, theme("places/user-desktop")),
        of(Kind::CoreTypes, "DocumentsFolderIcon", kIcon, theme("places/folder-documents")),
        of(Kind::CoreTypes, "DownloadsFolder", kIcon, theme("places/folder-download")),
        of(Kind::CoreTypes, "MovieFolderIcon", kIcon, theme("places/folder-videos")),
        of(Kind::CoreTypes, "MusicFolderIcon", kIcon, theme("places/folder-music")),
        of(Kind::CoreTypes, "PicturesFolderIcon", kIcon, theme("places/folder-pictures")),
    };
}

} // namespace

const QList<Art>& pictures()
{
    // Built once, on the first call, under C++'s guarantee for local statics, so callers may keep
    // the reference and concurrent first calls wait for each other. The two builders must not call
    // pictures() themselves, as that would re-enter the initialisation.
    static const QList<Art> list = namedPictures() + bundlePictures();
    return list;
}

} // namespace kx::ui::art
