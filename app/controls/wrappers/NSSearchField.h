// A canvas hosting a native search field. The field's text, placeholder,
// search behaviour and enabled state are the canvas's properties; what the
// user does comes back as the canvas's events textChanged, performSearch and
// cancelSearch. The field, its delegate and the clear button's cell all find
// this canvas through one forwarding map shared by every instance.
#pragma once

#include "app/core/appkit/NSObjectToRadoMap.h"

#include "platform/ui/controls/Canvas.h"

#include <cstdint>

class NSSearchField : public kx::ui::Canvas {
public:
    enum searchActionOptions : std::int64_t { searchAsTyped = 0, searchAfterPause = 1, searchOnReturn = 2 };

    NSSearchField();
    ~NSSearchField() override;

    std::int64_t NSSearchFieldHandle() const { return mNSSearchFieldHandle; }
    std::int64_t myDelegate() const { return mMyDelegate; }

    QString stringValue() const;
    void stringValue(const QString& text);
    QString placeholder() const { return mplaceholder; }
    void placeholder(const QString& text);
    std::int64_t searchAction() const { return msearchAction; }
    void searchAction(std::int64_t action);
    bool enabled() const { return kx::ui::Canvas::enabled(); }
    void enabled(bool value);

    virtual void performSearch();
    // Raises cancelSearch, then clears the text without a textChanged.
    virtual void cancelSearch();

    // Shared by every instance; none until the first Open.
    static NSObjectToRadoMap* forwardingMap();
    static void forwardingMap(NSObjectToRadoMap* map);

    kx::ui::Event<void(NSSearchField&)> Open{this, "Open"};
    kx::ui::Event<void(NSSearchField&)> textChangedEvent{this, "textChanged"};
    kx::ui::Event<void(NSSearchField&)> performSearchEvent{this, "performSearch"};
    kx::ui::Event<void(NSSearchField&)> cancelSearchEvent{this, "cancelSearch"};

    void Event_Open() override;
    void Event_Close() override;
    void Event_GotFocus() override;

    bool IsEventImplemented(const QString& name) const { return isEventImplemented(name); }

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<NSSearchField>(); }

private:
    friend struct NSSearchFieldCallbacks;
    void textChanged();
    void applySearchAction();

    std::int64_t mNSSearchFieldHandle = 0;
    std::int64_t mMyDelegate = 0;
    std::int64_t msearchAction = searchAsTyped;
    QString mplaceholder;
    bool updating = false;
};
