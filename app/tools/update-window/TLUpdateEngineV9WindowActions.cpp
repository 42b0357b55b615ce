// The update window's actions: the options pull-down of the update page, the
// main button (cancel a download, install the archive), the Back and
// Settings buttons and the preferences page.
#include "app/tools/update-window/TLUpdateEngineV9Window.h"

#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/PopupMenuHelpers.h"

#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/DateFormatting.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/Formatting.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/PathTexts.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/core/DateTime.h"
#include "platform/foundation/Runtime.h"
#include "platform/system/AtomicReplace.h"
#include "platform/system/Workspace.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/SavePanel.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/PopupMenu.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QPixmap>


namespace {

// Gives the options pull-down its face. optionsButton_Open and rebuildOptionsButton both put it on
// row 0, because a rebuild removes every row and the image with it.
kx::ns::Object* actionImage()
{
    return AppKit::NSImage_withName(QStringLiteral("NSimageNameActionTemplate"));
}

// The row image of a tag, 16 × 16; null for a tag without one.
kx::ns::Object* rowImage(const QString& tag)
{
    // Ties a row's tag to the system symbol drawn beside it. The tags have to stay equal to those
    // rebuildOptionsButton gives its rows and optionsButton_Change tests; a tag found here under
    // no entry just leaves its row without an image.
    struct Row {
        const char* tag;
        const char* symbol;
        const char* description;
    };
    static const Row rows[] = {{"now", "arrow.triangle.2.circlepath", "Update"},
                               {"download", "square.and.arrow.down", "download"},
                               {"moveUpdateFile", "folder", "download"},
                               {"ignore", "eye.slash", "ignore"},
                               {"prefs", "gearshape", "Preferences"}};
    for (const Row& row : rows) {
        if (!Tarnkit::sameText(tag, QLatin1String(row.tag)))
            continue;
        // The lookup may yield null, so the steps below test the image before using it; the menu
        // row then shows its text alone.
        kx::ns::Object* image = AppKit::NSImage_withSymbolName(QLatin1String(row.symbol), QLatin1String(row.description));
        if (image && Tarnkit::sameText(tag, QStringLiteral("ignore"))) {
            // The "ignore" symbol is redrawn semibold at the menu font's own point size. Asking
            // AppKit for a menu font of size 0 means the default menu size, so the symbol follows
            // the system's menu text and not a fixed number.
            const QVariant menuFont = kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSFont")), "menuFontOfSize:", {0.0});
            const double size = kx::ns::sendMessage(kx::ns::objectFromValue(menuFont), "pointSize").toDouble();
            const QVariant configuration =
                kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSImageSymbolConfiguration")),
                                    "configurationWithPointSize:weight:",
                                    {size, AppKit::NSFont_weight(QStringLiteral("NSFontWeightSemibold"))});
            image = kx::ns::objectFromValue(kx::ns::sendMessage(image, "imageWithSymbolConfiguration:", {configuration}));
        }
        return image ? AppKit::NSImage_scaleAndPadToSize(image, 16, 16) : nullptr;
    }
    return nullptr;
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// ---- options menu ----

void TLUpdateEngineV9Window::optionsButton_Open(kx::ui::PopupMenu& sender)
{
    // A pull-down shows row 0 as its face and does not offer it as a choice, which is why the
    // image goes on that row and the real entries start below it.
    sender.setPullsDown(true);
    Tarnkit::rowNSImage(sender, 0, kx::ns::handleOf(actionImage()));
}

// Builds the menu anew from the engine's current update, so the row numbers depend on the item.
// With an archive to fetch, the rows are 0 face, 1 separator, 2 Update Now, 3 Save or Download, 4
// separator, 5 Ignore, 6 separator, 7 Settings. Without an address in "u", Ignore moves up to row
// 2 and Settings to row 4. Code elsewhere should therefore go by tags, not by indexes.
void TLUpdateEngineV9Window::rebuildOptionsButton()
{
    kx::ui::PopupMenu& menu = optionsButton();
    const kx::JSONItem& item = engine().currentUpdate;
    menu.RemoveAllRows();
    menu.AddRow(QString());
    Tarnkit::rowNSImage(menu, 0, kx::ns::handleOf(actionImage()));
    menu.AddSeparator();
    // "c" decides what "u" is good for: above 0 the address is an archive to download, while at 0
    // optionsButton_Change opens the address in the workspace. Absent keys read as 0 and empty
    // text, which leaves only the Ignore and Settings entries.
    const qint64 c = item.lookup(QStringLiteral("c"), 0).toInt64();
    const QString u = item.lookup(QStringLiteral("u"), QString()).toString();
    // An archive without an address can be neither fetched nor opened.
    if (c > 0 && !u.isEmpty()) {
        menu.AddRow(QStringLiteral("Update Now"), kx::Variant(QStringLiteral("now")));
        // The two captions exclude each other, yet both tags lead to downloadOrMove. That method
        // asks the engine again, so it acts on the state at the time of the choice and not on the
        // caption.
        if (engine().haveAlreadyDownloadThisFile())
            menu.AddRow(QStringLiteral("Save this update..."), kx::Variant(QStringLiteral("moveUpdateFile")));
        else
            menu.AddRow(QStringLiteral("Download this update..."), kx::Variant(QStringLiteral("download")));
        menu.AddSeparator();
    } else if (c <= 0 && !u.isEmpty()) {
        menu.AddRow(QStringLiteral("Update Now"), kx::Variant(QStringLiteral("now")));
        menu.AddSeparator();
    }
    menu.AddRow(QStringLiteral("Ignore Version ") + item.lookup(QStringLiteral("v"), {}).toString(),
                kx::Variant(QStringLiteral("ignore")));
    // Kept now because the row's position varies with the entries above it, and the rows added
    // next would change what LastAddedRowIndex returns.
    const int ignoreRow = menu.LastAddedRowIndex();
    menu.AddSeparator();
    menu.AddRow(QStringLiteral("Settings"), kx::Variant(QStringLiteral("prefs")));
    // Rows 0 and 1 are the face and the first separator, so images start at row 2. Later
    // separators carry no known tag and pass through untouched.
    for (int row = 2; row < menu.RowCount(); ++row)
        if (kx::ns::Object* image = rowImage(menu.RowTagAt(row).toString()))
            Tarnkit::rowNSImage(menu, row, kx::ns::handleOf(image));
    if (Tarnkit::sameText(TLUpdateEngineV9::ignoreUpdateID(), item.lookup(QStringLiteral("h"), {}).toString()))
        if (kx::ui::MenuItem* row = menu.itemAtIndex(ignoreRow))
            row->setChecked(true);
}

// Holding Option turns a click on the menu into a theme switch. True reports the click as dealt
// with; false leaves it to the menu's normal handling.
bool TLUpdateEngineV9Window::optionsButton_MouseDown(kx::ui::PopupMenu&, int, int)
{
    if (!kx::ui::InputState::optionKey())
        return false;
    Tarnkit::toggleTheme(*this);
    return true;
}

// Takes the part of the address after its last slash: "files/App-2.pkg" gives "App-2.pkg". A text
// without a slash comes back whole, and a missing address gives an empty name.
QString TLUpdateEngineV9Window::archiveName() const
{
    return engine().currentUpdate.lookup(QStringLiteral("u"), {}).toString().section(QLatin1Char('/'), -1);
}

kx::FileItem TLUpdateEngineV9Window::chooseArchiveTarget()
{
    const QString name = archiveName();
    kx::ui::SavePanel panel;
    // The panel accepts just the extension of the archive's own name, so the saved file keeps the
    // type that buttonUpdateAction_Action later examines.
    panel.allowedFileTypes = {Tarnkit::nameExtension(name)};
    panel.nameFieldStringValue = name;
    const std::optional<QString> chosen = kx::ui::Interaction::savePathChosen(panel, widget());
    if (!chosen)
        return {};
    return kx::FileItem(*chosen);
}

void TLUpdateEngineV9Window::startDownloadInto(const kx::FileItem& target)
{
    // Cleared before the engine is called, so a state the engine signals during the call is drawn
    // with the flag already false.
    m_notesHiddenForDownload = false;
    engine().downloadRemoteArchive(target);
}

// Dispatches on the selected row's tag, never on its caption or index. A row without a known tag,
// such as the placeholder rows of the design, matches no branch and does nothing.
void TLUpdateEngineV9Window::optionsButton_Change(kx::ui::PopupMenu& sender)
{
    const QString tag = sender.selectedRowTag().toString();
    TLUpdateEngineV9& e = engine();
    const kx::JSONItem& item = e.currentUpdate;
    if (Tarnkit::sameText(tag, QStringLiteral("now"))) {
        const qint64 c = item.lookup(QStringLiteral("c"), 0).toInt64();
        // Nothing to download here: the address is handed to the workspace, and the window stays
        // as it is.
        if (c == 0) {
            (void)kx::system::workspace::open(item.lookup(QStringLiteral("u"), {}).toString());
            return;
        }
        // An archive that is already there goes straight to installation, so choosing Update Now
        // twice does not fetch it twice.
        if (e.haveAlreadyDownloadThisFile()) {
            e.performUpdate(e.downloadedFile());
            return;
        }
        // With a cache folder the download needs no question to the user. Without one, the save
        // panel further down asks for a place, and cancelling it ends the action with nothing
        // started.
        if (TLUpdateEngineV9::cacheFolder()) {
            // A cache folder that cannot be made, or that is not this user's
            // alone, ends here with the error page; the engine replaces an old
            // archive of the same name.
            const auto cache = TLUpdateEngineV9::preparedCacheFolder();
            if (!cache) {
                engine().displayError(QStringLiteral("Unable to download new version"), cache.error());
                return;
            }
            startDownloadInto(cache->child(archiveName()));
            return;
        }
        if (const kx::FileItem target = chooseArchiveTarget())
            startDownloadInto(target);
        return;
    }
    if (Tarnkit::sameText(tag, QStringLiteral("download")) || Tarnkit::sameText(tag, QStringLiteral("moveUpdateFile"))) {
        downloadOrMove();
        return;
    }
    if (Tarnkit::sameText(tag, QStringLiteral("ignore"))) {
        const QString hash = item.lookup(QStringLiteral("h"), {}).toString();
        // The entry works as a toggle. For a version already ignored, its "b" value is announced
        // as available again, the stored id is cleared and the menu is rebuilt to drop the check
        // mark. No confirmation is asked in this direction.
        if (Tarnkit::sameText(TLUpdateEngineV9::ignoreUpdateID(), hash)) {
            TLUpdateEngineV9::setUpdateAvailable(item.lookup(QStringLiteral("b"), {}).toString());
            TLUpdateEngineV9::setIgnoreUpdateID(QString());
            rebuildOptionsButton();
            return;
        }
        kx::MessageDialog dialog;
        dialog.message = QStringLiteral("Are you sure you want to ignore this version?");
        dialog.explanation = QStringLiteral("You will no longer be notified about this update, \n"
                                            "this update will still appear when selecting \"")
                             + TLUpdateEngineV9::kMenuCaptionCheckForUpdates() + QStringLiteral("\" from the ")
                             + Tarnkit::infoLocalizedAppName() + QStringLiteral(" menu.");
        dialog.actionButton.caption = QStringLiteral("Ignore");
        dialog.cancelButton.visible = true;
        if (kx::ui::Interaction::current()->showMessageDialog(dialog, widget()) == kx::MessageDialog::Button::Cancel)
            return;
        // Storing the id and clearing the announced update belong together: the first remembers
        // the choice, the second withdraws the update that is being announced now.
        TLUpdateEngineV9::setIgnoreUpdateID(hash);
        TLUpdateEngineV9::setUpdateAvailable(QString());
        return;
    }
    if (Tarnkit::sameText(tag, QStringLiteral("prefs")))
        showPreferences();
}

// Serves both the Download and the Save entry. The target is asked for first, so a cancelled panel
// leaves the engine and any existing archive untouched; only then is it decided whether to
// download there or to move the archive already held.
void TLUpdateEngineV9Window::downloadOrMove()
{
    TLUpdateEngineV9& e = engine();
    const kx::FileItem target = chooseArchiveTarget();
    if (!target)
        return;
    if (!e.haveAlreadyDownloadThisFile()) {
        startDownloadInto(target);
        return;
    }
    TLUpdateEngineV9::addToLog(QStringLiteral("TLUpdateEngineV9.optionsButton.Change moving file to ") + target.nativePath());
    // The save panel has asked before a file there is replaced: it goes in
    // one step, so a failure leaves both where they were.
    const auto moved = kx::system::replaceItem(target.nativePath(), e.downloadedFile().nativePath());
    if (!moved) {
        engine().displayError(QStringLiteral("Unable to download new version"), moved.error());
        return;
    }
    // The engine has to learn the new place after the move, since later steps, such as installing
    // or Reset Cache, ask it where the archive is.
    e.setDownloadedFile(target);
    Tarnkit::showInFinder(target);
}

// ---- action button ----

void TLUpdateEngineV9Window::buttonUpdateAction_Action(kx::ui::PushButton& sender)
{
    // The button's caption is its state: one handler cancels a running download or installs a
    // finished one, depending on the text it shows. Whoever sets the caption must use the same
    // kCaption functions that are compared here, because any other text makes the click do
    // nothing.
    TLUpdateEngineV9& e = engine();
    const QString caption = sender.caption();
    if (Tarnkit::sameText(caption, TLUpdateEngineV9::kCaptionCancel())) {
        e.cancelDownload();
        changeInformation().setVisible(true);
        // Brings the window back from the download view to the update page: 400 high, with the
        // height again free between 200 and 32000, the same limits the constructor sets.
        setMinimumSize(minimumWidth(), 200);
        Tarnkit::smoothResize(*this, width(), 400, true);
        setMaximumSize(maximumWidth(), 32000);
        buttonUpdateAction().setVisible(false);
        optionsButton().setVisible(true);
        downloadProgress().setVisible(false);
        m_notesHiddenForDownload = false;
        const kx::JSONItem& item = e.currentUpdate;
        // Title and subtitle are written again from the current update, because the download view
        // uses the same header area of the page.
        updateTitle().setText(item.lookup(QStringLiteral("v"), {}).toString() + QStringLiteral(" is now available for this Mac."));
        updateSubTitle().setText(downloadSubtitle());
        return;
    }
    if (!Tarnkit::sameText(caption, TLUpdateEngineV9::kCaptionUpdate()))
        return;
    const kx::FileItem archive = e.downloadedFile();
    // With Option held, the archive is only shown in the Finder and nothing is installed.
    if (kx::ui::InputState::optionKey()) {
        Tarnkit::showInFinder(archive);
        return;
    }
    // No archive (after Reset Cache): the engine's validation refuses it.
    const QString type = archive ? Tarnkit::UTI(archive) : QString();
    // Installer packages go to the engine. Any other type falls through to the dialog, which
    // explains the manual steps, and the file is then shown in the Finder for the user to open.
    if (!archive || Tarnkit::UTTypeConformsTo(type, {QStringLiteral("com.apple.installer-package-archive")})) {
        e.performUpdate(archive);
        return;
    }
    const QString app = Tarnkit::infoLocalizedAppName();
    kx::MessageDialog dialog;
    dialog.message = QStringLiteral("Please manually install this update.");
    dialog.explanation = QStringLiteral("This version of ") + app + QStringLiteral(" doesn't know how to install this ")
                         + quoted(Tarnkit::UTIDescription(archive)) + QStringLiteral(", so please perfom a manual update.")
                         + QLatin1Char('\n') + QStringLiteral("1. Quit ") + quoted(app) + QStringLiteral(".")
                         + QLatin1Char('\n') + QStringLiteral("2. Double click the file ") + quoted(archive.name())
                         + QStringLiteral(".");
    (void)kx::ui::Interaction::current()->showMessageDialog(dialog, widget());
    Tarnkit::showInFinder(archive);
}

// ---- back, settings and the preferences page ----

void TLUpdateEngineV9Window::backButton_Open(kx::ui::PushButton& sender)
{
    // The image left of the caption, as the button lays it out.
    if (auto* image = dynamic_cast<kx::ui::appkit::NSImage*>(AppKit::NSImage_withName(QStringLiteral("NSImageNameGoLeftTemplate"))))
        sender.setImage(QIcon(QPixmap::fromImage(image->bestImage(2.0))));
}

void TLUpdateEngineV9Window::backButton_Action(kx::ui::PushButton&)
{
    // Returns to the page and height kept in lastViewedPanel and lastWindowHeight, so both must be
    // stored before a page with a Back button is shown. The width stays as the user has it.
    PagePanel1().setValue(lastViewedPanel);
    Tarnkit::smoothResize(*this, width(), lastWindowHeight, true);
}

void TLUpdateEngineV9Window::preferencesButton_Action(kx::ui::PushButton&)
{
    showPreferences();
}

void TLUpdateEngineV9Window::prefsFrequencyMenu_Open(kx::ui::PopupMenu& sender)
{
    // One tag per row in the order the design adds them: row 0 "Every Launch" gets 3, row 1
    // "Daily" 2, row 2 "Weekly" 0, row 3 "Monthly" 1 and row 5 "Never" 4. The -1 marks row 4, the
    // separator. Reordering the rows in the design means reordering this list too.
    const int tags[] = {3, 2, 0, 1, -1, 4};
    for (int row = 0; row < sender.RowCount() && row < 6; ++row)
        if (tags[row] >= 0)
            sender.setRowTagAt(row, kx::Variant(tags[row]));
}

// Only the weekly and monthly answers are computed from the last check; the others are fixed
// words. An unknown frequency gives an empty text, which tells the caller to leave its label
// alone.
QString TLUpdateEngineV9Window::nextCheckText(int frequency)
{
    const std::optional<kx::DateTime> last = TLUpdateEngineV9::lastUpdateCheck();
    const kx::DateTime base = last ? *last : kx::DateTime();
    // Calendar days on the date's own clock.
    const auto later = [&base](int days) {
        kx::DateTime date = base;
        // QDate carries the days over month ends: a check on the 30th of a 31-day month plus 7
        // days gives the 6th of the next month. The hour, minute and second are kept from the
        // base.
        const QDate day = QDate(base.year(), base.month(), base.day()).addDays(days);
        date.setFields(day.year(), day.month(), day.day(), base.hour(), base.minute(), base.second());
        return Tarnkit::relativeDate(date);
    };
    switch (frequency) {
    case TLUpdateEngineV9::weekly:
        return later(7);
    case TLUpdateEngineV9::monthly:
        // "Monthly" counts as four weeks, 28 days, and not as a calendar month.
        return later(28);
    case TLUpdateEngineV9::daily:
        return QStringLiteral("Tomorrow");
    case TLUpdateEngineV9::everyLaunch:
        return QStringLiteral("Next Launch");
    case TLUpdateEngineV9::never:
        return QStringLiteral("Never");
    default:
        return {};
    }
}

void TLUpdateEngineV9Window::prefsFrequencyMenu_Change(kx::ui::PopupMenu& sender)
{
    // A row without a tag (before Open gave them) stores nothing.
    const kx::Variant tag = sender.selectedRowTag();
    // While "updating" is set nothing is stored, so a selection made by the window itself does not
    // overwrite the preference. The label below is refreshed in either case, from the stored
    // frequency and not from the row.
    if (!updating && !tag.isNil())
        TLUpdateEngineV9::setFrequency(int(tag.toInt64()));
    const QString text = nextCheckText(TLUpdateEngineV9::frequency());
    if (!text.isEmpty())
        prefsNextCheckDate().setText(text);
}

void TLUpdateEngineV9Window::prefsIncludePrereleases_Action(kx::ui::CheckBox& sender)
{
    // The same guard as for the frequency menu: a value set while "updating" is true is not
    // written back to the preferences.
    if (!updating)
        TLUpdateEngineV9::setShowPrereleases(sender.value());
}

void TLUpdateEngineV9Window::prefsResetCache_Action(kx::ui::PushButton&)
{
    TLUpdateEngineV9& e = engine();
    const kx::FileItem cache = TLUpdateEngineV9::cacheFolder();
    // With Option held, and a cache folder to show, the button reveals the folder and resets
    // nothing.
    if (kx::ui::InputState::optionKey() && cache) {
        Tarnkit::showInFinder(cache);
        return;
    }
    (void)e.haveAlreadyDownloadThisFile();
    QString ignored;
    // The archive is handled apart from the cache folder because downloadOrMove may have recorded
    // a place the user chose. Clearing the engine's reference keeps it from pointing at a file
    // that is now in the Trash.
    if (const kx::FileItem archive = e.downloadedFile(); archive && archive.exists()) {
        Tarnkit::moveToTrash(archive, ignored);
        e.setDownloadedFile({});
    }
    // The feed's data is dropped from memory as well as from disk, so the engine does not go on
    // working from what was just removed.
    e.updateData.clear();
    if (const kx::FileItem local = e.fileSync().localFile; local && local.exists())
        Tarnkit::moveToTrash(local, ignored);
    // The folder goes last, after the single files, whose paths would no longer hold if they lay
    // inside a folder already moved. Everything goes to the Trash and is not erased; error texts
    // are dropped.
    PrefsLastDataUpdate().setText(QString());
    if (cache && cache.exists())
        Tarnkit::moveToTrash(cache, ignored);
}
