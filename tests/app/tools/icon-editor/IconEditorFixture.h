// What the icon editor's window tests share: the start-up pieces the editor
// reads (the runtime, the program's icns reader, the file types), a fresh
// main menu bar, a scratch folder with icons made by png2icns, and windows
// left unchanged at the end so that closing them asks nothing.
#pragma once

#include "app/tools/icon-editor/iconEditor.h"

#include "tests/app/controls/chrome/ChromeFixture.h"

#include "app/core/services/FileTypes1.h"
#include "app/core/services/MainMenuBar.h"
#include "app/tools/icons/IcnsImageReader.h"
#include "app/tools/icons/icnsElement.h"
#include "app/tools/icons/icnsObject.h"

#include "shared/bridge/Foundation.h"

#include "platform/core/FileItem.h"
#include "platform/ui/windows/Window.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <initializer_list>
#include <memory>

namespace kxtest {

// An icon of PNG elements of these types and pixel sizes, each filled with the
// colour `colour` gives for its place (one blue for all without it).
inline std::shared_ptr<icnsObject> solidIcon(const QList<QPair<QString, int>>& elements,
                                             const std::function<QColor(int)>& colour = {})
{
    auto made = std::make_shared<icnsObject>();
    for (int i = 0; i < elements.size(); ++i) {
        const auto& [type, pixels] = elements[i];
        QImage picture(pixels, pixels, QImage::Format_ARGB32);
        picture.fill(colour ? colour(i) : QColor(30, 120, 200));
        auto element = std::make_shared<icnsElement>();
        element->setIdentifier(type);
        element->setImage(picture);
        made->elements.append(element);
    }
    return made;
}

class IconEditorFixture : public ChromeTest {
protected:
    void SetUp() override
    {
        ChromeTest::SetUp();
        Foundation::init();
        MainMenuBar::resetForTesting();
        IcnsImageReader::registerReader();
        FileTypes1::start();
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override
    {
        for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
            window->setContentsChanged(false);
        ChromeTest::TearDown();
        MainMenuBar::resetForTesting();
    }
    static std::shared_ptr<iconEditor> shown()
    {
        auto window = std::make_shared<iconEditor>();
        window->Show();
        return window;
    }
    // An icon file in the scratch folder, made by png2icns from squares of
    // those sizes filled with the colour.
    kx::FileItem png2icns(const QString& name, std::initializer_list<int> sizes, const QColor& fill = QColor(200, 40, 40))
    {
        QStringList args{m_dir.filePath(name)};
        for (int size : sizes) {
            QImage picture(size, size, QImage::Format_ARGB32);
            picture.fill(fill);
            const QString path = m_dir.filePath(QStringLiteral("in%1.png").arg(size));
            EXPECT_TRUE(picture.save(path, "PNG"));
            args << path;
        }
        QProcess tool;
        tool.start(QStringLiteral("png2icns"), args);
        EXPECT_TRUE(tool.waitForFinished());
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        return kx::FileItem(m_dir.filePath(name));
    }

    QTemporaryDir m_dir;
};

} // namespace kxtest
