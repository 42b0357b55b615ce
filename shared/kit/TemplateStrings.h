// Button captions shared by several windows and dialogs.
#pragma once

#include <QString>

namespace templateStrings {

// "Continue", in the given language (empty: the current one).
QString kCaptionContinue(const QString& language = {});
// "Contact <publisher>" with the application's publisher name.
QString kCaptionContactPublisher();

} // namespace templateStrings
