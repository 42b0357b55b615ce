// The update window's layout pass and page changes, the engine's states
// drawn on the progress and update pages, and the window's own events.
#include "app/tools/update-window/TLUpdateEngineV9Window.h"

#include "app/tools/update-window/UpdateReleaseNotes.h"

#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/NSViewNotificationsHandler.h"
#include "app/core/kit/BackgroundDrawing.h"
#include "platform/ui/controls/ControlTable.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/PopupMenuHelpers.h"

#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/Formatting.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/FileNames.h"

#include "platform/foundation/Runtime.h"
#include "platform/system/Workspace.h"
#include "platform/ui/appkit/NSFont.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/PopupMenu.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPalette>
#include <QScrollBar>
#include <QWidget>

#include <cmath>

using kx::ui::table::as;

// ---- layout ----

int TLUpdateEngineV9Window::naturalWidth(const kx::ui::Label& label)
{
    // Measures the text as one unwrapped line in the widget's own font. Before a widget exists,
    // the default font at the label's size stands in, and a size of 0 or less leaves that font's
    // size alone.
    const QWidget* view = label.widget();
    QFont font = view ? view->font() : QFont();
    if (!view && label.fontSize() > 0)
        font.setPixelSize(int(label.fontSize()));
    // Rounded up, since cutting the fraction would leave the label a little too narrow: 120.2
    // gives 121.
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(label.text())));
}

// The left edge, in the panel's own coordinate space, that centres a group of this width in the
// page panel. With a panel at 0 that is 500 wide, a group of 200 starts at 150; one of 201 gives
// 149.5, cut to 149. A group wider than the panel starts left of it.
int TLUpdateEngineV9Window::centredLeft(int groupWidth) const
{
    const kx::ui::PagePanel& panel = PagePanel1();
    return int(double(panel.left()) + double(panel.width() - groupWidth) / 2.0);
}

// Places the progress row from what is visible: the alert icon wins over the wheel, and the last
// branch serves when both are hidden. Callers therefore set visibility and the title's width
// first. The preference rows are placed on each pass too, whichever page shows.
void TLUpdateEngineV9Window::updateLayout()
{
    kx::ui::ProgressWheel& wheel = ProgressWheel1();
    kx::ui::Label& title = progressTitle();
    kx::ui::ImageWell& icon = alertIcon();
    // Read before anything moves, because the title gets its new left only after the branches, and
    // the branches still need the old one.
    const int titleLeftBefore = title.left();
    if (icon.visible()) {
        wheel.setLeft(20);
        title.setWidth(width() - (titleLeftBefore + 20));
        title.setTextAlign(kx::ui::TextAlign::Default);
        title.setLockLeft(true);
        title.setLockRight(true);
    } else if (wheel.visible()) {
        // Centres wheel, 12 point gap and title as one group. In a 500 wide panel at 0, a title of
        // 200 and a wheel of 16 make 228, so the wheel goes to 136 and the title, below, to 164.
        wheel.setLeft(centredLeft(title.width() + wheel.width() + 12));
        progressMessage().setLeft(titleLeftBefore);
        progressMessage().setWidth(title.width());
        title.setTextAlign(kx::ui::TextAlign::Default);
        // Unlocked here because the title's width is the measured width of its text, which the
        // centring counts on.
        title.setLockLeft(false);
        title.setLockRight(false);
    } else {
        // Parks the hidden wheel so that the shared formula below puts the title at 20: 8 minus
        // the wheel's width, plus that width, plus 12.
        wheel.setLeft(8 - wheel.width());
        title.setWidth(width() - (titleLeftBefore + 20));
        title.setTextAlign(kx::ui::TextAlign::Center);
        title.setLockLeft(true);
        title.setLockRight(true);
    }
    title.setLeft(wheel.left() + wheel.width() + 12);
    // The icon lies exactly over the wheel's place, so one position serves both.
    icon.setLeft(wheel.left());
    icon.setTop(wheel.top());

    kx::ui::Label& first = prefsLabel(0);
    kx::ui::PopupMenu& popup = prefsFrequencyMenu();
    // The first label and the menu are centred as a pair with a 12 point gap. The other labels
    // then take the first label's left and the value controls the menu's, which keeps the two
    // columns aligned.
    first.setLeft(centredLeft(popup.width() + first.width() + 12));
    for (int i : {1, 2, 3})
        prefsLabel(i).setLeft(first.left());
    popup.setLeft(first.left() + first.width() + 12);
    prefsIncludePrereleases().setLeft(popup.left());
    PrefsLastDataUpdate().setLeft(popup.left());
    prefsNextCheckDate().setLeft(popup.left());
    checkAgainButton(0).setLeft(centredLeft(checkAgainButton(0).width()));
    prefsResetCache().setLeft(checkAgainButton(0).left());
}

// Page and height are recorded before the switch, because PagePanel1_Change can make the window
// taller for the log.
void TLUpdateEngineV9Window::showLog()
{
    lastViewedPanel = PagePanel1().value();
    lastWindowHeight = height();
    PagePanel1().setValue(logPage);
}

void TLUpdateEngineV9Window::showPreferences()
{
    lastViewedPanel = PagePanel1().value();
    lastWindowHeight = height();
    PagePanel1().setValue(preferencesPage);
}

// Fills the page just switched to and fits the window's height to it. Only the log and preferences
// pages need this; the states' draw methods fill the progress and update pages themselves.
void TLUpdateEngineV9Window::PagePanel1_Change(kx::ui::PagePanel& sender)
{
    switch (sender.value()) {
    case logPage:
        // The log page only ever raises the height to 500; a taller window keeps its size.
        if (height() < 500)
            setHeight(500);
        // The text is a snapshot taken when the page opens; lines logged later show after the next
        // switch to it.
        logViewer().setText(TLUpdateEngineV9::updateLog().join(QLatin1Char('\n')));
        break;
    case preferencesPage: {
        // Raised while the controls are loaded from the stored settings and dropped before the
        // resize, so that handlers can tell this loading from a user's change.
        updating = true;
        Tarnkit::selectViaTag(prefsFrequencyMenu(), kx::Variant(TLUpdateEngineV9::frequency()));
        // The label follows the stored frequency whether or not the row changed.
        prefsFrequencyMenu_Change(prefsFrequencyMenu());
        prefsIncludePrereleases().setValue(TLUpdateEngineV9::showPrereleases());
        PrefsLastDataUpdate().setText(engine().fileSync().localFileLastDate());
        updating = false;
        // The page's own coordinates: the panel may reach under the title bar.
        const int bottom = prefsResetCache().top() + prefsResetCache().height() - sender.top();
        // With the panel at -10 and the reset button at 200, 20 high, bottom is 230 and the window
        // becomes 250 high.
        Tarnkit::smoothResize(*this, width(), double(bottom + 20), true);
        break;
    }
    default:
        break;
    }
}

// ---- the engine's states ----

void TLUpdateEngineV9Window::drawBusyState()
{
    progressTitle().setText(engine().progressTitle());
    updateProgress();
}

// Shows the progress page in its busy form: wheel on, alert icon and buttons off. It leaves both
// texts alone, so callers set them, and states that want buttons turn them on afterwards.
void TLUpdateEngineV9Window::updateProgress()
{
    progressTitle().setWidth(naturalWidth(progressTitle()));
    ProgressWheel1().setVisible(true);
    // Must be hidden before updateLayout, which would otherwise take the icon's branch and not
    // centre the row.
    alertIcon().setVisible(false);
    checkAgainButton(1).setVisible(false);
    productPageButton().setVisible(false);
    preferencesButton().setVisible(false);
    PagePanel1().setValue(progressPage);
    // Comes last, since it reads the width and the visibility set above.
    updateLayout();
}

// Turns the progress page into an alert: the icon replaces the wheel, the explanation gets the
// height it needs, and the three buttons appear. The next updateProgress hides the icon and the
// buttons again.
void TLUpdateEngineV9Window::drawErrorState(const QString& message, const QString& explanation)
{
    progressTitle().setText(message);
    progressMessage().setText(explanation);
    progressTitle().setWidth(naturalWidth(progressTitle()));
    ProgressWheel1().setVisible(false);
    alertIcon().setVisible(true);
    if (alertIcon().handle())
        kx::ns::sendMessage(alertIcon().handle(), "setImage:",
                            {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(
                                AppKit::NSImage_withName(QStringLiteral("NSImageNameCaution"))))});
    QFont font = progressMessage().widget() ? progressMessage().widget()->font() : QFont();
    // Wraps the explanation at the label's present width, with 100000 as a height no message
    // should reach. The result plus 4 points becomes the label's height, so three lines of 16 give
    // 52.
    const QRectF needed = QFontMetricsF(font).boundingRect(QRectF(0, 0, progressMessage().width(), 100000),
                                                           Qt::TextWordWrap, explanation);
    progressMessage().setHeight(int(needed.height() + 4));
    progressMessage().setVisible(true);
    checkAgainButton(1).setVisible(true);
    productPageButton().setVisible(true);
    preferencesButton().setVisible(true);
    PagePanel1().setValue(progressPage);
}

// Built on the busy form, so the order matters: updateProgress hides the buttons and shows the
// wheel, and the lines after it reverse that.
void TLUpdateEngineV9Window::drawNoUpdateState()
{
    progressTitle().setText(QStringLiteral("No updates available at this time"));
    progressMessage().setText(QString());
    updateProgress();
    checkAgainButton(1).setVisible(true);
    productPageButton().setVisible(true);
    preferencesButton().setVisible(true);
    ProgressWheel1().setVisible(false);
    // updateProgress centred the title together with the wheel. With the wheel hidden, the title
    // is centred alone: in a 500 wide panel at 0, a 200 wide title goes to 150 instead of standing
    // right of the middle.
    progressTitle().setLeft(centredLeft(progressTitle().width()));
    Tarnkit::smoothResize(*this, width(), 200, true);
}

// Puts the download's size before the current version. A size that is absent, zero or negative
// drops that sentence, leaving just "Current version is 1.2."
QString TLUpdateEngineV9Window::downloadSubtitle() const
{
    const qint64 size = engine().currentUpdate.lookup(QStringLiteral("c"), 0).toInt64();
    const QString current = QStringLiteral("Current version is ") + Tarnkit::infoVersionString() + QStringLiteral(".");
    return size > 0 ? Tarnkit::formatBytes(quint64(size)) + QStringLiteral(" download. ") + current : current;
}

// Fills the page from the engine's current update before switching to it, so the page appears
// complete. The options button is rebuilt last.
void TLUpdateEngineV9Window::drawUpdatePage()
{
    const kx::JSONItem& item = engine().currentUpdate;
    Tarnkit::showWhenReady(*this);
    if (appIcon().handle())
        kx::ns::sendMessage(appIcon().handle(), "setImage:",
                            {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(
                                AppKit::NSImage_withName(QStringLiteral("NSApplicationIcon"))))});
    updateTitle().setText(item.lookup(QStringLiteral("v"), {}).toString() + QStringLiteral(" is available for this Mac."));
    updateSubTitle().setText(downloadSubtitle());
    if (kx::ui::StyledText* styled = changeInformation().styledText()) {
        // Emptied first, so notes from an earlier update do not remain ahead of the new ones.
        changeInformation().setText(QString());
        // The notes are rendered for one appearance: the one the widget effectively has, or the
        // window's appearance name when no widget exists yet.
        UpdateReleaseNotes::render(*styled, item.lookup(QStringLiteral("i"), {}).toString(),
                                   widget() ? kx::ui::Theme::instance().effectiveAppearance(widget()) : appearanceName());
        styled->updateLinks();
        // The notes open at their top.
        styled->setSelectedRange({0, 0});
        // Resetting the selection alone need not move the view, so the scroll bar is put back as
        // well.
        if (auto* view = qobject_cast<QAbstractScrollArea*>(changeInformation().widget()))
            view->verticalScrollBar()->setValue(0);
    }
    Tarnkit::smoothResize(*this, 600, 500, true);
    PagePanel1().setValue(updatePage);
    rebuildOptionsButton();
}

// Brings the update page in line with the engine's download view, and may run repeatedly during a
// download. The compacting block runs on the change into a hidden-notes view; button, bar and
// texts are refreshed on each call.
void TLUpdateEngineV9Window::drawDownloadView()
{
    const TLUpdateEngineV9::DownloadView& view = engine().downloadView();
    // The member remembers that the window has been compacted, so later progress calls do not
    // resize it again.
    if (view.notesHidden && !m_notesHiddenForDownload) {
        // A download starts: the notes give way to the progress bar.
        m_notesHiddenForDownload = true;
        changeInformation().setVisible(false);
        // The window goes below its usual minimum, down to the title and
        // the bar; the notes' return (Cancel) puts the minimum back.
        const int compact = changeInformation().top() - PagePanel1().top() + 20;
        // The minimum is lowered before the resize, which it would otherwise stop short. With the
        // notes at 110 and the panel at -10, compact is 140. qMin keeps a minimum that is already
        // smaller.
        setMinimumSize(minimumWidth(), qMin(minimumHeight(), compact));
        Tarnkit::smoothResize(*this, width(), double(compact), true);
        buttonUpdateAction().setVisible(true);
        // The main button takes over the options button's place, as that one is hidden during the
        // download.
        buttonUpdateAction().setTop(optionsButton().top());
        optionsButton().setVisible(false);
    }
    // Stays set only while the notes are hidden and the button is Cancel. Any other view clears
    // it, so the next download compacts the window afresh.
    m_notesHiddenForDownload = view.notesHidden && view.mainButton == TLUpdateEngineV9::MainButton::cancel;
    kx::ui::PushButton& main = buttonUpdateAction();
    switch (view.mainButton) {
    case TLUpdateEngineV9::MainButton::cancel:
        main.setCaption(TLUpdateEngineV9::kCaptionCancel());
        main.setCancel(true);
        main.setDefault(false);
        break;
    case TLUpdateEngineV9::MainButton::update:
        main.setCaption(TLUpdateEngineV9::kCaptionUpdate());
        main.setCancel(false);
        main.setDefault(true);
        break;
    // Keeps the caption and key roles from the previous call.
    case TLUpdateEngineV9::MainButton::unchanged:
        break;
    }
    kx::ui::ProgressBar& bar = downloadProgress();
    bar.setVisible(view.bar != TLUpdateEngineV9::ProgressBar::hidden);
    if (view.bar == TLUpdateEngineV9::ProgressBar::indeterminate) {
        // A maximum of 0 makes the bar indeterminate.
        bar.setMaximum(0);
    } else if (view.bar == TLUpdateEngineV9::ProgressBar::determinate) {
        // The range is restored before the value, since the bar may still have a maximum of 0 from
        // the indeterminate phase, and no value fits that.
        bar.setMaximum(100);
        bar.setValue(view.barValue);
    }
    updateTitle().setText(view.title);
    updateSubTitle().setText(view.subtitle);
}

// ---- control and window events ----

void TLUpdateEngineV9Window::progressTitle_Open(kx::ui::Label& sender)
{
    sender.setFontName(AppKit::NSFont_systemFontName(QStringLiteral("NSFontWeightMedium"), float(sender.fontSize()), false));
}

void TLUpdateEngineV9Window::updateTitle_Open(kx::ui::Label& sender)
{
    progressTitle_Open(sender);
}

void TLUpdateEngineV9Window::alertIcon_Open(kx::ui::ImageWell& sender)
{
    sender.setFrameStyle(0);
    sender.setImageScaling(3);
}

void TLUpdateEngineV9Window::appIcon_Open(kx::ui::ImageWell& sender)
{
    alertIcon_Open(sender);
}

void TLUpdateEngineV9Window::checkAgainButton_Action(kx::ui::PushButton&)
{
    // Clears the explanation of an earlier error, which updateProgress would leave standing beside
    // the wheel.
    progressMessage().setText(QString());
    engine().run();
}

// Tries the engine's product page, then the application's, then the publisher's. The result of
// opening is ignored, so a failure does not move on to the next address.
void TLUpdateEngineV9Window::productPageButton_Action(kx::ui::PushButton&)
{
    // The first address that is set, and only that one.
    for (const QString& address : {engine().productPageURL, Tarnkit::infoProductURL(), Tarnkit::infoPublisherURL()}) {
        if (address.isEmpty())
            continue;
        (void)kx::system::workspace::open(address);
        return;
    }
}

// The area to repaint when the shadow above the notes comes or goes. It must cover the three lines
// Event_Paint draws: with the notes at 100 those lie at 99, 100 and 101, and the strip spans 98 to
// 103.
QRect TLUpdateEngineV9Window::pocketStrip() const
{
    return QRect(0, changeInformation().top() - 2, width(), 6);
}

// Follows the notes' scrolling through the clip view's bounds changes and keeps showsPocket in
// step. The shadow is wanted whenever the notes are away from their top.
void TLUpdateEngineV9Window::NSViewNotificationsHandler1_notificationArrived(NSViewNotificationsHandler&,
                                                                              const QString& name, std::int64_t object)
{
    if (name != QStringLiteral("NSViewBoundsDidChangeNotification"))
        return;
    kx::ui::TextArea& notes = changeInformation();
    if (!notes.handle())
        return;
    const kx::ns::Handle clip = kx::ns::handleFromValue(kx::ns::sendMessage(notes.handle(), "contentView"));
    // Accepts only the notes' own clip view; the object number is the handle registered in
    // Event_Open.
    if (!clip || std::int64_t(clip) != object)
        return;
    auto* area = qobject_cast<QAbstractScrollArea*>(notes.widget());
    const bool scrolled = area && area->verticalScrollBar()->value() != 0;
    // Scrolling sends many notifications, but only leaving or reaching the top changes the
    // picture, so the rest end here without a repaint.
    if (scrolled == showsPocket)
        return;
    showsPocket = scrolled;
    if (QWidget* content = contentWidget())
        content->update(pocketStrip());
}

void TLUpdateEngineV9Window::AddMenuHandlers()
{
    menuHandlers().add(QStringLiteral("fileClose"), [this](kx::ui::MenuItem&) { return _fileClose_Action(); });
}

bool TLUpdateEngineV9Window::_fileClose_Action()
{
    Close();
    return true;
}

// Sets size, title and, from Big Sur on, the look with the title bar blended into the content. The
// base class opens first, and the size precedes Center so that the final frame is the one centred.
void TLUpdateEngineV9Window::Event_Open()
{
    kx::ui::Window::Event_Open();
    // Document-window animation and no tabs are the native window's defaults here.
    setWidth(500);
    setHeight(200);
    Center();
    setTitle(Tarnkit::infoLocalizedAppName() + QStringLiteral(" Updates"));
    if (Tarnkit::operatingSystemisAtLeastBigSur) {
        // The first of the alternating content colours becomes the window's background, the same
        // entry Event_Paint uses.
        if (kx::ns::Object* colours = AppKit::NSColor_alternatingContentBackgroundColors()) {
            const QVariant first = kx::ns::sendMessage(colours, "objectAtIndex:", {0});
            if (kx::ns::Object* colour = kx::ns::objectFromValue(first))
                kx::ns::sendMessage(handle(), "setBackgroundColor:", {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(colour))});
        }
        setTitlebarAppearsTransparent(true);
        kx::ui::PagePanel& panel = PagePanel1();
        // Moves the panel's top up by 10 and adds 10 to its height, so its bottom edge stays put.
        // The top may become negative, which is why the height calculations subtract it.
        panel.setTop(panel.top() - 10);
        panel.setHeight(panel.height() + 10);
        kx::ui::TextArea& notes = changeInformation();
        notes.setHasBorder(false);
        // The scroll view draws no background: the window's shows through.
        if (auto* view = qobject_cast<QAbstractScrollArea*>(notes.widget())) {
            // Both steps are needed: the viewport must not fill itself, and the palette's base
            // colour must be transparent for whatever still paints with it.
            view->viewport()->setAutoFillBackground(false);
            QPalette palette = view->palette();
            palette.setColor(QPalette::Base, Qt::transparent);
            view->setPalette(palette);
        }
        if (notes.handle()) {
            const kx::ns::Handle clip = kx::ns::handleFromValue(kx::ns::sendMessage(notes.handle(), "contentView"));
            if (clip) {
                // A view posts bounds changes only when told to; without this the observer added
                // next could stay silent and the shadow would not follow the scrolling.
                kx::ns::sendMessage(clip, "setPostsBoundsChangedNotifications:", {true});
                NSViewNotificationsHandler1().addNotificationForObject(QStringLiteral("NSViewBoundsDidChangeNotification"),
                                                                      std::int64_t(clip));
            }
        }
    }
    // This Mac's facts and the feed address are the engine's half of the
    // opening: sharedUpdateWindow calls its open() once this has run.
}

bool TLUpdateEngineV9Window::Event_KeyDown(const QString& key)
{
    if (Tarnkit::sameText(key, QStringLiteral("l"))) {
        showLog();
        return true;
    }
    return false;
}

// Centred positions depend on the window's width, so they are worked out again both during a
// resize and at its end.
void TLUpdateEngineV9Window::Event_Resized()
{
    updateLayout();
}

void TLUpdateEngineV9Window::Event_Resizing()
{
    updateLayout();
}

bool TLUpdateEngineV9Window::Event_ConstructContextualMenu(kx::ui::MenuItem& base, int, int)
{
    // Event_ContextualMenuAction recognises the item by its tag "log", so the caption can change
    // freely but the tag must match there.
    base.append(QStringLiteral("View log..."), kx::Variant(QStringLiteral("log")));
    return true;
}

bool TLUpdateEngineV9Window::Event_ContextualMenuAction(kx::ui::MenuItem& hitItem)
{
    if (!Tarnkit::sameText(hitItem.Tag().toString(), QStringLiteral("log")))
        return false;
    showLog();
    return true;
}

// Uses the same condition as Event_CancelClose, and the two must stay alike for the answer to
// hold. A window without an engine answers false.
bool TLUpdateEngineV9Window::quitWouldAsk() const
{
    return m_engine && m_engine->isDownloading;
}

// Returns true to keep the window open. Without a running download it agrees to close at once;
// otherwise it asks, and only the Cancel button keeps the window. It does not stop the download
// itself.
bool TLUpdateEngineV9Window::Event_CancelClose(bool)
{
    if (!m_engine || !m_engine->isDownloading)
        return false;
    kx::MessageDialog dialog;
    dialog.message = QStringLiteral("Are you sure you wish to Close the current download?");
    const QString quote = QStringLiteral("\"");
    dialog.explanation = QStringLiteral("You can restart it at any time, by selecting ") + quote + QStringLiteral("Updates")
                         + quote + QStringLiteral(" from the ") + quote + Tarnkit::infoLocalizedAppName() + quote
                         + QStringLiteral(" menu.");
    dialog.actionButton.caption = QStringLiteral("Close");
    dialog.cancelButton.visible = true;
    const auto answer = kx::ui::Interaction::current()->showMessageDialog(dialog, widget());
    return answer == kx::MessageDialog::Button::Cancel;
}

// Paints from back to front: background colour, optional texture, then the shadow line above
// scrolled notes. Each part that changes the drawing colour saves and restores the state, so the
// parts do not affect one another.
void TLUpdateEngineV9Window::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>&)
{
    // The background colour set at opening, in the appearance the window
    // draws in now (the layer keeps the colour it had when set).
    if (Tarnkit::operatingSystemisAtLeastBigSur && widget()) {
        const QList<kx::Color> colours = kx::ui::Theme::instance().colors(
            QStringLiteral("alternatingContentBackgroundColors"), kx::ui::Theme::instance().effectiveAppearance(widget()));
        if (!colours.isEmpty()) {
            g.SaveState();
            g.setDrawingColor(colours.first());
            g.FillRectangle(0, 0, g.Width(), g.Height());
            g.RestoreState();
        }
    }
    if (Tarnkit::windowBackgroundUseTexture)
        Tarnkit::pinstripesForContentDraw(*this, g, 0);
    // The notes exist only on the update page, so showsPocket, which may stay set after a page
    // change, is not enough by itself.
    if (!showsPocket || PagePanel1().value() != updatePage)
        return;
    g.SaveState();
    const double w = width();
    const double y = changeInformation().top() - 1;
    kx::Color colour{2, 2, 2, 0};
    if (!Tarnkit::isDark(*this)) {
        const QString appearance = appearanceName().isEmpty() ? QStringLiteral("NSAppearanceNameAqua") : appearanceName();
        // Outside dark mode the line takes the separator colour of the window's appearance, with
        // Aqua standing in for an empty name and a fixed colour for a missing entry.
        colour = kx::ui::Theme::instance().color(QStringLiteral("separatorColor"), appearance).value_or(kx::Color{0, 0, 0, 230});
    }
    g.setDrawingColor(colour);
    g.DrawLine(0, y, w, y);
    // The second and third lines are drawn at transparency 65 and 85, so the shadow fades
    // downwards into the notes.
    g.setTransparency(65);
    g.DrawLine(0, y + 1, w, y + 1);
    g.setTransparency(85);
    g.DrawLine(0, y + 2, w, y + 2);
    g.RestoreState();
}
