/*
 * Reads back what the program asked the system to open, and checks it with tools from outside the
 * program. The record holds one JSON object per line, and a missing file reads as nothing
 * recorded. An address found there can go on to Python for splitting and decoding, and digests
 * come from md5sum, so a mistake in the program's own encoding or hashing is not repeated in the
 * expected values.
 */
#include "tests/app/tools/diagnostics/DiagnosticsTestSupport.h"

#include "tests/support/Program.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace kxtest::diagnostics {

QStringList openedAddresses(const QString& recordFile)
{
    QStringList result;
    QFile file(recordFile);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The line break at the end of the file leaves an empty last piece.
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        // Arguments of all entries go into one list whatever their action, so its size counts
        // arguments, not lines.
        for (const QJsonValue& argument : entry.value(QStringLiteral("arguments")).toArray())
            result << argument.toString();
    }
    return result;
}

QStringList recordedActions(const QString& recordFile)
{
    QStringList result;
    QFile file(recordFile);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        result << entry.value(QStringLiteral("action")).toString() + QLatin1Char(' ')
                      + entry.value(QStringLiteral("arguments")).toArray().first().toString();
    }
    return result;
}

QJsonObject decodedAddress(const QString& address)
{
    // Fields without a value are kept. "keys" preserves order and repeats, while "values" holds
    // the last of a repeated key.
    const QString script = QStringLiteral(
        "import sys, json, urllib.parse\n"
        "u = urllib.parse.urlsplit(sys.stdin.read())\n"
        "pairs = urllib.parse.parse_qsl(u.query, keep_blank_values=True)\n"
        "print(json.dumps({'scheme': u.scheme, 'host': u.netloc, 'path': u.path,"
        " 'keys': [k for k, v in pairs], 'values': dict(pairs)}))\n");
    RunOptions options;
    options.input = address.toUtf8();
    const ProgramResult result = runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), script}, options);
    EXPECT_TRUE(result.ok()) << result.errText().toStdString();
    return QJsonDocument::fromJson(result.out).object();
}

QString md5sum(const QByteArray& bytes)
{
    RunOptions options;
    options.input = bytes;
    const ProgramResult result = runProgram(QStringLiteral("md5sum"), {}, options);
    EXPECT_TRUE(result.ok());
    // md5sum prints the digest, blanks and a file name; errorID uses capitals.
    return result.outText().section(QLatin1Char(' '), 0, 0).toUpper();
}

} // namespace kxtest::diagnostics
