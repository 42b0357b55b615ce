// NSAttributedString, as labels take it: a string and one set of attributes
// over the whole of it ("NSFont", "NSColor", "NSParagraphStyle",
// "NSUnderline"), given as an NSDictionary or a QVariantMap.
#pragma once

#include "platform/foundation/NativeObject.h"

#include <QString>
#include <QVariantMap>

namespace kx::ui::appkit {

class NSAttributedString : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* objectClass();
    static kx::ns::Ref<NSAttributedString> make(const QString& string = {}, const QVariantMap& attributes = {});

    QString string() const { return m_string; }
    // Objects travel as their message values (Refs).
    const QVariantMap& attributes() const { return m_attributes; }
    void set(const QString& string, const QVariantMap& attributes);

private:
    NSAttributedString();
    QString m_string;
    QVariantMap m_attributes;
};

// A dictionary argument as a map of message values.
QVariantMap attributesFromValue(const QVariant& value);

void installAttributedStringMessages();

} // namespace kx::ui::appkit
