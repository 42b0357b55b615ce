/*
 * Both functions fix the build argument to Build::Helper and pass the shared class's result
 * through, so callers needn't choose a build.
 */
#include "helper/SourceApplicationReader.h"

namespace kxhelper {

std::shared_ptr<TWSourceApplication> sourceApplicationWithFile(const kx::FileItem& item, QString& error)
{
    return TWSourceApplication::createWithFile(item, error, TWSourceApplication::Build::Helper);
}

std::shared_ptr<TWSourceApplication> sourceApplicationWithPath(const QString& path, QString& error)
{
    return TWSourceApplication::createWithPath(path, error, TWSourceApplication::Build::Helper);
}

} // namespace kxhelper
