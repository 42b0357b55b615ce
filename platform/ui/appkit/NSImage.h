// NSImage: a size in points, bitmap representations (QImages whose device
// pixel ratio is their scale; NSBitmapImageRep objects shared between images
// that copy each other), and the template flag. Drawing picks the
// representation nearest the destination's scale at or above it.
//
// imageNamed: answers the program's Resources image of that name (with or
// without an extension), else the image catalogue's picture (named images,
// classic codes, symbols); the answer for a name is one object kept for the
// run. lockFocus/unlockFocus draw into a new representation at scale 1 through
// the graphics-context stack.
//
// Symbol images (imageWithSystemSymbolName:accessibilityDescription:) keep
// their symbol's name, so imageWithSymbolConfiguration: can draw the same
// symbol at the configuration's point size and weight; other images answer
// that message with themselves.
#pragma once

#include "platform/foundation/NativeObject.h"

#include <functional>

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QVariant>

class QPainter;

namespace kx::ui {
class CatalogueImage;
}

namespace kx::ui::appkit {

class NSImageRep : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* objectClass();
    static kx::ns::Ref<NSImageRep> make(QImage image);
    const QImage& image() const { return m_image; }
    QImage& image() { return m_image; }
    // Pixels per point.
    double scale() const { return m_image.devicePixelRatio(); }

private:
    explicit NSImageRep(QImage image);
    QImage m_image;
};

class NSImage : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* objectClass();

    static kx::ns::Ref<NSImage> make(QSizeF size = {});
    // An image of one representation; the size is the image's in points.
    static kx::ns::Ref<NSImage> fromQImage(const QImage& image);
    // Nil when the file is not an image.
    static kx::ns::Ref<NSImage> fromFile(const QString& path);
    // The shared image of a name (see above); nil when nothing has the name.
    static NSImage* named(const QString& name);
    // A catalogue picture at 1 and 2 pixels per point; nil for a null one.
    static kx::ns::Ref<NSImage> fromCatalogue(const CatalogueImage& picture);

    QSizeF size() const { return m_size; }
    void setSize(QSizeF size) { m_size = size; }
    bool isTemplate() const { return m_template; }
    void setTemplate(bool isTemplate) { m_template = isTemplate; }
    QString name() const { return m_name; }
    // The system symbol it draws; empty for other images.
    QString symbolName() const { return m_symbolName; }
    void setSymbolName(const QString& symbolName) { m_symbolName = symbolName; }

    const QList<kx::ns::Ref<NSImageRep>>& representations() const { return m_representations; }
    void addRepresentation(const kx::ns::Ref<NSImageRep>& representation);
    void removeRepresentation(const NSImageRep* representation);

    // The representation for drawing at `scale` pixels per point: the
    // smallest at or above it, else the largest. A null image when it has none.
    QImage bestImage(double scale = 1.0) const;
    // The image at its size and `scale` (pixels per point), transparent where
    // it has no representation.
    QImage rendered(double scale = 1.0) const;

    // drawInRect:fromRect:operation:fraction: on a painter. An empty source
    // rectangle is the whole image. Rectangles are in points, y up within the
    // image (as the platform's), flipped onto the painter's y-down space by
    // the caller's context.
    void draw(QPainter& painter, const QRectF& destination, const QRectF& source, int operation, double fraction) const;

    // lockFocus: a new representation drawn through the context stack.
    void lockFocus();
    void unlockFocus();

    QString description() const override;

private:
    explicit NSImage(QSizeF size);
    QSizeF m_size;
    bool m_template = false;
    QString m_name;
    QString m_symbolName;
    QList<kx::ns::Ref<NSImageRep>> m_representations;
    QImage* m_focus = nullptr;
};

// An image argument: an NSImage object or handle; nil otherwise.
NSImage* imageFromValue(const QVariant& value);
// The picture of an image argument at scale 1 (null for anything else).
QImage imageOfValue(const QVariant& value);
// A new autoreleased image of a QImage, as a message value.
QVariant imageValue(const QImage& image);

// Where imageNamed: looks first: the program's Resources folder (the GUI
// sets it from its main bundle).
void setResourceFolderProvider(std::function<QString()> provider);

void installImageMessages();

} // namespace kx::ui::appkit
