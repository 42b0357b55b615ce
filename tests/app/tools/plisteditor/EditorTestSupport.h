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

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <functional>
#include <memory>

namespace kxtest {

// The scripted service that also notes each popped-up menu whole, separators
// ("-") and submenus ("Title>" before their entries, "<" after) included, and
// runs a callback while the menu is open (a screenshot of that moment).
class MenuRecordingInteraction : public ScriptedInteraction {
public:
    QAction* popUpMenu(QMenu* menu, QWidget* view, QPoint location, QAction* positioned = nullptr) override
    {
        Q_EMIT menu->aboutToShow();
        QStringList entries;
        note(menu, entries);
        menus.append(entries);
        titles.append(menu->title());
        if (whileOpen)
            whileOpen();
        return ScriptedInteraction::popUpMenu(menu, view, location, positioned);
    }

    QList<QStringList> menus;
    QStringList titles;
    std::function<void()> whileOpen;

private:
    static void note(QMenu* menu, QStringList& entries)
    {
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                entries << QStringLiteral("-");
            } else if (QMenu* sub = action->menu()) {
                Q_EMIT sub->aboutToShow();
                entries << QString(action->text()).remove(QLatin1Char('&')) + QLatin1Char('>');
                note(sub, entries);
                entries << QStringLiteral("<");
            } else {
                entries << QString(action->text()).remove(QLatin1Char('&'));
            }
        }
    }
};

class EditorTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        menus = std::make_shared<MenuRecordingInteraction>();
        m_interaction = menus;
        kx::ui::Interaction::install(menus);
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

    // The first row whose Key cell reads `text`, -1 when none.
    int rowOf(const QString& text)
    {
        for (int row = 0; row < list().rowCount(); ++row)
            if (list().cell(row, 0) == text)
                return row;
        return -1;
    }

    // A press and release in a cell, `dx` points from its left edge, as the
    // user's mouse makes them (a contextual click is the right button).
    void click(int row, int column, int dx = -1, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* viewport = list().view()->viewport();
        const QRect cell = list().cellRect(row, column).translated(-list().view()->viewportOffset());
        const QPoint at(cell.left() + (dx < 0 ? cell.width() / 2 : dx), cell.top() + cell.height() / 2);
        QTest::mousePress(viewport, button, modifiers, at);
        QTest::mouseRelease(viewport, button, modifiers, at);
        QApplication::processEvents();
    }
    void contextClick(int row, int column = 0) { click(row, column, -1, Qt::RightButton); }

    // The edited dictionary as plistlib reads it back (pprint, keys sorted).
    QString savedAsPython()
    {
        const QString file = m_sandbox.path(QStringLiteral("saved%1.plist").arg(++m_files));
        QString error;
        if (!editor->dictionary()->writeToFile(kx::FileItem(file), 100, error)) {
            ADD_FAILURE() << "saving failed: " << error.toStdString();
            return {};
        }
        return plistlib::pythonValue(file);
    }

    std::shared_ptr<MenuRecordingInteraction> menus;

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
