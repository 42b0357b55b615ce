// Data constants that system frameworks export, found by the framework's name
// and the symbol's name, as CFBundleCreate and CFBundleGetDataPointerForName
// find them. The frameworks and symbols this program reads are kept in a
// table; later layers add theirs with registerConstant.
//
// A string constant's address holds a string object pointer (as a CFStringRef
// variable does), as does an object constant's address its object pointer; a
// floating-point constant's address holds a double.
#pragma once

#include "platform/foundation/String.h"

#include <QString>

namespace Foundation {

class FrameworkBundle;

// The bundle of "/System/Library/Frameworks/<name>.framework"; nil for a
// framework this machine does not have. Bundles stay open for the run.
const FrameworkBundle* frameworkBundleNamed(const QString& frameworkName);
// The address of the exported variable, or null when the framework has none.
const void* dataPointerForName(const FrameworkBundle* bundle, const QString& symbolName);

// The same look-up by kind, so a reader never takes a number for a string.
const kx::ns::String* stringConstantForName(const FrameworkBundle* bundle, const QString& symbolName);
const double* numberConstantForName(const FrameworkBundle* bundle, const QString& symbolName);
// The object stored at a string or object constant's address; nil for number
// constants and names the framework does not export.
kx::ns::Object* objectConstantForName(const FrameworkBundle* bundle, const QString& symbolName);

void registerConstant(const QString& frameworkName, const QString& symbolName, const QString& stringValue);
void registerConstant(const QString& frameworkName, const QString& symbolName, double value);
void registerConstant(const QString& frameworkName, const QString& symbolName, const kx::ns::Ref<kx::ns::Object>& object);

} // namespace Foundation
