// The picker of the default alert style of the application's notifications:
// None, Banners and Alerts side by side, each a picture over a caption; the
// chosen style's caption sits on a pill in the system accent colour. Only a
// mouse press on a picture or a caption chooses (and raises valueChanged,
// also for the choice already made); setting value or stringValue from code
// moves the highlight and raises nothing, so a page that fills the picker
// writes nothing back.
//
// The pictures are those of the system's Notifications settings, read once
// when the picker opens; a system without them leaves the wells empty and
// the picker works as before.
#pragma once

#include "shared/kit/NotificationBus.h"

#include "platform/ui/controls/ContainerControl.h"

#include <QString>

#include <array>

class iconWell;

namespace kx::ui {
class Label;
}

class notificationTypeSelector : public kx::ui::ContainerControl, public twNotificationListener {
public:
    enum Choice { None = 0, Banners = 1, Alerts = 2 };
    static constexpr int kChoices = 3;

    notificationTypeSelector();

    // The captions.
    static QString kLabelNone() { return QStringLiteral("None"); }
    static QString kLabelBanner() { return QStringLiteral("Banners"); }
    static QString kLabelAlert() { return QStringLiteral("Alerts"); }

    int value() const { return mvalue; }
    // Stores any number; only 0, 1 and 2 have a caption to highlight.
    void setValue(int value);
    // "none", "banner" or "alert".
    QString stringValue() const;
    // The empty text and "banner" choose Banners, "alert" Alerts, anything
    // else None; letter case is not looked at.
    void setStringValue(const QString& text);

    iconWell* tWell(int index) const;
    kx::ui::Label* tLabel(int index) const;
    // Whether a choice's caption carries the highlight.
    bool highlighted(int index) const;

    // Shows or removes the highlight of one choice: the caption's layer
    // takes the accent colour (animated when the application animates) and
    // rounded corners, its text the selected-text colour.
    void setHighlightRing(int index, bool on);

    // The bus: an appearance change picks up the new accent colour.
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;
    static constexpr const char* kAppearanceChanged = "app.appearanceChanged";
    // A refresh of the captions is due at the next paint.
    bool updateLabels = false;

    // Raised after a press has chosen; the host reads value or stringValue.
    kx::ui::Event<void(notificationTypeSelector&)> valueChanged{this, "valueChanged"};

    void Event_Open() override;
    void Event_Close() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<notificationTypeSelector>(); }

private:
    void pressed(int index);
    void loadPictures();

    int mvalue = 0;
    std::array<iconWell*, kChoices> m_wells{};
    std::array<kx::ui::Label*, kChoices> m_labels{};
    std::array<bool, kChoices> m_highlight{};
};
