// The system's pictures, as this machine has them: named images (and the
// values of the image-name constants), the icons of classic four-character
// type codes, symbol images with a weight and a point size, the certificate
// and keychain pictures of the security interface bundle, and the resources
// of the CoreTypes bundle. Each is drawn in code or taken from the Adwaita
// icon theme (/usr/share/icons/Adwaita, installed by scripts/setup), drawn
// afresh at the size asked for, so it stays sharp at 1× and 2×.
//
// Template images are black shapes meant to be tinted: image() with a tint
// colour fills the shape with it and keeps its transparency. The vendor's
// logo names get a neutral mark of this program's own.
//
// The CoreTypes bundle read by path is the emulated system's
// ($KX_ROOT/System/Library/CoreServices/CoreTypes.bundle) when it has one,
// else the copy the build stages beside the programs
// (<build>/system-resources/CoreTypes.bundle, made by platform/ui's
// CMakeLists from these drawings with png2icns).
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QRectF;

namespace kx::ui {

// The nine weights of symbol images, lightest first.
enum class SymbolWeight { UltraLight, Thin, Light, Regular, Medium, Semibold, Bold, Heavy, Black };

// One picture of the catalogue; a null one stands for nil.
class CatalogueImage {
public:
    // Draws the picture to fill the rectangle; template pictures in black.
    using Drawing = std::function<void(QPainter&, const QRectF&)>;

    CatalogueImage() = default;
    CatalogueImage(QString name, QSizeF size, bool isTemplate, Drawing drawing);

    bool isNull() const { return !m_drawing; }
    explicit operator bool() const { return !isNull(); }
    const QString& name() const { return m_name; }
    // Its size in points.
    QSizeF size() const { return m_size; }
    bool isTemplate() const { return m_template; }

    // The picture drawn at `points` (empty: its own size) with `scale` pixels
    // per point; the image's device pixel ratio is the scale. A valid tint
    // fills the shape of a template picture (ignored for other pictures).
    // A null picture gives a null image.
    QImage image(QSizeF points = {}, qreal scale = 1.0, const QColor& tint = {}) const;
    // An icon that draws the picture at whatever size it is asked for.
    QIcon icon(const QColor& tint = {}) const;
    // Draws it into a painter's rectangle.
    void draw(QPainter& painter, const QRectF& rect) const;

private:
    QString m_name;
    QSizeF m_size;
    bool m_template = false;
    std::shared_ptr<const Drawing> m_drawing;
};

class ImageCatalogue {
public:
    enum class Kind { Named, ClassicIcon, Symbol, SecurityInterface, CoreTypes };

    // A named image by the name the named-image lookup takes ("NSCaution",
    // "NSAddTemplate", …); nil for names the system does not have. The
    // constant names ("NSImageNameCaution") are not image names: see
    // imageNameConstant.
    static CatalogueImage named(const QString& name);
    // The icon of a classic type code, bare ("stop") or in single quotes
    // ("'stop'"); nil for codes this machine has no icon for.
    static CatalogueImage classicIcon(const QString& code);
    // A symbol image; nil for an unknown symbol. Point size 0 is the system
    // font's size. The image is square, a little larger than the point size,
    // as symbols leave room around their glyph.
    static CatalogueImage symbol(const QString& name, SymbolWeight weight = SymbolWeight::Regular, qreal pointSize = 0);
    // An image resource of the security interface framework bundle.
    static CatalogueImage securityInterface(const QString& name);
    // An image resource of the CoreTypes bundle, drawn (see coreTypesResourcePath
    // for the file form).
    static CatalogueImage coreTypes(const QString& resource);

    // Every name of a kind, in catalogue order.
    static QStringList names(Kind kind);
    // Looks a name up in any kind (symbols at their regular weight).
    static CatalogueImage find(Kind kind, const QString& name);

    // The value of an image-name constant ("NSImageNameCaution" → "NSCaution");
    // empty for a name that is not one of them.
    static QString imageNameConstant(const QString& constantName);
    static QStringList imageNameConstants();

    // "NSFontWeightBlack" and its siblings; none for other names.
    static std::optional<SymbolWeight> weightNamed(const QString& name);

    // The CoreTypes bundle: the emulated system's when it has one, else the
    // build's staged copy (empty when neither exists).
    static QString coreTypesBundlePath();
    // A system bundle by its macOS path: the emulated system's, else the copy
    // the build staged under system-resources; empty when neither is there.
    static QString systemBundlePath(const QString& macPath);
    // The resource's icns file in that bundle; empty when it has none.
    static QString coreTypesResourcePath(const QString& resource);

    // The image's shape filled with the colour; its transparency is kept.
    static QImage tinted(const QImage& image, const QColor& color);
};

} // namespace kx::ui
