// The entitlements files that codesign is given: one dictionary of the
// document completed with the keys that the document's settings and the
// bundle's contents call for (App Sandbox, inheritance, debugging, the
// hardened-runtime exceptions three kinds of library need), stripped of what
// the channel and build do not allow, its tokens replaced, and written as an
// XML property list. The extended attribute "KX4Hash" on the file holds the
// Base64 MD5 of the text last written, so an unchanged file is left alone.
#pragma once

#include "helper/edits/EditRun.h"

#include "platform/core/Expected.h"
#include "platform/core/FileItem.h"

#include <QString>

namespace Foundation {
class NSMutableDictionary;
}

namespace kxhelper::edits {

inline const QString kEntitlementsHashAttribute = QStringLiteral("KX4Hash");

// Completes `dictionary` in place (the document's entitlements in memory)
// and writes `file` when its content changed. `label` keys every log line;
// "entitlements" marks the main call. Failures are error records. The bytes
// the file holds now, or empty when it could not be written.
QByteArray entitlementsPrepare(const EditRun& run, const kx::FileItem& file, Foundation::NSMutableDictionary& dictionary,
                               const QString& label);

// Base64 of the MD5 digest of the text's UTF-8 bytes: the hash attribute's value.
QByteArray entitlementsHash(const QByteArray& xmlText);

// The folder of a bundle's entitlements files in the user's caches folder:
// "com.tarnwell.kestrix"/<identifier>, the identifier made a safe single
// path component ("/" and NUL as "_", "." and ".." as "_", empty as "_").
// Not created here.
kx::FileItem entitlementsCacheFolder(const QString& bundleIdentifier);

// That folder by descriptor (the caller closes it), made closed to others
// beneath the user's held state root when missing; a folder on its way that
// is a link, another user's or open to others' writes is refused, naming it.
kx::Expected<int> openEntitlementsCacheFolder(const QString& bundleIdentifier);

// Whether `file` holds exactly what writing `dictionary` gives, read beneath
// its held folder: what codesign is handed must be what was written.
bool entitlementsFileHolds(const kx::FileItem& file, const QByteArray& wanted);

} // namespace kxhelper::edits
