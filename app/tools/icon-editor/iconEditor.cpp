// The icon editor's frame and its Grid view: opening, the icon and its file,
// the view, zoom and backdrop selectors, switching views (with the Compare
// page's rebuild), the grid canvas's backdrop and the wells bound to the
// icon's elements.
#include "app/tools/icon-editor/iconEditor.h"

#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/controls/lists/TWScrollView.h"
#include "app/controls/views/TWGridView.h"
#include "app/controls/wrappers/NSColorWell.h"
#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/AppKitModule.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/BackgroundDrawing.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/RecentDocuments.h"
#include "app/core/kit/ViewEffect.h"
#include "app/tools/icon-views/CompareIcon.h"
#include "app/tools/icon-views/IconContainer.h"
#include "app/tools/icon-views/iconEditorToolbar.h"
#include "app/tools/icon-views/iconPreviewCanvas.h"
#include "app/tools/icons/icnsElement.h"
#include "app/tools/icons/Jpeg2000Decoder.h"
#include "app/tools/icons/icnsObject.h"
#include "app/tools/template-icons/appIconSettings.h"
#include "app/tools/template-icons/layerRenderer.h"

#include "shared/bridge/gui/CoreGraphics.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/AtomicSave.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/UniformTypeIdentifiers.h"
#include "shared/kit/folderitemReference.h"

#include "platform/core/MessageDialog.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/CanvasView.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/GroupBox.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/SegmentedButton.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/listbox/ListBox.h"
#include "platform/ui/menus/PopupMenu.h"
#include "platform/ui/menus/NativeToolbar.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

namespace {

// The opening of the grid and the return from the clear backdrop both pass this value, so the
// shadow comes back looking as it did before it was removed.
constexpr std::uint32_t kGridShadowColour = 0xB2000000;

// The Grid's 128-point slot is the "ic07" well. An icon of the classic kind
// holds its 128-point picture as "it32" with a "t8mk" mask (png2icns writes
// it so); the slot shows that one while the icon has no "ic07".
QString fallbackType(const QString& wellType)
{
    return wellType == QLatin1String("ic07") ? QStringLiteral("it32") : QString();
}

// The element a well of this type shows: the last of its type (a damaged one
// shows nothing), else the last of its fallback type.
std::shared_ptr<icnsElement> shownElement(const icnsObject* icon, const QString& wellType)
{
    // A window without an icon is treated like an icon without elements: the wells stay empty.
    if (!icon)
        return nullptr;
    // The whole list is searched for the well's own type before the fallback gets a turn, so
    // position does not decide between the two. With elements it32, ic07, it32 the "ic07" well
    // shows the middle one. A match counts even when its image is null, so an undecodable "ic07"
    // leaves the well empty although a good "it32" is present.
    for (const QString& type : {wellType, fallbackType(wellType)}) {
        if (type.isEmpty())
            continue;
        // Walking backwards makes the last of several elements with the same type win. Null
        // entries in the list are stepped over.
        for (auto it = icon->elements.crbegin(); it != icon->elements.crend(); ++it)
            if (*it && (*it)->identifier() == type)
                return *it;
    }
    return nullptr;
}

// The system's alternating content background colours, first and second.
std::pair<kx::Color, kx::Color> alternatingColours()
{
    const kx::ns::Class* colours = kx::ns::Class::named(QStringLiteral("NSColor"));
    // The class is asked at run time which selector it answers, because sending one it does not
    // know would fail on older systems.
    const char* selector = kx::ns::respondsToSelector(colours, "alternatingContentBackgroundColors")
                               ? "alternatingContentBackgroundColors"
                               : "controlAlternatingRowBackgroundColors";
    const QVariant answer = kx::ns::sendMessage(colours, selector);
    // The cast gives null when the answer is not an array. The two fixed colours below then stay,
    // and a list of one entry replaces just the first. In this colour type the fourth number is
    // transparency, so 0 is opaque.
    auto* list = dynamic_cast<kx::ns::Array*>(kx::ns::objectFromValue(answer));
    kx::Color first{255, 255, 255, 0};
    kx::Color second{244, 245, 245, 0};
    if (list && list->count() > 0)
        first = Tarnkit::radoColorFromNSColor(list->objectAtIndex(0).get());
    if (list && list->count() > 1)
        second = Tarnkit::radoColorFromNSColor(list->objectAtIndex(1).get());
    return {first, second};
}

// A settings colour as the framework's; nil is opaque black.
kx::Color frameworkColour(const CoreGraphics::Color* colour)
{
    if (!colour)
        return kx::Color{};
    // Values outside 0 to 1 are clamped before scaling, because a result above 255 would wrap in a
    // quint8. 0.5 becomes 128, 1.7 becomes 255.
    const auto byte = [](double v) { return quint8(qRound(std::clamp(v, 0.0, 1.0) * 255)); };
    // CoreGraphics gives opacity while the framework's colour holds transparency, so the last
    // component is turned round: an alpha of 1 gives 0, and 0.25 gives 255 - 64 = 191.
    return kx::Color{byte(colour->red()), byte(colour->green()), byte(colour->blue()), quint8(255 - byte(colour->alpha()))};
}

QImage filledSquare(kx::Color colour)
{
    // 32 pixels at a ratio of 2 make a swatch of 16 points that stays sharp on a Retina display.
    QImage square(32, 32, QImage::Format_ARGB32_Premultiplied);
    square.setDevicePixelRatio(2);
    square.fill(kx::ui::toQColor(colour));
    return square;
}

QImage symbol(const char* name, const char* description, const char* fallback)
{
    return AppKit::NSImage_pixels(AppKit::NSImageWithSymbolNameAndFallBack(QString::fromLatin1(name), QString::fromLatin1(description),
                                                                           QString::fromLatin1(fallback)));
}

QImage named(const char* name)
{
    return AppKit::NSImage_pixels(AppKit::NSImage_withName(QString::fromLatin1(name)));
}

// What an element that could not be decoded holds, for the word on opening.
QString undecodedKind(const icnsElement& element)
{
    // The JPEG 2000 test gets just the first 12 bytes. An element without data has an empty head
    // and ends up as "0 bytes".
    const QByteArray head = element.data ? element.data.toByteArray().left(12) : QByteArray();
    if (element.dataIsPNG())
        return QStringLiteral("PNG");
    if (Jpeg2000Decoder::isJpeg2000(head))
        return QStringLiteral("JPEG 2000");
    return QStringLiteral("%1 bytes").arg(element.data ? element.data.size() : 0);
}

// Tells the user which elements of the icon just opened have no picture
// here; they stay in the icon and a save writes them back unchanged.
void warnOfUndecodedElements(const kx::FileItem& file, const icnsObject& icon, QWidget* parent)
{
    QStringList unshown;
    for (const std::shared_ptr<icnsElement>& element : icon.elements) {
        // This relies on setIcns having run first: its listing pass tries to decode the elements
        // that have no image, so an image still missing here means that decoding failed. Elements
        // without data are left out, as there is nothing to report about them. Both texts go into
        // one arg call, so a percent sign in an identifier is not taken for a place marker.
        if (element && !element->image && element->data)
            unshown << QStringLiteral("\"%1\" (%2)").arg(element->identifier(), undecodedKind(*element));
    }
    // Without an interaction service nobody can be shown the alert, and the opening goes on
    // silently.
    const auto service = kx::ui::Interaction::current();
    if (unshown.isEmpty() || !service)
        return;
    kx::MessageDialog box;
    box.message = QStringLiteral("Some elements of the icon file \"%1\" cannot be shown.").arg(file.displayName());
    // The count and the first few: a file of many such blocks would make
    // an alert taller than the screen.
    constexpr qsizetype named = 5;
    // With 8 undecoded elements the text names five and ends in " and 3 more"; with 5 or fewer
    // nothing is added.
    QString listed = unshown.mid(0, named).join(QStringLiteral(", "));
    if (unshown.size() > named)
        listed += QStringLiteral(" and %1 more").arg(unshown.size() - named);
    // In the plural text the count is put in first and the list last, so that nothing inside the
    // list can be mistaken for a later place marker.
    box.explanation = unshown.size() == 1
        ? QStringLiteral("This element could not be decoded: %1. It is listed without a picture and is kept as it "
                         "is: a save writes it back byte for byte.")
              .arg(listed)
        : QStringLiteral("These %1 elements could not be decoded: %2. They are listed without a picture and are kept "
                         "as they are: a save writes them back byte for byte.")
              .arg(unshown.size())
              .arg(listed);
    service->showMessageDialog(box, parent);
}

// The part of a path after its last "/" (all of it without one).
QString lastComponent(const QString& path)
{
    // "/a/b.icns" gives "b.icns". A path that ends in "/" gives an empty text.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace

// Nothing here may need a shared pointer to the window, since none owns it while the constructor
// runs. Work of that kind belongs in Event_Open.
iconEditor::iconEditor() : kx::ui::Window(Type::Document)
{
    Layout();
    CreateControls();
    connectMakeView();
    AddMenuHandlers();
}

iconEditor::~iconEditor()
{
    // The owner is a plain static pointer. It is cleared just when it names this window, so that
    // it does not dangle, while another window's claim is left alone.
    if (s_fileItemsOwner == this)
        s_fileItemsOwner = nullptr;
}

std::shared_ptr<iconEditor> iconEditor::make()
{
    // Opened at once, as the callers expect: they set the icon, file and
    // manifest of a window that has done its set-up.
    auto window = std::make_shared<iconEditor>();
    // Event_Open calls shared_from_this, which throws unless a shared pointer already owns the
    // window. That is why the opening follows make_shared, and why a window should be created
    // through this function.
    window->openWithoutShowing();
    return window;
}

std::shared_ptr<iconEditor> iconEditor::open(const kx::FileItem& file, QString& errorText)
{
    // An icon set is a folder of pictures rather than a single file and has its own reader.
    if (file.isFolder())
        return openIconSet(file, errorText);
    QString damage;
    // The text has two uses: without an icon it is the reason for the failure, and with one it
    // describes damage that did not prevent the opening, which is reported once the window is
    // there.
    std::shared_ptr<icnsObject> icon = icnsObject::openICNSFile(file, damage);
    if (!icon) {
        errorText = damage;
        return nullptr;
    }
    auto window = make();
    // The icon replaces the empty one that Event_Open put in. This must come before the warning
    // below, which reads the decoding results that setIcns leaves in the elements.
    window->setIcns(icon);
    window->setFile(file);
    window->hideMakeButton();
    icnsObject::warnOfDamage(file, damage, QStringLiteral("iconEditor.open"));
    warnOfUndecodedElements(file, *icon, window->widget());
    return window;
}

std::shared_ptr<iconEditor> iconEditor::openIconSet(const kx::FileItem& folder, QString& errorText)
{
    QString ignored;
    std::shared_ptr<icnsObject> icon = icnsObject::openIconSet(folder, ignored);
    // The missing names are collected before the test because they serve twice: as the reason when
    // nothing usable was found, and as the notice when just some sizes are absent.
    const QStringList missing = icnsObject::iconSetFilesMissing(folder);
    // A set with no elements is refused here rather than opened as an empty icon bound to that
    // folder.
    if (!icon || icon->elements.isEmpty()) {
        errorText = QStringLiteral("The icon set holds none of the files an icon is made of (%1).").arg(missing.join(QStringLiteral(", ")));
        return nullptr;
    }
    auto window = make();
    window->setIcns(icon);
    window->setFile(folder);
    window->hideMakeButton();
    const auto service = kx::ui::Interaction::current();
    if (!missing.isEmpty() && service) {
        kx::MessageDialog box;
        box.message = QStringLiteral("The icon set \"%1\" lacks some sizes.").arg(folder.displayName());
        box.explanation = QStringLiteral("These files are not in it: %1. The icon opens with the sizes it has; a save writes "
                                         "only those.")
                              .arg(missing.join(QStringLiteral(", ")));
        service->showMessageDialog(box, window->widget());
    }
    warnOfUndecodedElements(folder, *icon, window->widget());
    return window;
}

// ---- properties ----

void iconEditor::setIcns(std::shared_ptr<icnsObject> icon)
{
    // The pointer is shared, not copied deeply: pictures decoded by the listing are stored in the
    // caller's elements too.
    micns = std::move(icon);
    updateIconListing();
}

kx::FileItem iconEditor::file() const
{
    // Until setFile has been given a real file this is a null item, so callers have to test it
    // with isNull.
    return mfile ? mfile->folderitemValue() : kx::FileItem();
}

void iconEditor::setFile(const kx::FileItem& file)
{
    // A null file does not unbind the window; the earlier file, title and disk stamp stay.
    if (file.isNull())
        return;
    mfile = std::make_unique<folderitemReference>(file, false);
    // The stamp is taken together with the binding, so it describes the file as it was when this
    // window took it on.
    m_diskStamp.note(file);
    // One document object serves both calls below: it is attached to the window and then added to
    // the recent items.
    const kx::ns::Handle document = Tarnkit::NSDocumentCreateFromFolderItem(&file);
    Tarnkit::NSDocument(*this, document);
    Tarnkit::NSDocumentAddToRecentItems(document);
    // A file the user may not change is saved over only when they say so.
    setTitle(file.displayName() + (Tarnkit::mayChangeInPlace(file) ? QString() : QStringLiteral(" - Locked")));
    // The item is read back through the stored reference, so the description is that of what the
    // reference resolves to, and a reference that no longer resolves gives no description.
    const kx::FileItem bound = this->file();
    const QString description = bound.isNull() ? QString() : Tarnkit::UTIDescription(bound);
    // A blank description leaves the subtitle as it was.
    if (Tarnkit::operatingSystemisAtLeastBigSur && !description.trimmed().isEmpty())
        setSubtitle(description);
}

void iconEditor::setBgNSColor(std::optional<backdrop> value)
{
    // No value means "the checker, not built yet": the next paint, of the window or of the grid
    // canvas, finds it empty and calls createGridPattern. Nothing else has to be done to go back
    // to the checker.
    mbgNSColor = std::move(value);
    Refresh();
    // The controls are repainted as well, since the grid canvas paints the backdrop itself and
    // others lie over the part the window paints.
    for (kx::ui::Control* control : allControls())
        control->Invalidate(true);
}

void iconEditor::hideMakeButton()
{
    // The view moves to the Grid before its segment is disabled, so the window does not remain on
    // a page that can no longer be chosen. The Make segment keeps its place in the control and is
    // greyed out.
    content().setValue(1);
    editView().setSegmentEnabled(0, false);
}

void iconEditor::showAppOptions(bool show, bool animate)
{
    kx::ui::Canvas& options = bsappIconOptions();
    kx::ui::GroupBox& box = GroupBox3();
    // The layout hangs on the top of this canvas. With canvasTop 400, a box top of 50 and a panel
    // 100 high, the box is 400 - 9 - 50 = 341 high without the panel. With it, the panel goes to
    // 400 - 112 = 288 and the box shrinks to 288 - 12 - 50 = 226.
    const int canvasTop = Canvas1().top();
    // Animates the box's frame change when it goes at the end of this call.
    std::unique_ptr<TWControlAnimator> animator;
    // The system's animation preference can veto the animation even when the caller asks for it;
    // the fade below applies the same test.
    if (animate && Tarnkit::animationUse()) {
        animator = std::make_unique<TWControlAnimator>(QStringLiteral("iconEditor.showAppOptions"));
        animator->register_(&box, 0);
    }
    const auto fade = [animate](kx::ui::Control& control, double alpha) {
        if (animate && Tarnkit::animationUse())
            Tarnkit::alphaValueAnimates(control, alpha);
        else
            Tarnkit::alphaValue(control, alpha);
    };
    if (!show) {
        box.setHeight(canvasTop - 9 - box.top());
        // The panel stays where it is, only transparent.
        fade(options, 0);
    } else {
        // The controls are filled from the settings at each showing. Without settings they keep
        // what they display.
        if (appTemplateSettings) {
            BSAppIconColorMode().setSelectedRowIndex(appTemplateSettings->mode());
            // The control runs opposite to the stored angle: 0 is shown as 359 and 90 as 269. The
            // cast drops a fraction, so 90.5 is shown as 268.
            BSAppIconAngle().setValue(int(359 - appTemplateSettings->angle));
            BSAppIconForeColorPicker().radoColor(frameworkColour(appTemplateSettings->foreColor()));
            BSAppIconBackColorPicker().radoColor(frameworkColour(appTemplateSettings->backColor()));
            BSAppIconClampToShape().setValue(appTemplateSettings->clampingDisabled());
        }
        options.setTop(canvasTop - (options.height() + 12));
        // Tied to the bottom edge instead of the top, the panel keeps its distance from the bottom
        // when the window is resized.
        options.setLockTop(false);
        options.setLockBottom(true);
        options.setVisible(true);
        // The alpha is set to 0 outright so that the fade starts from a transparent panel,
        // whatever an earlier call left behind.
        Tarnkit::alphaValue(options, 0);
        fade(options, 1);
        box.setHeight(options.top() - 12 - box.top());
    }
    // Hiding merely makes the panel transparent, so it is the disabling that keeps its controls
    // from answering while they cannot be seen.
    options.setEnabled(show);
}

void iconEditor::showWhenReady()
{
    Show();
}

void iconEditor::setVisible(bool visible)
{
    if (visible)
        Show();
    else
        Hide();
}

// ---- the window's events ----

void iconEditor::Event_Open()
{
    // Window toolbar styles exist from macOS 11 on, hence the check.
    if (Tarnkit::operatingSystemisAtLeastBigSur)
        setToolbarStyle(3);
    makeFileName().setText(QString());
    makeFileInfo().setText(QString());
    appTemplateSettings = std::make_shared<appIconSettings>();
    TWScrollView& scroll = TWScrollView1();
    scroll.setScrollbarHorizontally(true);
    scroll.setScrollbarVertically(true);
    scroll.setScrollbarStyle(AppKit::NSScrollerStyleValue::system);
    scroll.contentsCenterHorizontally = true;
    scroll.setDocument(&iconGrid());
    // The delegate is held weakly, so the registration does not keep a closed window alive.
    NSWindowDelegates::registerDelegateForWindow(
        std::weak_ptr<NSWindowDelegates::NSWindowDelegate>(std::static_pointer_cast<iconEditor>(shared_from_this())), *this);
    m_animationBehavior = Tarnkit::animationUse() ? 3 : 2;
    RadoCanvasDelegates::init();
    // The registrations made here, for the ten wells, the Make well and the window, are undone in
    // Event_Close. One added here needs its counterpart there.
    for (int i = 0; i < 10; ++i)
        RadoCanvasDelegates::registerDelegateForCanvas(RadoCanvasDelegates::weakDelegate(this), &iWell(i));
    RadoCanvasDelegates::registerDelegateForCanvas(RadoCanvasDelegates::weakDelegate(this), &makeIconWell());
    // A new window starts with an empty icon rather than none, because iWell_changed adds a
    // dropped picture to the icon only when there is one.
    setIcns(std::make_shared<icnsObject>());
    for (int i = 0; i < 10; ++i)
        sizeCheckBox(i).setValue(true);
    setToGrid();
    templateList().setParent(&GroupBox3());
    showAppOptions(false, false);
    twNotificationCenter::listen(this, {QStringLiteral("app.appearanceChanged")});
    // The toolbar opens with the window: it takes the three selectors.
    iconEditorToolbar1_Open();
    kx::ui::Window::Event_Open();
}

void iconEditor::Event_Close()
{
    giveBackFileItems();
    NSWindowDelegates::unregisterWindow(*this);
    for (int i = 0; i < 10; ++i)
        RadoCanvasDelegates::unregisterCanvas(&iWell(i));
    RadoCanvasDelegates::unregisterCanvas(&makeIconWell());
    // The notification centre was given a plain pointer to this window, so listening has to end
    // before the window can be destroyed.
    twNotificationCenter::stopListening(this);
    kx::ui::Window::Event_Close();
}

void iconEditor::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    // Building the checker sets the backdrop and asks for another repaint. That repaint finds a
    // value here and builds nothing, so the two do not chase each other.
    if (!mbgNSColor)
        createGridPattern();
    // This precedes the use of labelSecondaryColor below, which would otherwise be the one from
    // the previous appearance.
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    if (Tarnkit::pinstripesShouldDraw)
        Tarnkit::pinstripesForContentDraw(*this, g, 0);
    makeFileInfo().setTextColor(macOSThemeColors::labelSecondaryColor);
    // The backdrop behind the page's preview; the Grid card paints its own.
    const kx::ui::Control* behind = nullptr;
    // The case numbers are the pages of the content panel: 0 Make, 2 List, 3 Compare.
    switch (content().value()) {
    case 0:
        behind = &GroupBox2();
        break;
    case 2:
        behind = &GroupBox1();
        break;
    case 3:
        behind = &compareView();
        break;
    default:
        break;
    }
    QPainter* painter = g.nativePainter();
    // A page too small to have an area, or a context without a native painter, skips the backdrop
    // and goes straight on to the base class.
    if (mbgNSColor && behind && behind->width() > 0 && painter) {
        // The backdrop keeps 4 points clear on each side: a control at (10, 20) of 200 by 100
        // gives a rectangle at (14, 24) of 192 by 92.
        const QRectF inset(behind->left() + 4, behind->top() + 4, behind->width() - 8, behind->height() - 8);
        QPainterPath rounded;
        rounded.addRoundedRect(inset, 6, 6);
        // The saved state brings back the composition mode and the antialiasing setting for the
        // base class's painting, which uses the same context afterwards.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        if (!mbgNSColor->pattern.isNull()) {
            QBrush brush(mbgNSColor->pattern);
            // The native phase (0, y + height) starts the checker at the inset's bottom.
            brush.setTransform(QTransform::fromTranslate(0, inset.y() + inset.height()));
            painter->fillPath(rounded, brush);
        } else {
            // A copy, so the clear backdrop clears.
            painter->setCompositionMode(QPainter::CompositionMode_Source);
            painter->fillPath(rounded, kx::ui::toQColor(mbgNSColor->color));
        }
        painter->restore();
    }
    kx::ui::Window::Event_Paint(g, areas);
}

bool iconEditor::Event_DragEnter(kx::ui::DragItem&, int)
{
    // The highlight shows which wells a drop would fill, so its conditions have to match those in
    // Event_DropObject: the Grid page, and not the "icsb" well.
    if (content().value() == 1) {
        for (int i = 0; i < 10; ++i)
            if (iWell(i).identifier != QLatin1String("icsb"))
                iWell(i).setHighlight(true);
    }
    return false;
}

void iconEditor::Event_DragExit(kx::ui::DragItem&, int)
{
    // No page is checked here: clearing a well that was not highlighted does no harm, and a change
    // of page during the drag leaves no highlight behind.
    for (int i = 0; i < 10; ++i)
        iWell(i).setHighlight(false);
}

void iconEditor::Event_DropObject(kx::ui::DragItem& item, int)
{
    // Only the Grid takes a dropped image; no need to read it elsewhere.
    const kx::FileItem dropped = item.FolderItem();
    if (dropped.isNull() || content().value() != 1)
        return;
    const kx::ns::Ref<CoreGraphics::ImageSource> source = CoreGraphics::CGImageSourceCreateWithURL(dropped.nativePath());
    // A file without an image source is ignored.
    if (!source)
        return;
    // A file may hold several pictures. The largest is taken as the one source for the wells, so
    // that the big sizes lose the least detail.
    const kx::ns::Ref<CoreGraphics::Image> image =
        CoreGraphics::CGImageSourceCreateImageAtIndex(source.get(), CoreGraphics::CGImageSourceLargestImage(source.get()));
    for (int i = 9; i >= 0; --i) {
        IconContainer& well = iWell(i);
        if (well.identifier == QLatin1String("icsb"))
            continue;
        well.createFromCGImage(image.get());
        well.setHighlight(false);
    }
}

bool iconEditor::drawFocusRingMask(kx::ns::Handle view)
{
    kx::ui::Graphics* mask = kx::ui::CanvasView::focusRingMask();
    if (!mask)
        return true;
    // The Make well is the answer for a view that matches none of the ten grid wells.
    IconContainer* well = &makeIconWell();
    for (int i = 0; i < 10; ++i)
        if (iWell(i).handle() == view)
            well = &iWell(i);
    // The fourth component is transparency, so this is opaque black; a mask drawn with 255 there
    // would cover nothing. The rounded shape makes the ring follow the corners of the well.
    mask->setDrawingColor(kx::Color{0, 0, 0, 0});
    mask->FillRoundRectangle(0, 0, well->width(), well->height(), 12, 12);
    return true;
}

void iconEditor::notificationReceived(const QString& name, const kx::Variant&, const kx::Variant&)
{
    // The checker is made of system colours, so it is dropped and the next paint builds it from
    // the new ones. A plain colour chosen as backdrop gives way to the checker too.
    if (name == QLatin1String("app.appearanceChanged"))
        setToGrid();
}

// ---- frame controls ----

void iconEditor::editView_Pressed(int segment)
{
    // Segment numbers and page numbers are the same, 0 to 3. Setting the page is enough here, as
    // content_Change does what has to follow.
    if (segment >= 0 && segment <= 3)
        content().setValue(segment);
}

void iconEditor::editView_Open()
{
    kx::ui::SegmentedButton& view = editView();
    view.setSegmentHelpTag(0, QStringLiteral("Make View - Use a template to make the icon"));
    view.setSegmentImage(0, symbol("cursorarrow.and.square.on.square.dashed", "Make", "cursorarrow.and.square.on.square.dashedTemplate"));
    view.setSegmentHelpTag(1, QStringLiteral("Grid View - Shows the most common icons in a grid layout"));
    view.setSegmentImage(1, AppKit::NSImage_symbolPixels(QStringLiteral("square.grid.3x2"), QStringLiteral("Grid")));
    view.setSegmentHelpTag(2, QStringLiteral("List View - Shows all the elements in the current ICNS file."));
    view.setSegmentImage(2, named("NSImageNameListViewTemplate"));
    view.setSegmentHelpTag(3, QStringLiteral("Compare View - Allows you to compare this icon with others."));
    view.setSegmentImage(3, AppKit::NSImage_symbolPixels(QStringLiteral("square.and.line.vertical.and.square"), QStringLiteral("compare")));
    // The images and help tags identify the segments, so the captions are emptied.
    for (int i = 0; i < 4; ++i)
        view.setSegmentCaption(i, QString());
}

void iconEditor::iconEditorToolbar1_Open()
{
    if (!m_toolbar)
        return;
    if (!m_toolbar->isAttached())
        m_toolbar->attach(*this);
    kx::ui::NativeToolbar* native = m_toolbar->nativeToolbar();
    // Without native items there is nothing to hang the selectors on; they are placed by item
    // index below.
    if (!native || native->count() < 1)
        return;
    // The numbers are positions in the toolbar, and position 1 is not one of the three filled
    // here. Changing the order of the toolbar's items means changing these.
    AppKit::NSToolbar_setNSView(m_toolbar->handle(), editView().handle(), 0);
    AppKit::NSToolbar_setNSView(m_toolbar->handle(), zoomButton().handle(), 2);
    AppKit::NSToolbar_setNSView(m_toolbar->handle(), background().handle(), 3);
}

void iconEditor::zoomButton_Pressed(int segment)
{
    const int page = content().value();
    // The menu commands come here as well and do not ask whether the zoom button is enabled, so
    // pages 1 and 3 have to pass through without effect. On the Make page a step is 100 and "100%"
    // is the slider value 600.
    if (page == 0) {
        kx::ui::Slider& slider = Slider1();
        if (segment == 0)
            slider.setValue(slider.value() + 100);
        else if (segment == 1)
            slider.setValue(slider.value() - 100);
        else if (segment == 2)
            slider.setValue(600);
    } else if (page == 2) {
        iconPreviewCanvas& preview = listViewPreview();
        if (segment == 0)
            preview.ZoomIn();
        else if (segment == 1)
            preview.ZoomOut();
        else if (segment == 2)
            preview.Zoomto100();
    }
}

bool iconEditor::_ViewZoomIn_Action()
{
    // The answer is true even on a page where there is nothing to zoom.
    zoomButton_Pressed(0);
    return true;
}

bool iconEditor::_ViewZoomOut_Action()
{
    zoomButton_Pressed(1);
    return true;
}

bool iconEditor::_ViewZoomto100_Action()
{
    // On the Make page as the "100%" segment does.
    zoomButton_Pressed(2);
    return true;
}

void iconEditor::zoomButton_Open()
{
    kx::ui::SegmentedButton& zoom = zoomButton();
    zoom.setSegmentHelpTag(0, QStringLiteral("Zoom In"));
    zoom.setSegmentHelpTag(1, QStringLiteral("Zoom out"));
    zoom.setSegmentHelpTag(2, QStringLiteral("Zoom to 100%"));
    zoom.setSegmentImage(0, symbol("plus.magnifyingglass", "Zoom In", "plus.magnifyingglassTemplate"));
    zoom.setSegmentImage(1, symbol("minus.magnifyingglass", "Zoom Out", "minus.magnifyingglassTemplate"));
    zoom.setSegmentImage(2, symbol("1.magnifyingglass", "Zoom to 100%", "1.magnifyingglassTemplate"));
    for (int i = 0; i < 3; ++i)
        zoom.setSegmentCaption(i, QString());
}

namespace {

kx::Color selectionColour()
{
    // As with the alternating colours, the newer selector is used when the class knows it and the
    // older name otherwise.
    const kx::ns::Class* colours = kx::ns::Class::named(QStringLiteral("NSColor"));
    return Tarnkit::radoSystemColor(kx::ns::respondsToSelector(colours, "selectedContentBackgroundColor") ? "selectedContentBackgroundColor"
                                                                                               : "alternateSelectedControlColor");
}

} // namespace

void iconEditor::background_Pressed(int segment)
{
    switch (segment) {
    case 0:
        // Clearing the value brings the checker back, built at the next paint from the colours the
        // system has then.
        setBgNSColor(std::nullopt);
        break;
    case 1:
        // The system colour is read when the segment is pressed and kept as a plain colour.
        setBgNSColor(backdrop{QImage(), Tarnkit::radoSystemColor("labelColor")});
        break;
    case 2:
        setBgNSColor(backdrop{QImage(), selectionColour()});
        break;
    case 3:
        // A fourth component of 255 is fully transparent. The paint code copies it in Source mode,
        // which replaces the pixels below; normal blending would leave them unchanged.
        setBgNSColor(backdrop{QImage(), kx::Color{0, 0, 0, 255}});
        break;
    default:
        return;
    }
    // With the clear backdrop the grid gets no shadow. The other choices add it again with the
    // arguments iconGrid_Open uses, and an unknown segment has already returned before reaching
    // this point.
    if (segment == 3) {
        if (QWidget* view = iconGrid().widget())
            Tarnkit::ViewEffect::ensure(view)->removeShadow();
    } else {
        Tarnkit::addShadow(iconGrid(), 0, 3, 9, kGridShadowColour);
    }
}

void iconEditor::background_Open()
{
    kx::ui::SegmentedButton& choice = background();
    // Segment 0 is not set here: createGridPattern gives it the checker tile once that is built.
    // These two swatches use the same colour sources as background_Pressed, so button and backdrop
    // agree.
    choice.setSegmentImage(1, filledSquare(Tarnkit::radoSystemColor("labelColor")));
    choice.setSegmentImage(2, filledSquare(selectionColour()));
    for (int i = 1; i <= 3; ++i)
        choice.setSegmentCaption(i, QString());
}

void iconEditor::content_Change()
{
    const int page = content().value();
    if (page >= 0 && page <= 2)
        editView().setSelectedSegmentIndex(page);
    // These are the two pages zoomButton_Pressed acts on.
    zoomButton().setEnabled(page == 0 || page == 2);
    // The page is rebuilt at each change to it, so it shows the icon as edited meanwhile and
    // notices compared files that have since gone.
    if (page == 3)
        rebuildCompare();
    content().Invalidate(true);
}

void iconEditor::rebuildCompare()
{
    TWGridView& grid = compareView();
    // The old tiles go first, as the code below appends a complete new set.
    grid.deleteAllItems();
    auto* own = new CompareIcon();
    own->setIconSize(compareIconSize);
    own->caption()->setText(title());
    grid.append(own);
    // Without an icon this is an empty QIcon, whose pixmap and image are null too, and the tile is
    // then given no picture.
    const QIcon picture = micns ? micns->NSImage() : QIcon();
    // The size is in points and the ratio doubles the pixels asked for: a compareIconSize of 128
    // requests 256 by 256. The picture is made with the matching scale of 2.
    const QImage image = picture.pixmap(QSize(compareIconSize, compareIconSize), 2.0).toImage();
    own->icon()->setImage(image.isNull() ? nullptr : kx::ui::Picture::fromQImage(image, 2));
    // This window's own tile has no entry in comparePaths, so closing it would have no lasting
    // effect: the next rebuild would put it back.
    own->closeWdget()->setVisible(false);

    for (const QString& path : comparePaths) {
        auto* tile = new CompareIcon();
        tile->setIconSize(compareIconSize);
        tile->path = path;
        grid.append(tile);
        const kx::FileItem item(path);
        QImage shown;
        // A path whose file has gone keeps its tile, with a generic icon and the name cut from the
        // path.
        if (!item.exists()) {
            tile->caption()->setText(lastComponent(path));
            shown = AppKit::NSImage_pixels(AppKit::NSImage_withClassicIcon(QStringLiteral("unfs")));
        } else if (Tarnkit::UTTypeConformsTo(Tarnkit::UTI(item), {QStringLiteral("public.image")})) {
            tile->caption()->setText(item.displayName());
            shown = AppKit::NSImage_pixels(AppKit::NSImage_withFolderItem(item));
        } else {
            tile->caption()->setText(item.displayName());
            // The workspace shows a file by its type's icon here.
            shown = AppKit::NSImage_pixels(AppKit::NSImageForFileType(Tarnkit::UTI(item)));
        }
        tile->icon()->setImage(shown.isNull() ? nullptr : kx::ui::Picture::fromQImage(shown, 2));
    }
}

// ---- the Grid view ----

void iconEditor::iconGrid_Open()
{
    Tarnkit::addShadow(iconGrid(), 0, 3, 9, kGridShadowColour);
    // The view has to want a layer before it is asked for one, as a view without layer backing
    // answers nil. The corner radius is skipped in that case.
    kx::ns::sendMessage(iconGrid().handle(), "setWantsLayer:", {true});
    const kx::ns::Handle layer = kx::ns::handleFromValue(kx::ns::sendMessage(iconGrid().handle(), "layer"));
    if (layer)
        kx::ns::sendMessage(layer, "setCornerRadius:", {16.0});
}

bool iconEditor::gridShadowShown() const
{
    // Three things can be absent: the widget, its graphics effect, and the shadow within the
    // effect. Each of them counts as "no shadow".
    QWidget* view = iconGrid().widget();
    auto* effect = view ? dynamic_cast<Tarnkit::ViewEffect*>(view->graphicsEffect()) : nullptr;
    return effect && effect->hasShadow();
}

void iconEditor::iconGrid_Paint(kx::ui::PaintContext& g)
{
    // The grid canvas may be painted before the window has built the checker, so it builds it
    // itself when needed. The second test guards the dereferences below.
    if (!mbgNSColor)
        createGridPattern();
    if (!mbgNSColor)
        return;
    QPainter& painter = *g.nativePainter();
    painter.save();
    const QRectF bounds(0, 0, iconGrid().width(), iconGrid().height());
    if (!mbgNSColor->pattern.isNull()) {
        QBrush brush(mbgNSColor->pattern);
        // The pattern starts at the bottom-left corner, as the native phase (0, h) puts it.
        brush.setTransform(QTransform::fromTranslate(0, g.Height()));
        painter.fillRect(bounds, brush);
    } else {
        // Source mode writes the colour together with its transparency instead of blending, which
        // is what lets the clear choice show through.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(bounds, kx::ui::toQColor(mbgNSColor->color));
    }
    painter.restore();
}

void iconEditor::createGridPattern()
{
    const auto [first, second] = alternatingColours();
    // The tile is 32 pixels at ratio 2, that is 16 points a side, and the painter below works in
    // points. The two 8-point squares lie on one diagonal, so repeating the tile gives a
    // checkerboard; the second square covers pixels 16 to 31 both ways.
    QImage tile(32, 32, QImage::Format_ARGB32_Premultiplied);
    tile.setDevicePixelRatio(2);
    tile.fill(kx::ui::toQColor(first));
    {
        // The inner block ends the painter before the tile is copied into the backdrop and the
        // button.
        QPainter painter(&tile);
        painter.fillRect(QRectF(0, 0, 8, 8), kx::ui::toQColor(second));
        painter.fillRect(QRectF(8, 8, 8, 8), kx::ui::toQColor(second));
    }
    // The pattern is what gets painted, as the paint code prefers it to the colour when it is not
    // null.
    setBgNSColor(backdrop{tile, first});
    // The button shows the very tile used as backdrop, so it follows a change of appearance
    // together with it.
    background().setSegmentImage(0, tile);
    background().setSegmentCaption(0, QString());
}

void iconEditor::setToGrid()
{
    setBgNSColor(std::nullopt);
}

void iconEditor::iWell_changed(IconContainer& well)
{
    // The flag is up while the window itself fills the wells. Without this test, loading an icon
    // would be taken for edits and would remove and re-add its elements.
    if (updating)
        return;
    setContentsChanged(true);
    // The slot stood for what it showed: a fallback element it showed goes
    // with the change, as its own type's would.
    const std::shared_ptr<icnsElement> shown = shownElement(micns.get(), well.identifier);
    // The shown element was looked up before this call, because afterwards it may be gone from the
    // icon. The wells are not refreshed, since this one already holds the new picture and a
    // refresh from the reduced list would empty it.
    removeItem(well.identifier, false);
    // Example: the "ic07" well shows an "it32" and gets a new picture. The call above finds no
    // "ic07", this one takes out the "it32", and the new "ic07" is appended below. Left in place,
    // the "it32" would reappear once the well was cleared. The local pointer keeps the element
    // alive through the removals.
    if (shown && shown->identifier() != well.identifier)
        removeItem(shown->identifier(), false);
    // A well that was cleared ends with the removal. Otherwise the new element goes to the end of
    // the list, which is where shownElement looks first.
    if (well.image()) {
        auto element = std::make_shared<icnsElement>();
        element->setIdentifier(well.identifier);
        element->image = well.image();
        // The encoded bytes are passed on when the well has them; without them the element carries
        // just its picture.
        if (well.imageData)
            element->data = *well.imageData;
        if (micns)
            micns->elements.append(element);
        addListRow(element);
    }
    if (maDockIcon)
        updateDockIcon();
}

void iconEditor::addListRow(const std::shared_ptr<icnsElement>& element)
{
    kx::ui::ListBox& list = Listbox1();
    // The list uses the image to tell a decoded element from an undecoded one, so decoding has to
    // be tried before the row is added.
    if (element->image) {
        // Points, not pixels: a 1024-pixel "ic10" reads 512.
        const double scale = element->multiplier();
        const auto w = double(element->image->width());
        const auto h = double(element->image->height());
        list.AddRow(QStringList{element->identifier(), QString::number(w / scale), QString::number(h / scale),
                                QStringLiteral("@") + QString::number(scale) + QStringLiteral("x")});
    } else {
        // No picture: an element that could not be decoded, kept as it came.
        list.AddRow(QStringList{element->identifier() + QStringLiteral(" \u2014 ") + kUndecodedMark});
    }
    // The row carries its element as tag, and removeItem finds rows by that tag rather than by
    // their text. The index is that of the row just added, so nothing may be inserted in between.
    list.setRowTag(list.lastIndex(), kx::Variant::fromObject(element));
}

void iconEditor::updateIconListing()
{
    // Set before the wells are touched: emptying and filling them below must not reach
    // iWell_changed as edits.
    updating = true;
    Listbox1().DeleteAllRows();
    for (int i = 0; i < 10; ++i)
        iWell(i).setImage(nullptr);
    if (micns) {
        for (const std::shared_ptr<icnsElement>& element : micns->elements) {
            if (!element)
                continue;
            // An element that already has a picture keeps it, so listing the icon again does not
            // decode it a second time.
            if (!element->image) {
                // A damaged element is listed by its type alone.
                try {
                    // An exception from one element is caught here, inside the loop, so the
                    // remaining ones are still decoded and listed.
                    micns->decodeImage(*element);
                } catch (const std::exception&) {
                    element->image = nullptr;
                }
                // A picture without pixels counts as undecoded as well. It is set to null so that
                // the list marks the element and the warning on opening names it.
                if (element->image && element->qimage().isNull())
                    element->image = nullptr;
            }
            addListRow(element);
        }
    }
    // The wells are filled in a second pass, when the decoding is done and the last element of
    // each type is known.
    for (int i = 0; i < 10; ++i) {
        IconContainer& well = iWell(i);
        const std::shared_ptr<icnsElement> element = shownElement(micns.get(), well.identifier);
        well.setImage(element ? element->image : nullptr);
    }
    updating = false;
}

void iconEditor::showElementsOfType(const QString& type)
{
    // removeItem calls this with the flag already set, so the earlier value is restored at the
    // end; a plain false would lift the guard while the caller still relies on it.
    const bool wasUpdating = updating;
    updating = true;
    for (int i = 0; i < 10; ++i) {
        IconContainer& well = iWell(i);
        // A well is also concerned when the type is its fallback: a change of "it32" refreshes the
        // "ic07" well, which may be showing it.
        if (well.identifier != type && fallbackType(well.identifier) != type)
            continue;
        const std::shared_ptr<icnsElement> element = shownElement(micns.get(), well.identifier);
        well.setImage(element ? element->image : nullptr);
    }
    updating = wasUpdating;
}

void iconEditor::removeItem(const QString& identifier, bool updateWells)
{
    // The flag covers the changes to the list and the wells. The icon is marked as changed whether
    // or not an element matches.
    updating = true;
    setContentsChanged(true);
    if (micns) {
        // Going from the end keeps the indexes still to be visited valid: removing entry 2 of 4
        // moves entry 3 down, which has been looked at already. The loop does not stop at the
        // first match, so duplicates of the type go too.
        for (int i = int(micns->elements.size()) - 1; i >= 0; --i)
            if (micns->elements[i] && micns->elements[i]->identifier() == identifier)
                micns->elements.removeAt(i);
    }
    kx::ui::ListBox& list = Listbox1();
    for (int row = list.rowCount() - 1; row >= 0; --row) {
        // A row whose tag holds no element gives null and is kept.
        const auto element = list.rowTag(row).toObject<icnsElement>();
        if (element && element->identifier() == identifier)
            list.RemoveRow(row);
    }
    // The wells of that type empty, or show their fallback that remains.
    if (updateWells)
        showElementsOfType(identifier);
    // This lowers the flag outright, so code that calls this in the middle of its own guarded
    // update has to raise it again.
    updating = false;
}
