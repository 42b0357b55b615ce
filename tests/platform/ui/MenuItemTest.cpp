/*
 * Exercises single menu items and the trees they form: editing the tree, native handles, settings
 * passed on to the QAction, cloning, and handlers attached or removed at run time. A parent shares
 * ownership of its children, and the plain pointers that append and the lookups return are
 * borrowed from the tree. A case that needs an item after it has left the tree must therefore hold
 * a shared pointer. Some cases build a bare tree, while others take the bar and the responder log
 * from the fixture.
 */
#include "platform/ui/menus/MenuItem.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Class.h"
#include "platform/ui/kernel/Event.h"
#include "tests/platform/ui/MenuTestSupport.h"

#include <QAction>
#include <QImage>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

using kx::ui::MenuItem;
using kxtest::MenuTest;

// Reads the model side of a menu. Paired with menuTexts, which reads the Qt side, it shows whether
// an edit reached both.
QStringList texts(const MenuItem& menu)
{
    QStringList out;
    for (int i = 0; i < menu.Count(); ++i)
        out.append(menu.Item(i)->Text());
    return out;
}

// Hidden actions are included, so this gives the whole content of the native menu. Captions are
// cut at the tab that precedes the key text.
QStringList menuTexts(QMenu* menu)
{
    QStringList out;
    for (const QAction* action : menu->actions())
        out.append(action->isSeparator() ? QStringLiteral("-") : action->text().section(QLatin1Char('\t'), 0, 0));
    return out;
}

TEST_F(MenuTest, TreeOperationsKeepModelAndNativeMenuInStep)
{
    auto root = MenuItem::create();
    MenuItem* a = root->append(QStringLiteral("A"));
    a->setName(QStringLiteral("ItemA"));
    root->append(QStringLiteral("-"));
    MenuItem* c = root->append(QStringLiteral("C"), kx::Variant(QStringLiteral("tag-c")));
    // Inserting at 1 moves the separator to 2 and C to 3.
    root->insert(1, MenuItem::create(QStringLiteral("B")));
    EXPECT_EQ(texts(*root), (QStringList{"A", "B", "-", "C"}));
    EXPECT_EQ(menuTexts(root->menu()), (QStringList{"A", "B", "-", "C"}));
    EXPECT_TRUE(root->Item(2)->isSeparator());
    // Four children give the valid indexes 0 to 3. One past the end and a negative index both give
    // null instead of failing.
    EXPECT_EQ(root->Item(4), nullptr);
    EXPECT_EQ(root->Item(-1), nullptr);
    EXPECT_EQ(root->Child(QStringLiteral("itema")), a) << "names match without letter case";
    EXPECT_EQ(c->Tag().toString(), QStringLiteral("tag-c"));
    EXPECT_EQ(c->Parent(), root.get());

    // Close takes the item out of its parent; code that kept it still has it.
    std::shared_ptr<MenuItem> kept = c->shared_from_this();
    // The shared pointer taken just before is needed: closing drops the parent's share, and
    // without another owner the item would be destroyed and the plain pointer left dangling.
    c->Close();
    EXPECT_EQ(texts(*root), (QStringList{"A", "B", "-"}));
    EXPECT_EQ(menuTexts(root->menu()), (QStringList{"A", "B", "-"}));
    EXPECT_EQ(kept->Parent(), nullptr);
    kept->Close(); // no parent: nothing happens

    // Appending an item that has a parent moves it; a loop is refused.
    auto other = MenuItem::create();
    // remove returns the item together with its ownership, so it survives the step between the two
    // trees and keeps its name.
    other->append(root->remove(0));
    EXPECT_EQ(texts(*root), (QStringList{"B", "-"}));
    EXPECT_EQ(other->Item(0)->Name(), QStringLiteral("ItemA"));
    MenuItem* sub = root->append(QStringLiteral("Sub"));
    MenuItem* leaf = sub->append(QStringLiteral("Leaf"));
    // The leaf lies under Sub, which lies under the root, so accepting the root here would close a
    // circle. The refusal is reported by a null result.
    EXPECT_EQ(leaf->insert(0, root), nullptr) << "an item cannot hold its own ancestor";
    EXPECT_EQ(root->findByName(QString()), nullptr);
    leaf->setName(QStringLiteral("DeepLeaf"));
    // The leaf is two levels below the root, so the search goes down through the whole tree and
    // not just the direct children.
    EXPECT_EQ(root->findByName(QStringLiteral("deepleaf")), leaf);
    EXPECT_EQ(sub->action()->menu(), sub->menu()) << "an item with children has a submenu";
}

// Handles are plain numbers that can outlive their item, so a lookup has to tell a live one from a
// stale one.
TEST_F(MenuTest, NativeHandlesAreLiveWhileTheItemIs)
{
    // Declared outside the block so that the numbers are still there after the item has been
    // destroyed.
    kx::ns::Handle item = 0;
    kx::ns::Handle menu = 0;
    {
        auto base = MenuItem::create(QStringLiteral("Base"));
        base->append(QStringLiteral("Child"));
        item = base->handle();
        menu = base->menuHandle();
        ASSERT_NE(item, 0u);
        ASSERT_NE(menu, 0u);
        // An ASSERT, because the next line dereferences the result.
        ASSERT_NE(kx::ns::NativeHandles::classOf(item), nullptr);
        EXPECT_EQ(kx::ns::NativeHandles::classOf(item)->name(), QStringLiteral("NSMenuItem"));
        EXPECT_EQ(kx::ns::NativeHandles::classOf(menu)->name(), QStringLiteral("NSMenu"));
        EXPECT_EQ(kx::ns::Class::named(QStringLiteral("NSMenuItem")), kx::ns::NativeHandles::classOf(item));
        EXPECT_EQ(MenuItem::fromHandle(item), base.get());
        EXPECT_EQ(MenuItem::fromMenuHandle(menu), base.get());
        EXPECT_EQ(MenuItem::fromHandle(menu), nullptr) << "a menu is no menu item";
        // The item's handle is the address of its QAction. After the block that address is stale,
        // so the lookups below must not follow it.
        EXPECT_EQ(item, kx::ns::Handle(reinterpret_cast<quintptr>(base->action())));
    }
    EXPECT_EQ(kx::ns::NativeHandles::classOf(item), nullptr) << "a destroyed item reads as none";
    EXPECT_EQ(kx::ns::NativeHandles::classOf(menu), nullptr);
    EXPECT_EQ(MenuItem::fromHandle(item), nullptr);
    EXPECT_EQ(MenuItem::fromMenuHandle(menu), nullptr);
}

TEST_F(MenuTest, NativeItemSettingsReachTheAction)
{
    auto base = MenuItem::create();
    // A doubled ampersand is how Qt writes a literal one, and it must reach the action unchanged.
    MenuItem* item = base->append(QStringLiteral("Save && Close"));
    item->setKeyboardShortcut(QStringLiteral("Cmd+Shift+S"));
    // "Cmd" in a shortcut corresponds to Qt's "Ctrl". The key is appended after a tab, which is
    // where Qt menus expect the text of the right-hand column.
    EXPECT_EQ(item->action()->text(), QStringLiteral("Save && Close\t") + QKeySequence(QStringLiteral("Ctrl+Shift+S")).toString(QKeySequence::NativeText));
    EXPECT_TRUE(item->action()->shortcut().isEmpty()) << "keys are matched by the bar, not grabbed by Qt";
    item->setToolTip(QStringLiteral("/Users/x/Report.kx4"));
    EXPECT_EQ(item->action()->toolTip(), QStringLiteral("/Users/x/Report.kx4"));
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    item->setImage(image);
    EXPECT_FALSE(item->action()->icon().isNull());
    item->setImage(QImage());
    EXPECT_TRUE(item->action()->icon().isNull()) << "no image removes it";
    QFont bold;
    bold.setBold(true);
    item->setTitleFont(bold);
    EXPECT_TRUE(item->action()->font().bold());
    item->setChecked(true);
    EXPECT_TRUE(item->action()->isChecked());
    // Triggering a checkable action toggles it in Qt, so the item has to put its own state back
    // afterwards. Both sides are read to show that they still agree.
    item->action()->trigger(); // Qt would flip it; the item's state decides
    EXPECT_TRUE(item->Checked());
    EXPECT_TRUE(item->action()->isChecked());
    item->setEnabled(false);
    EXPECT_FALSE(item->action()->isEnabled());
    // An existing item turns into a separator through its text alone; it need not be created as
    // one.
    item->setText(QStringLiteral("-"));
    EXPECT_TRUE(item->action()->isSeparator());
}

TEST_F(MenuTest, CloneCopiesSettingsAndChildrenButNotHandlers)
{
    auto bar = makeBar();
    MenuItem* copy = bar->findByName(QStringLiteral("EditCopy"));
    // Attached before cloning, so that the clone's missing Action shows that handlers are left
    // behind and not merely that there was none.
    copy->Action.attach([](MenuItem&) { return true; });
    copy->setTag(kx::Variant(7));
    std::shared_ptr<MenuItem> clone = copy->clone();
    EXPECT_EQ(clone->Name(), QStringLiteral("EditCopy"));
    EXPECT_EQ(clone->Text(), QStringLiteral("&Copy"));
    EXPECT_EQ(clone->keySequence(), copy->keySequence());
    EXPECT_EQ(clone->Tag().toString(), QStringLiteral("7"));
    // A clone starts outside any tree, so the shared pointer returned is what keeps it alive until
    // it is added somewhere.
    EXPECT_EQ(clone->Parent(), nullptr);
    EXPECT_NE(clone->handle(), copy->handle());
    EXPECT_FALSE(clone->isEventImplemented(QStringLiteral("Action")));
    std::shared_ptr<MenuItem> file = bar->Child(QStringLiteral("FileMenu"))->clone();
    EXPECT_EQ(file->Count(), bar->Child(QStringLiteral("FileMenu"))->Count());
    // Settings are copied for the children too, here the alternate flag of Close All.
    EXPECT_TRUE(file->Child(QStringLiteral("fileCloseAll"))->isAlternate());
}

TEST_F(MenuTest, ActionAttachedAndDetachedAtRunTime)
{
    auto bar = makeBar();
    MenuItem* item = bar->findByName(QStringLiteral("FileNew"));
    int calls = 0;
    item->Action.attach([&](MenuItem&) {
        ++calls;
        return true;
    });
    // An event takes one handler at a time. The failed attach leaves the first in place, which the
    // count of 1 after the trigger confirms.
    EXPECT_THROW(item->Action.attach([](MenuItem&) { return false; }), kx::ui::EventHandlerException);
    item->action()->trigger();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.isEmpty()) << "an item that handles itself goes to no responder: " << log.join(u' ').toStdString();
    item->Action.detach();
    item->action()->trigger();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log, (QStringList{})) << "no responder handles FileNew, so none is asked";
    application.handle(QStringLiteral("FileNew"), true);
    item->action()->trigger();
    // The log was empty until now, so this one entry shows that the responders are consulted anew
    // at each trigger.
    EXPECT_EQ(log, (QStringList{"app:FileNew"}));
}

TEST_F(MenuTest, HandlerMayCloseItsOwnItemAndErrorsStayOutOfQt)
{
    auto bar = makeBar();
    MenuItem* item = bar->findByName(QStringLiteral("FileNew"));
    // Closing removes the tree's share while the handler is still running, so the dispatcher has
    // to hold the item until the handler returns. Reading the name afterwards depends on that.
    item->Action.attach([](MenuItem& self) {
        self.Close();
        return self.Name() == QStringLiteral("FileNew"); // still readable
    });
    EXPECT_TRUE(kx::ui::dispatchMenuCommand(*item));
    // Looks the item up by name because the plain pointer may no longer be used once its item has
    // left the tree.
    EXPECT_EQ(bar->findByName(QStringLiteral("FileNew")), nullptr);

    QStringList caught;
    // The error arrives as an exception_ptr, so it must be rethrown to find its type. The handler
    // is static and captures a local list, and TearDown removes it.
    MenuItem::setExceptionHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const kx::RuntimeException& e) {
            caught.append(e.message());
        }
    });
    MenuItem* save = bar->findByName(QStringLiteral("FileSave"));
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not fit the event.
    save->Action.attach([](MenuItem&) -> bool { throw kx::RuntimeException(QStringLiteral("disk full")); });
    save->action()->trigger(); // from the event loop: must not throw through Qt
    EXPECT_EQ(caught, (QStringList{"disk full"}));
    EXPECT_THROW(kx::ui::dispatchMenuCommand(*save), kx::RuntimeException) << "code that dispatches itself gets the error";
}

} // namespace
