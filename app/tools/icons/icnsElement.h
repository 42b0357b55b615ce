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

    // The picture behind `image`; a null QImage when there is none.
    QImage qimage() const;
    void setImage(const QImage& picture);

private:
    QString midentifier;
};
