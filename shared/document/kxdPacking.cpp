#include "shared/document/kxdPacking.h"

#include "shared/document/kestrixDocument.h"

#include "shared/kit/BitMasks.h"

#include "platform/core/RuntimeException.h"

kxdPacking::kxdPacking(kx::ns::Object* handle) : DocumentDictionary(handle)
{
    if (handle)
        return;
    setNameCleaningReplacementChar(QStringLiteral("_"));
    setPackageName(QStringLiteral("$(bundleName) $(bundleVerString)"));
}

quint64 kxdPacking::requiredChannel(const char* operation) const
{
    const std::shared_ptr<kestrixDocument> owner = document();
    if (!owner)
        throw kx::NilObjectException(QStringLiteral("kxdPacking.%1 has no document").arg(QLatin1String(operation)));
    return owner->channel();
}

bool kxdPacking::formatBit(quint64 bit) const
{
    switch (requiredChannel("format")) {
    case 1: return Tarnkit::hasBitSet(quint64(developerIDFormats()), bit);
    case 8: return Tarnkit::hasBitSet(quint64(internalAppStoreFormats()), bit);
    default: return bit == 2;
    }
}

void kxdPacking::setFormatBit(quint64 bit, bool on)
{
    switch (requiredChannel("format")) {
    case 1: setDeveloperIDFormats(qint64(Tarnkit::setBit(quint64(developerIDFormats()), bit, on))); break;
    case 8: setInternalAppStoreFormats(qint64(Tarnkit::setBit(quint64(internalAppStoreFormats()), bit, on))); break;
    default: break;
    }
}

void kxdPacking::forcePackingFormatOnly(qint64 formats, quint64 channel)
{
    if (channel == 1)
        setDeveloperIDFormats(formats);
    else
        setInternalAppStoreFormats(formats);
}
