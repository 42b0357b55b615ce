// The helper's state made afresh for a run driven in this process, as the
// program's start makes it: the application to process read from `source`,
// and (unless the test brings its own) a new document.
#pragma once

#include "helper/App.h"
#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/kestrixDocument.h"

#include <gtest/gtest.h>

#include <QString>

namespace kxtest {

enum class RunDocument { New, None };

// False, with the reason recorded as the test's failure, when the
// application cannot be read; callers ASSERT on it.
inline bool freshRunOn(const QString& source, RunDocument document = RunDocument::New)
{
    App::resetInstance();
    App& app = App::instance();
    QString error;
    app.appToProcess = TWSourceApplication::createWithPath(source, error);
    if (!app.appToProcess) {
        ADD_FAILURE() << "the application cannot be read: " << error.toStdString();
        return false;
    }
    if (document == RunDocument::New)
        app.document = kestrixDocument::create();
    return true;
}

} // namespace kxtest
