/*
 * Pairs each caption's translation key with its English text and hands it out through a getter
 * that takes the language. The constants are private to this file, so callers reach them only
 * through the getters. One caption is a template: kCaptionContactPublisher fetches it and fills in
 * the publisher's name.
 */
#include "shared/kit/TemplateStrings.h"

#include "platform/core/LocalizedText.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/LetterCase.h"

namespace templateStrings {
namespace {

// The key is what a translation is found by, so changing it drops the caption back to English. It
// carries the getter's name with its m or k prefix, not the constant's. A translation has to keep
// "<publisher>" as it stands, or the name cannot be put in.
constexpr kx::LocalizedText captionContactPublisher("templateStrings.mCaptionContactPublisher", "Contact <publisher>");
constexpr kx::LocalizedText prefsUIDisableWallpaperTintingLabel("templateStrings.kPrefsUIDisableWallpaperTintingLabel",
                                                                "Disable \"Wallpaper Tinting\" for active window");
constexpr kx::LocalizedText prefsUIUseFullColorIconsLabel("templateStrings.kPrefsUIUseFullColorIconsLabel",
                                                          "Use full color icons");
constexpr kx::LocalizedText prefsUIUseFullColorIconsHelpTag(
    "templateStrings.kPrefsUIUseFullColorIconsHelpTag",
    "Uses Full Color Icons on certain Mac OS versions for the toolbar and sidebar");
constexpr kx::LocalizedText prefsUIDisableWallpaperTintingHelpTag(
    "templateStrings.kPrefsUIDisableWallpaperTintingHelpTag",
    "Makes the active window opaque in macOS Big Sur, Catalina and Mojave when Wallpaper Tinting is enabled in the "
    "System Preferences.");
constexpr kx::LocalizedText prefsUIDisableAnimationHelpTag(
    "templateStrings.kPrefsUIDisableAnimationHelpTag",
    "Animation is disabled in the System Preferences, Accessibility -> Display -> Reduce motion.");
constexpr kx::LocalizedText captionClose("templateStrings.kCaptionClose", "Close");
constexpr kx::LocalizedText captionContactTarnwell("templateStrings.kCaptionContactTarnwell", "Contact Tarnwell...");
constexpr kx::LocalizedText captionContinue("templateStrings.kCaptionContinue", "Continue");

} // namespace

// Returns the raw template with its placeholder still in it; text for display comes from
// kCaptionContactPublisher.
QString mCaptionContactPublisher(const QString& language) { return captionContactPublisher.text(language); }
QString kPrefsUIDisableWallpaperTintingLabel(const QString& language) { return prefsUIDisableWallpaperTintingLabel.text(language); }
QString kPrefsUIUseFullColorIconsLabel(const QString& language) { return prefsUIUseFullColorIconsLabel.text(language); }
QString kPrefsUIUseFullColorIconsHelpTag(const QString& language) { return prefsUIUseFullColorIconsHelpTag.text(language); }
QString kPrefsUIDisableWallpaperTintingHelpTag(const QString& language) { return prefsUIDisableWallpaperTintingHelpTag.text(language); }
QString kPrefsUIDisableAnimationHelpTag(const QString& language) { return prefsUIDisableAnimationHelpTag.text(language); }
QString kCaptionClose(const QString& language) { return captionClose.text(language); }
QString kCaptionContactTarnwell(const QString& language) { return captionContactTarnwell.text(language); }
QString kCaptionContinue(const QString& language) { return captionContinue.text(language); }

// Has no key of its own and takes no language: it works on the template's text in the current
// language.
QString kCaptionContactPublisher()
{
    QString caption = mCaptionContactPublisher();
    const QString placeholder = QStringLiteral("<publisher>");
    const qsizetype at = Tarnkit::indexOfText(caption, placeholder);
    // In the English text the placeholder starts at position 8 and is 11 characters long, so a
    // publisher named Example gives "Contact Example". A translation without the placeholder is
    // returned unchanged, with no publisher in it.
    if (at >= 0)
        caption.replace(at, placeholder.size(), Tarnkit::infoPublisherName());
    return caption;
}

} // namespace templateStrings
