// The single-byte code pages RTF text arrives in: Windows 1252 (\ansi,
// \ansicpg1252 and the default) and Mac Roman (\mac, \ansicpg10000,
// \fcharset77). Qt's own converters know neither, so the tables are here.
#pragma once

#include <QChar>

namespace kx::ui::text {

enum class CodePage { Windows1252, MacRoman };

// The character a byte stands for. Bytes below 0x80 are ASCII in both; the
// five bytes 1252 leaves unassigned read as their Latin-1 values.
QChar decodeByte(CodePage page, unsigned char byte);
// The 1252 byte for a character, or 0 when 1252 has none.
unsigned char encodeWindows1252(QChar character);

} // namespace kx::ui::text
