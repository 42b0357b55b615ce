// NSAttributedString, as labels take it: a string and one set of attributes
// over the whole of it ("NSFont", "NSColor", "NSParagraphStyle",
// "NSUnderline"), given as an NSDictionary or a QVariantMap. A string read
// from a styled-text file (RTF or RTFD) keeps the whole styled document
// instead, and its plain text as the string.
#pragma once

#include "platform/core/Expected.h"
#include "platform/foundation/NativeObject.h"

#include <QString>
#include <QVariantMap>

#include <memory>

class QTextDocument;

namespace kx::ui::appkit {

class NSAttributedString : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* objectClass();
    static kx::ns::Ref<NSAttributedString> make(const QString& string = {}, const QVariantMap& attributes = {});

    QString string() const { return m_string; }
    // Objects travel as their message values (Refs).
    const QVariantMap& attributes() const { return m_attributes; }
    void set(const QString& string, const QVariantMap& attributes);

    // initWithURL:options:documentAttributes:error: with no options, for a
    // file: the styled text of an RTF file or RTFD package at the path, or
    // the reader's reason when it cannot be read.
    static Expected<kx::ns::Ref<NSAttributedString>> readFile(const QString& path);
    // The styled document of a string read from a file; null otherwise.
    std::shared_ptr<const QTextDocument> styledDocument() const { return m_document; }

private:
    NSAttributedString();
    QString m_string;
    QVariantMap m_attributes;
    std::shared_ptr<const QTextDocument> m_document;
};

// A dictionary argument as a map of message values.
QVariantMap attributesFromValue(const QVariant& value);

void installAttributedStringMessages();

} // namespace kx::ui::appkit
