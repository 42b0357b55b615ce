// Captions that recur across the GUI's windows and pages, the check of a
// destination folder before a wrap copies into it, and the converters between
// an array of strings and one line of text that settings pages edit.
//
// Captions take a language code (empty: the current language) and give the
// text held under "sharedStrings.<getter>", English when none is. The date
// caption kDateTime is the kit's (DateTimeCaption.h), for code without widgets.
#pragma once

#include "shared/kit/DateTimeCaption.h"

#include "platform/core/FileItem.h"
#include "platform/foundation/Array.h"

#include <QString>

namespace sharedStrings {

QString kPrivacyHelpTag(const QString& language = {});
QString kCaptionHelp(const QString& language = {});
QString kCaptionShowInFinder(const QString& language = {});
QString kCaptionRemove(const QString& language = {});
QString kCaptionModified(const QString& language = {});
QString kCaptionSize(const QString& language = {});
QString kCaptionShowLog(const QString& language = {});
QString kCaptionNotarize(const QString& language = {});
QString kCaptionMoveToTrash(const QString& language = {});
QString kCaptionCancel(const QString& language = {});
QString kCaptionTrash(const QString& language = {});
QString kCaptionDoNotCodeSign(const QString& language = {});
QString kCaptionDoNotChange(const QString& language = {});
QString kCaptionMainEntitlements(const QString& language = {});
QString kCaptionContainedWithTheDocument(const QString& language = {});
QString kCaptionAreYouSureYouWantToMoveToTrash(const QString& language = {});

// Grades a destination folder: 0 nothing to worry about, 1 something could
// not be determined, 2 something may make the folder unusable. `findings` is
// always replaced by what was found, "; " between the findings. Never fails:
// each failed query becomes a finding.
int destinationCheck(const kx::FileItem& folder, QString& findings);

// The array's elements (strings) joined by the delimiter; the array is borrowed.
QString NSArrayToDelimeteredString(const kx::ns::Array* array, const QString& delimiter);
// A new mutable array of the text's items: split at ";", else a tab, else ",",
// else a blank (the first the text holds), each item trimmed, empty ones kept.
kx::ns::Ref<kx::ns::Array> NSArrayFromDelimeteredString(const QString& text);

} // namespace sharedStrings
