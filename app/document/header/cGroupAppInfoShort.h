// The short application summary at the foot of the sidebar: the source
// application's icon, name and version, or an invitation to drop one; it is
// also the drop target for a new application, whose drag events the window
// handles. The highlight ring shows while a drag is over it.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include <memory>

class TWSourceApplication;

namespace kx::ui {
class ImageWell;
class Label;
} // namespace kx::ui

class cGroupAppInfoShort : public controlsHolder {
public:
    cGroupAppInfoShort();

    // Shows the application, or the empty drop page for none.
    virtual void displayAppInfo(const std::shared_ptr<TWSourceApplication>& application);
    bool dropHighlightRing() const { return mdropHighlightRing; }
    void setDropHighlightRing(bool on);

    void Event_Open() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;

private:
    bool mdropHighlightRing = false;
    // Shown once the summary has opened.
    std::shared_ptr<TWSourceApplication> mapplication;
    kx::ui::Label* mname = nullptr;
    kx::ui::Label* mdetail = nullptr;
};
