// Reads JPEG 2000 element data (a JP2 file or a bare J2K codestream), as other
// icon tools store the large icns types. Reading only; we never write it.
#pragma once

#include <QByteArray>
#include <QImage>

namespace Jpeg2000Decoder {

// The JP2 signature box or the codestream's SOC + SIZ markers.
bool isJpeg2000(const QByteArray& bytes);
// An ARGB32 picture; a null QImage when the data cannot be decoded.
QImage decode(const QByteArray& bytes);

} // namespace Jpeg2000Decoder
