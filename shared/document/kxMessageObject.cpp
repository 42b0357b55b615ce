#include "shared/document/kxMessageObject.h"

#include "platform/core/RuntimeException.h"

namespace {

kxMessageObject::LineWriter& lineWriter()
{
    static kxMessageObject::LineWriter writer;
    return writer;
}

QString blankless(const kx::JSONItem& item, const QString& key, const QString& fallback)
{
    if (!item.hasKey(key))
        return fallback;
    return item.value(key).toString();
}

} // namespace

kxMessageObject::kxMessageObject(const QString& type_, const QString& message_, const QString& filePath_)
    : message(message_), type(type_), filePath(filePath_)
{
}

kx::JSONItem kxMessageObject::JSONItem() const
{
    kx::JSONItem item = kx::JSONItem::newObject();
    item.setValue(QStringLiteral("message"), message);
    item.setValue(QStringLiteral("type"), type);
    if (!filePath.trimmed().isEmpty())
        item.setValue(QStringLiteral("filePath"), filePath);
    return item;
}

QString kxMessageObject::stringValue() const
{
    kx::JSONItem item = JSONItem();
    item.setCompact(true);
    return item.toString();
}

QString kxMessageObject::lineValue() const
{
    return helperline::recordLine(lineTag(), stringValue());
}

void kxMessageObject::print() const
{
    writeLine(lineValue());
}

std::shared_ptr<kxMessageObject> kxMessageObject::fromString(const QString& line, QString& error)
{
    const kx::JSONItem item = parseObject(helperline::recordText(line, kLineTag), error);
    if (!item)
        return nullptr;
    return fromJSONItem(item);
}

std::shared_ptr<kxMessageObject> kxMessageObject::fromJSONItem(const kx::JSONItem& item)
{
    if (!item)
        throw kx::NilObjectException(QStringLiteral("kxMessageObject.fromJSONItem was given no JSON object"));
    return std::make_shared<kxMessageObject>(blankless(item, QStringLiteral("type"), QStringLiteral("Unknown")),
                                             blankless(item, QStringLiteral("message"), QStringLiteral("Unknown")),
                                             blankless(item, QStringLiteral("filePath"), QString()));
}

void kxMessageObject::setLineWriter(LineWriter writer)
{
    lineWriter() = std::move(writer);
}

bool kxMessageObject::hasLineWriter()
{
    return bool(lineWriter());
}

void kxMessageObject::writeLine(const QString& line)
{
    if (lineWriter())
        lineWriter()(line);
}

kx::JSONItem kxMessageObject::parseObject(const QString& text, QString& error)
{
    try {
        kx::JSONItem item = kx::JSONItem::parse(text);
        if (item.isArray()) {
            error = QStringLiteral("The JSON text is an array, not an object");
            return nullptr;
        }
        return item;
    } catch (const kx::JSONException& e) {
        error = e.message();
        return nullptr;
    }
}
