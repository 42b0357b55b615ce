// Base64 in the MIME form (RFC 2045): the standard alphabet with "=" padding,
// broken into lines of 76 characters separated by CR LF, with no break after
// the last line. The help index hashes keys through this form, so the line
// breaks are part of the file format and must not change.
#pragma once

#include <QByteArray>

namespace HelpIndex {

QByteArray encodeBase64MIME(const QByteArray& bytes);

} // namespace HelpIndex
