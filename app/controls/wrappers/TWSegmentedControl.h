// A segmented control with AppKit's control size (applied when it opens),
// a free text for its owner, and per-segment tags kept here, beside the
// framework's per-segment selection and help tags.
#pragma once

#include "app/controls/wrappers/TWControlBorder.h"

#include "platform/core/Variant.h"
#include "platform/ui/controls/SegmentedControl.h"

#include <QHash>

#include <optional>

class TWSegmentedControl : public kx::ui::SegmentedControl {
public:
    TWSegmentedControl();

    AppKit::NSControlSizeValue controlSize = 0;
    // Not read here: the settings pages keep the key the control edits.
    QString controlTag;

    // Any index; nil for one never given a tag.
    kx::Variant tag(int index);
    void tag(int index, const kx::Variant& value);
    // The framework's segment; an index outside raises its out-of-bounds exception.
    bool selected(int index) const;
    void selected(int index, bool value);
    QString helpTag(int index) const;
    void helpTag(int index, const QString& text);

    kx::ui::Event<void(TWSegmentedControl&)> Open{this, "Open"};
    void Event_Open() override;

    bool IsEventImplemented(const QString& name) const { return isEventImplemented(name); }

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<TWSegmentedControl>(); }

private:
    std::optional<QHash<int, kx::Variant>> mButtonTag;
};
