// The base of the component checkers: runs a check pass (report only) or a
// fix pass (repair what can be repaired, report the rest) over one file or
// folder and collects the problems found.
//
// Behaviour grows by a chain of hooks rather than by overriding one method:
// each class but the last declares one hook that only its direct subclass
// implements, and every implementation calls the hook its own class declares
// before its own checks. So the most-derived checks run first and their
// issues come first. A hook nobody implements does nothing.
#pragma once

#include "helper/codesign/appComponentIssue.h"
#include "helper/run/HelperRun.h"

#include "platform/core/Expected.h"
#include "platform/core/FileItem.h"

#include <QList>

class appComponentChecker {
public:
    appComponentChecker() = default;
    virtual ~appComponentChecker() = default;
    appComponentChecker(const appComponentChecker&) = delete;
    appComponentChecker& operator=(const appComponentChecker&) = delete;

    virtual void check();
    // True when no problem is listed afterwards, counting those of earlier
    // passes on the same object (the list is never cleared).
    virtual bool fix();

    bool hasProblems() const { return !problems.isEmpty(); }
    // True when every listed problem can be fixed; true for none.
    bool problemsCanBefixed() const;

    QList<appComponentIssue> problems;
    kx::FileItem component;
    // Where the repairs are logged; none prints nothing.
    kxhelper::HelperRun run;

protected:
    // checkOnly is true for a check pass and false for a fix pass.
    virtual void process(bool checkOnly);

    void addIssue(qint64 code, const QString& message, const QString& resolution, const QString& filePath,
                  bool canBeFixed);
    // Where a fix writes: the folder the run holds, else the component's
    // folder (a file's folder) held now and kept for the later fixes.
    kx::Expected<std::shared_ptr<kxhelper::BundleWrites>> writes();
};

