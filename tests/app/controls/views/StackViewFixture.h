// What the stack view tests share: the GUI fixture with the AppKit layer and
// the kit started, the manual clock, a shown window holding one stack view,
// rows of given heights, and helpers that run the deferred layout (by letting
// the content canvas paint) and read native boxes.
#pragma once

#include "tests/app/controls/views/ItemViewFixture.h"

#include "app/controls/lists/NSScroller.h"
#include "app/controls/views/LayerOpacityTrack.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/views/TWStackViewItem.h"
#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/services/NotificationCenter.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NativeView.h"

#include <QApplication>
#include <QWidget>

#include <initializer_list>
#include <vector>

namespace kxtest {

class StackViewTest : public ItemViewTest {
protected:
    void afterAnimations() override { LayerOpacityTrack::removeAll(); }

    // A view at 0, 0 of the given size, not yet shown; with its border, so
    // the content lies at 1, 1 as in the design.
    TWStackView* makeView(int width = 300, int height = 400)
    {
        auto made = std::make_unique<TWStackView>();
        made->setFrame(0, 0, width, height);
        made->setDrawsBorder(true);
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
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    static TWStackViewItem* makeRow(int height, const QString& identifier = {})
    {
        auto* row = new TWStackViewItem();
        row->setFrame(0, 0, 100, height);
        row->identifier = identifier;
        return row;
    }
    std::vector<TWStackViewItem*> appendRows(std::initializer_list<int> heights, bool animated = false)
    {
        std::vector<TWStackViewItem*> rows;
        for (int h : heights) {
            rows.push_back(makeRow(h));
            view->append(rows.back(), animated);
        }
        return rows;
    }
    std::vector<int> tops() const
    {
        std::vector<int> result;
        for (TWStackViewItem* row : view->items)
            result.push_back(row->top());
        return result;
    }


    TWStackView* view = nullptr;
};

} // namespace kxtest
