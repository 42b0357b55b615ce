#include "app/submission/history/progressWindow.h"

#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/ProgressWheel.h"

progressWindow::progressWindow()
    : kx::ui::Window(Type::Sheet)
{
    setTitle(QStringLiteral("Untitled"));
    setWidth(400);
    setHeight(72);
    using P = progressWindow;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    using kx::ui::table::set;
    const kx::ui::table::Rows<P> rows = {
        {.name = "ProgressWheel1", .left = 20, .top = 20, .width = 32, .height = 32,
         .make = make<kx::ui::ProgressWheel>(),
         .handlers = [](P& p, Control& c) { p.mProgressWheel1 = &as<kx::ui::ProgressWheel>(c); }},
        {.name = "message", .left = 64, .top = 20, .width = 316, .height = 32,
         .make = make<kx::ui::Label>(),
         .settings = set<kx::ui::Label>([](kx::ui::Label& label) {
             label.setSelectable(false);
             label.setText(QStringLiteral("Untitled"));
         }),
         .handlers = [](P& p, Control& c) { p.mmessage = &as<kx::ui::Label>(c); }},
    };
    kx::ui::table::Builder<P>(*this, "progressWindow").buildAll(rows);
}
