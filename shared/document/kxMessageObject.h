// A report carried from where it arises to where it is shown: a message, the
// help page that explains it, and the file it concerns. Its one-line form, a
// tag, a TAB and compact JSON, is how reports cross from the console helper to
// the GUI on the helper's standard output; JSON escapes every control
// character, so a message holding line breaks or TABs never splits the line.
#pragma once

#include "shared/protocol/HelperLineFormat.h"

#include "platform/core/JSONItem.h"

#include <QString>

#include <functional>
#include <memory>

class kxMessageObject {
public:
    static inline const QString kLineTag = helperline::kMessageRecordTag;

    kxMessageObject(const QString& type, const QString& message, const QString& filePath);
    virtual ~kxMessageObject() = default;

    virtual kx::JSONItem JSONItem() const;
    // The compact JSON text: one line.
    virtual QString stringValue() const;
    // The record's tag, a TAB and stringValue().
    virtual QString lineTag() const { return kLineTag; }
    QString lineValue() const;
    // Writes the line form through the registered line writer; without one
    // (the GUI) it does nothing.
    virtual void print() const;

    // nil, with the JSON parser's message in `error`, when the text after an
    // optional "!KXMO" TAB prefix is not a JSON object; `error` is left alone
    // on success. Blank text reads as "{}".
    static std::shared_ptr<kxMessageObject> fromString(const QString& line, QString& error);
    // Raises kx::NilObjectException for a none item.
    static std::shared_ptr<kxMessageObject> fromJSONItem(const kx::JSONItem& item);

    // The one writer of the helper's standard output registers itself here;
    // an empty function removes it.
    using LineWriter = std::function<void(const QString& line)>;
    static void setLineWriter(LineWriter writer);
    static bool hasLineWriter();

    QString message;
    QString type;
    QString filePath;

protected:
    static void writeLine(const QString& line);
    // The parsed object, or none with `error` set for text that is no JSON
    // object (an array, a scalar, broken text).
    static kx::JSONItem parseObject(const QString& text, QString& error);
};
