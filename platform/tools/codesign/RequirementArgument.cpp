/*
 * Turns a command-line value into a requirement or a requirement set. Both public functions first
 * call contents(), which fetches the bytes and tells which of three forms they have; binary forms
 * are then parsed and text is compiled. They differ in the binary forms they accept.
 */
#include "platform/tools/codesign/RequirementArgument.h"

#include "platform/security/RequirementCompiler.h"

#include <QFile>

namespace kx::tools::codesign {

namespace {

using kx::codesign::Requirement;
using kx::codesign::RequirementCompiler;
using kx::codesign::RequirementSet;
using kx::codesign::RequirementType;

// In bytes, 1,048,576; a file of just this size is still read.
constexpr qint64 kLargestRequirementFile = 1 << 20;

// Text goes to the compiler; the other two are binary blobs for the matching parse().
enum class Form { Text, Requirement, Set };

// The text or bytes the value names; `form` says how to read them.
Expected<QByteArray> contents(const QString& value, Form& form)
{
    // "=abc" gives the text "abc" without touching the disk, so a file whose name begins with "="
    // needs a path such as "./=abc".
    if (value.startsWith(QLatin1Char('='))) {
        form = Form::Text;
        return value.mid(1).toUtf8();
    }
    QFile file(value);
    if (!file.open(QIODevice::ReadOnly))
        return unexpected(QStringLiteral("%1: %2").arg(value, file.errorString()));
    // Checked before readAll(), so an oversized file is not loaded into memory.
    if (file.size() > kLargestRequirementFile)
        return unexpected(QStringLiteral("%1: too large for a requirement").arg(value));
    const QByteArray bytes = file.readAll();
    // The first four bytes decide, whatever the file is called. Everything else, an empty file
    // included, counts as text, and the compiler judges it.
    form = bytes.startsWith(QByteArray::fromHex("fade0c01")) ? Form::Set
           : bytes.startsWith(QByteArray::fromHex("fade0c00")) ? Form::Requirement
                                                               : Form::Text;
    return bytes;
}

// Marks errors in the content; errors from opening a file or from its size are passed on without
// this prefix.
QString failed(const QString& reason)
{
    return QStringLiteral("invalid requirement: ") + reason;
}

} // namespace

// Takes text or a single binary requirement. A binary set is refused however many entries it has,
// since nothing here would choose one of them.
Expected<Requirement> requirementArgument(const QString& value)
{
    Form form = Form::Text;
    auto bytes = contents(value, form);
    if (!bytes)
        return unexpected(bytes.error());
    if (form == Form::Requirement) {
        auto parsed = Requirement::parse(*bytes);
        if (!parsed)
            return unexpected(failed(parsed.error()));
        return *parsed;
    }
    if (form == Form::Set)
        return unexpected(failed(QStringLiteral("a requirement set where one requirement was expected")));
    auto compiled = RequirementCompiler::compile(QString::fromUtf8(*bytes));
    if (!compiled)
        return unexpected(failed(compiled.error()));
    return *compiled;
}

// Takes all three forms. Text goes through compileSet() rather than compile(), and a single binary
// requirement is wrapped in a new set.
Expected<RequirementSet> requirementSetArgument(const QString& value)
{
    Form form = Form::Text;
    auto bytes = contents(value, form);
    if (!bytes)
        return unexpected(bytes.error());
    if (form == Form::Set) {
        auto parsed = RequirementSet::parse(*bytes);
        if (!parsed)
            return unexpected(failed(parsed.error()));
        return *parsed;
    }
    if (form == Form::Requirement) {
        auto parsed = Requirement::parse(*bytes);
        if (!parsed)
            return unexpected(failed(parsed.error()));
        RequirementSet set;
        set.setRequirement(RequirementType::Designated, *parsed);
        return set;
    }
    auto compiled = RequirementCompiler::compileSet(QString::fromUtf8(*bytes));
    if (!compiled)
        return unexpected(failed(compiled.error()));
    return *compiled;
}

} // namespace kx::tools::codesign
