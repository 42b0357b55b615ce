#include "helper/HelperDocumentReader.h"

namespace kxhelper {

std::shared_ptr<kestrixDocument> documentWithFile(const kx::FileItem& file, QString& message)
{
    return kestrixDocument::createWithFile(file, message, kestrixDocument::Build::Helper);
}

} // namespace kxhelper
