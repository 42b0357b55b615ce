// The workspace actions a test provokes, read from the record file that the
// platform's workspace appends to when KX_WORKSPACE_RECORD names one.
#pragma once

#include "tests/support/Sandbox.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>

namespace kxtest {

struct WorkspaceAction {
    QString action;
    QStringList arguments;
};

// Construct this before the code under test acts, because the constructor sets the variable that
// turns recording on.
class WorkspaceRecord {
public:
    explicit WorkspaceRecord(Sandbox& sandbox) : m_path(sandbox.path(QStringLiteral("workspace-record.jsonl")))
    {
        sandbox.setEnv("KX_WORKSPACE_RECORD", m_path.toUtf8());
    }

    QList<WorkspaceAction> actions() const
    {
        QList<WorkspaceAction> result;
        QFile file(m_path);
        // No file yet means no action was recorded, which is an empty list and not an error.
        if (!file.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // The newline that ends the last record leaves an empty piece after the split.
            if (line.trimmed().isEmpty())
                continue;
            // A line that does not parse still adds an entry, with an empty action; arguments that
            // are not strings become empty strings.
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            WorkspaceAction entry{object.value(QStringLiteral("action")).toString(), {}};
            for (const QJsonValue& argument : object.value(QStringLiteral("arguments")).toArray())
                entry.arguments << argument.toString();
            result.append(entry);
        }
        return result;
    }

private:
    QString m_path;
};

} // namespace kxtest
