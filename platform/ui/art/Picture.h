// The framework's picture. Two kinds, as the framework has them:
// - a bitmap: pixels (32-bit, premultiplied alpha, transparent when made)
//   at a scale of pixels per point, with a graphics object to draw on it and
//   a pixel surface to read and set single pixels;
// - an image: a size in points and several bitmaps of the same image at
//   other resolutions (1× and 2× as a rule), from which drawing picks the
//   one that fits the destination and the screen's scale. An image has no
//   graphics and no pixel surface of its own: asking raises NilObjectException.
//
// Pictures are shared by reference (a cached icon is the same object for
// every reader), so they live in std::shared_ptr; a bitmap made on the stack
// works too. Reading a bitmap's pixels (surface, conversions, drawing it
// elsewhere, saving) ends its graphics' current native painter first, so the
// pixels read are complete; drawing afterwards carries on with the same
// graphics state.
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>

#include <memory>

namespace kx::ui {

class Graphics;
class RGBSurface;

class Picture : public std::enable_shared_from_this<Picture> {
public:
    enum class Format { PNG, JPEG, BMP };

    // A transparent bitmap of width × height pixels, one pixel per point.
    // Sizes below 1 raise OutOfBoundsException.
    Picture(int width, int height);
    // An image of width × height points made of the given bitmaps, in order
    // (an image given as a representation adds its own representations).
    Picture(int width, int height, const QList<std::shared_ptr<Picture>>& representations);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // A transparent bitmap of width × height points at `scale` pixels per
    // point (a window's backing scale); its graphics draw in points.
    static std::shared_ptr<Picture> bitmapForScale(int width, int height, double scale);
    // A bitmap of the image's pixels; `scale` 0 takes the image's own
    // device pixel ratio.
    static std::shared_ptr<Picture> fromQImage(const QImage& image, double scale = 0);
    // An image of width × height points with one representation per QImage.
    static std::shared_ptr<Picture> fromQImages(int width, int height, const QList<QImage>& images);
    // Reads a PNG, JPEG or BMP file into a bitmap. A file that cannot be read
    // raises IOException, one that is no picture UnsupportedFormatException.
    static std::shared_ptr<Picture> Open(const QString& path);
    // Writes the bitmap (an image: its largest representation). Quality 0–100
    // for JPEG, -1 the default. A failed write raises IOException.
    void Save(const QString& path, Format format, int quality = -1) const;

    // Size in points.
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool isBitmap() const { return !m_isImage; }
    // Pixels per point of a bitmap (an image: 1).
    double scale() const { return m_scale; }
    // Dots per inch written into saved files: 72 × the scale unless set.
    double HorizontalResolution() const { return m_resolutionX; }
    void setHorizontalResolution(double dpi);
    double VerticalResolution() const { return m_resolutionY; }
    void setVerticalResolution(double dpi);

    // An image's representations (a bitmap has none).
    int ImageCount() const { return int(m_representations.size()); }
    // Raises OutOfBoundsException outside 0 … ImageCount() − 1.
    std::shared_ptr<Picture> ImageAt(int index) const;
    // Adds a bitmap (or an image's bitmaps) to an image; a bitmap raises
    // NilObjectException for the lack of representations to add to.
    void addRepresentation(const std::shared_ptr<Picture>& representation);
    // The bitmap to draw for width × height points at `scale` pixels per
    // point: the smallest representation that covers that many pixels, else
    // the largest. A bitmap answers itself (nullptr when it is not held by a
    // shared_ptr); an image without representations answers nullptr.
    std::shared_ptr<Picture> BestRepresentation(double width, double height, double scale) const;

    // The bitmap's graphics object, made on first use and kept with its state.
    kx::ui::Graphics& Graphics();
    // The bitmap's pixel surface.
    kx::ui::RGBSurface& RGBSurface();

    // A copy of the bitmap's pixels (an image: its largest representation's),
    // with the device pixel ratio of its scale.
    QImage bitmap() const;
    // Conversions for Qt: the representation for `scale` (device pixel ratio
    // set), and an icon with every representation.
    QImage toQImage(double scale = 1) const;
    QPixmap toQPixmap(double scale = 1) const;
    QIcon toQIcon() const;

private:
    friend class kx::ui::RGBSurface;
    struct ImageTag {};
    Picture(ImageTag, int width, int height);
    void makeBitmap(int pixelWidth, int pixelHeight);
    void requireBitmap(const char* what) const;
    // Ends the graphics' painter so the pixels are complete.
    void settle() const;
    QImage& pixels();

    int m_width = 0;
    int m_height = 0;
    bool m_isImage = false;
    double m_scale = 1;
    double m_resolutionX = 72;
    double m_resolutionY = 72;
    QImage m_image;
    QList<std::shared_ptr<Picture>> m_representations;
    std::unique_ptr<kx::ui::Graphics> m_graphics;
    std::unique_ptr<kx::ui::RGBSurface> m_surface;
};

using PictureRef = std::shared_ptr<Picture>;

} // namespace kx::ui
