// The helper's reading of the application it processes, and of its deploy
// copy: the shared opening with the console program's one difference (a
// single Mach-O file gets no version from its source version).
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
