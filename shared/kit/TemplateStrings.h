// Captions of the preferences window, the menu bar and the file-error dialog,
// each in the given language (empty: the current one) under the key
// "templateStrings.<getter>", English when no translation holds it.
#pragma once

#include <QString>

namespace templateStrings {

// "Contact <publisher>": a template that kCaptionContactPublisher fills in.
QString mCaptionContactPublisher(const QString& language = {});
QString kPrefsUIDisableWallpaperTintingLabel(const QString& language = {});
QString kPrefsUIUseFullColorIconsLabel(const QString& language = {});
QString kPrefsUIUseFullColorIconsHelpTag(const QString& language = {});
QString kPrefsUIDisableWallpaperTintingHelpTag(const QString& language = {});
QString kPrefsUIDisableAnimationHelpTag(const QString& language = {});
QString kCaptionClose(const QString& language = {});
QString kCaptionContactTarnwell(const QString& language = {});
QString kCaptionContinue(const QString& language = {});

// The template in the current language with its first "<publisher>" (found
// ignoring letter case) replaced by the application's publisher name.
QString kCaptionContactPublisher();

} // namespace templateStrings
