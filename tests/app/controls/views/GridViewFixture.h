// What the grid view tests share: the GUI fixture with the AppKit layer and
// the kit started, the manual clock, a window holding one grid view with a
// legacy scroller (so the item area's width does not depend on the system's
// scroller preference), tiles of given sizes, and helpers that let the
// deferred layout run and read native boxes and pixels.
#pragma once

#include "tests/app/controls/views/ItemViewFixture.h"

#include "app/controls/lists/NSScroller.h"
#include "app/controls/views/TWGridView.h"
#include "app/controls/views/TWGridViewItem.h"
#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/services/NotificationCenter.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NativeView.h"

#include <QApplication>
#include <QWidget>

#include <initializer_list>
#include <utility>
#include <vector>

namespace kxtest {

class GridViewTest : public ItemViewTest {
protected:
    // A grid at 0, 0 of the given size and style, not yet shown.
    TWGridView* makeView(int width = 300, int height = 300, TWGridView::TWGridViewStyleValue style = 0)
    {
        auto made = std::make_unique<TWGridView>();
        made->setFrame(0, 0, width, height);
        made->setStyle(style);
        made->vScrollbar()->setStyle(AppKit::NSScrollerStyleValue::legacy);
        view = window->addControl(std::move(made));
        return view;
    }
    // Shows the window and lets the first layout run.
    void show()
    {
        window->Show();
        settle();
    }
    // Lets queued paints (and so the deferred layout) run.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    static TWGridViewItem* makeItem(int width, int height)
    {
        auto* item = new TWGridViewItem();
        item->setFrame(0, 0, width, height);
        return item;
    }
    std::vector<TWGridViewItem*> appendItems(std::initializer_list<std::pair<int, int>> sizes)
    {
        std::vector<TWGridViewItem*> items;
        for (const auto& [w, h] : sizes) {
            items.push_back(makeItem(w, h));
            view->append(items.back());
        }
        return items;
    }
    std::vector<QPoint> places() const
    {
        std::vector<QPoint> result;
        for (std::int64_t i = 0; i < view->count; ++i)
            result.emplace_back(view->item(i)->left(), view->item(i)->top());
        return result;
    }

    // Theme switches the accessibility settings stand for.
    static void setAccessibility(const char* key, bool on)
    {
        kx::ns::UserDefaults::make(QStringLiteral("com.apple.universalaccess"))
            ->setObject(kx::ns::Number::withBool(on), QString::fromLatin1(key));
        kx::ui::Theme::instance().refresh();
    }

    static QColor qcolour(kx::Color c)
    {
        return QColor(c.red, c.green, c.blue);
    }

    TWGridView* view = nullptr;
};

} // namespace kxtest
