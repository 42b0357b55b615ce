// The fixture of GUI tests: a sandbox (temporary HOME, KX_ROOT, toolbox), the
// project's fonts and palette, one 1440×900 screen, the light theme in the
// sandbox's defaults, scripted interaction and, where time matters, the
// manual clock. Windows a test leaves open are closed at its end.
#pragma once

#include "tests/support/Sandbox.h"
#include "tests/support/ScriptedInteraction.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

class QWidget;

namespace kxtest {

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Renders the widget (QWidget::grab) and, when KX_SCREENSHOT_DIR is set,
    // keeps it there as <name>.png for people to look at.
    QImage screenshot(QWidget* widget, const QString& name);
    // True when the image has more than one colour.
    static bool hasContent(const QImage& image);

    // The scripted interaction service, installed for the test.
    ScriptedInteraction& interaction() { return *m_interaction; }

    Sandbox m_sandbox;
    std::shared_ptr<ScriptedInteraction> m_interaction;
};

// A fontconfig configuration, written to `path`, that reads the machine's and
// then prefers proportional faces for the system's own families the program
// names (DejaVu Sans for Menlo, Monaco, SF Mono, Courier and "monospace";
// Liberation Serif for Helvetica, Helvetica Neue and Lucida Grande), as other
// font packages can make it do. Give it to a new process as FONTCONFIG_FILE.
bool writeContraryFontConfig(const QString& path);
// The family fontconfig's own matcher (fc-match) gives for `family` under the
// configuration file: what a process started with it is offered.
QString fontconfigMatch(const QString& configFile, const QString& family);

} // namespace kxtest
