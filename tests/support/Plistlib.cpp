/*
 * Writes short Python scripts as text, runs them in python3 and turns what they print into Qt
 * values. Every script goes through run(), which puts the shared imports in front and hands the
 * arguments on. The reads that return JSON share one script, which prints a list with one entry
 * per argument, and each takes its entries from that list by position. A failed script fails the
 * running test, except in a direct call of run(), whose caller judges the result.
 */
#include "tests/support/Plistlib.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace kxtest::plistlib {

namespace {

// Reads each argument ("-" for standard input) and prints all as one JSON list.
constexpr const char* kReadScript = R"PY(
def load(argument):
    if argument == '-':
        return plistlib.loads(sys.stdin.buffer.read())
    with open(argument, 'rb') as f:
        return plistlib.load(f)
def typed(value):
    if isinstance(value, dict):
        value['__types__'] = {k: type(v).__name__ for k, v in value.items()}
    return value
withTypes = sys.argv[1] == 'typed'
print(json.dumps([typed(load(a)) if withTypes else load(a) for a in sys.argv[2:]], default=str))
)PY";

QList<QJsonValue> readWith(const QString& mode, const QStringList& paths, const QByteArray& input = {})
{
    const ProgramResult result = run(QString::fromLatin1(kReadScript), QStringList{mode} + paths, input);
    QList<QJsonValue> values;
    if (!result.ok()) {
        ADD_FAILURE() << "plistlib could not read " << paths.join(QStringLiteral(", ")).toStdString() << ": " << result;
        // The script prints only after every file has loaded, so one refused file costs the whole
        // list: three paths with one bad among them give three undefined values, which keeps the
        // positions callers index by.
        for (qsizetype i = 0; i < paths.size(); ++i)
            values.append(QJsonValue(QJsonValue::Undefined));
        return values;
    }
    const QJsonArray all = QJsonDocument::fromJson(result.out).array();
    for (const QJsonValue& value : all)
        values.append(value);
    return values;
}

} // namespace

QString pythonString(const QString& text)
{
    // A JSON string is a valid Python string literal.
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // The text is wrapped as the only element of an array and the two brackets are cut off again:
    // a"b becomes ["a\"b"], then "a\"b" with its quotes kept.
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

bool write(const QList<FileToWrite>& files)
{
    // Values become part of the script's source, while paths travel as arguments and need no
    // quoting. zip pairs the two by position, so both lists must grow in step.
    QString script = QStringLiteral("files = [\n");
    QStringList paths;
    for (const FileToWrite& file : files) {
        QDir().mkpath(QFileInfo(file.path).absolutePath());
        script += QStringLiteral("    (%1, plistlib.%2),\n")
                      .arg(file.value, file.format == Format::Binary ? QStringLiteral("FMT_BINARY") : QStringLiteral("FMT_XML"));
        paths << file.path;
    }
    script += QStringLiteral("]\n"
                             "for (value, fmt), path in zip(files, sys.argv[1:]):\n"
                             "    with open(path, 'wb') as f:\n"
                             "        plistlib.dump(value, f, fmt=fmt)\n");
    const ProgramResult result = run(script, paths);
    if (!result.ok())
        ADD_FAILURE() << "plistlib could not write " << paths.join(QStringLiteral(", ")).toStdString() << ": " << result;
    return result.ok();
}

bool write(const QString& path, const QString& value, Format format)
{
    return write(QList<FileToWrite>{{path, value, format}});
}

QJsonValue read(const QString& path)
{
    return readWith(QStringLiteral("plain"), {path}).value(0);
}

QList<QJsonValue> read(const QStringList& paths)
{
    return readWith(QStringLiteral("plain"), paths);
}

QJsonValue readBytes(const QByteArray& bytes)
{
    return readWith(QStringLiteral("plain"), {QStringLiteral("-")}, bytes).value(0);
}

QJsonObject readWithTypes(const QString& path)
{
    // toObject() makes an empty object of an undefined value or of a top value that is no
    // dictionary.
    return readWith(QStringLiteral("typed"), {path}).value(0).toObject();
}

QString pythonValue(const QString& path)
{
    const ProgramResult result = run(QStringLiteral("import pprint\n"
                                                    "with open(sys.argv[1], 'rb') as f:\n"
                                                    "    pprint.pprint(plistlib.load(f), width=200)\n"),
                                     {path});
    if (!result.ok())
        ADD_FAILURE() << "plistlib could not read " << path.toStdString() << ": " << result;
    return result.outText().trimmed();
}

ProgramResult run(const QString& script, const QStringList& arguments, const QByteArray& input)
{
    RunOptions options;
    options.input = input;
    // Tests may narrow PATH to hide tools from the code under test; python
    // itself is still wanted.
    static const QString python = [] {
        const QString found = QStandardPaths::findExecutable(QStringLiteral("python3"));
        return found.isEmpty() ? QStringLiteral("/usr/bin/python3") : found;
    }();
    // With -c, sys.argv[0] is "-c" itself, so the first of `arguments` is sys.argv[1], as the
    // scripts above count on.
    return runProgram(python,
                      QStringList{QStringLiteral("-c"), QStringLiteral("import plistlib, json, sys, datetime\n") + script}
                          + arguments,
                      options);
}

} // namespace kxtest::plistlib
