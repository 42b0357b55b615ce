// The property-list editor's tests: a shown window hosting one editor, the
// fixture plists written by python3's plistlib, and rows read back as values.
#pragma once

#include "app/tools/plisteditor/embedableDictionaryEditor.h"

#include "shared/bridge/Foundation.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/gui/AppKitGuiServices.h"
#include "shared/kit/NSMutableDictionary.h"

#include "tests/support/GuiFixture.h"
#include "tests/support/Plistlib.h"

#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/listbox/ListBoxView.h"
#include "platform/ui/windows/Window.h"

#include <QApplication>

#include <memory>

namespace kxtest {

class EditorTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // What the program's start-up does: the native classes values and
        // colours convert through.
        kx::ui::appkit::install();
        AppKit::registerGuiServices();
        Foundation::init();
        AppKit::init();
        window = std::make_shared<kx::ui::Window>();
        window->setBounds(100, 100, 578, 600);
        auto made = std::make_unique<embedableDictionaryEditor>();
        made->setFrame(0, 0, 578, 600);
        editor = window->addControl(std::move(made));
        window->Show();
        QApplication::setActiveWindow(window->widget());
        QApplication::processEvents();
        editor->modified.attach([this](embedableDictionaryEditor&) { ++modifiedCount; });
        editor->dictionarySet.attach([this](embedableDictionaryEditor&) { ++setCount; });
        editor->viewChanged.attach([this](embedableDictionaryEditor&) { ++viewCount; });
    }

    // A mutable dictionary read from an XML plist that plistlib wrote of `python`.
    std::shared_ptr<Foundation::NSMutableDictionary> plist(const QString& python, plistlib::Format format = plistlib::Format::Xml)
    {
        const QString file = m_sandbox.path(QStringLiteral("fixture%1.plist").arg(++m_files));
        if (!plistlib::write(file, python, format))
            return {};
        return Foundation::NSMutableDictionary::createWithFile(kx::FileItem(file));
    }

    // An immutable one of the same.
    std::shared_ptr<Foundation::NSDictionary> immutablePlist(const QString& python)
    {
        const QString file = m_sandbox.path(QStringLiteral("fixture%1.plist").arg(++m_files));
        if (!plistlib::write(file, python))
            return {};
        QString error;
        return Foundation::NSDictionary::createWithFile(kx::FileItem(file), error);
    }

    void resetCounts() { modifiedCount = setCount = viewCount = 0; }

    copyHackedListbox& list() { return *editor->editor(); }
    kx::ui::TextArea& xml() { return *editor->xmlEditor(); }

    std::shared_ptr<kx::ui::Window> window;
    embedableDictionaryEditor* editor = nullptr;
    int modifiedCount = 0;
    int setCount = 0;
    int viewCount = 0;

private:
    int m_files = 0;
};

} // namespace kxtest
