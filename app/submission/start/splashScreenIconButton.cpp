/*
 * Runs one tile of the start view's grid: an icon button over a caption, standing for one file.
 * Setting the file fills both; a click opens the file through the shell services and closes the
 * window, and a contextual click offers a menu that can show the file or move a project document
 * to the trash. Hovering puts a glow on the widget at once and starts a timer that blends the
 * background colour, which painting then draws. Trashing also removes what the data folder keeps
 * about the document, then the recent item and the tile itself.
 */
#include "app/submission/start/splashScreenIconButton.h"

#include "app/controls/views/TWGridView.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/DocumentShellServices.h"
#include "app/core/kit/ManagedMenus.h"
#include "app/core/kit/RecentDocuments.h"
#include "app/core/services/FileTypes1.h"
#include "app/core/services/sharedStrings.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/DataFolderPlaces.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/UniformTypeIdentifiers.h"
#include "shared/kit/gui/WorkspaceIcons.h"

#include "platform/core/Clock.h"
#include "platform/core/SafePathComponent.h"
#include "platform/core/Timer.h"
#include "platform/foundation/Object.h"
#include "platform/system/StateRoot.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/controls/ControlFont.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/windows/Window.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QTextLayout>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPixmap>

#include <optional>

#include <sys/stat.h>

namespace {

// A data folder's folder held; one that stands but cannot be held (a link,
// another user's) is said once, naming it and why.
kx::Expected<kx::system::HeldFolder> heldFolder(const kx::FileItem& folder)
{
    auto held = DataFolderPlaces::hold(folder, false);
    // The error is only reported here; the failed result still goes back, so a caller must test it
    // before using the folder.
    if (!held)
        kx::system::StateRoot::sayOnce(held.error());
    return held;
}

// The last number is transparency, not opacity: 255 is wholly clear, and Event_Paint takes it as
// nothing to draw.
constexpr kx::Color kClear{0, 0, 0, 255};
// The animation context's default; Option held gives a second.
constexpr int kDefaultFadeMilliseconds = 250;
constexpr int kSlowFadeMilliseconds = 1000;
// A 250 ms fade gets about 15 steps. Progress is read from the clock, not counted in steps, so
// late ticks make a fade coarser rather than much longer.
constexpr int kFrameMilliseconds = 16;

const QString kLocation = QStringLiteral("splashScreenIconButton.ContextualMenuAction");

// The colour depends on the appearance in force for this widget; the fallback serves a name the
// theme has no colour for.
kx::Color themeColor(const QWidget* widget, const char* name, kx::Color fallback)
{
    const kx::ui::Theme& theme = kx::ui::Theme::instance();
    return theme.color(QLatin1String(name), theme.effectiveAppearance(widget)).value_or(fallback);
}

// Qt counts opacity where kx::Color counts transparency, so the value is turned round: 0 becomes
// alpha 255, and 255 becomes alpha 0.
QColor toQColor(const kx::Color& c)
{
    return QColor(c.red, c.green, c.blue, 255 - c.transparency);
}

// Blends each channel in a straight line and rounds it. From kClear to 179, 215, 255, 0 at t =
// 0.25 it gives 45, 54, 64 with transparency 191. Keep t between 0 and 1, or a channel can leave
// the range of quint8.
kx::Color mix(const kx::Color& a, const kx::Color& b, double t)
{
    const auto channel = [t](int x, int y) { return quint8(qRound(x + (y - x) * t)); };
    return kx::Color{channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue),
                     channel(a.transparency, b.transparency)};
}

// A named image at menu-item size.
void setMenuImage(kx::ui::MenuItem* item, const char* name)
{
    kx::ns::Object* image = AppKit::NSImage_withName(QString::fromLatin1(name));
    // A name that yields no image, or one that cannot be sized, leaves the item with its text
    // alone.
    if (kx::ns::Object* sized = image ? AppKit::NSImage_scaleAndPadToSize(image, 0, 0) : nullptr)
        Tarnkit::NSImage(item, kx::ns::handleOf(sized));
}

} // namespace

// Shared by all tiles and refreshed from the theme whenever one paints. Until the first paint it
// equals the clear colour.
kx::Color splashScreenIconButton::highlightedColor{0, 0, 0, 255};

splashScreenIconButton::splashScreenIconButton()
{
    Open.seal();
    ConstructContextualMenu.seal();
    ContextualMenuAction.seal();
    MouseDown.seal();
    Paint.seal();
    // The width is the same 140 that the grid's column gap is reckoned with (kColumnWidth in
    // splashScreenGrid.cpp); change both together.
    setFrame(0, 0, 140, 135);
    setLocks(true, true, false, false);
    setTransparent(true);
    setAcceptFocus(false);
    setUseFocusRing(false);

    using B = splashScreenIconButton;
    using kx::ui::Control;
    using kx::ui::PushButton;
    using kx::ui::table::as;
    using kx::ui::table::make;
    using kx::ui::table::set;
    // Both controls are centred in the 140 wide tile: 6 + 128 + 6 for the label, 22 + 96 + 22 for
    // the button. The label ends at 132 of the tile's 135.
    const kx::ui::table::Rows<B> rows = {
        {.name = "Label1", .left = 6, .top = 102, .width = 128, .height = 30, .lockRight = true,
         .make = make<kx::ui::Label>(),
         .settings = set<kx::ui::Label>([](kx::ui::Label& label) {
             label.setText(QStringLiteral("Untitled"));
             label.setFontName(QStringLiteral("SmallSystem"));
             label.setTextAlign(kx::ui::TextAlign::Center);
             label.setMultiline(true);
             label.setSelectable(false);
         }),
         .handlers = [](B& b, Control& c) { b.m_label1 = &as<kx::ui::Label>(c); }},
        {.name = "actionButton", .left = 22, .top = 0, .width = 96, .height = 96,
         .make = make<PushButton>(),
         .settings = set<PushButton>([](PushButton& button) { button.setCaption(QString()); }),
         .handlers = [](B& b, Control& c) {
             // The handlers fill m_label1 and m_actionButton, which setFile uses without a test,
             // so the rows must be built before a file is set.
             b.m_actionButton = &as<PushButton>(c);
             b.m_actionButton->Open.attach([&b](Control& s) { b.actionButton_Open(as<PushButton>(s)); });
             b.m_actionButton->Action.attach([&b](Control& s) { b.actionButton_Action(as<PushButton>(s)); });
             b.m_actionButton->MouseEnter.attach([&b](Control& s) { b.actionButton_MouseEnter(as<PushButton>(s)); });
             b.m_actionButton->MouseExit.attach([&b](Control& s) { b.actionButton_MouseExit(as<PushButton>(s)); });
             // The icon covers most of the tile: its contextual clicks are the tile's.
             b.m_actionButton->ConstructContextualMenu.attach(
                 [&b](Control&, kx::ui::MenuItem& base, int x, int y) { return b.Event_ConstructContextualMenu(base, x, y); });
             b.m_actionButton->ContextualMenuAction.attach(
                 [&b](Control&, kx::ui::MenuItem& hit) { return b.Event_ContextualMenuAction(hit); });
         }},
    };
    kx::ui::table::Builder<B>(*this, "splashScreenIconButton").buildAll(rows);

    // The timer is only prepared here; flashyHighlight starts it and stepFade stops it.
    m_fade = std::make_unique<kx::Timer>();
    m_fade->setPeriod(kFrameMilliseconds);
    m_fade->setAction([this] { stepFade(); });
}

splashScreenIconButton::~splashScreenIconButton() = default;

void splashScreenIconButton::setFile(const kx::FileItem& file)
{
    mfile = file;
    // Before the button has a widget the icon is left out; actionButton_Open sets it then from
    // mfile. A tile may thus get its file before or after it opens.
    if (m_actionButton->widget())
        m_actionButton->setImage(QIcon(QPixmap::fromImage(getIcon())));
    // The whole name is kept apart from the label's text, which may be broken into lines and
    // shortened.
    m_caption = Tarnkit::nameWithoutExtension(file.name());
    m_label1->setText(fittedCaption(m_caption, kx::ui::controlFont(m_label1->fontName(), m_label1->fontSize()),
                                    int(m_label1->width())));
}

// Breaks the caption into at most `lines` lines and shortens the last with an ellipsis if the
// remaining text is too wide. With two lines and room for ten equal letters, "Summer holiday
// plans" becomes "Summer" and "holiday p…".
QString splashScreenIconButton::fittedCaption(const QString& caption, const QFont& font, int width, int lines)
{
    if (caption.isEmpty() || width <= 0 || lines < 1)
        return caption;
    // Broken at blanks where it can be, inside a word only where one word is
    // wider than the label: the label's own wrapping keeps a long word whole,
    // and centred it then runs out at both edges.
    QTextLayout layout(caption, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList shown;
    bool cut = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width is what lays the line out: its start and length mean nothing before this call.
        line.setLineWidth(width);
        // On the last permitted line, everything still left of the caption is taken, not just what
        // the layout would put there, so the ellipsis stands for all the text dropped.
        if (shown.size() == lines - 1) {
            const QString rest = caption.mid(line.textStart()).trimmed();
            const QString elided = QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            cut = elided != rest;
            shown << elided;
            break;
        }
        shown << caption.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // A caption that fits on one line goes back untouched, without the trimming. With lines = 1 a
    // shortened caption also has one entry, which is why `cut` is tested too.
    if (shown.size() <= 1 && !cut)
        return caption;
    return shown.join(QLatin1Char('\n'));
}

bool splashScreenIconButton::isProjectDocument() const
{
    const FileTypes1::FileType* document = FileTypes1::kestrixDocument();
    // The order matters: the document type is tested before its UTI is read, and a null file never
    // reaches the type lookup.
    return document && !mfile.isNull() && Tarnkit::UTTypeConformsTo(Tarnkit::UTI(mfile), {document->UTI});
}

// Tries a project document's own picture first, then the shared generic icon; other files get the
// workspace's icon for their path. A null file gives a null image.
QImage splashScreenIconButton::getIcon() const
{
    if (mfile.isNull())
        return {};
    if (isProjectDocument()) {
        kx::FileItem icon = mfile.child(QStringLiteral("documentIcon.icns"));
        // An alias is followed once. If the result is still an alias, or is missing, the test
        // below turns it down and the generic icon is used.
        if (icon.isAlias())
            icon = kx::FileItem::resolvingAlias(icon.nativePath());
        if (!icon.isNull() && icon.exists() && !icon.isAlias()) {
            auto* image = dynamic_cast<kx::ui::appkit::NSImage*>(AppKit::NSImage_withFolderItem(icon));
            const QImage rendered = image ? image->rendered(2.0) : QImage();
            // A picture that cannot be loaded or drawn falls through to the generic icon instead
            // of leaving the tile blank.
            if (!rendered.isNull())
                return rendered;
        }
        // Documents without a picture of their own share the workspace's
        // generic one (package or file), made once: decoding it anew for each
        // of a thousand tiles took seconds.
        static QHash<bool, QImage> generic;
        // The cache has one entry for folders and one for plain files, each made from the first
        // such document met and kept until the program ends.
        const bool package = QFileInfo(mfile.nativePath()).isDir();
        auto cached = generic.constFind(package);
        if (cached == generic.cend())
            cached = generic.insert(package, AppKit::iconImageForFile(mfile.nativePath()));
        return *cached;
    }
    return AppKit::iconImageForFile(mfile.nativePath());
}

void splashScreenIconButton::Event_Open()
{
    // The highlight is the tile's background, with rounded corners.
    m_background = kClear;
    Open.raise(*this);
}

void splashScreenIconButton::actionButton_Open(kx::ui::PushButton& sender)
{
    sender.setBordered(false);
    // Makes up for a setFile that ran before the button had a widget.
    if (!mfile.isNull())
        sender.setImage(QIcon(QPixmap::fromImage(getIcon())));
    if (QWidget* view = sender.widget())
        view->setProperty("imageScaling", 3);
}

void splashScreenIconButton::actionButton_Action(kx::ui::PushButton&)
{
    // A contextual click belongs to the menu and must not open the file as well.
    if (kx::ui::InputState::isContextualClick())
        return;
    kx::ui::Window* window = this->window();
    // Opening a document may run code that closes this window and destroys the tile. The weak
    // guard is taken first, and after the call only locals are used, so the window is closed only
    // if it still exists.
    const std::weak_ptr<kx::ui::Window> guard = window ? window->guard() : std::weak_ptr<kx::ui::Window>();
    if (const auto& open = DocumentShellServices::instance().openDocument)
        open(mfile);
    if (const std::shared_ptr<kx::ui::Window> still = guard.lock())
        still->Close();
}

void splashScreenIconButton::actionButton_MouseEnter(kx::ui::PushButton&)
{
    flashyHighlight(true);
}

void splashScreenIconButton::actionButton_MouseExit(kx::ui::PushButton&)
{
    flashyHighlight(false);
}

bool splashScreenIconButton::glowing() const
{
    // The effect on the widget is itself the record of the glow; no separate flag has to be kept
    // in step.
    return widget() && dynamic_cast<QGraphicsDropShadowEffect*>(widget()->graphicsEffect());
}

// Glow and background are handled apart: the glow appears or goes at once, while the background
// fades if animations are on and otherwise jumps to its target.
void splashScreenIconButton::flashyHighlight(bool highlighted)
{
    const kx::Color target = highlighted ? highlightedColor : kClear;
    if (QWidget* view = widget()) {
        if (highlighted) {
            auto* glow = new QGraphicsDropShadowEffect(view);
            glow->setColor(toQColor(themeColor(view, "selectedTextBackgroundColor", kx::Color{179, 215, 255, 0})));
            glow->setBlurRadius(kShadowBlur * 2);
            glow->setOffset(0, 0);
            // The widget takes ownership of the effect and deletes the one it had, so neither
            // branch deletes anything itself.
            view->setGraphicsEffect(glow);
        } else {
            view->setGraphicsEffect(nullptr);
        }
    }
    // A running fade is stopped before its start, target and time are replaced.
    m_fade->setMode(kx::Timer::Mode::Off);
    if (Tarnkit::animationUse()) {
        // Starting from the colour now shown, not from a fixed end, keeps the background from
        // jumping when the pointer leaves halfway through a fade.
        m_fadeFrom = m_background;
        m_fadeTo = target;
        m_fadeStarted = kx::Clock::current().microseconds() / 1000;
        // The Option key is read once, at the start; pressing or releasing it later does not
        // change a running fade.
        m_fadeMilliseconds = kx::ui::InputState::optionKey() ? kSlowFadeMilliseconds : kDefaultFadeMilliseconds;
        m_fade->setMode(kx::Timer::Mode::Multiple);
        return;
    }
    m_background = target;
    Invalidate(false);
}

void splashScreenIconButton::stepFade()
{
    const qint64 elapsed = kx::Clock::current().microseconds() / 1000 - m_fadeStarted;
    // Capped at 1, so a late tick lands on the target colour and not past it; a length of zero
    // finishes at the first step. At 125 of 250 ms t is 0.5, and its square, 0.25, is the share of
    // the target colour mixed in.
    const double t = m_fadeMilliseconds > 0 ? std::min(1.0, double(elapsed) / m_fadeMilliseconds) : 1.0;
    // Ease in: slow at first.
    m_background = mix(m_fadeFrom, m_fadeTo, t * t);
    if (t >= 1.0)
        m_fade->setMode(kx::Timer::Mode::Off);
    // The last step needs this repaint too, or the final colour would not be shown.
    Invalidate(false);
}

void splashScreenIconButton::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    TWGridViewItem::Event_Paint(g, areas);
    // Done before the early return, so a tile with nothing to highlight still picks up a changed
    // theme colour for the next hover.
    highlightedColor = themeColor(widget(), "selectedTextBackgroundColor", kx::Color{179, 215, 255, 0});
    if (m_background.transparency == 255)
        return;
    QPainter& painter = *g.nativePainter();
    // Saved and restored so that the brush, pen and smoothing set here do not reach whatever is
    // painted next with the same painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(m_background));
    painter.drawRoundedRect(QRectF(0, 0, width(), height()), kCornerRadius, kCornerRadius);
    painter.restore();
}

bool splashScreenIconButton::Event_MouseDown(int, int)
{
    if (kx::ui::InputState::isContextualClick())
        Tarnkit::log(QStringLiteral("splashScreenIconButton.MouseDown"));
    return false;
}

bool splashScreenIconButton::Event_ConstructContextualMenu(kx::ui::MenuItem& base, int, int)
{
    Tarnkit::log(QStringLiteral("splashScreenIconButton.ConstructContextualMenu"));
    // The tags "sif" and "trash" are what Event_ContextualMenuAction compares; change them in both
    // places.
    base.append(sharedStrings::kCaptionShowInFinder(), kx::Variant(QStringLiteral("sif")));
    // lastItem finds the entry just added, so the image has to be set before another entry is
    // appended.
    setMenuImage(Tarnkit::lastItem(&base), "NSImageNameFollowLinkFreestandingTemplate");
    // Running applications are shown as tiles too; this test keeps the trash entry to project
    // documents.
    if (isProjectDocument()) {
        base.append(QStringLiteral("-"));
        base.append(sharedStrings::kCaptionMoveToTrash(), kx::Variant(QStringLiteral("trash")));
        kx::ui::MenuItem* trash = Tarnkit::lastItem(&base);
        setMenuImage(trash, "NSToolbarDelete");
        Tarnkit::markAsDestructive(trash);
    }
    return true;
}

bool splashScreenIconButton::Event_ContextualMenuAction(kx::ui::MenuItem& hitItem)
{
    const QString tag = hitItem.Tag().toString();
    if (tag == QLatin1String("sif")) {
        Tarnkit::showInFinder(mfile);
        return true;
    }
    if (tag == QLatin1String("trash")) {
        moveToTrash();
        return true;
    }
    // A tag that is not one of this tile's own is reported as not handled.
    return false;
}

// Works in a fixed order: confirm, collect the entries that belong to the document, move the file,
// then remove those entries, the recent item and the tile. Any answer but the action button, or no
// interaction to ask through, ends it with nothing changed.
void splashScreenIconButton::moveToTrash()
{
    kx::MessageDialog confirm;
    confirm.message = sharedStrings::kCaptionAreYouSureYouWantToMoveToTrash().replace(QStringLiteral("<name/>"),
                                                                                      mfile.displayName());
    confirm.explanation = QStringLiteral("This will move the file to the ") + sharedStrings::kCaptionTrash()
                          + QStringLiteral(", Remove associations to the document, ")
                          + QStringLiteral("Remove the item from recent items. This operation cannot be undone.");
    confirm.actionButton = {sharedStrings::kCaptionMoveToTrash(), true};
    confirm.cancelButton.visible = true;
    kx::ui::Window* window = this->window();
    const auto interaction = kx::ui::Interaction::current();
    if (!interaction || interaction->showMessageDialog(confirm, window ? window->widget() : nullptr) != kx::MessageDialog::Button::Action)
        return;

    // What the system keeps about the document is found while the document is
    // still at its place, and taken out only once the move has succeeded: a
    // failed move keeps it all. Both folders are held as they are looked
    // into, and their entries go beneath those same folders: a link at
    // either folder's name is refused, and nothing is removed through it.
    QString reason;
    const DocumentShellServices& shell = DocumentShellServices::instance();
    std::optional<kx::system::HeldFolder> lastSources;
    QString lastSource;
    // A document that cannot be read has no UUID to look up; only this step is skipped and the
    // move still goes on.
    if (const auto document = kestrixDocument::createWithFile(mfile, reason)) {
        const kx::FileItem folder = shell.dataLastSourcesFolder ? shell.dataLastSourcesFolder() : kx::FileItem();
        // A UUID that is empty or not one plain name names no entry: a shared
        // document must not lead outside the folder.
        const QString uuid = document->UUID;
        if (!uuid.isEmpty() && kx::safePathComponent(uuid, QStringLiteral("_")) == uuid && !folder.isNull() && folder.exists()) {
            // A kind of 0 means there is no such entry. Folders are passed over, so only a single
            // entry that is not a folder is ever noted for removal.
            if (auto held = heldFolder(folder); held && held->kindOf(uuid) != 0 && !S_ISDIR(held->kindOf(uuid))) {
                lastSources = std::move(*held);
                lastSource = uuid;
            }
        }
    }
    // Copied while the file is in place: the aliases are compared with this path, and the recent
    // item is removed by it after the move.
    const QString path = mfile.nativePath();
    std::optional<kx::system::HeldFolder> aliasesHeld;
    QStringList associations;
    const kx::FileItem aliases = shell.dataAliasesFolder ? shell.dataAliasesFolder() : kx::FileItem();
    // A folder that is not configured or does not exist gives an empty error without calling
    // heldFolder, so nothing is reported for it.
    if (auto held = aliases.isNull() || !aliases.exists() ? kx::Expected<kx::system::HeldFolder>(kx::unexpected(QString()))
                                                          : heldFolder(aliases)) {
        // If the folder cannot be listed, the list is empty and no association is removed.
        QStringList names = held->entryNames().value_or(QStringList());
        names.sort();
        for (qsizetype i = names.size(); i >= 1; --i) {
            const QString& name = names.at(i - 1);
            if (S_ISDIR(held->kindOf(name)))
                continue;
            // Read through the held folder itself, not by its name again.
            const kx::FileItem alias(QStringLiteral("/proc/self/fd/%1/").arg(held->descriptor()) + name);
            if (!alias.isReadable())
                continue;
            const kx::FileItem resolved = kx::FileItem::resolvingAlias(alias.nativePath());
            // Only an alias that leads to this very document is noted; those that do not resolve,
            // or point elsewhere, stay.
            if (!resolved.isNull() && Tarnkit::sameText(resolved.nativePath(), path))
                associations << name;
        }
        // Handed over only after the loop, which still reads through `held`. From here the folder
        // stays held until its entries are removed.
        aliasesHeld = std::move(*held);
    }

    // Reading the document may have left a text here; the error box must show only the reason the
    // move gives.
    reason.clear();
    const kx::FileItem trashed = Tarnkit::moveToTrash(mfile, reason);
    if (trashed.isNull()) {
        Tarnkit::msgBoxError(QStringLiteral("There was a problem moving \"") + mfile.displayName() + QStringLiteral("\" to the ")
                                 + sharedStrings::kCaptionTrash(),
                             reason, kLocation);
        return;
    }
    if (lastSources) {
        Tarnkit::log(kLocation + QStringLiteral(" lastApp: ") + lastSources->path() + u'/' + lastSource);
        // The document is already in the trash, so a failed removal is logged and the rest of the
        // tidying goes on.
        if (const auto removed = DataFolderPlaces::removeEntry(*lastSources, lastSource); !removed)
            Tarnkit::log(kLocation + u' ' + removed.error());
    }
    for (const QString& alias : associations) {
        Tarnkit::log(kLocation + QStringLiteral(" association: ") + aliasesHeld->path() + u'/' + alias);
        // Names are collected only while the alias folder is held, and that folder is then stored,
        // so aliasesHeld has a value whenever this loop runs.
        if (const auto removed = DataFolderPlaces::removeEntry(*aliasesHeld, alias); !removed)
            Tarnkit::log(kLocation + u' ' + removed.error());
    }
    Tarnkit::recentItemsMenuRemoveByPath(path);
    // Kept last: the grid is told to remove this very tile, and no member is used after that.
    if (TWGridView* grid = gridView())
        grid->remove(this, true);
}
