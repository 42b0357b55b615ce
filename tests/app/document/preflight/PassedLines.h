// The records of a check as lines, passed lines included: the fixture's
// reader looks for the passed line under a kind the records never use, so the
// packing and submission tests read them here. The lines have the fixture's
// form, a passed line "appendAndCheck: text [checkPackingDMG]".
#pragma once

#include "platform/core/Dictionary.h"

#include <QList>
#include <QStringList>

namespace kxtest {

inline QStringList postedLines(const QList<kx::Dictionary>& records, bool withLogs = false)
{
    QStringList lines;
    for (const kx::Dictionary& record : records) {
        for (const QString kind : {"log", "updateTitle", "append", "error", "appendWithCheck"}) {
            if (!record.hasKey(kind) || (kind == QLatin1String("log") && !withLogs))
                continue;
            const QString label = kind == QLatin1String("appendWithCheck") ? QStringLiteral("appendAndCheck") : kind;
            QString line = label + ": " + record.value(kind).toString();
            if (record.hasKey("errorLevel"))
                line += " @" + record.value("errorLevel").toString();
            lines << line + " [" + record.value("function").toString().section('.', -1) + "]";
        }
    }
    return lines;
}

} // namespace kxtest
