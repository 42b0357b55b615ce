// A staged bundle in the sandbox (Kestrix.app with its helper), the shell's
// service slots and the window registry filled with recording doubles, the system log captured and a
// fresh application object for each test.
#pragma once

#include "app/shell/App.h"
#include "app/core/services/MainMenuBar.h"
#include "app/shell/ShellServices.h"

#include "tests/support/GuiFixture.h"

#include <QStringList>

#include <memory>

namespace kxtest {

class AppShellTest : public GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the application object (the menu bar comes with it) and runs the
    // program's wiring around the doubles set so far.
    App& makeApp();
    // Runs start-up as the framework does (an exception goes to the
    // unhandled-exception event).
    void open();

    // <scratch>/Kestrix.app, its helper and the link's place.
    QString bundle() const;
    QString helperPath() const;
    QString linkPath() const;
    // Lines of the system log that contain `text`.
    QStringList logLines(const QString& text) const;

    QStringList calls;       // what the doubles were asked, in order
    QStringList log;         // every system-log line
    std::unique_ptr<App> app;
};

// A file with these bytes and permissions, its folders made.
void writeFile(const QString& path, const QByteArray& bytes, int mode = 0644);

} // namespace kxtest
