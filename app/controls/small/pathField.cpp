#include "app/controls/small/pathField.h"

#include "app/controls/wrappers/TWDropRing.h"
#include "app/core/appkit/AppKitImages.h"

#include "shared/kit/FinderActions.h"

#include "platform/core/FileItem.h"
#include "platform/foundation/Runtime.h"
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

    auto finder = std::make_unique<kx::ui::PushButton>();
    finder->setName(QStringLiteral("showInFinder"));
    finder->setFrame(0, 3, 16, 16);
    finder->setLocks(true, true, false, false);
    finder->setVisible(false);
    finder->setBordered(false);
    mshowInFinder = addControl(std::move(finder));

    auto choose = std::make_unique<kx::ui::PushButton>();
    choose->setName(QStringLiteral("PushButton1"));
    choose->setFrame(216, 0, 84, 20);
    choose->setLocks(false, true, true, false);
    choose->setCaption(QStringLiteral("Choose..."));
    mPushButton1 = addControl(std::move(choose));

    auto field = std::make_unique<kx::ui::TextField>();
    field->setName(QStringLiteral("TextField1"));
    field->setFrame(22, 0, 188, 22);
    field->setLocks(true, true, true, false);
    field->setHasBorder(true);
    field->setAllowSpellChecking(false);
    mTextField1 = addControl(std::move(field));

    auto ring = std::make_unique<TWDropRing>();
    ring->setName(QStringLiteral("dropRing"));
    ring->setFrame(0, -164, 100, 100);
    ring->setLocks(true, true, false, false);
    mdropRing = addControl(std::move(ring));

    mshowInFinder->Open.attach([this](kx::ui::Control&) { showInFinder_Open(); });
    mshowInFinder->Action.attach([this](kx::ui::Control&) { showInFinder_Action(); });
    mPushButton1->Action.attach([this](kx::ui::Control&) { PushButton1_Action(); });
    mTextField1->TextChange.attach([this](kx::ui::Control&) { TextField1_TextChange(); });
    mTextField1->DropObject.attach([this](kx::ui::Control&, kx::ui::DragItem& item, int action) { dropped(item, action); });
    mTextField1->DragExit.attach([this](kx::ui::Control&, kx::ui::DragItem& item, int action) { dragLeft(item, action); });
    mTextField1->DragEnter.attach([this](kx::ui::Control&, kx::ui::DragItem& item, int action) { return dragEntered(item, action); });
    // The field's own focus handling adds nothing.
    mTextField1->GotFocus.attach([](kx::ui::Control&) {});
    mTextField1->LostFocus.attach([](kx::ui::Control&) {});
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
    if (dragEnter.raise(*this, item, action))
        return true;
    mdropRing->showInNSView(handle());
    return false;
}

void pathField::dragLeft(kx::ui::DragItem& item, int action)
{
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
    mImage = kx::ns::Ref<kx::ns::Object>(image);
    auto* picture = dynamic_cast<kx::ui::appkit::NSImage*>(image);
    if (!picture) {
        mshowInFinder->setImage(QIcon());
        return;
    }
    // Drawn at twice the point size so it stays sharp on a Retina screen.
    QImage rendered = picture->rendered(2.0);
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
    isValidPath = false;
    const QString text = mTextField1->text();
    const bool filled = !text.trimmed().isEmpty();
    mshowInFinder->setVisible(filled);
    // The field's right edge stays where it is; only its left follows the button.
    const int rightEdge = mTextField1->left() + mTextField1->width();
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
    pathChanged.raise(*this);
}
