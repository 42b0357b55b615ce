/*
 * Swaps the program's window icon through Qt and remembers both the image now shown and the icon
 * in use before the first swap, so that a null image can bring that icon back.
 */
#include "platform/ui/appkit/ApplicationIcon.h"

#include "platform/ui/appkit/NSImage.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include <optional>

namespace kx::ui::appkit {

namespace {

struct IconState {
    kx::ns::Ref<NSImage> current;
    std::optional<QIcon> standard;   // the program's icon before the first change
};

IconState& state()
{
    static IconState icon;
    return icon;
}

} // namespace

void setApplicationIconImage(const NSImage* image)
{
    IconState& icon = state();
    // Read once, before the first setWindowIcon below; on a later call windowIcon() would already
    // give the replacement.
    if (!icon.standard)
        icon.standard = QGuiApplication::windowIcon();
    icon.current = kx::ns::Ref<NSImage>(const_cast<NSImage*>(image));
    if (!image) {
        QGuiApplication::setWindowIcon(*icon.standard);
        return;
    }
    QIcon shown;
    for (const auto& representation : image->representations())
        shown.addPixmap(QPixmap::fromImage(representation->image()));
    QGuiApplication::setWindowIcon(shown);
}

const NSImage* applicationIconImage()
{
    return state().current.get();
}

} // namespace kx::ui::appkit
