#include "shared/document/kxdSingleFileOptions.h"

#include "platform/foundation/Dictionary.h"

namespace {
const QString kIncludeWithCodesign = QStringLiteral("includeWithCodesign");
}

kxdSingleFileOptions::kxdSingleFileOptions(kx::ns::Object* handle) : DocumentDictionary(handle)
{
}

kx::ns::Object* kxdSingleFileOptions::additionalItemsToCodesign() const
{
    return objectForKey(kIncludeWithCodesign);
}

void kxdSingleFileOptions::setAdditionalItemsToCodesign(kx::ns::Object* array)
{
    kx::ns::Dictionary* dictionary = nativeDictionary();
    if (!dictionary)
        return;
    if (array)
        dictionary->setObject(kx::ns::Ref<kx::ns::Object>(array), kIncludeWithCodesign);
    else
        dictionary->removeObjectForKey(kIncludeWithCodesign);
}

bool kxdSingleFileOptions::hasAdditionalItemsToCodesign() const
{
    const auto* array = kx::ns::objectCast<const kx::ns::Array>(additionalItemsToCodesign());
    return array && array->count() > 0;
}

QString kxdSingleFileOptions::cleanFileName(const QString& name)
{
    QString clean;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'.' || u == u'-')
            clean.append(c);
    }
    return clean;
}
