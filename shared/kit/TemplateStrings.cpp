#include "shared/kit/TemplateStrings.h"

#include "platform/core/LocalizedText.h"
#include "shared/kit/ApplicationInfo.h"

namespace templateStrings {
namespace {

constexpr kx::LocalizedText captionContinue("templateStrings.kCaptionContinue", "Continue");
constexpr kx::LocalizedText captionContactPublisher("templateStrings.kCaptionContactPublisher",
                                                    "Contact <publisher>");

} // namespace

QString kCaptionContinue(const QString& language)
{
    return captionContinue.text(language);
}

QString kCaptionContactPublisher()
{
    QString caption = captionContactPublisher.text();
    const qsizetype at = caption.indexOf(QLatin1String("<publisher>"));
    if (at >= 0)
        caption.replace(at, 11, Tarnkit::infoPublisherName());
    return caption;
}

} // namespace templateStrings
