// The added-file row's controls, its binding to an item and the handlers
// that write each change into the item.
#include "app/pages/items/bundleAdditionsRow3.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/ImageConversion.h"
#include "app/core/kit/PopupMenuHelpers.h"
#include "app/core/services/sharedStrings.h"
#include "app/pages/items/bundleModificationRow.h"

#include "shared/document/kxdBundleContents.h"
#include "shared/document/kxdBundleItem.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/interaction/DragItem.h"

#include <QSizeF>
#include <QWidget>

namespace {

template <typename T>
T* placed(bundleAdditionsRow3& row, std::unique_ptr<T> control, const char* name, int left, int top, int width, int height,
          bool lockLeft, bool lockRight, bool lockBottom = false)
{
    control->setName(QString::fromLatin1(name));
    control->setFrame(left, top, width, height);
    control->setLocks(lockLeft, true, lockRight, lockBottom);
    return row.addControl(std::move(control));
}

kx::ns::Handle sizedNamedImage(const QString& name, double edge)
{
    kx::ns::Object* image = AppKit::NSImage_withName(name);
    if (!image)
        return 0;
    kx::ns::sendMessage(kx::ns::handleOf(image), "setSize:", {QVariant::fromValue(QSizeF(edge, edge))});
    return kx::ns::handleOf(image);
}

} // namespace

bundleAdditionsRow3::bundleAdditionsRow3()
{
    setFrame(0, 0, 496, 103);
    setLocks(true, true, true, false);
    setTransparent(true);

    // In keyboard order.
    mfileIcon = placed(*this, std::make_unique<iconWell>(), "fileIcon", 28, 6, 20, 20, true, false);

    auto name = std::make_unique<kx::ui::Label>();
    name->setSelectable(false);
    name->setText(QStringLiteral("Untitled"));
    mfileName = placed(*this, std::move(name), "fileName", 56, 6, 288, 20, true, true);

    auto destination = std::make_unique<TWPopupMenu>();
    destination->setFontName(QStringLiteral("SmallSystem"));
    destination->controlStyle = 11;
    destination->AddRows({QStringLiteral("Contents"), QStringLiteral("Frameworks"), QStringLiteral("Helpers"),
                          QStringLiteral("MacOS"), QStringLiteral("PlugIns"), QStringLiteral("Resources")});
    destination->setSelectedRowIndex(5);
    destination->setHelpTag(QStringLiteral("Destination folder, into which folder will this item be copied or hardlinked into."));
    mdestinationMenu = placed(*this, std::move(destination), "destinationMenu", 353, 53, 132, 20, false, true);

    auto reveal = std::make_unique<TWPushButton>();
    reveal->setCaption(QString());
    reveal->border = Tarnkit::borderless;
    reveal->setVisible(false);
    mshowInFinder = placed(*this, std::move(reveal), "showInFinder", 30, 32, 16, 16, true, false);

    auto info = std::make_unique<kx::ui::TextArea>();
    info->setReadOnly(true);
    info->setStyled(true);
    info->setScrollbarVertical(true);
    info->setScrollbarHorizontal(false);
    info->setHasBorder(false);
    info->setVisible(false);
    mfileInfo = placed(*this, std::move(info), "fileInfo", 52, 32, 296, 65, true, true, true);

    auto signing = std::make_unique<TWPopupMenu>();
    signing->setFontName(QStringLiteral("SmallSystem"));
    signing->controlStyle = 11;
    signing->AddRows({QStringLiteral("Auto code sign"), sharedStrings::kCaptionMainEntitlements(), QStringLiteral("-"),
                      QStringLiteral("Don't code sign")});
    signing->setSelectedRowIndex(0);
    signing->setEnabled(false);
    msigningMenu = placed(*this, std::move(signing), "signingMenu", 353, 77, 132, 20, false, true);

    auto hardlink = std::make_unique<TWCheckBox>();
    hardlink->setCaption(QStringLiteral("Hardlink"));
    hardlink->controlSize = 1;
    hardlink->setEnabled(false);
    hardlink->setVisible(false);
    hardlink->setHelpTag(QStringLiteral("When enabled Kestrix will hardlink external files into this application's bundle. "
                                        "This improves the launch time of debug applications, but it does mean that items "
                                        "may get altered by code signing."));
    msymlinkWhileDebuggin = placed(*this, std::move(hardlink), "symlinkWhileDebuggin", 418, 29, 80, 20, false, true);

    auto web = std::make_unique<TWCheckBox>();
    web->setCaption(QStringLiteral("Web"));
    web->controlSize = 1;
    web->setHelpTag(QStringLiteral("Include this item when wrapping for the Internet distribution"));
    mtargetWebsite = placed(*this, std::move(web), "targetWebsite", 357, 6, 55, 20, false, true);

    auto store = std::make_unique<TWCheckBox>();
    store->setCaption(QStringLiteral("\uF8FF Store"));
    store->controlSize = 1;
    store->setHelpTag(QStringLiteral("Include this item when wrapping for the Mac App Store"));
    mtargetAppStore = placed(*this, std::move(store), "targetAppStore", 418, 6, 80, 20, false, true);

    auto debug = std::make_unique<TWCheckBox>();
    debug->setCaption(QStringLiteral("\U0001F41E"));
    debug->controlSize = 1;
    debug->setVisible(false);
    debug->setHelpTag(QStringLiteral("Include this item when debugging the application from the Rado IDE"));
    mtargetDebug = placed(*this, std::move(debug), "targetDebug", 357, 29, 46, 20, false, true);

    auto triangle = std::make_unique<TWDisclosureTriangle>();
    mDisclosureTriangle1 = placed(*this, std::move(triangle), "DisclosureTriangle1", 6, 8, 18, 18, true, false);

    auto provider = std::make_unique<TWQLPreviewController::TWQLPreviewPanelDataSource>();
    provider->setName(QStringLiteral("QLDataProvider"));
    mQLDataProvider = addControl(std::move(provider));

    mfileIcon->Open.attach([this](kx::ui::Control&) { fileIcon_Open(); });
    mfileIcon->MouseDown.attach([this](kx::ui::Control&, int x, int y) { return fileIcon_MouseDown(x, y); });
    mdestinationMenu->Open.attach([this](TWPopupMenu&) { destinationMenu_Open(); });
    mdestinationMenu->Change.attach([this](kx::ui::Control&) { destinationMenu_Change(); });
    mshowInFinder->Open.attach([this](TWPushButton&) { showInFinder_Open(); });
    mshowInFinder->Action.attach([this](kx::ui::Control&) { showInFinder_Action(); });
    mfileInfo->Open.attach([this](kx::ui::Control&) { fileInfo_Open(); });
    mfileInfo->MouseWheel.attach([this](kx::ui::Control&, int x, int y, int dx, int dy) { return fileInfo_MouseWheel(x, y, dx, dy); });
    mfileInfo->MouseDown.attach([this](kx::ui::Control&, int x, int y) { return fileInfo_MouseDown(x, y); });
    msigningMenu->Open.attach([this](TWPopupMenu&) { signingMenu_Open(); });
    msigningMenu->Change.attach([this](kx::ui::Control&) { signingMenu_Change(); });
    msymlinkWhileDebuggin->Action.attach([this](kx::ui::Control&) { symlinkWhileDebuggin_Action(); });
    mtargetWebsite->Action.attach([this](kx::ui::Control&) { targetWebsite_Action(); });
    mtargetAppStore->Action.attach([this](kx::ui::Control&) { targetAppStore_Action(); });
    mtargetDebug->Action.attach([this](kx::ui::Control&) { targetDebug_Action(); });
    mDisclosureTriangle1->Action.attach([this](kx::ui::Control&) { DisclosureTriangle1_Action(); });
    mQLDataProvider->numberOfItems.attach(
        [this](TWQLPreviewController::TWQLPreviewPanelDataSource&, std::int64_t) { return QLDataProvider_numberOfItems(); });
    mQLDataProvider->itemAtIndex.attach([this](TWQLPreviewController::TWQLPreviewPanelDataSource&, std::int64_t index,
                                               std::int64_t) { return QLDataProvider_itemAtIndex(index); });
}

bundleAdditionsRow3::~bundleAdditionsRow3() = default;

// ---- binding ----

void bundleAdditionsRow3::item(const std::shared_ptr<kxdBundleItem>& bound)
{
    const bool wasUpdating = updating;
    updating = true;
    mitem = bound;
    if (!bound) {
        updating = wasUpdating;
        return;
    }
    identifier = bound->path();
    const bool insidePackage = Tarnkit::hasBitSet(bound->options(), kxdBundleItem::kInsidePackage);
    mfileName->setText(bound->displayName());

    const kx::FileItem file = bound->file();
    const bool present = !file.isNull() && file.exists();
    kx::ns::Object* icon = nullptr;
    if (present) {
        icon = bound->fileIcon();
        if (!insidePackage)
            icon = AppKit::NSImage_stamp(icon, AppKit::NSImage_withClassicIcon(QStringLiteral("abdg")));
    } else {
        icon = AppKit::NSImage_withName(QStringLiteral("NSImageNameCaution"));
    }
    mfileIcon->setNSImage(icon);

    Tarnkit::selectViaTag(*mdestinationMenu, kx::Variant(bound->destination()));
    const quint64 channel = bound->channel();
    mtargetWebsite->setValue(Tarnkit::hasBitSet(channel, 1));
    mtargetAppStore->setValue(Tarnkit::hasBitSet(channel, 2));
    const quint64 options = bound->options();
    mtargetDebug->setValue(!Tarnkit::hasBitSet(options, kxdBundleItem::kLeftOutOfDebugWraps));
    // The box's Action may not follow a value that did not change.
    msymlinkWhileDebuggin->setEnabled(mtargetDebug->value());
    msymlinkWhileDebuggin->setValue(Tarnkit::hasBitSet(options, kxdBundleItem::kHardLinkWhenDebugging));

    // Sampled once, here: signing choices for anything that is no executable
    // only with Option held.
    if (kx::ui::InputState::optionKey() ||
        (present && Tarnkit::UTTypeConformsTo(Tarnkit::UTI(file), {QStringLiteral("public.executable")})))
        msigningMenu->setEnabled(true);
    if (Tarnkit::hasBitSet(options, kxdBundleItem::kDoNotSign))
        msigningMenu->setSelectedRowIndex(3);
    else if (Tarnkit::hasBitSet(options, kxdBundleItem::kMainEntitlements))
        msigningMenu->setSelectedRowIndex(1);
    else
        msigningMenu->setSelectedRowIndex(0);

    if (!collapsed())
        updateFileInfo();
    updating = wasUpdating;
}

// ---- popups ----

void bundleAdditionsRow3::destinationMenu_Open()
{
    kx::ns::Object* folder = AppKit::NSImage_withName(QStringLiteral("NSImageNameFolder"));
    kx::ns::Object* copy = folder ? AppKit::NSImage_clone(folder) : nullptr;
    if (copy)
        kx::ns::sendMessage(kx::ns::handleOf(copy), "setSize:", {QVariant::fromValue(QSizeF(14, 14))});
    for (int row = 0; row < 6; ++row) {
        if (copy)
            Tarnkit::rowNSImage(*mdestinationMenu, row, kx::ns::handleOf(copy));
        mdestinationMenu->setRowTagAt(row, kx::Variant(kDestinationTags[row]));
    }
}

void bundleAdditionsRow3::signingMenu_Open()
{
    const kx::ns::Handle available = sizedNamedImage(QStringLiteral("NSImageNameStatusAvailable"), 14);
    Tarnkit::rowNSImage(*msigningMenu, 0, available);
    Tarnkit::rowNSImage(*msigningMenu, 1, available);
    Tarnkit::rowNSImage(*msigningMenu, 3,
                        sizedNamedImage(kx::ui::Theme::instance().differentiateWithoutColor()
                                            ? QStringLiteral("NSStatusPartiallyAvailableFlat")
                                            : QStringLiteral("NSImageNameStatusPartiallyAvailable"),
                                        14));
}

void bundleAdditionsRow3::destinationMenu_Change()
{
    if (updating || !mitem)
        return;
    const kx::Variant tag = mdestinationMenu->selectedRowTag();
    if (tag.isNil())
        return;
    mitem->setDestination(tag.toInt64());
    markAsDirty();
}

void bundleAdditionsRow3::signingMenu_Change()
{
    if (updating || !mitem)
        return;
    const int row = msigningMenu->selectedRowIndex();
    quint64 options = mitem->options();
    options = Tarnkit::setBit(options, kxdBundleItem::kDoNotSign, row == 3);
    options = Tarnkit::setBit(options, kxdBundleItem::kMainEntitlements, row == 1);
    mitem->setOptions(options);
    markAsDirty();
}

// ---- check boxes ----

void bundleAdditionsRow3::targetWebsite_Action()
{
    if (updating || !mitem)
        return;
    mitem->setChannel(Tarnkit::setBit(mitem->channel(), 1, mtargetWebsite->value()));
    markAsDirty();
}

void bundleAdditionsRow3::targetAppStore_Action()
{
    if (updating || !mitem)
        return;
    mitem->setChannel(Tarnkit::setBit(mitem->channel(), 2, mtargetAppStore->value()));
    markAsDirty();
}

void bundleAdditionsRow3::targetDebug_Action()
{
    msymlinkWhileDebuggin->setEnabled(mtargetDebug->value());
    if (updating || !mitem)
        return;
    mitem->setOptions(Tarnkit::setBit(mitem->options(), kxdBundleItem::kLeftOutOfDebugWraps, !mtargetDebug->value()));
    markAsDirty();
}

void bundleAdditionsRow3::symlinkWhileDebuggin_Action()
{
    if (updating || !mitem)
        return;
    mitem->setOptions(Tarnkit::setBit(mitem->options(), kxdBundleItem::kHardLinkWhenDebugging, msymlinkWhileDebuggin->value()));
    markAsDirty();
}

void bundleAdditionsRow3::DisclosureTriangle1_Action()
{
    setCollapsed(!mDisclosureTriangle1->value());
}

// ---- icon and reveal ----

void bundleAdditionsRow3::fileIcon_Open()
{
    kx::ns::sendMessage(mfileIcon->handle(), "setImageFrameStyle:", {0});
    kx::ns::sendMessage(mfileIcon->handle(), "setImageScaling:", {3});
}

bool bundleAdditionsRow3::fileIcon_MouseDown(int, int)
{
    if (!mitem)
        return false;
    const double scale = widget() ? widget()->devicePixelRatioF() : 1.0;
    auto picture = kx::ui::Picture::bitmapForScale(mfileIcon->width(), mfileIcon->height(), scale);
    Tarnkit::drawNSImage(picture->Graphics(), mfileIcon->NSImage(), 0, 0, mfileIcon->width(), mfileIcon->height(), 1.0, 2);
    kx::ui::DragItem drag(mfileIcon->widget(), QRect(0, 0, mfileIcon->width(), mfileIcon->height()), picture->toQImage(scale));
    const kx::FileItem file = mitem->file();
    if (!file.isNull())
        drag.setFolderItem(file);
    drag.setText(mitem->path());
    drag.Drag();
    return false;
}

void bundleAdditionsRow3::showInFinder_Open()
{
    setButtonPicture(*mshowInFinder, QStringLiteral("NSImageNameFollowLinkFreestandingTemplate"));
}

void bundleAdditionsRow3::showInFinder_Action()
{
    // Reports a missing reference itself; reveals the folder of a missing file.
    Tarnkit::showInFinder(mitem ? mitem->file() : kx::FileItem());
}

// ---- Quick Look's data source ----

std::int64_t bundleAdditionsRow3::QLDataProvider_numberOfItems()
{
    return mitem && !mitem->file().isNull() ? 1 : 0;
}

std::int64_t bundleAdditionsRow3::QLDataProvider_itemAtIndex(std::int64_t)
{
    if (!mitem)
        return 0;
    const kx::FileItem file = mitem->file();
    if (file.isNull())
        return 0;
    mpreviewURL = Tarnkit::NSURL(file);
    return std::int64_t(kx::ns::handleOf(mpreviewURL.get()));
}
