// Bundle items whose code needs exceptions from the hardened runtime, by the
// name the bundle holds them under: the wrap adds their entitlements and the
// pre-flight check warns when neither it nor the document will, so both must
// recognise the same items.
#pragma once

#include <QString>

namespace bundleItems {

// The application framework's script engine.
inline const QString kScriptEngineLibrary = QStringLiteral("RadoScript.dylib");
inline const QString kElectronFramework = QStringLiteral("Electron Framework.framework");

} // namespace bundleItems
