// The helper's reading of the application it processes: the shared opening
// with the console program's two differences (a single Mach-O file gets no
// version from its source version, and a failing lipo leaves its sentence as
// the architectures, which the run prints under "architecture").
#pragma once

#include "shared/bundle/TWSourceApplication.h"

#include <QString>

#include <memory>

namespace kxhelper {

// TWSourceApplication::createWithFile / createWithPath in the helper's form.
// Needs the helper's start-up (AppKit::consoleInit) for the type tests.
std::shared_ptr<TWSourceApplication> sourceApplicationWithFile(const kx::FileItem& item, QString& error);
std::shared_ptr<TWSourceApplication> sourceApplicationWithPath(const QString& path, QString& error);

} // namespace kxhelper
