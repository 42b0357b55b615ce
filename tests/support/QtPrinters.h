// How failure messages show Qt's text types. Left to itself GoogleTest takes a
// QString for a container of two-byte objects and prints their raw bytes, and
// a QByteArray for a list of characters one by one; these print them as quoted
// text instead. kx_add_test puts this header into every test program's
// precompiled header, so every assertion finds the printers.
#pragma once

#include <QtCore/qglobal.h>

#include <iosfwd>

QT_BEGIN_NAMESPACE
class QByteArray;
class QString;

// GoogleTest finds PrintTo by argument-dependent lookup, so these sit in Qt's
// own namespace. Lists (QStringList, QList<QByteArray>) print element by
// element through them.

// Quoted UTF-8. Quotes, backslashes, control and invisible characters,
// combining marks and unpaired surrogates are escaped (\n, \t, \u00A0, \uD800),
// so two texts that look alike on screen still print differently.
void PrintTo(const QString& text, std::ostream* out);
// Quoted bytes: printable ASCII as it is, the rest escaped (\n, \x00, \xC3).
void PrintTo(const QByteArray& bytes, std::ostream* out);
QT_END_NAMESPACE
