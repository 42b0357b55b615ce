// One signing certificate on one line: a label with the certificate's name
// (or a fixed caption) and, at the right edge, a small rounded badge with a
// status glyph or the certificate's status message on green, orange or red.
// It has no input of its own; its host sets the certificate and the display
// switches. With the system's "differentiate without colour" on, the badge
// says in words what its colour says.
#pragma once

#include "shared/kit/NotificationBus.h"

#include "platform/core/Color.h"
#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/kernel/Event.h"

#include <memory>

class certificateProxy;

namespace kx::ui {
class Label;
}

class identitySelectorv13Row : public kx::ui::ContainerControl, public twNotificationListener {
public:
    static inline const QString kAccessibilityChanged =
        QStringLiteral("NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification");

    identitySelectorv13Row();
    ~identitySelectorv13Row() override;

    bool selected() const { return mselected; }
    void setSelected(bool selected);
    std::shared_ptr<certificateProxy> identity() const { return midentity; }
    void setIdentity(std::shared_ptr<certificateProxy> identity);
    // Plain fields: setting them redraws nothing until the next update.
    bool showFullnames = false;
    QString defaultLabel;
    // A whole name that the badge's words would cut gets the room first: the
    // badge then shows its glyph alone and says its words in its help tag.
    bool nameFirst = false;
    bool shrinkStatus() const { return mshrinkStatus; }
    void setShrinkStatus(bool shrink);

    virtual kx::ui::Label& rowLabel() const { return *mrowLabel; }
    // The label's whole text; rowLabel() shows it shortened in the middle
    // when it does not fit beside the badge.
    QString labelText() const { return mfullLabel; }
    virtual kx::ui::Label& rowStatus() const { return *mrowStatus; }
    // The badge's background and the label's text colour as last chosen.
    kx::Color badgeColour() const { return mbadgeColour; }
    kx::Color labelColour() const { return mlabelColour; }

    // Texts, colours and widths from the properties.
    virtual void update();
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;

    // Raised to the host once the row has opened.
    kx::ui::Event<void(identitySelectorv13Row&)> Opened{this, "Open"};

    void Event_Open() override;
    void Event_Close() override;
    // The label is fitted again to its new room.
    void Event_Resized() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<identitySelectorv13Row>(); }

private:
    virtual void rowLabel_Open(kx::ui::Label& label);
    virtual void rowStatus_Open(kx::ui::Label& label);
    void setLabelColour(kx::Color colour);
    // Sizes the badge to its text and gives the label the rest; whether the
    // label's whole text fits there.
    bool fitLabel();
    void setBadgeLayer();

    bool mselected = false;
    bool mshrinkStatus = true;
    std::shared_ptr<certificateProxy> midentity;
    kx::ui::Label* mrowLabel = nullptr;
    kx::ui::Label* mrowStatus = nullptr;
    QString mfullLabel;   // the label's whole text, before it is fitted beside the badge
    kx::Color mbadgeColour;
    kx::Color mlabelColour;
};
