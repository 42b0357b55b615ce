/*
 * Turns a picture's name into a CatalogueImage, a small value that holds a drawing function
 * instead of pixels. Lookups go through two indexes built on first use, and symbols missing there
 * are tried in the icon font. Pixels appear only in CatalogueImage::image(), which draw() and the
 * icon engine both call, so size, scale and tint are handled in one place. The path functions are
 * separate: they search the disk for bundles and icns files and draw nothing.
 */
#include "platform/ui/art/ImageCatalogue.h"
#include "platform/ui/art/SymbolFont.h"

#include "platform/system/StandardFolders.h"
#include "platform/ui/art/CatalogueArt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace kx::ui {

namespace {

// The system font's size: what a symbol of point size 0 is drawn at.
constexpr qreal kDefaultSymbolPoints = 13;
// A symbol image leaves room around its glyph.
constexpr qreal kSymbolFrame = 1.25;

const char* const kCoreTypes = "/System/Library/CoreServices/CoreTypes.bundle";

// The image-name constants the program passes, with the names the named-image
// lookup knows them by.
const std::pair<const char*, const char*> kConstants[] = {
    {"NSImageNameActionTemplate", "NSActionTemplate"},
    {"NSImageNameAddTemplate", "NSAddTemplate"},
    {"NSImageNameAdvanced", "NSAdvanced"},
    {"NSImageNameApplicationIcon", "NSApplicationIcon"},
    {"NSImageNameBluetoothTemplate", "NSBluetoothTemplate"},
    {"NSImageNameBookmarksTemplate", "NSBookmarksTemplate"},
    {"NSImageNameCaution", "NSCaution"},
    {"NSImageNameComputer", "NSComputer"},
    {"NSImageNameFolder", "NSFolder"},
    {"NSImageNameFollowLinkFreestandingTemplate", "NSFollowLinkFreestandingTemplate"},
    {"NSImageNameGoBackTemplate", "NSGoBackTemplate"},
    {"NSImageNameGoForwardTemplate", "NSGoForwardTemplate"},
    {"NSImageNameGoLeftTemplate", "NSGoLeftTemplate"},
    {"NSImageNameGoRightTemplate", "NSGoRightTemplate"},
    {"NSImageNameHomeTemplate", "NSHomeTemplate"},
    {"NSImageNameIconViewTemplate", "NSIconViewTemplate"},
    {"NSImageNameInfo", "NSInfo"},
    {"NSImageNameInvalidDataFreestandingTemplate", "NSInvalidDataFreestandingTemplate"},
    {"NSImageNameListViewTemplate", "NSListViewTemplate"},
    {"NSImageNameMenuOnStateTemplate", "NSMenuOnStateTemplate"},
    {"NSImageNameNetwork", "NSNetwork"},
    {"NSImageNamePreferencesGeneral", "NSPreferencesGeneral"},
    {"NSImageNameQuickLookTemplate", "NSQuickLookTemplate"},
    {"NSImageNameRefreshTemplate", "NSRefreshTemplate"},
    {"NSImageNameShareTemplate", "NSShareTemplate"},
    {"NSImageNameStatusAvailable", "NSStatusAvailable"},
    {"NSImageNameStatusNone", "NSStatusNone"},
    {"NSImageNameStatusPartiallyAvailable", "NSStatusPartiallyAvailable"},
    {"NSImageNameStatusUnavailable", "NSStatusUnavailable"},
    {"NSImageNameStopProgressFreestandingTemplate", "NSStopProgressFreestandingTemplate"},
    {"NSImageNameTouchBarFolderCopyToTemplate", "NSTouchBarFolderCopyToTemplate"},
    {"NSImageNameUser", "NSUser"},
    {"NSImageNameUserAccounts", "NSUserAccounts"},
    {"NSImageNameUserGroup", "NSUserGroup"},
};

const std::pair<const char*, SymbolWeight> kWeights[] = {
    {"NSFontWeightUltraLight", SymbolWeight::UltraLight}, {"NSFontWeightThin", SymbolWeight::Thin},
    {"NSFontWeightLight", SymbolWeight::Light},           {"NSFontWeightRegular", SymbolWeight::Regular},
    {"NSFontWeightMedium", SymbolWeight::Medium},         {"NSFontWeightSemibold", SymbolWeight::Semibold},
    {"NSFontWeightBold", SymbolWeight::Bold},             {"NSFontWeightHeavy", SymbolWeight::Heavy},
    {"NSFontWeightBlack", SymbolWeight::Black},
};

using Key = std::pair<int, QString>;

// Maps kind and name together, so one name may stand for different pictures in different kinds.
// The index stores pointers into art::pictures(), so that list must stay in place and unchanged
// once this has run. If a kind repeats a name, the later entry wins.
const QHash<Key, const art::Art*>& pictureIndex()
{
    static const QHash<Key, const art::Art*> index = [] {
        QHash<Key, const art::Art*> made;
        for (const art::Art& entry : art::pictures())
            made.insert({int(entry.kind), entry.name}, &entry);
        return made;
    }();
    return index;
}

// Built once like pictureIndex and with the same demand on art::symbols(): its entries must not
// move afterwards.
const QHash<QString, const art::SymbolArt*>& symbolIndex()
{
    static const QHash<QString, const art::SymbolArt*> index = [] {
        QHash<QString, const art::SymbolArt*> made;
        for (const art::SymbolArt& entry : art::symbols())
            made.insert(entry.name, &entry);
        return made;
    }();
    return index;
}

// Runs a grid drawing scaled into the rectangle.
void onGrid(QPainter& p, const QRectF& rect, const std::function<void(QPainter&)>& draw)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(rect.topLeft());
    // Drawings work in units from 0 to kGrid on both axes. Width and height scale separately, so a
    // rectangle that is not square stretches the picture.
    p.scale(rect.width() / art::kGrid, rect.height() / art::kGrid);
    draw(p);
    p.restore();
}

CatalogueImage fromArt(ImageCatalogue::Kind kind, const QString& name)
{
    const art::Art* entry = pictureIndex().value({int(kind), name});
    if (!entry)
        return {};
    // The function is copied so that the lambda, which may live on in icons and image copies, does
    // not refer to the index entry.
    auto draw = entry->draw;
    return CatalogueImage(entry->name, entry->size, entry->isTemplate,
                          [draw](QPainter& p, const QRectF& rect) { onGrid(p, rect, draw); });
}

QString programFolder()
{
    // applicationDirPath() needs an application object. Without one the running executable is
    // found through /proc, and its last path part is cut off: /opt/kx/bin/tool gives /opt/kx/bin.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
}

// Lets a QIcon draw a catalogue picture afresh for each request instead of scaling a stored
// pixmap. All painting goes through render(), which ignores the icon's on/off state.
class CatalogueIconEngine : public QIconEngine {
public:
    CatalogueIconEngine(CatalogueImage image, QColor tint) : m_image(std::move(image)), m_tint(std::move(tint)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QImage image = render(rect.size(), scale, mode, state);
        painter->drawImage(rect, image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return QPixmap::fromImage(render(size, 1.0, mode, state));
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The requested size counts device pixels, while render() wants points: 52 pixels at scale
        // 2 become 26 points, which render() turns into 52 pixels with a ratio of 2.
        QPixmap pixmap = QPixmap::fromImage(render(size / scale, scale, mode, state));
        return pixmap;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    // The caller owns the new engine; both engines share one drawing through the image's shared
    // pointer.
    QIconEngine* clone() const override { return new CatalogueIconEngine(m_image, m_tint); }
    QString key() const override { return QStringLiteral("KxCatalogue"); }

private:
    QImage render(const QSizeF& size, qreal scale, QIcon::Mode mode, QIcon::State) const
    {
        QImage image = m_image.image(size, scale, m_tint);
        if (mode == QIcon::Disabled) {
            // Disabled pictures show at a third of their strength.
            QPainter p(&image);
            // DestinationIn keeps the picture's colours and multiplies its alpha by that of the
            // fill, 90/255 or about 0.35. The fill's black never shows.
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.fillRect(image.rect(), QColor(0, 0, 0, 90));
        }
        return image;
    }

    CatalogueImage m_image;
    QColor m_tint;
};

} // namespace

// Copies share the drawing. The pointer is set even for an empty function, and isNull() looks only
// at the pointer, so callers must pass a function that can be called.
CatalogueImage::CatalogueImage(QString name, QSizeF size, bool isTemplate, Drawing drawing)
    : m_name(std::move(name)), m_size(size), m_template(isTemplate), m_drawing(std::make_shared<const Drawing>(std::move(drawing)))
{
}

QImage CatalogueImage::image(QSizeF points, qreal scale, const QColor& tint) const
{
    if (isNull())
        return {};
    if (points.isEmpty())
        points = m_size;
    if (scale <= 0)
        scale = 1;
    // Part pixels round up, so 17 points at scale 1.5 (25.5) take 26 pixels. The small subtraction
    // stops floating-point noise just above a whole number from adding a pixel, and the minimum of
    // 1 keeps the image from being null.
    const QSize pixels(std::max(1, int(std::ceil(points.width() * scale - 1e-6))), std::max(1, int(std::ceil(points.height() * scale - 1e-6))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before drawing.
    image.fill(Qt::transparent);
    {
        // The inner block ends this painter before the image is tinted and replaced below.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        (*m_drawing)(painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    }
    if (m_template && tint.isValid())
        image = ImageCatalogue::tinted(image, tint);
    // Set only after painting: a painter on an image with ratio 2 would double the coordinates,
    // while the drawing above is given its rectangle in pixels.
    image.setDevicePixelRatio(scale);
    return image;
}

QIcon CatalogueImage::icon(const QColor& tint) const
{
    if (isNull())
        return {};
    // The QIcon takes ownership of the engine.
    return QIcon(new CatalogueIconEngine(*this, tint));
}

void CatalogueImage::draw(QPainter& painter, const QRectF& rect) const
{
    if (isNull() || rect.isEmpty())
        return;
    // Drawn apart first: a drawing may clear what it covers, which must never
    // reach what the painter has drawn already.
    const qreal pixels = painter.deviceTransform().mapRect(rect).width();
    // The scale is device pixels per unit of the rectangle: 10 units covering 20 pixels give 2.
    // The lower bound keeps it above zero, which image() would otherwise turn into 1.
    const QImage drawn = image(rect.size(), std::max<qreal>(0.01, pixels / rect.width()));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, drawn);
    painter.restore();
}

CatalogueImage ImageCatalogue::named(const QString& name)
{
    return fromArt(Kind::Named, name);
}

CatalogueImage ImageCatalogue::classicIcon(const QString& code)
{
    QString bare = code;
    // The length test keeps a single quote, which both starts and ends the text, from counting as
    // a quoted code. 'stop' in quotes has six characters, and the middle four are kept.
    if (bare.size() >= 2 && bare.startsWith(u'\'') && bare.endsWith(u'\''))
        bare = bare.mid(1, bare.size() - 2);
    return fromArt(Kind::ClassicIcon, bare);
}

CatalogueImage ImageCatalogue::symbol(const QString& name, SymbolWeight weight, qreal pointSize)
{
    const art::SymbolArt* entry = symbolIndex().value(name);
    const qreal points = pointSize > 0 ? pointSize : kDefaultSymbolPoints;
    // With no size given, 13 × 1.25 = 16.25 rounds up to a side of 17; a point size of 16 gives
    // exactly 20.
    const qreal side = std::ceil(points * kSymbolFrame);
    if (!entry) {
        // The names our own drawings leave to the icon font.
        const QPainterPath outline = art::symbolFontOutline(name, weight);
        // A null image is returned only when neither the drawn symbols nor the icon font know the
        // name.
        if (outline.isEmpty())
            return {};
        return CatalogueImage(name, QSizeF(side, side), true, [outline](QPainter& p, const QRectF& rect) {
            onGrid(p, rect, [&](QPainter& grid) { grid.fillPath(outline, Qt::black); });
        });
    }
    // Drawn symbols express weight as a line width handed to the drawing, whereas the font outline
    // above already has its weight built in.
    const qreal line = art::lineWidth(weight);
    auto draw = entry->draw;
    return CatalogueImage(entry->name, QSizeF(side, side), true,
                          [draw, line](QPainter& p, const QRectF& rect) { onGrid(p, rect, [&](QPainter& grid) { draw(grid, line); }); });
}

CatalogueImage ImageCatalogue::securityInterface(const QString& name)
{
    return fromArt(Kind::SecurityInterface, name);
}

CatalogueImage ImageCatalogue::coreTypes(const QString& resource)
{
    return fromArt(Kind::CoreTypes, resource);
}

QStringList ImageCatalogue::names(Kind kind)
{
    QStringList names;
    // Lists drawn symbols only; symbol() may also find names in the icon font that do not appear
    // here.
    if (kind == Kind::Symbol) {
        for (const art::SymbolArt& entry : art::symbols())
            names << entry.name;
        return names;
    }
    for (const art::Art& entry : art::pictures()) {
        if (entry.kind == kind)
            names << entry.name;
    }
    return names;
}

CatalogueImage ImageCatalogue::find(Kind kind, const QString& name)
{
    // Symbols have an index of their own and are not looked up among the pictures.
    if (kind == Kind::Symbol)
        return symbol(name);
    return fromArt(kind, name);
}

QString ImageCatalogue::imageNameConstant(const QString& constantName)
{
    for (const auto& [constant, value] : kConstants) {
        if (constantName == QLatin1String(constant))
            return QString::fromLatin1(value);
    }
    return {};
}

QStringList ImageCatalogue::imageNameConstants()
{
    QStringList names;
    for (const auto& entry : kConstants)
        names << QString::fromLatin1(entry.first);
    return names;
}

// The comparison is exact, including case, and an unknown name gives nullopt rather than Regular,
// so the caller picks the fallback.
std::optional<SymbolWeight> ImageCatalogue::weightNamed(const QString& name)
{
    for (const auto& [weightName, weight] : kWeights) {
        if (name == QLatin1String(weightName))
            return weight;
    }
    return std::nullopt;
}

QString ImageCatalogue::coreTypesBundlePath()
{
    return systemBundlePath(QString::fromLatin1(kCoreTypes));
}

QString ImageCatalogue::systemBundlePath(const QString& macPath)
{
    const QString emulated = kx::system::folders::systemPath(macPath);
    // The emulated system wins whenever it has the folder; the staged copy is tried only after
    // that.
    if (QFileInfo(emulated).isDir())
        return emulated;
    const QString name = QFileInfo(macPath).fileName();
    // A path ending in a slash has no file name, and without this test the whole staging folder
    // would be returned as the bundle.
    if (name.isEmpty())
        return {};
    // Only the bundle's last path part counts here. From /opt/kx/bin, CoreTypes.bundle is sought
    // at /opt/kx/system-resources/CoreTypes.bundle.
    const QString staged = QDir::cleanPath(programFolder() + QStringLiteral("/../system-resources/") + name);
    if (QFileInfo(staged).isDir())
        return staged;
    return {};
}

QString ImageCatalogue::coreTypesResourcePath(const QString& resource)
{
    const QString bundle = coreTypesBundlePath();
    // The resource must be a bare name without its .icns ending; a slash is refused so that the
    // name stays one path part.
    if (bundle.isEmpty() || resource.isEmpty() || resource.contains(u'/'))
        return {};
    const QString file = bundle + QStringLiteral("/Contents/Resources/") + resource + QStringLiteral(".icns");
    return QFileInfo(file).isFile() ? file : QString();
}

QImage ImageCatalogue::tinted(const QImage& image, const QColor& color)
{
    if (image.isNull())
        return image;
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    // SourceIn paints the colour at the strength of the alpha already there: a half-transparent
    // black pixel filled with opaque red becomes half-transparent red. The shape's own colours are
    // lost, which is why image() tints templates only.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), color);
    return result;
}

} // namespace kx::ui
