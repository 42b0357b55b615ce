// NSColorWell made by code: a bezelled swatch of its colour. Activating a
// well (a click, or "activate:") makes it the one well the shared colour
// panel edits, deactivating any other, and shows the panel, one non-modal
// colour dialog for the whole process. A colour picked in the panel goes to
// the active well, which sends its action to its target.
//
// NSColorPanel: "sharedColorPanel" answers the one panel; "setShowsAlpha:"
// switches the dialog's alpha channel for every well.
#pragma once

#include "platform/foundation/NativeObject.h"

#include <QWidget>

class QColorDialog;

namespace kx::ui::appkit {

class NSColor;

class NSColorWellWidget : public QWidget {
public:
    explicit NSColorWellWidget(QWidget* parent = nullptr);
    ~NSColorWellWidget() override;

    static const kx::ns::Class* objectClass();

    // The colour held (never nil: black until set).
    NSColor* color() const;
    void setColor(NSColor* color);
    bool isActive() const;
    // exclusive: deactivates the other wells (there is one panel, so always).
    void activate();
    void deactivate();

    // The panel every well shares, made on first use.
    static QColorDialog* sharedPanel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void panelPicked(const QColor& color);

    kx::ns::Ref<NSColor> m_color;
};

// Registers "NSColorWell" and "NSColorPanel" with their messages (once).
void installColorWellMessages();

} // namespace kx::ui::appkit
