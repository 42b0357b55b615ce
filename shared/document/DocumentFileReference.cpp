#include "shared/document/DocumentFileReference.h"

#include "platform/core/RuntimeException.h"

namespace {

class PathReference : public DocumentFileReference {
public:
    explicit PathReference(QString path) : m_path(std::move(path)) {}
    kx::FileItem folderitemValue() const override
    {
        return m_path.isEmpty() ? kx::FileItem() : kx::FileItem(m_path);
    }

private:
    QString m_path;
};

DocumentFileReference::Maker& maker()
{
    static DocumentFileReference::Maker theMaker;
    return theMaker;
}

} // namespace

std::shared_ptr<DocumentFileReference> DocumentFileReference::make(const kx::FileItem& file, bool pathOnly)
{
    if (file.isNull())
        throw kx::NilObjectException(QStringLiteral("folderitemReference.Constructor was given no file"));
    if (maker())
        return maker()(file, pathOnly);
    return std::make_shared<PathReference>(file.nativePath());
}

void DocumentFileReference::setMaker(Maker newMaker)
{
    maker() = std::move(newMaker);
}
