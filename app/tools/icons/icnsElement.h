// One element of an icns icon: its four-character type, its stored bytes (and
// the separate mask block of the classic 24-bit types), and its decoded image.
// Bytes and image are converted only on request (dataToImage, imageToData).
#pragma once

#include "shared/bridge/FoundationStructures.h"
#include "shared/bridge/gui/CGImage.h"

#include "platform/core/MemoryBlock.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

class icnsElement {
public:
    enum class formatValues : int { classic = 0, argb = 1, png = 2 };

    virtual ~icnsElement() = default;

    // Shared references: a clone holds the same objects.
    std::shared_ptr<Foundation::CGImage> image;
    kx::MemoryBlock data = nullptr;
    kx::MemoryBlock maskData = nullptr;
    QString maskIdentifier;
    // The mask is a copy of one another element of the file was read with
    // (the file holds fewer mask blocks of the type than elements naming
    // it): this element decodes with it and a write leaves the block to that
    // element, so that the file keeps the blocks it had.
    bool sharedMask = false;

    QString identifier() const { return midentifier; }
    // A type ending in "32" also names its mask block: second character + "8mk".
    void setIdentifier(const QString& value);
    double multiplier() const;
    Foundation::NSSize pointSize() const;

    virtual void imageToData();
    // Raises kx::NilObjectException when there is no image; leaves the clipboard alone then.
    virtual void copyAsPicture() const;
    virtual void dataToImage();
    virtual bool shouldBePNG() const;
    virtual formatValues dataFormat() const;
    virtual std::shared_ptr<icnsElement> clone() const;
    virtual bool dataIsPNG() const;
    virtual kx::MemoryBlock imageToPNGData() const;

    // Byte-run planes or uncompressed ARGB pixels (optionally behind "ARGB") into
    // a size × size ARGB32 picture; a mask, when given, sets every opacity.
    // Reads past the end of either block give 0, so short data never reads out of bounds.
    static QImage decomposeByteRunData(const kx::MemoryBlock& data, const kx::MemoryBlock& maskData, std::uint32_t size);

    // The pixel size at which data that is not PNG is decoded; 0 for none.
    static int decodeSize(const QString& type);

    // The older types that hold a bitmap (a 1-bit icon followed by its 1-bit
    // mask, or 4- or 8-bit indices into the system palette) rather than
    // byte-run planes: their size and depth; depth 0 for every other type.
    struct Bitmap {
        int width = 0;
        int height = 0;
        int depth = 0;
    };
    static Bitmap bitmapOf(const QString& type);
    // The 1-bit type whose mask an indexed type of its size uses ("ICN#" for
    // "icl8"); empty for every other type.
    static QString bitMaskTypeOf(const QString& type);
    // The colours of the system's 16- and 256-colour palettes, opaque.
    static QRgb systemColour(int depth, int index);

    // dataToImage with the body of the icon's 1-bit element whose mask gives an
    // indexed element its opacity (empty: opaque).
    void dataToImage(const QByteArray& bitMaskData);

    // The picture behind `image`; a null QImage when there is none.
    QImage qimage() const;
    void setImage(const QImage& picture);

private:
    // A bitmap type's data: its icon (and for 1-bit types its mask) packed
    // from the image, indices of the nearest system colours.
    void encodeBitmap(const Bitmap& bitmap);

    QString midentifier;
};
