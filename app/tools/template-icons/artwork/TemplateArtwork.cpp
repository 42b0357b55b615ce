/*
 * Draws a fixed table of icons as vector shapes and writes each as an icns file, followed by two
 * small outline images. The table pairs a folder and file name with a drawing function and a
 * shadow; icons() lists its names and draw() looks a name up in it. Drawing functions work in
 * units and know nothing of pixels, since the painter they receive is already scaled. writeAll
 * goes through the table, renders every element size, and stops at the first failure with the
 * reason in the caller's string.
 */
#include "app/tools/template-icons/artwork/TemplateArtwork.h"

#include "app/tools/icons/icnsObject.h"

#include "shared/kit/IOExceptionMessage.h"

#include "platform/core/BeneathRoot.h"
#include "platform/core/FileItem.h"
#include "platform/core/RuntimeException.h"
#include "platform/ui/art/ImageFile.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>

namespace TemplateArtwork {

namespace {

// Every drawing is made on a 1024-unit square; the painter scales it to the pixels.
constexpr double kUnits = 1024;

// Soft shadows, gradients and highlights for the newer set; flat fills for the older.
enum class Look { Modern, Flat };

// Takes 0xRRGGBB without alpha; QColor::fromRgb ignores the alpha byte, so the colour is opaque.
QColor rgb(int value) { return QColor::fromRgb(QRgb(value)); }

// The closed outline through the corners, in order.
QPainterPath polygon(std::initializer_list<QPointF> corners)
{
    QPainterPath path;
    // The first corner is read unconditionally, so the list must not be empty.
    path.moveTo(*corners.begin());
    for (auto corner = corners.begin() + 1; corner != corners.end(); ++corner)
        path.lineTo(*corner);
    path.closeSubpath();
    return path;
}

QPainterPath rounded(double x, double y, double width, double height, double radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, width, height), radius, radius);
    return path;
}

// The flat look uses only the top colour; bottom matters to the modern look alone.
void fill(QPainter& p, const QPainterPath& path, QColor top, QColor bottom, Look look)
{
    if (look == Look::Flat) {
        p.fillPath(path, top);
        return;
    }
    const QRectF box = path.boundingRect();
    // The gradient runs over the height of the path's own bounding box, in units, so each shape
    // gets the full range from top to bottom whatever its place on the square.
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    p.fillPath(path, gradient);
}

// The drawing with a soft shadow below it: a blurred copy of its own
// silhouette, drawn small and scaled back up, which softens the edges by
// about a fortieth of the picture at every size.
void drawShadowed(QImage& picture, const std::function<void(QPainter&)>& body, double offsetUnits, double opacity)
{
    // The width serves for both sides, so the picture has to be square.
    const int pixels = picture.width();
    const double toPixels = pixels / kUnits;
    QImage layer(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and whatever is not painted over would show.
    layer.fill(Qt::transparent);
    {
        // The scope ends this painter before the layer is copied for the silhouette.
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(toPixels, toPixels);
        body(p);
    }
    QImage silhouette = layer;
    {
        QPainter p(&silhouette);
        // SourceIn replaces the colour but multiplies by the alpha already there, so the black
        // keeps the shape and its soft edges. An opacity of 0.45 gives alpha int(114.75) = 114
        // where the drawing is opaque.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(silhouette.rect(), QColor(0, 0, 0, int(255 * opacity)));
    }
    // At 1024 pixels the silhouette shrinks to 40, so one small pixel spans 25.6 large ones and
    // smooth enlarging spreads the edge over them. Pictures of 40 pixels or fewer keep their size
    // in both steps.
    const int small = std::min(pixels, 40);
    const QImage blurred = silhouette.scaled(small, small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter p(&picture);
    // The shadow goes down before the layer so that the drawing covers it. The offset is in units:
    // 14 is 14 pixels at 1024 but 0.875 at 64, which is why the point is fractional.
    p.drawImage(QPointF(0, offsetUnits * toPixels), blurred);
    p.drawImage(0, 0, layer);
}

// The application icon's rounded square, in units.
QPainterPath applicationPath()
{
    // 100 + 824 = 924, which leaves a margin of 100 units on every side; the shadow falls into the
    // lower one. The icon, the mask and applicationShape all take their outline from here, so they
    // stay in step.
    return rounded(100, 100, 824, 824, 185);
}

void applicationIcon(QPainter& p)
{
    fill(p, applicationPath(), rgb(0xFDFDFD), rgb(0xE4E4E4), Look::Modern);
}

void applicationMask(QPainter& p)
{
    // Alpha is full inside the outline and zero outside, apart from the antialiased edge.
    p.fillPath(applicationPath(), Qt::black);
}

QPainterPath pagePath()
{
    // The corner is cut at 45 degrees, 160 units across (652 to 812) and 160 down (80 to 240). The
    // fold in document() repeats these numbers and must change with them.
    return polygon({{212, 80}, {652, 80}, {812, 240}, {812, 944}, {212, 944}});
}

void document(QPainter& p, Look look)
{
    fill(p, pagePath(), rgb(0xFFFFFF), rgb(0xF2F2F2), look);
    // A stroke is centred on the path, so a pen of 10 reaches 5 units outside the page.
    p.strokePath(pagePath(), QPen(rgb(0xBDBDBD), look == Look::Flat ? 10 : 6));
    // The triangle's long side is the page's slanted edge, so the fold fills the page side of the
    // cut.
    const QPainterPath fold = polygon({{652, 80}, {652, 240}, {812, 240}});
    p.fillPath(fold, rgb(0xDADADA));
    p.strokePath(fold, QPen(rgb(0xBDBDBD), 6));
}

void folder(QPainter& p, Look look)
{
    const QColor back = look == Look::Flat ? rgb(0x4F9EDB) : rgb(0x4A98DA);
    p.fillPath(rounded(100, 180, 360, 160, 44), back);
    // The tab ends at 340 and this back panel starts at 250, so the overlap hides the tab's lower
    // rounded corners. The front panel from 310 then leaves a strip of 60 units of the back
    // visible.
    p.fillPath(rounded(100, 250, 824, 620, 52), back);
    fill(p, rounded(100, 310, 824, 560, 52), look == Look::Flat ? rgb(0x6CB6EE) : rgb(0x93CEF6), rgb(0x5AACEA), look);
}

void diskImage(QPainter& p, Look look)
{
    fill(p, rounded(160, 200, 704, 640, 90), rgb(0xEDEDED), rgb(0xB9B9B9), look);
    p.strokePath(rounded(160, 200, 704, 640, 90), QPen(rgb(0x8E8E8E), 8));
    // Without this the painter's default black pen would outline the discs.
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(0x6E6E6E));
    // The discs share one centre and go from large to small, each covering the middle of the one
    // before.
    p.drawEllipse(QPointF(512, 500), 190, 190);
    p.setBrush(rgb(0xCFCFCF));
    p.drawEllipse(QPointF(512, 500), 120, 120);
    p.setBrush(rgb(0x4A4A4A));
    p.drawEllipse(QPointF(512, 500), 36, 36);
    p.setBrush(rgb(0x8E8E8E));
    p.drawRoundedRect(QRectF(300, 740, 424, 36), 18, 18);
}

void drive(QPainter& p, Look look, QColor top, QColor bottom, QColor band)
{
    fill(p, rounded(120, 330, 784, 380, 64), top, bottom, look);
    // The band ends where the body does, 610 + 100 = 330 + 380 = 710, and the light at 660 sits at
    // its mid-height.
    p.fillPath(rounded(120, 610, 784, 100, 48), band);
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(0x3DDC5A));
    p.drawEllipse(QPointF(812, 660), 20, 20);
}

void assistant(QPainter& p, Look look)
{
    QPainterPath circle;
    circle.addEllipse(QPointF(512, 512), 400, 400);
    fill(p, circle, rgb(0xA58AF0), rgb(0x6A4BD1), look);
    // Round caps add half the pen width, 35 units, beyond each end of the line.
    p.setPen(QPen(Qt::white, 70, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(330, 700), QPointF(620, 410));
    // A four-pointed sparkle where the wand points.
    QPainterPath star;
    // The centre is the control point of all four curves, which pulls the sides inward and leaves
    // sharp tips 130 units out. It lies on the wand's diagonal, 80 right of and 80 above the
    // line's end.
    const QPointF c(700, 330);
    star.moveTo(c + QPointF(0, -130));
    star.quadTo(c, c + QPointF(130, 0));
    star.quadTo(c, c + QPointF(0, 130));
    star.quadTo(c, c + QPointF(-130, 0));
    star.quadTo(c, c + QPointF(0, -130));
    p.fillPath(star, Qt::white);
}

void bundleBrick(QPainter& p)
{
    // The studs reach down to 400, and the body painted next from 360 hides their lower 40 units
    // with the rounded corners.
    for (const double x : {230.0, 442.0, 654.0})
        p.fillPath(rounded(x, 250, 140, 150, 30), rgb(0x7F91A8));
    fill(p, rounded(150, 360, 724, 460, 44), rgb(0x9FB0C4), rgb(0x74879E), Look::Modern);
    p.fillPath(rounded(150, 700, 724, 120, 44), rgb(0x63768C));
}

void packageBox(QPainter& p)
{
    // The three faces meet at (512, 470) and share their edge corners, so moving one corner means
    // moving it in each face that names it.
    p.fillPath(polygon({{160, 330}, {512, 180}, {864, 330}, {512, 470}}), rgb(0xE3BB86));   // top
    p.fillPath(polygon({{160, 330}, {512, 470}, {512, 900}, {160, 740}}), rgb(0xC8955A));   // left
    p.fillPath(polygon({{512, 470}, {864, 330}, {864, 740}, {512, 900}}), rgb(0xB07D45));   // right
    p.fillPath(polygon({{300, 270}, {380, 236}, {732, 386}, {652, 418}}), rgb(0x8C6239));   // tape
}

struct Entry {
    Icon icon;
    // Draws on a painter scaled to units and antialiased.
    std::function<void(QPainter&)> body;
    // The newer look's shadow: how far below, in units, and how dark; none at 0.
    double shadowOffset = 0;
    double shadowOpacity = 0;
};

const QList<Entry>& entries()
{
    // Built on first use and kept for the whole run. The order of the rows is the order of icons()
    // and of writing.
    static const QList<Entry> all = [] {
        const QString bs = QStringLiteral("macOSBS");
        const QString catalina = QStringLiteral("macOSCatalina");
        const QString others = QStringLiteral("otherIcons");
        const Look modern = Look::Modern;
        const Look flat = Look::Flat;
        // The inner lambda captures the look by value because it is stored in the table and
        // outlives this call.
        auto silverDrive = [](Look look) {
            return [look](QPainter& p) { drive(p, look, rgb(0xE2E2E2), rgb(0xA9A9A9), rgb(0x7D7D7D)); };
        };
        auto orangeDrive = [](Look look) {
            return [look](QPainter& p) { drive(p, look, rgb(0xF7C84B), rgb(0xE0951C), rgb(0xB8740F)); };
        };
        // Binds the look to a two-argument drawing so that it fits Entry's one-argument body.
        auto in = [](Look look, void (*drawing)(QPainter&, Look)) {
            return [look, drawing](QPainter& p) { drawing(p, look); };
        };
        // Rows that end after the drawing keep a zero shadow and are painted directly. The mask
        // relies on this, as a shadow would add alpha outside its shape.
        return QList<Entry>{
            {{bs, QStringLiteral("applicationIcon.icns")}, applicationIcon, 14, 0.45},
            {{bs, QStringLiteral("documentIcon.icns")}, in(modern, document), 10, 0.3},
            {{bs, QStringLiteral("folderIcon.icns")}, in(modern, folder), 10, 0.3},
            {{bs, QStringLiteral("dmgIcon.icns")}, in(modern, diskImage), 10, 0.3},
            {{bs, QStringLiteral("Removable.icns")}, orangeDrive(modern), 10, 0.3},
            {{bs, QStringLiteral("StartupDisk.icns")}, silverDrive(modern), 10, 0.3},
            {{bs, QStringLiteral("Assistant.icns")}, in(modern, assistant), 10, 0.3},
            {{bs, QStringLiteral("applicationTemplateIcon.icns")}, applicationMask},
            {{catalina, QStringLiteral("documentIcon.icns")}, in(flat, document)},
            {{catalina, QStringLiteral("folderIcon.icns")}, in(flat, folder)},
            {{catalina, QStringLiteral("dmgIcon.icns")}, in(flat, diskImage)},
            {{catalina, QStringLiteral("driveIcon.icns")}, orangeDrive(flat)},
            {{catalina, QStringLiteral("disk.icns")}, silverDrive(flat)},
            {{catalina, QStringLiteral("Assistant.icns")}, in(flat, assistant)},
            {{others, QStringLiteral("KEXT.icns")}, bundleBrick, 10, 0.3},
            {{others, QStringLiteral("package.icns")}, packageBox, 10, 0.3},
        };
    }();
    return all;
}

// The PNG element types of each pixel size: the size at 1x, and the half
// size at 2x where the format has one.
struct Element {
    const char* type;
    int pixels;
};
// 32, 64, 256 and 512 each stand here under two types, so writeAll draws those pictures twice. The
// distinct sizes are the seven that pixelSizes() returns; a change here has to be made there too.
constexpr Element kElements[] = {
    {"icp4", 16},  {"icp5", 32},  {"icp6", 64},  {"ic07", 128}, {"ic08", 256}, {"ic09", 512},
    {"ic10", 1024}, {"ic11", 32}, {"ic12", 64}, {"ic13", 256}, {"ic14", 512},
};

QImage canvas(int pixels)
{
    // Premultiplied alpha is the form QPainter composes in efficiently; the public functions
    // convert to plain ARGB32 at the end.
    QImage picture(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    return picture;
}

bool save(const QImage& picture, const kx::system::HeldFolder& folder, const char* name, const char* format,
          QString& error)
{
    const auto written = kx::ui::writeImageIn(folder, QString::fromLatin1(name), picture, format);
    if (!written)
        error = written.error();
    return bool(written);
}

// The icon's icns bytes as its file beneath its held folder.
bool writeIcon(icnsObject& file, const kx::system::HeldFolder& folder, const QString& name, QString& error)
{
    QByteArray bytes;
    // Only kx::IOException becomes an error text here; another kind of exception passes on to
    // writeAll's caller.
    try {
        bytes = file.createICNSData().toByteArray();
    } catch (const kx::IOException& failure) {
        error = Tarnkit::IOExceptionMessageMake(failure, kx::FileItem(folder.path() + u'/' + name));
        return false;
    }
    // The file is named relative to the held folder's descriptor; the folder's path serves only
    // for the messages.
    const auto written = kx::BeneathRoot::replaceFileIn(folder.descriptor(), name, bytes, 0644, false);
    if (!written)
        error = QStringLiteral("cannot write ") + folder.path() + u'/' + name + QStringLiteral(": ") + written.error();
    return bool(written);
}

} // namespace

const QList<Icon>& icons()
{
    static const QList<Icon> all = [] {
        QList<Icon> list;
        for (const Entry& entry : entries())
            list.append(entry.icon);
        return list;
    }();
    return all;
}

const QList<int>& pixelSizes()
{
    static const QList<int> sizes{16, 32, 64, 128, 256, 512, 1024};
    return sizes;
}

// Scales the outline's bounds: 1024 pixels give 100, 100, 824, 824 and 512 pixels give 50, 50,
// 412, 412. The shadow is not counted.
QRectF applicationShape(int pixels)
{
    const double toPixels = pixels / kUnits;
    const QRectF units = applicationPath().boundingRect();
    return QRectF(units.x() * toPixels, units.y() * toPixels, units.width() * toPixels, units.height() * toPixels);
}

QImage draw(const Icon& icon, int pixels)
{
    for (const Entry& entry : entries()) {
        // Both names are compared because a file name such as "Assistant.icns" occurs in more than
        // one folder.
        if (entry.icon.folder != icon.folder || entry.icon.file != icon.file)
            continue;
        QImage picture = canvas(pixels);
        if (entry.shadowOffset > 0) {
            drawShadowed(picture, entry.body, entry.shadowOffset, entry.shadowOpacity);
        } else {
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            // kUnits is a double, so the division keeps its fraction: 16 pixels give a factor of
            // 0.015625.
            p.scale(pixels / kUnits, pixels / kUnits);
            entry.body(p);
        }
        return picture.convertToFormat(QImage::Format_ARGB32);
    }
    return {};
}

QImage squareShape(int pixels)
{
    QImage picture = canvas(pixels);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // A fourteenth of the size, about 2.3 pixels at 32, and never thinner than one pixel.
    const double pen = std::max(1.0, pixels / 14.0);
    p.setPen(QPen(Qt::black, pen));
    // At 32 pixels the inset is 6.4, which leaves a square of 19.2.
    const double inset = pixels * 0.2;
    p.drawRoundedRect(QRectF(inset, inset, pixels - 2 * inset, pixels - 2 * inset), pixels * 0.08, pixels * 0.08);
    // The painter must be finished before its image is converted, as it would otherwise still be
    // active at the return.
    p.end();
    return picture.convertToFormat(QImage::Format_ARGB32);
}

QImage dashedSquareShape(int pixels)
{
    QImage picture = canvas(pixels);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const double pen = std::max(1.0, pixels / 14.0);
    // At 32 pixels both squares have a side of 16, the dashed one from 3.84 and the solid one from
    // 12.16. The margins match, since 0.38 + 0.5 leaves the same 0.12 on the far side. No brush is
    // set, so the dashes also show inside the solid square.
    const double side = pixels * 0.5;
    const double corner = pixels * 0.06;
    p.setPen(QPen(Qt::black, pen, Qt::DashLine));
    p.drawRoundedRect(QRectF(pixels * 0.12, pixels * 0.12, side, side), corner, corner);
    p.setPen(QPen(Qt::black, pen));
    p.drawRoundedRect(QRectF(pixels * 0.38, pixels * 0.38, side, side), corner, corner);
    p.end();
    return picture.convertToFormat(QImage::Format_ARGB32);
}

bool writeAll(const kx::system::HeldFolder& resources, QString& error)
{
    for (const Icon& icon : icons()) {
        // The folder is opened anew for each icon, and rows of the same folder simply open it
        // again. Files written before a failure stay in place.
        const auto folder = kx::system::HeldFolder::openSubFolder(resources, icon.folder, true);
        if (!folder) {
            error = QStringLiteral("cannot make ") + folder.error();
            return false;
        }
        icnsObject file;
        for (const Element& element : kElements) {
            // Each element needs its own object, because the file's list keeps the shared pointer.
            auto made = std::make_shared<icnsElement>();
            made->setIdentifier(QString::fromLatin1(element.type));
            made->setImage(draw(icon, element.pixels));
            file.elements.append(made);
        }
        if (!writeIcon(file, *folder, icon.file, error))
            return false;
    }
    // The second image is attempted only after the first was written, so the error belongs to the
    // one that failed.
    return save(squareShape(32), resources, kSquareShapeFile, "TIFF", error)
        && save(dashedSquareShape(32), resources, kDashedSquareShapeFile, "PNG", error);
}

} // namespace TemplateArtwork
