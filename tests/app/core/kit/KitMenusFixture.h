// The kit's menu tests: an application object with a menu bar shaped like the
// program's (File with Close, Close All and Open Recent; an empty Window
// menu), scripted modifier keys, recent documents that are real files in the
// sandbox, and a document object of the platform's shape (it answers fileURL).
#pragma once

#include "tests/support/GuiFixture.h"

#include "platform/foundation/NativeObject.h"
#include "platform/foundation/Url.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/windows/Window.h"

#include <QAction>
#include <QMenu>
#include <QStringList>

#include <memory>

namespace kxtest {

// A document of the platform's shape: its only state is its file URL.
class TestDocument : public kx::ns::NativeObject {
public:
    static kx::ns::Ref<TestDocument> make(const QString& path);
    QString path() const { return m_path; }

private:
    explicit TestDocument(QString path);
    QString m_path;
};

class KitMenusTest : public GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A file in the sandbox's Documents folder, made with some bytes.
    QString makeDocument(const QString& name);
    // A document window, shown (the front one after).
    std::shared_ptr<kx::ui::Window> openWindow(const QString& title, kx::ui::Window::Type type = kx::ui::Window::Type::Document);
    // The captions of a menu's actions as shown now ("-" for separators).
    static QStringList shownTexts(QMenu* menu);
    static QStringList childTexts(const kx::ui::MenuItem& menu);

    std::unique_ptr<kx::ui::Application> m_app;
    std::shared_ptr<kx::ui::MenuBar> m_bar;
    kx::ui::MenuItem* m_file = nullptr;
    kx::ui::MenuItem* m_close = nullptr;
    kx::ui::MenuItem* m_closeAll = nullptr;
    kx::ui::MenuItem* m_openRecent = nullptr;
    kx::ui::MenuItem* m_windowMenu = nullptr;
    Qt::KeyboardModifiers m_modifiers = Qt::NoModifier;
    QStringList m_opened;   // files handed to the application's OpenDocument
    QList<std::shared_ptr<kx::ui::Window>> m_windows;
};

} // namespace kxtest
