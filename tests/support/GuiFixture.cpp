/*
 * Gives each GUI test a fresh look, cursor state and scripted interaction, and checks afterwards
 * that its queued answers were used up. The image helpers render a widget and tell a blank picture
 * from a drawn one. The two font functions write a fontconfig file and ask fc-match what a process
 * started with it would get.
 */
#include "tests/support/GuiFixture.h"

#include "platform/ui/art/Cursors.h"
#include "platform/ui/art/Look.h"
#include "tests/support/Program.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

#include <utility>

namespace kxtest {

void GuiTest::SetUp()
{
    // The sandbox's home holds no look settings: the light theme.
    kx::ui::installLook(*qApp);
    kx::ui::Cursors::reset();
    m_interaction = ScriptedInteraction::install();
}

void GuiTest::TearDown()
{
    // A window left open would take events meant for the next test's windows.
    for (QWidget* widget : QApplication::topLevelWidgets())
        widget->close();
    // Must come before the interaction is checked and removed: a question raised while the windows
    // close can still take its queued answer.
    QApplication::processEvents();
    EXPECT_EQ(m_interaction->unanswered(), 0) << "answers were queued for questions that never came";
    kx::ui::Interaction::install(nullptr);
    m_interaction.reset();
}

QImage GuiTest::screenshot(QWidget* widget, const QString& name)
{
    const QImage image = widget->grab().toImage();
    const QString folder = qEnvironmentVariable("KX_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
    return image;
}

bool GuiTest::hasContent(const QImage& image)
{
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    // One pixel unlike the top left one is enough: a 2×1 image of white and black gives true at x
    // = 1, an all-white one gives false.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

bool writeContraryFontConfig(const QString& path)
{
    QByteArray config = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
                        "  <include ignore_missing=\"no\">/etc/fonts/fonts.conf</include>\n";
    const std::pair<const char*, const char*> preferred[] = {
        {"Menlo", "DejaVu Sans"},          {"Monaco", "DejaVu Sans"},          {"SF Mono", "DejaVu Sans"},
        {"Courier", "DejaVu Sans"},        {"monospace", "DejaVu Sans"},       {"Helvetica", "Liberation Serif"},
        {"Helvetica Neue", "Liberation Serif"}, {"Lucida Grande", "Liberation Serif"},
    };
    for (const auto& [family, face] : preferred) {
        // Prepending puts the face ahead of the family asked for: a request for Menlo becomes
        // DejaVu Sans, then Menlo.
        config += QByteArray("  <match target=\"pattern\"><test name=\"family\"><string>") + family
                  + "</string></test><edit name=\"family\" mode=\"prepend\" binding=\"strong\"><string>" + face
                  + "</string></edit></match>\n";
    }
    config += "</fontconfig>\n";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(config) == config.size();
}

QString fontconfigMatch(const QString& configFile, const QString& family)
{
    RunOptions options;
    options.environment = {QStringLiteral("FONTCONFIG_FILE=") + configFile};
    // The format prints the first family name alone, with no line end to trim.
    return runProgram(QStringLiteral("fc-match"), {QStringLiteral("--format=%{family[0]}"), family}, options).outText();
}

} // namespace kxtest
