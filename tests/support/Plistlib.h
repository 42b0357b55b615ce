// python3's plistlib as the outside reader and writer of property lists: what
// our code writes must load there with the right types, and what it writes
// must load here. Each call is one python3 run, however many files it takes,
// so a table of cases costs one process, not one per row.
#pragma once

#include "tests/support/Program.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

namespace kxtest::plistlib {

enum class Format { Xml, Binary };

// `text` as a Python string literal, to put paths and names into values.
QString pythonString(const QString& text);

// A file for plistlib to write. `value` is a Python expression: dictionaries,
// lists, numbers, True/False, b'bytes', datetime.datetime(…).
struct FileToWrite {
    QString path;
    QString value;
    Format format = Format::Xml;
};

// Writes every file, making missing folders, in one python3 run. On failure
// the running test fails with python's message and false comes back.
bool write(const QList<FileToWrite>& files);
bool write(const QString& path, const QString& value, Format format = Format::Xml);

// What plistlib reads, as JSON. Bytes and dates, which JSON cannot hold, come
// as Python's str() of them ("b'\x00\x01'", "2026-01-02 03:04:05"). A file
// plistlib refuses fails the running test and reads as undefined.
QJsonValue read(const QString& path);
QList<QJsonValue> read(const QStringList& paths);
QJsonValue readBytes(const QByteArray& bytes);
// A dictionary as read() gives it, with the Python type name of each top-level
// value under "__types__" ("bool", "int", "str", "list").
QJsonObject readWithTypes(const QString& path);

// What plistlib reads as Python prints it (pprint, keys sorted): the value and
// its types in one text, b'…' for bytes and datetime(…) for dates.
QString pythonValue(const QString& path);

// Runs `script` with plistlib, json, sys and datetime imported, for checks no
// function above covers.
ProgramResult run(const QString& script, const QStringList& arguments = {}, const QByteArray& input = {});

} // namespace kxtest::plistlib
