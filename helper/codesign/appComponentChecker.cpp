#include "helper/codesign/appComponentChecker.h"

void appComponentChecker::check()
{
    process(true);
}

bool appComponentChecker::fix()
{
    process(false);
    return problems.isEmpty();
}

bool appComponentChecker::problemsCanBefixed() const
{
    for (const appComponentIssue& issue : problems)
        if (!issue.canBeFIxed)
            return false;
    return true;
}

void appComponentChecker::process(bool)
{
}

void appComponentChecker::addIssue(qint64 code, const QString& message, const QString& resolution,
                                   const QString& filePath, bool canBeFixed)
{
    problems.append(appComponentIssue(code, message, resolution, filePath, canBeFixed));
}

