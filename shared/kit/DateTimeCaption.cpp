/*
 * Holds one caption as a compile-time key with its English text and looks it up per call.
 */
#include "shared/kit/DateTimeCaption.h"

#include "platform/core/LocalizedText.h"

namespace sharedStrings {

namespace {

constexpr kx::LocalizedText dateTime("sharedStrings.kDateTime", "<date> at <time>");

} // namespace

QString kDateTime(const QString& language) { return dateTime.text(language); }

} // namespace sharedStrings
