/*
 * Builds a path entry control from a table of child controls and keeps its button, image and
 * validity in step with the typed text. Each text change runs TextField1_TextChange, which lays
 * out the field, checks the path on disk, picks the button's image and then tells the owner. Drags
 * over the text field and over the container end in the same three private methods, which show or
 * hide the ring and pass the event on. The child pointers are set while the constructor builds the
 * table, and the other methods use them without a null check.
 */
#include "app/controls/small/pathField.h"

#include "app/controls/wrappers/TWDropRing.h"
#include "app/core/appkit/AppKitImages.h"

#include "shared/kit/FinderActions.h"

#include "platform/core/FileItem.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/appkit/NSImage.h"

#include <QDir>
#include <QIcon>
#include <QPixmap>

#include <cmath>

namespace {

// The typed text as a file item: the text as it stands, white space
// included. A relative path gives none.
kx::FileItem itemOfText(const QString& text)
{
    // An empty item tests as false in the callers. A leading space makes a path relative, so "
    // /tmp" gives none.
    if (text.isEmpty() || !QDir::isAbsolutePath(text))
        return {};
    return kx::FileItem(text);
}

} // namespace

pathField::pathField()
{
    Paint.seal();
    DragEnter.seal();
    DragExit.seal();
    DropObject.seal();
    setFrame(0, 0, 300, 22);
    setTransparent(true);

    using F = pathField;
    using kx::ui::Control;
    using kx::ui::DragItem;
    using kx::ui::table::as;
    using kx::ui::table::make;
    using kx::ui::table::set;
    // The columns fit the 300-wide frame: the button takes 0 to 16, a gap of 6 puts the text at
    // 22, it ends at 210, and the chooser runs from 216 to 300. The ring waits above the visible
    // area, from -164 to -64.
    const kx::ui::table::Rows<F> rows = {
        {.name = "showInFinder", .left = 0, .top = 3, .width = 16, .height = 16, .visible = false,
         .make = make<kx::ui::PushButton>(),
         .settings = set<kx::ui::PushButton>([](kx::ui::PushButton& finder) { finder.setBordered(false); }),
         .handlers = [](F& f, Control& c) {
             f.mshowInFinder = &as<kx::ui::PushButton>(c);
             f.mshowInFinder->Open.attach([&f](Control&) { f.showInFinder_Open(); });
             f.mshowInFinder->Action.attach([&f](Control&) { f.showInFinder_Action(); });
         }},
        {.name = "PushButton1", .left = 216, .top = 0, .width = 84, .height = 20, .lockLeft = false, .lockRight = true,
         .make = make<kx::ui::PushButton>(),
         .settings = set<kx::ui::PushButton>([](kx::ui::PushButton& choose) { choose.setCaption(QStringLiteral("Choose...")); }),
         .handlers = [](F& f, Control& c) {
             f.mPushButton1 = &as<kx::ui::PushButton>(c);
             f.mPushButton1->Action.attach([&f](Control&) { f.PushButton1_Action(); });
         }},
        {.name = "TextField1", .left = 22, .top = 0, .width = 188, .height = 22, .lockRight = true,
         .make = make<kx::ui::TextField>(),
         .settings = set<kx::ui::TextField>([](kx::ui::TextField& field) {
             field.setHasBorder(true);
             field.setAllowSpellChecking(false);
         }),
         .handlers = [](F& f, Control& c) {
             f.mTextField1 = &as<kx::ui::TextField>(c);
             f.mTextField1->TextChange.attach([&f](Control&) { f.TextField1_TextChange(); });
             f.mTextField1->DropObject.attach([&f](Control&, DragItem& item, int action) { f.dropped(item, action); });
             f.mTextField1->DragExit.attach([&f](Control&, DragItem& item, int action) { f.dragLeft(item, action); });
             f.mTextField1->DragEnter.attach([&f](Control&, DragItem& item, int action) { return f.dragEntered(item, action); });
             // The field's own focus handling adds nothing.
             f.mTextField1->GotFocus.attach([](Control&) {});
             f.mTextField1->LostFocus.attach([](Control&) {});
         }},
        {.name = "dropRing", .left = 0, .top = -164, .width = 100, .height = 100,
         .make = make<TWDropRing>(),
         .handlers = [](F& f, Control& c) { f.mdropRing = &as<TWDropRing>(c); }},
    };
    kx::ui::table::Builder<F>(*this, "pathField").buildAll(rows);
}

QString pathField::hint() const
{
    return mTextField1->hint();
}

void pathField::hint(const QString& text)
{
    mTextField1->setHint(text);
}

QString pathField::nativePath() const
{
    return mTextField1->text();
}

void pathField::nativePath(const QString& path)
{
    mTextField1->setText(path);
}

void pathField::AcceptFileDrop(const QString& typeName)
{
    mTextField1->AcceptFileDrop(typeName);
}

void pathField::Event_Paint(kx::ui::PaintContext&, const QList<QRect>&)
{
    // Transparent: the children draw everything.
}

bool pathField::Event_DragEnter(kx::ui::DragItem& item, int action)
{
    return dragEntered(item, action);
}

void pathField::Event_DragExit(kx::ui::DragItem& item, int action)
{
    dragLeft(item, action);
}

void pathField::Event_DropObject(kx::ui::DragItem& item, int action)
{
    dropped(item, action);
}

bool pathField::dragEntered(kx::ui::DragItem& item, int action)
{
    // The owner is asked first: a refused drag returns true and never shows the ring, an accepted
    // one shows it over the whole control.
    if (dragEnter.raise(*this, item, action))
        return true;
    mdropRing->showInNSView(handle());
    return false;
}

void pathField::dragLeft(kx::ui::DragItem& item, int action)
{
    // The ring goes before the owner is told, so it is not left showing while a handler runs.
    mdropRing->hide();
    dragExit.raise(*this, item, action);
}

void pathField::dropped(kx::ui::DragItem& item, int action)
{
    mdropRing->hide();
    dropObject.raise(*this, item, action);
}

void pathField::setButtonImage(kx::ns::Object* image)
{
    // Stored before the type check, so showInFinderImage reports the last image given even when
    // the button ends up with an empty icon.
    mImage = kx::ns::Ref<kx::ns::Object>(image);
    auto* picture = dynamic_cast<kx::ui::appkit::NSImage*>(image);
    if (!picture) {
        mshowInFinder->setImage(QIcon());
        return;
    }
    // Drawn at twice the point size so it stays sharp on a Retina screen.
    QImage rendered = picture->rendered(2.0);
    // A 16-point image is rendered 32 pixels wide; the ratio makes Qt lay it out as 16 again.
    rendered.setDevicePixelRatio(2.0);
    mshowInFinder->setImage(QIcon(QPixmap::fromImage(rendered)));
}

void pathField::showInFinder_Open()
{
    mshowInFinder->setBordered(false);
    setButtonImage(AppKit::NSImage_withName(QStringLiteral("NSImageNameFollowLinkFreestandingTemplate")));
}

void pathField::showInFinder_Action()
{
    // Blank or relative text does nothing. Existence is not checked here, so a missing absolute
    // path is still passed on.
    const kx::FileItem item = itemOfText(mTextField1->text());
    if (item)
        Tarnkit::showInFinder(item);
}

void pathField::PushButton1_Action()
{
    selectPath.raise(*this);
}

void pathField::TextField1_TextChange()
{
    // Cleared first, so blank, relative and missing paths all leave it false; only the branch for
    // an existing item sets it.
    isValidPath = false;
    const QString text = mTextField1->text();
    const bool filled = !text.trimmed().isEmpty();
    mshowInFinder->setVisible(filled);
    // The field's right edge stays where it is; only its left follows the button.
    const int rightEdge = mTextField1->left() + mTextField1->width();
    // With text the field starts at 0 + 16 + 6 = 22 and is 188 wide; when blank it takes over the
    // hidden button's place at 0 and is 210 wide. The right edge must be read before setLeft and
    // setWidth change it.
    const int newLeft = filled ? int(std::trunc(mshowInFinder->left() + mshowInFinder->width() + 6.0)) : mshowInFinder->left();
    mTextField1->setLeft(newLeft);
    mTextField1->setWidth(rightEdge - newLeft);
    if (filled) {
        const kx::FileItem item = itemOfText(text);
        if (item && item.exists()) {
            setButtonImage(AppKit::NSImage_withName(QStringLiteral("NSImageNameFollowLinkFreestandingTemplate")));
            isValidPath = true;
        } else {
            // A copy: the shared caution image keeps its own size.
            kx::ns::Object* caution = AppKit::NSImage_clone(AppKit::NSImage_withName(QStringLiteral("NSImageNameCaution")));
            if (caution)
                kx::ns::sendMessage(caution, "setSize:", {QSizeF(16, 16)});
            setButtonImage(caution);
        }
    }
    // Raised last, for blank text too, so the owner's handler finds isValidPath, the image and the
    // layout already up to date.
    pathChanged.raise(*this);
}
