// Native objects as the program's own values, and constants of system
// frameworks read by name.
//
// RadoValue converts deeply: a native dictionary becomes a framework
// dictionary with text keys, an array an array, each element converted in
// turn; empty containers and objects it cannot convert become nothing. The
// object is only borrowed, and the result shares no memory with it.
#pragma once

#include "platform/core/Variant.h"
#include "platform/foundation/Object.h"

#include <QString>

namespace Tarnkit {

kx::Variant RadoValue(const kx::ns::Object* object);
inline kx::Variant RadoValue(const kx::ns::Ref<kx::ns::Object>& object) { return RadoValue(object.get()); }

// One line of text for logs and reports: sizes, points and rectangles
// (Foundation structures held in the variant) in braces, Booleans as YES/NO,
// anything else as its own text.
QString stringValue(const kx::Variant& value);

// The address of a data symbol a framework exports, or null (logged when the
// framework itself is missing).
const void* constantPointer(const QString& symbolName, const QString& frameworkName);
// A floating-point constant of Cocoa; 0 (and a log line) when not found.
double CGFloatConstant(const QString& symbolName);
// A string constant's text; empty (and a log line) when not found.
QString constantString(const QString& symbolName, const QString& frameworkName);

} // namespace Tarnkit
