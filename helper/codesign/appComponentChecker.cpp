#include "helper/codesign/appComponentChecker.h"

#include "helper/run/BundleWrites.h"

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


kx::Expected<std::shared_ptr<kxhelper::BundleWrites>> appComponentChecker::writes()
{
    if (!run.writes) {
        const kx::FileItem root = component.isFolder() ? component : component.parent();
        auto held = kxhelper::BundleWrites::hold(root.nativePath());
        if (!held)
            return kx::unexpected(held.error());
        run.writes = *held;
    }
    return run.writes;
}
