// Shared by the scan tests: a processor with a fresh database, and reading
// rows back as plain values.
#pragma once

#include "helper/scan/halvaneProcessor.h"
#include "tests/support/Sandbox.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace kxtest {

// One files row as the tests compare it.
struct FileRow {
    qint64 id = 0;
    QString parentPath;
    QString name;
    QString displayType;
    qint64 itemType = 0;
    qint64 status = 0;
    QString architectures;      // "<null>" for NULL
    QString nestedDepth;        // "<null>" for NULL
    qint64 action = 0;
    QString actionValue;
    QString permissions;
};

FileRow fileRow(halvaneProcessor& processor, const QString& relativePath);
QList<FileRow> allRows(halvaneProcessor& processor);
// "type=value" per attribute of the item, in insertion order.
QStringList attributesOf(halvaneProcessor& processor, qint64 itemID);
// "code:message" per scan-log entry of the item.
QStringList logOf(halvaneProcessor& processor, qint64 itemID);

// A processor whose database exists and is empty.
std::unique_ptr<halvaneProcessor> freshProcessor();

} // namespace kxtest
