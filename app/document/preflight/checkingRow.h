// One result row of a pre-flight check in a window's progress list: the
// area's picture, its title, a detail line, a wheel while its check runs and
// a help button for the page that explains the area. The row's identifier
// names the check the checking thread runs for it.
#pragma once

#include "app/controls/views/TWStackViewItem.h"

#include "platform/foundation/Object.h"

#include <QString>

class iconWell;

namespace kx::ui {
class Label;
class ProgressWheel;
class PushButton;
} // namespace kx::ui

class checkingRow : public TWStackViewItem {
public:
    checkingRow();
    ~checkingRow() override;

    // Which check runs for the row; compared exactly by the checking thread.
    QString identifier;
    // The help page the help button opens (spelled as the help book keys it).
    QString helpIdentiier;

    // `detail` is shown as the row's second line (empty: none).
    virtual void configure(const QString& identifier, const QString& title, kx::ns::Object* picture,
                           const QString& helpIdentifier, const QString& detail = {});

    iconWell* icon() const { return mIcon; }
    kx::ui::Label* name() const { return mName; }
    kx::ui::Label* detail() const { return mDetail; }
    kx::ui::ProgressWheel* wheel() const { return mWheel; }
    kx::ui::PushButton* helpButton() const { return mHelp; }

    // While its check runs the row shows its wheel.
    virtual void setChecking(bool checking);

private:
    iconWell* mIcon = nullptr;
    kx::ui::Label* mName = nullptr;
    kx::ui::Label* mDetail = nullptr;
    kx::ui::ProgressWheel* mWheel = nullptr;
    kx::ui::PushButton* mHelp = nullptr;
};
