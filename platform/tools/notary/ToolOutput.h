// Answers of the notary tools: a dictionary printed as an XML property list
// (from the foundation layer's writer) or as JSON with its keys in insertion
// order, as notarytool's --output-format plist and json print the same keys.
#pragma once

#include "platform/foundation/Dictionary.h"

#include <QByteArray>

namespace kx::notary {

QByteArray plistText(const ns::Dictionary& dictionary);
QByteArray jsonText(const ns::Dictionary& dictionary);

// Reads a password the way the tools document it: the first line of standard
// input, without its line end. Empty when nothing comes.
QByteArray passwordFromStandardInput();

} // namespace kx::notary
