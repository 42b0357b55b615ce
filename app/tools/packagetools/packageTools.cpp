/*
 * Builds a document window with three pages (Inspect, Test, Result) around one installer package,
 * and fills the first page by running pkgutil and stapler and parsing what they print. The
 * constructor builds the controls from a table whose handlers store pointers to them in the
 * window, which the later methods use. Event_Open completes the captions, the log and the folder
 * icon. installerPackage shows dates, size and signature and records the payload as a flat list of
 * parents and names. packageContents_ExpandRow turns that list into a tree, one level for each
 * expanded row.
 */
#include "app/tools/packagetools/packageTools.h"

#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/controls/chrome/TWWallpaperConcealer.h"
#include "app/controls/lists/TWListboxForAqua.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/AppKitModule.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/BackgroundDrawing.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/ImageConversion.h"
#include "app/core/services/sharedStrings.h"
#include "app/tools/packagetools/packageToolsToolbar.h"

#include "shared/kit/AppKit.h"
#include "shared/kit/DateFormatting.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/Formatting.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/TextReplacement.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/core/Shell.h"
#include "platform/core/Timer.h"
#include "platform/foundation/Runtime.h"
#include "platform/system/MetadataQuery.h"
#include "platform/system/Volume.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/menus/NativeToolbar.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>

namespace {


// The day comes from relativeDate and the time from the system locale's long format. A file
// without the date gives an empty string, which leaves the label blank.
QString dateAndLongTime(const std::optional<kx::DateTime>& date)
{
    if (!date)
        return QString();
    // Without a zone argument Qt takes the moment in local time, so the time shown is the user's
    // and not UTC.
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(date->msecsSinceEpoch());
    return Tarnkit::relativeDate(*date) + QStringLiteral(" at ") + QLocale::system().toString(moment.time(), QLocale::LongFormat);
}

// The workspace's icon of a file type at 16 points, both densities.
std::shared_ptr<kx::ui::Picture> iconForFileType(const QString& type)
{
    kx::ns::Object* image = kx::ns::objectFromValue(
        kx::ns::sendMessage(AppKit::NSWorkspace_sharedWorkspace(), "iconForFileType:", {type}));
    return Tarnkit::radoPictureFromNSImage(image, 16, 16, 1.0, true);
}

// A tool's standard output; its errors go to the detailed log only.
kx::ShellResult runTool(const QString& tool, const QStringList& arguments)
{
    // The run is synchronous: the caller waits, and output and exit code are complete when run
    // returns. Output stays separate from errors so that an error line can never be parsed as a
    // signature or payload line; callers read errorOutput when a tool fails.
    kx::Shell shell;
    shell.setMode(kx::Shell::Mode::Synchronous);
    shell.setOutput(kx::Shell::Output::Separate);
    return shell.run(tool, arguments);
}

// The text of pkgutil's "Status:" line; empty without one.
QString statusLine(const QString& output)
{
    for (const QString& line : output.split(u'\n')) {
        const QString trimmed = line.trimmed();
        // The prefix is 8 characters long, so "   Status: no signature" gives "no signature". The
        // first such line wins.
        if (trimmed.startsWith(QLatin1String("Status: ")))
            return trimmed.mid(8);
    }
    return {};
}

// Trimming before the cut keeps a leading blank line from being taken as the first one: "\nError:
// x\nmore" gives "Error: x". Blank text gives an empty string, which callers test for.
QString firstLine(const QString& text)
{
    return text.trimmed().section(u'\n', 0, 0).trimmed();
}

} // namespace

// The frames in the control table are written for the 600 by 500 window that Layout sets; change
// the two together.
packageTools::packageTools() : kx::ui::Window(Type::Document)
{
    Layout();
    CreateControls();
    AddMenuHandlers();
}

packageTools::~packageTools()
{
    // Both callbacks hold a bare pointer to this window. They are cleared before the members are
    // destroyed, so a query that reports while it is being torn down cannot call into a
    // half-destroyed window.
    if (mSpotlightQuery1) {
        mSpotlightQuery1->changed = nullptr;
        mSpotlightQuery1->completed = nullptr;
    }
}

packageTools* packageTools::make()
{
    // This shared_ptr is gone on return, so the window lives on only through a reference taken
    // during Show. The returned pointer owns nothing and must not be deleted.
    auto window = std::make_shared<packageTools>();
    window->Show();
    return window.get();
}

void packageTools::Layout()
{
    setTitle(QStringLiteral("Untitled"));
    setBounds(0, 0, 600, 500);
    // At this width the inspect page still fits: the first value shrinks from 250 to 150 and ends
    // at 282, while the right-hand caption moves from 394 to 294, which keeps the gap of 12
    // between them.
    setMinimumSize(500, 400);
    setMaximumSize(32000, 32000);
    setCloseButton(true);
    setMinimizeButton(true);
    setMaximizeButton(true);
    setFullScreenButton(false);
    setResizeable(true);
    // Centred on the parent window's screen.
    setPlacement(3);
}

void packageTools::CreateControls()
{
    using P = packageTools;
    using kx::ui::Control;
    using namespace kx::ui::table;
    // The table's maker, not the window's own.
    using kx::ui::table::make;
    // The inspect page's captions and values, members 0 to 4, in pairs; the
    // ones on the right keep to the window's right edge, the left-hand values
    // stretch with the window. The notarization pair shows once the package
    // is signed for distribution.
    const auto caption = [](int index, const char* text, int left, int top, bool fromRight) {
        // The text is held as a bare pointer until the settings run, so pass string literals only,
        // and in Latin-1. The handler appends to mtLabel instead of placing by index, so the rows
        // must stay in index order for list position and index to agree.
        return Row{.name = "tLabel", .index = index, .parent = "PagePanel1", .page = 0,
                   .left = left, .top = top, .width = 100, .height = 20, .lockLeft = !fromRight, .lockRight = fromRight,
                   .visible = index != 4,
                   .make = make<kx::ui::Label>(),
                   .settings = set<kx::ui::Label>([text](kx::ui::Label& label) {
                       label.setText(QString::fromLatin1(text));
                       label.setTextAlign(kx::ui::TextAlign::Right);
                   }),
                   .handlers = [](P& w, Control& c) { w.mtLabel << &as<kx::ui::Label>(c); }};
    };
    // The right edge is locked for both kinds. Left-hand values lock the left edge too and so
    // stretch, while those on the right keep their width and move. As with the captions, the
    // pointers are appended in build order.
    const auto value = [](int index, int left, int top, int width, int height, bool fromRight) {
        return Row{.name = "fileInfo", .index = index, .parent = "PagePanel1", .page = 0,
                   .left = left, .top = top, .width = width, .height = height, .lockLeft = !fromRight, .lockRight = true,
                   .visible = index != 4,
                   .make = make<kx::ui::Label>(),
                   .settings = set<kx::ui::Label>([index](kx::ui::Label& label) {
                       label.setText(QStringLiteral("Untitled"));
                       // Member 3 is the signature text, which can take several lines: pkgutil's
                       // status, the certificate's name, a warning, or the reason why the contents
                       // could not be listed.
                       label.setMultiline(index == 3);
                   }),
                   .handlers = [](P& w, Control& c) { w.mfileInfo << &as<kx::ui::Label>(c); }};
    };
    const std::vector<Row> rows = {
        {.name = "PagePanel1", .left = 0, .top = 0, .width = 600, .height = 500, .lockRight = true, .lockBottom = true,
         .make = [] { return std::make_unique<kx::ui::PagePanel>(3); },
         .settings = set<kx::ui::PagePanel>([](kx::ui::PagePanel& panel) { panel.setValue(0); }),
         .handlers = on<P, kx::ui::PagePanel>([](P& w, kx::ui::PagePanel& panel) {
             w.mPagePanel1 = &panel;
             panel.Change.attach([&w](Control&) { w.PagePanel1_Change(); });
         })},
        caption(0, "Created", 20, 20, false),
        value(0, 132, 20, 250, 20, false),
        caption(1, "Modified", 20, 45, false),
        value(1, 132, 45, 250, 20, false),
        caption(2, "File Size", 394, 45, true),
        value(2, 506, 45, 74, 20, true),
        caption(3, "Signing Info", 20, 70, false),
        value(3, 132, 72, 447, 60, false),
        caption(4, "Notarized", 394, 20, true),
        value(4, 506, 20, 74, 20, true),
        {.name = "packageContents", .parent = "PagePanel1", .page = 0,
         .left = 0, .top = 149, .width = 600, .height = 351, .lockRight = true, .lockBottom = true,
         .make = make<TWListboxForAqua>(),
         .settings = set<TWListboxForAqua>([](TWListboxForAqua& contents) {
             contents.setColumnCount(1);
             contents.setHasHeading(false);
             // Needed for the payload tree: a folder row starts without its children, and
             // packageContents_ExpandRow inserts them when the user opens it.
             contents.setAllowExpandableRows(true);
             contents.setRowHeight(24);
             contents.setSelectionType(kx::ui::ListBox::SelectionType::Single);
             contents.setBackgroundStyle(1);
             contents.setBorderStyle(0);
             contents.setRowStyle(2);
             contents.setScrollbarStyle(AppKit::NSScrollerStyleValue(3));
             contents.setWallpaperTinting(0);
         }),
         .handlers = on<P, TWListboxForAqua>([](P& w, TWListboxForAqua& contents) {
             w.mpackageContents = &contents;
             contents.expandRow.attach([&w](TWListboxForAqua&, int row) { w.packageContents_ExpandRow(row); });
         })},
        {.name = "installedCopiesTitle", .parent = "PagePanel1", .page = 1,
         .left = 20, .top = 20, .width = 428, .height = 77, .lockRight = true,
         .make = make<kx::ui::Label>(),
         .settings = set<kx::ui::Label>([](kx::ui::Label& title) {
             title.setMultiline(true);
             // The <diskName/> and <trash/> marks are plain text here. Event_Open replaces them,
             // so a change to their spelling must be made there as well.
             title.setText(QStringLiteral(
                 "By default Apple installers upgrade existing copies on the disk \"<diskName/>\", before installing into "
                 "the \"Applications\" folder. Currently installed copies are listed below. Select the check box below to "
                 "have them moved to the <trash/> before commencing."));
         }),
         .handlers = [](P& w, Control& c) { w.minstalledCopiesTitle = &as<kx::ui::Label>(c); }},
        {.name = "RunInstaller", .parent = "PagePanel1", .page = 1,
         .left = 460, .top = 20, .width = 120, .height = 20, .lockLeft = false, .lockRight = true,
         .make = make<kx::ui::PushButton>(),
         .settings = set<kx::ui::PushButton>(
             [](kx::ui::PushButton& run) { run.setCaption(QStringLiteral("Test Installer")); }),
         .handlers = on<P, kx::ui::PushButton>([](P& w, kx::ui::PushButton& run) {
             w.mRunInstaller = &run;
             run.Action.attach([&w](Control&) { w.RunInstaller_Action(); });
         })},
        {.name = "trashInstalledCopies", .parent = "PagePanel1", .page = 1,
         .left = 20, .top = 103, .width = 560, .height = 20,
         .make = make<kx::ui::CheckBox>(),
         .settings = set<kx::ui::CheckBox>([](kx::ui::CheckBox& trash) {
             trash.setCaption(QStringLiteral(
                 "Move listed copies below to the <trash/>, so the Installer can install into \"Applications\"."));
         }),
         .handlers = on<P, kx::ui::CheckBox>([](P& w, kx::ui::CheckBox& trash) {
             w.mtrashInstalledCopies = &trash;
             trash.Action.attach([&w](Control&) { w.trashInstalledCopies_Action(); });
         })},
        {.name = "installedApps", .parent = "PagePanel1", .page = 1,
         .left = 0, .top = 135, .width = 600, .height = 365, .lockRight = true, .lockBottom = true,
         .make = make<TWStackView>(),
         .settings = set<TWStackView>([](TWStackView& apps) {
             apps.setTransparent(true);
             apps.setDrawsBorder(false);
             apps.defaultRowHeight = 44;
             apps.setScrollingLineStep(20);
         }),
         .handlers = [](P& w, Control& c) { w.minstalledApps = &as<TWStackView>(c); }},
        {.name = "logViewer", .parent = "PagePanel1", .page = 2,
         .left = 0, .top = 0, .width = 600, .height = 500, .lockRight = true, .lockBottom = true,
         .make = make<kx::ui::TextArea>(),
         .settings = set<kx::ui::TextArea>([](kx::ui::TextArea& viewer) {
             kx::ui::TextStyle style;
             style.fontName = QStringLiteral("Monaco");
             style.fontSize = 10;
             viewer.setTextStyle(style);
             viewer.setReadOnly(true);
             viewer.setStyled(true);
             viewer.setScrollbarVertical(true);
             viewer.setHasBorder(true);
         }),
         .handlers = [](P& w, Control& c) { w.mlogViewer = &as<kx::ui::TextArea>(c); }},
        // The toolbar itself is the window's; its slot attaches it on opening.
        {.name = "packageToolsToolbar1", .hasFrame = false,
         .make = [this] {
             // The window owns the toolbar and the slot only refers to it, so the toolbar has to
             // outlive the slot. The member is null until this row is built, and Event_Open uses
             // it without a test.
             mpackageToolsToolbar1 = std::make_unique<packageToolsToolbar>();
             return std::make_unique<packageToolsToolbarSlot>(*mpackageToolsToolbar1);
         }},
        {.name = "pageSwitcher", .left = 0, .top = 0, .width = 202, .height = 24,
         .make = make<kx::ui::SegmentedControl>(),
         .settings = set<kx::ui::SegmentedControl>([](kx::ui::SegmentedControl& switcher) {
             switcher.setSelectionStyle(kx::ui::SegmentedControl::Single);
             // The order of the captions is the order of the pages: pageSwitcher_Action passes the
             // segment's index straight to the panel. Three segments of 67 make 201, just inside
             // the 202 frame, before SizeToFit settles the width.
             for (const char* caption : {"Inspect", "Test", "Result"})
                 switcher.AddSegment(QString::fromLatin1(caption), 67);
             switcher.setSegmentSelected(0, true);
             switcher.SizeToFit();
         }),
         .handlers = on<P, kx::ui::SegmentedControl>([](P& w, kx::ui::SegmentedControl& switcher) {
             w.mpageSwitcher = &switcher;
             switcher.Action.attach([&w](Control&, int segment) { w.pageSwitcher_Action(segment); });
             switcher.Open.attach([&w](Control&) { w.pageSwitcher_Open(); });
         })},
        {.name = "closeAnimation", .hasFrame = false,
         .make = make<NSWindowCloseAnimation>(),
         .handlers = [](P& w, Control& c) { w.mcloseAnimation = &as<NSWindowCloseAnimation>(c); }},
        {.name = "TWWC", .hasFrame = false,
         .make = make<TWWallpaperConcealer>(),
         .handlers = [](P& w, Control& c) { w.mTWWC = &as<TWWallpaperConcealer>(c); }},
    };
    // The handlers that run here fill the window's control pointers, so nothing above this call
    // may use them.
    kx::ui::table::Builder<P>(*this, "packageTools").buildAll(rows);

    // The installed-copies query and the installer's start, neither a control.
    mSpotlightQuery1 = std::make_unique<kx::system::MetadataQuery>();
    // The callbacks capture the window without keeping it alive; the destructor clears them for
    // that reason.
    mSpotlightQuery1->changed = [this](const QList<kx::system::MetadataItem>& added,
                                       const QList<kx::system::MetadataItem>& changed,
                                       const QList<kx::system::MetadataItem>& removed) {
        SpotlightQuery1_Changed(added, changed, removed);
    };
    mSpotlightQuery1->completed = [this] { SpotlightQuery1_Completed(); };

    mdelayedInstaller = std::make_unique<kx::Timer>();
    mdelayedInstaller->setPeriod(16);
    mdelayedInstaller->setAction([this] { delayedInstaller_Action(); });
}

void packageTools::AddMenuHandlers()
{
    menuHandlers().add(QStringLiteral("FileClose"), [this](kx::ui::MenuItem&) { return _FileClose_Action(); });
}

bool packageTools::_FileClose_Action()
{
    Close();
    return true;
}

// ---- opening and painting ----

void packageTools::pageSwitcher_Open()
{
    // Segment 2 is the Result page with the log viewer. It starts disabled, so a click cannot lead
    // there until other code enables it.
    mpageSwitcher->setSegmentEnabled(2, false);
}

void packageTools::Event_Open()
{
    // The native window's animation behaviour: the document window's, or none.
    manimationBehavior = Tarnkit::animationUse() ? 3 : 2;
    // The toolbar may have no native counterpart, and then the switcher is not moved into it. The
    // view goes to index 1, so at least two items must exist; with a count of 1 only index 0 is
    // there.
    if (kx::ui::NativeToolbar* toolbar = mpackageToolsToolbar1->nativeToolbar()) {
        toolbar->setDisplayMode(kx::ui::NativeToolbar::IconOnly);
        if (toolbar->count() > 1)
            AppKit::NSToolbar_setNSView(mpackageToolsToolbar1->handle(), mpageSwitcher->handle(), 1);
    }
    mrowIconFolder = Tarnkit::radoPictureFromNSImage(AppKit::NSImage_withName(QStringLiteral("NSImageNameFolder")), 16,
                                                     16, 1.0, true);
    // The icon cache starts empty with each opening, so icons are asked for afresh.
    mfileIcons.clear();
    // A log handed over by setLog before the opening is kept; only a window without one makes its
    // own.
    if (!mlog)
        mlog = std::make_shared<windowLog>();
    const QString trash = sharedStrings::kCaptionTrash();
    // The caption is read, changed and written back. A second opening finds no mark left and so
    // leaves the text as it is.
    mtrashInstalledCopies->setCaption(
        Tarnkit::replaceMultiple(mtrashInstalledCopies->caption(), kx::Pair(QStringLiteral("<trash/>"), trash)));
    minstalledCopiesTitle->setText(Tarnkit::replaceMultiple(minstalledCopiesTitle->text(),
                                                            kx::Pair(QStringLiteral("<trash/>"), trash),
                                                            kx::Pair(QStringLiteral("<diskName/>"), kx::system::startupDiskName())));
    kx::ui::Window::Event_Open();
}

void packageTools::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    // The theme colours are shared and refreshed only on demand, so this has to come before
    // anything is drawn with them.
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    // The pinstripes are the background and go first; what the base class paints then lies over
    // them.
    if (Tarnkit::pinstripesShouldDraw)
        Tarnkit::pinstripesForContentDraw(*this, g, 0);
    kx::ui::Window::Event_Paint(g, areas);
}

void packageTools::setLog(windowLog* log)
{
    // Null is ignored and the present log stays. The log must already be owned by a shared_ptr,
    // because shared_from_this throws otherwise; the window then shares that ownership.
    if (log)
        mlog = log->shared_from_this();
}

void packageTools::show()
{
    Show();
}

// ---- inspection ----

void packageTools::installerPackage(const kx::FileItem& package)
{
    // The steps below run pkgutil twice and stapler at most once, each to its end, so the call
    // returns only when the page is filled. The labels must exist by then, and label 3 also
    // carries the signature text from step to step.
    minstallerPackage = package;
    fileInfo(0).setText(dateAndLongTime(package.creationDate()));
    fileInfo(1).setText(dateAndLongTime(package.modificationDate()));
    // A negative length is raised to 0 before the cast, since -1 as an unsigned 64-bit number
    // would show as an enormous size.
    fileInfo(2).setText(Tarnkit::formatBytes(quint64(std::max<qint64>(0, package.length())), QStringLiteral(".00")));

    const QString path = package.nativePath();
    const kx::ShellResult signature = runTool(QStringLiteral("pkgutil"), {QStringLiteral("--check-signature"), path});
    QString signatureText;
    bool found = false;
    for (const QString& line : signature.output.split(u'\n')) {
        if (!found) {
            const QString trimmed = line.trimmed();
            // The entry numbered 1 is the signing certificate itself, at the head of the chain.
            // Its number is cut off, so "1. Developer ID Installer: Example" leaves "Developer ID
            // Installer: Example".
            if (trimmed.startsWith(QLatin1String("1. "))) {
                signatureText = trimmed.mid(3);
                found = true;
            }
            continue;
        }
        // Exactly one more line is taken, the detail under the certificate's name, and the rest of
        // the chain is left out.
        signatureText += QLatin1Char('\n') + line.trimmed();
        break;
    }
    // The hash warning is about a signature: a package without one is told so,
    // and one pkgutil finds invalid or cannot open gets pkgutil's own words.
    // A chain pkgutil lists but does not vouch for (it exits non-zero: the
    // certificate has expired, or leads to no trusted root) is shown under
    // pkgutil's status, so the certificate's name never reads as a signature,
    // and no ticket is looked for.
    const QString status = statusLine(signature.output);
    const bool vouched = signature.exitCode == 0;
    // Without a certificate line the text comes from the first source that has one: "Not signed",
    // then pkgutil's status, then the first line of its errors. If it exits with 0 and prints no
    // status, the text stays empty.
    if (!found) {
        if (signature.output.contains(QLatin1String("Status: no signature")))
            signatureText = QStringLiteral("Not signed");
        else if (!status.isEmpty())
            signatureText = status;
        else if (signature.exitCode != 0)
            signatureText = firstLine(signature.errorOutput);
    } else if (!vouched && !status.isEmpty()) {
        // Only the first line of the collected text, the certificate's name, is kept under the
        // status; the detail line is dropped.
        signatureText = status + QLatin1Char('\n') + signatureText.section(u'\n', 0, 0);
    } else if (!signature.output.contains(QLatin1String("SHA1 Fingerprint"), Qt::CaseSensitive)) {
        signatureText += QStringLiteral("\n⚠️ Missing SHA1 hash, may fail on macOS 10.11 or below.");
    }
    fileInfo(3).setText(signatureText);
    // Both conditions are needed before a ticket is looked for: exit code 0 and a Developer ID
    // Installer certificate. The Notarized pair is built hidden and appears only here, with
    // stapler's exit code deciding between Yes and No.
    if (vouched && fileInfo(3).text().contains(QLatin1String("Developer ID Installer:"), Qt::CaseInsensitive)) {
        const kx::ShellResult stapled = runTool(QStringLiteral("stapler"), {QStringLiteral("validate"), path});
        fileInfo(4).setText(stapled.exitCode == 0 ? QStringLiteral("Yes") : QStringLiteral("No"));
        fileInfo(4).setVisible(true);
        tLabel(4).setVisible(true);
    }

    const kx::ShellResult listing = runTool(QStringLiteral("pkgutil"), {QStringLiteral("--payload-files"), path});
    // A package whose contents cannot be listed says so where the user looks,
    // not only in the detailed log.
    if (listing.exitCode != 0) {
        const QString why = firstLine(listing.errorOutput);
        // Both pkgutil runs can fail for the same reason, so the message is added only if the
        // label does not show it yet.
        if (!why.isEmpty() && !fileInfo(3).text().contains(why))
            fileInfo(3).setText(fileInfo(3).text().isEmpty() ? why : fileInfo(3).text() + QLatin1Char('\n') + why);
    }
    QSet<QString> folders;
    // Entries are appended to mfiles, so the folder pass below starts here and tests only those
    // that came from this listing.
    const qsizetype firstNew = mfiles.size();
    for (const QString& line : listing.output.split(u'\n')) {
        // Empty lines (a listing's end, or no listing at all) are skipped like ".".
        if (line == QLatin1String(".") || line.isEmpty())
            continue;
        // Cuts the leading "./". For "./Foo.app/Contents/Info.plist" the last slash of the rest is
        // at 16, which gives the parent "Foo.app/Contents" and the name "Info.plist". An entry at
        // the top has an empty parent.
        const QString entryPath = line.mid(2);
        // Set once, from the first entry listed, and kept from then on.
        if (mappname.isEmpty())
            mappname = entryPath;
        const qsizetype slash = entryPath.lastIndexOf(u'/');
        const QString name = slash < 0 ? entryPath : entryPath.mid(slash + 1);
        const QString parent = slash < 0 ? QString() : entryPath.left(slash);
        folders.insert(parent);
        mfiles.append({parent, name, false});
    }
    // The listing does not mark folders, so an entry counts as one when another names it as
    // parent. This needs a second pass, because children may be listed after their folder:
    // "Foo.app" plus "Contents" gives "Foo.app/Contents", which is in the set.
    for (qsizetype i = firstNew; i < mfiles.size(); ++i)
        mfiles[i].isFolder = folders.contains(mfiles[i].parent + QLatin1Char('/') + mfiles[i].name);
    if (!mfiles.isEmpty()) {
        const QString rootName = mfiles.first().name;
        mpackageContents->AddFolder(rootName);
        const int row = mpackageContents->lastAddedRowIndex();
        // A row's tag must equal the parent that its children carry, or expanding it finds
        // nothing. For a first entry at the top the name is the whole path, so the name serves as
        // the tag.
        mpackageContents->setRowTag(row, kx::Variant(rootName));
        mpackageContents->setRowPicture(row, iconForFileType(QStringLiteral("app")));
    }

    Tarnkit::NSDocument(*this, Tarnkit::NSDocument_createFromFolderItem(&package));
    setTitle(package.displayName());
    // Window subtitles exist from macOS 11 on, hence the test.
    if (Tarnkit::operatingSystemisAtLeastBigSur)
        setSubtitle(Tarnkit::UTIDescription(package));
}

// Scans the whole flat list and inserts the direct children below the row in listing order.
// Expanding row 0 with the tag "Foo.app" puts "Contents" at row 1, one level deeper, tagged
// "Foo.app/Contents" so that it can be expanded in turn.
void packageTools::packageContents_ExpandRow(int row)
{
    const QString tag = mpackageContents->rowTag(row).toString();
    const int depth = mpackageContents->rowDepth(row);
    int at = row + 1;
    for (const PayloadEntry& entry : mfiles) {
        if (entry.parent.compare(tag, Qt::CaseInsensitive) != 0)
            continue;
        if (entry.isFolder) {
            mpackageContents->InsertFolder(at, entry.name, depth + 1);
            mpackageContents->setRowPicture(at, mrowIconFolder);
        } else {
            mpackageContents->InsertRow(at, entry.name, depth + 1);
            mpackageContents->setRowPicture(at, fileIcon(entry.name));
        }
        mpackageContents->setRowTag(at, kx::Variant(entry.parent + QLatin1Char('/') + entry.name));
        // Moves on only after picture and tag are set for this row; without the step each child
        // would land above the one before it.
        ++at;
    }
}

std::shared_ptr<kx::ui::Picture> packageTools::fileIcon(const QString& name)
{
    QString extension = Tarnkit::nameExtension(name);
    // Names without an extension share the key "_", which is also the type the workspace is asked
    // about.
    if (extension.isEmpty())
        extension = QStringLiteral("_");
    if (const auto it = mfileIcons.constFind(extension); it != mfileIcons.constEnd())
        return it.value();
    std::shared_ptr<kx::ui::Picture> icon = iconForFileType(extension);
    // Stored whatever the answer was, so the workspace is asked once for each extension until
    // Event_Open clears the cache.
    mfileIcons.insert(extension, icon);
    return icon;
}

void packageTools::pageSwitcher_Action(int segment)
{
    // Segment and page numbers are the same, 0 to 2. Work tied to a page change belongs in
    // PagePanel1_Change, which is attached to the panel's own event.
    mPagePanel1->setValue(segment);
}
