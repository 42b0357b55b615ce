// The help viewer window: its controls and events, book and page loading, and
// the shared entry points.
#include "app/tools/help-viewer/TWHelpViewer.h"

#include "app/tools/help-viewer/TWHelpViewToolbar.h"

#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/AppKitModule.h"

#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/ManagedMenus.h"
#include "app/core/kit/MenuLooks.h"
#include "app/core/kit/PopupMenuHelpers.h"
#include "app/core/kit/WebPages.h"

#include "shared/bridge/Bundle.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/HelpManager.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/SupportReports.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/core/LocalizedText.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/Workspace.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/SearchField.h"
#include "platform/ui/controls/SegmentedButton.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/NativeToolbar.h"
#include "platform/ui/menus/ToolbarItem.h"
#include "platform/ui/web/HTMLViewer.h"
#include "platform/ui/windows/Screens.h"

#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace {

// The viewer that the static entry points reuse. The reference is weak, so it does not keep a
// window alive; read it through current(), which also rules out a closed one.
std::weak_ptr<TWHelpViewer> currentHelpViewerRef;

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// An item's path with the first occurrence of the main bundle's resource path removed.
QString relativeToResources(const kx::FileItem& item)
{
    QString path = item.nativePath();
    const QString resources = Foundation::Bundle::mainBundle()->resourcePath();
    // With resources at /A/Resources, the path /A/Resources/Guide.help becomes /Guide.help. A path
    // that does not contain the resource folder is returned whole.
    const qsizetype at = resources.isEmpty() ? -1 : path.indexOf(resources);
    if (at >= 0)
        path.remove(at, resources.length());
    return path;
}

QString infoText(const kx::ns::Dictionary& info, const QString& key)
{
    return info.stringValueForKey(key);
}

// Whether the path, made canonical, stays under the folder.
bool staysInside(const QString& path, const kx::FileItem& folder)
{
    // The canonical form follows symbolic links and removes "..", so both sides are compared as
    // real places. It is empty when the folder does not exist, and then nothing counts as inside.
    const QString root = QDir::cleanPath(QFileInfo(folder.nativePath()).canonicalFilePath());
    if (root.isEmpty())
        return false;
    QFileInfo info(path);
    // A missing page is judged by its folder's canonical form plus its name.
    QString canonical = info.exists() ? info.canonicalFilePath() : QString();
    // A page that does not exist has no canonical form. Judging it by its folder lets loadPage
    // tell a missing page inside the book, which gets its own message, from a path that leads out.
    if (canonical.isEmpty()) {
        const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
        canonical = parent.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : parent + QLatin1Char('/') + info.fileName();
    }
    // The slash belongs to the test: without it, /help/en.lproj2/a.html would pass as being inside
    // /help/en.lproj.
    return canonical == root || canonical.startsWith(root + QLatin1Char('/'));
}

// A system image scaled and padded to 16 by 16; null when the system has none.
QImage paddedImage(kx::ns::Object* image)
{
    if (!image)
        return {};
    kx::ns::Object* padded = AppKit::NSImage_scaleAndPadToSize(image, 16, 16);
    return padded ? Tarnkit::imageOfHandle(kx::ns::handleOf(padded)) : QImage();
}

// The entry appended last gets the image, when there is one.
void setLastImage(kx::ui::MenuItem& root, kx::ns::Object* image)
{
    // Without an image, or when scaling gives none, the entry stays as plain text.
    kx::ns::Object* padded = image ? AppKit::NSImage_scaleAndPadToSize(image, 16, 16) : nullptr;
    if (padded)
        Tarnkit::NSImage(Tarnkit::lastItem(&root), kx::ns::handleOf(padded));
}

constexpr kx::LocalizedText pleaseContactVendor("TWHelpViewer.kErrorPleaseContactVendor",
                                                "Please contact the Application Vendor");

} // namespace

// When this is set and exists, it takes the place of the built-in book in showHelpHome and
// isHelpAvailable.
kx::FileItem TWHelpViewer::helpFolder;
// The text put in front of a page's path to form a sharing link. While it is empty, the action
// menu has no entry for copying links.
QString TWHelpViewer::sharingLinkHeader;

// Builds the controls and the toolbar but does not attach the toolbar yet; that happens in
// Event_Open. The size comes first because the control table is laid out for it: the search field
// ends at 270 + 120 = 390 of 400, and the page view covers the full 400 by 500.
TWHelpViewer::TWHelpViewer() : kx::ui::Window(kx::ui::Window::Type::Document)
{
    setTitle(QStringLiteral("Untitled"));
    setWidth(400);
    setHeight(500);
    setMinimumSize(400, 400);
    setMaximumSize(32000, 32000);
    setResizeable(true);
    setFullScreenButton(false);

    makeControls();

    TWHelpViewToolbar1 = std::make_unique<TWHelpViewToolbar>();
    // Attached before the toolbar is opened by Event_Open, so that toolbarOpened does not miss the
    // event and can put the controls in.
    TWHelpViewToolbar1->Open.attach([this](kx::ui::Toolbar&) { toolbarOpened(); });
    TWHelpViewToolbar1->Action.attach([this](kx::ui::Toolbar&, kx::ui::ToolbarButton& button) { toolbarAction(button); });
    menuHandlers().add(QStringLiteral("fileClose"), [this](kx::ui::MenuItem&) {
        Close();
        return true;
    });
}

// Defaulted here, where the toolbar class is complete, so that the pointer owning it can delete
// it.
TWHelpViewer::~TWHelpViewer() = default;

// Creates the controls from a table. Each row's handler function stores the control in its member
// and connects its events, so the members can be used only after buildAll has run. The lambdas
// hold a reference to the window and must not be called after it is gone.
void TWHelpViewer::makeControls()
{
    using H = TWHelpViewer;
    using kx::ui::Control;
    using namespace kx::ui::table;
    // The table's maker, not the window's own.
    using kx::ui::table::make;
    // The search field starts disabled and stays so until setLexicon receives a reader.
    const std::vector<Row> rows = {
        // The search field heads the window; the view fills the rest.
        {.name = "SearchField1", .left = 270, .top = 4, .width = 120, .height = 22, .lockLeft = false, .lockRight = true,
         .enabled = false,
         .make = make<kx::ui::SearchField>(),
         .settings = set<kx::ui::SearchField>([](kx::ui::SearchField& search) { search.setMaximumRecentSearches(0); }),
         .handlers = on<H, kx::ui::SearchField>([](H& w, kx::ui::SearchField& search) {
             w.SearchField1 = &search;
             search.Pressed.attach([&w](Control&) { w.searchPressed(); });
         })},
        // Back and forward: momentary segments, disabled until the history allows.
        {.name = "navButtons", .left = 8, .top = 3, .width = 50, .height = 24,
         .make = make<kx::ui::SegmentedButton>(),
         .settings = set<kx::ui::SegmentedButton>([](kx::ui::SegmentedButton& nav) {
             nav.AddSegment(QString(), 25);
             nav.AddSegment(QString(), 25);
             nav.setSelectionStyle(kx::ui::SegmentedControl::None);
             nav.setSegmentImage(0, paddedImage(AppKit::NSImage_withName(QStringLiteral("NSImageNameGoBackTemplate"))));
             nav.setSegmentImage(1, paddedImage(AppKit::NSImage_withName(QStringLiteral("NSImageNameGoForwardTemplate"))));
             nav.setSegmentEnabled(0, false);
             nav.setSegmentEnabled(1, false);
         }),
         .handlers = on<H, kx::ui::SegmentedButton>([](H& w, kx::ui::SegmentedButton& nav) {
             w.navButtons = &nav;
             // The modifier keys are read at the moment of the press and passed on as arguments,
             // so navButtonPressed decides from its parameters alone.
             nav.Pressed.attach([&w](Control&, int segment) {
                 w.navButtonPressed(segment, kx::ui::InputState::optionKey(), kx::ui::InputState::commandKey());
             });
         })},
        {.name = "actionButton", .left = 240, .top = 5, .width = 25, .height = 20, .lockLeft = false, .lockRight = true,
         .make = make<kx::ui::PushButton>(),
         .settings = set<kx::ui::PushButton>([](kx::ui::PushButton& action) {
             action.setCaption(QString());
             action.setShowsBorderOnlyWhileMouseInside(true);
         }),
         .handlers = on<H, kx::ui::PushButton>([](H& w, kx::ui::PushButton& action) {
             w.actionButton = &action;
             action.Action.attach([&w](Control&) { w.actionButtonPressed(); });
         })},
        {.name = "HTMLViewer1", .left = 0, .top = 0, .width = 400, .height = 500, .lockRight = true, .lockBottom = true,
         .make = make<kx::ui::HTMLViewer>(),
         // Help pages load nothing from the network; their web links open outside.
         .settings = set<kx::ui::HTMLViewer>([](kx::ui::HTMLViewer& viewer) { viewer.setLocalOnly(true); }),
         .handlers = on<H, kx::ui::HTMLViewer>([](H& w, kx::ui::HTMLViewer& viewer) {
             w.HTMLViewer1 = &viewer;
             viewer.CancelLoad.attach([&w](Control&, const QString& url) { return w.cancelLoad(url); });
             viewer.Error.attach([&w](Control&, int number, const QString& message) { w.loadError(number, message); });
             viewer.DocumentBegin.attach([&w](Control&, const QString& url) { w.documentBegin(url); });
             viewer.DocumentComplete.attach([&w](Control&, const QString& url) { w.documentComplete(url); });
             viewer.TitleChanged.attach([&w](Control&, const QString& title) { w.setTitle(title); });
         })},
    };
    kx::ui::table::Builder<H>(*this, "TWHelpViewer").buildAll(rows);
}

// ---- window ----

void TWHelpViewer::toolbarOpened()
{
    kx::ui::NativeToolbar* native = TWHelpViewToolbar1->nativeToolbar();
    // The highest index used below is 3, so fewer than four items means that the native toolbar
    // does not match the item table, and nothing is placed.
    if (!native || native->count() < 4)
        return;
    // The unified compact style shows the items' views without labels.
    native->setDisplayMode(kx::ui::NativeToolbar::IconOnly);
    // The index skips 1, which is the flexible space and takes no view.
    AppKit::NSToolbar_setNSView(TWHelpViewToolbar1->handle(), navButtons->handle(), 0);
    AppKit::NSToolbar_setNSView(TWHelpViewToolbar1->handle(), actionButton->handle(), 2);
    AppKit::NSToolbar_setNSView(TWHelpViewToolbar1->handle(), SearchField1->handle(), 3);
    // Marks back and forward as navigation, which lets the system place them at the leading edge
    // beside the title.
    native->itemAt(0)->setNavigational(true);
}

// Works as a switch between two pages: while the current URL is the file URL of the program's own
// executable it goes to the index page, and with any other URL it shows the diagnostic page. The
// index is loaded without force.
void TWHelpViewer::toolbarAction(kx::ui::ToolbarButton& button)
{
    if (button.name() != QLatin1String("info"))
        return;
    Tarnkit::log(QStringLiteral("TWHelpViewer.TWHelpViewToolbar1.Action ") + quoted(currentURL) + QLatin1Char('.'));
    if (currentURL == QUrl::fromLocalFile(Foundation::Bundle::mainBundle()->executablePath()).toString())
        loadPage(indexPageName, false);
    else
        displayDiagnosticPage();
}

QString TWHelpViewer::kErrorPleaseContactVendor(const QString& language)
{
    return pleaseContactVendor.text(language);
}

// Finishes what needs the native window: the look, the toolbar and the frame. It also registers
// the window as the current viewer, for which a shared_ptr must already own it, as make()
// arranges.
void TWHelpViewer::Event_Open()
{
    setToolbarStyle(4);
    setTitlebarAppearsTransparent(true);
    // The first of the alternating row colours becomes the background. If the list is missing,
    // empty or of another type, the window keeps the background it has.
    if (kx::ns::Object* colours = AppKit::NSColor_alternatingContentBackgroundColors()) {
        if (auto* list = dynamic_cast<kx::ns::Array*>(colours); list && list->count() > 0)
            setBackgroundColor(Tarnkit::radoColorFromNSColor(list->objectAtIndex(0).get()));
    }
    // The action image is a template: drawn in the button's text colour.
    const QImage action = paddedImage(AppKit::NSImage_withName(QStringLiteral("NSImageNameActionTemplate")));
    if (!action.isNull())
        actionButton->setImage(QIcon(QPixmap::fromImage(
            Tarnkit::colorizeImage(action, actionButton->widget()->palette().color(QPalette::ButtonText)))));
    // Back and forward as separated segments.
    kx::ns::sendMessage(navButtons->handle(), "setSegmentStyle:", {8});
    // Attaching opens the toolbar, whose handler then moves the controls into it, so this must
    // come after makeControls.
    if (!TWHelpViewToolbar1->isAttached())
        TWHelpViewToolbar1->attach(*this);
    // These are the defaults for a first opening. They come before the saved frame is read, so
    // that a stored size replaces them and not the reverse.
    setWidth(500);
    setMinimumSize(500, 400);
    // Holding the option key while the window opens leaves the stored frame unused, a way back
    // from an unsuitable position.
    if (!kx::ui::InputState::optionKey())
        setFrameUsingName();
    currentHelpViewerRef = std::static_pointer_cast<TWHelpViewer>(shared_from_this());
    kx::ui::Window::Event_Open();
}

void TWHelpViewer::Event_Close()
{
    // Cleared before the window closes, so that an entry point called meanwhile makes a new viewer
    // and does not pick up this one.
    currentHelpViewerRef.reset();
    saveFrameUsingName();
    kx::ui::Window::Event_Close();
}

namespace {
// Both the writer and the reader of the frame use this key, so a change to it drops the positions
// already stored.
const QString kFrameKey = QStringLiteral("NSWindow Frame TWHelpViewer");
}

// Stores left, top, width and height as four numbers with single spaces between them, for example
// "100 80 500 640". setFrameUsingName splits at the spaces and expects exactly this form.
void TWHelpViewer::saveFrameUsingName() const
{
    const QRectF frame = frameRect();
    (void)kx::ns::UserDefaults::standard().setString(QStringLiteral("%1 %2 %3 %4")
                                                         .arg(frame.left())
                                                         .arg(frame.top())
                                                         .arg(frame.width())
                                                         .arg(frame.height()),
                                                     kFrameKey);
}

// Puts the stored frame back and fits it to the screen. False means that nothing usable was stored
// and the window was left as it was; true means that it was placed, if need be in the centre.
bool TWHelpViewer::setFrameUsingName()
{
    const QStringList parts = kx::ns::UserDefaults::standard().stringForKey(kFrameKey).split(QLatin1Char(' '));
    // A missing entry gives an empty string, which splits into one empty part and is turned away
    // here like any other wrong count.
    if (parts.size() != 4)
        return false;
    QList<double> values;
    for (const QString& part : parts) {
        bool ok = false;
        values << part.toDouble(&ok);
        if (!ok)
            return false;
    }
    QRectF frame(values[0], values[1], values[2], values[3]);
    // Checked before the frame is applied, so that a damaged entry cannot leave a window without a
    // visible area.
    if (frame.width() <= 0 || frame.height() <= 0)
        return false;
    setFrameRect(frame);
    const int index = kx::ui::Screens::indexFor(frame.toAlignedRect());
    // The frame lies on no present screen, as after a monitor was unplugged, so the window keeps
    // its stored size but moves to the centre.
    if (index < 0) {
        Center();
        return true;
    }
    const QRect visible = kx::ui::Screens::at(index).availableFrame;
    // The height of the title bar and toolbar, which the content height leaves out. With 800
    // available and 50 for these bars, a content height of 900 is cut to 750, so the whole window
    // fits.
    const double chrome = frameRect().height() - contentRect().height();
    if (height() + chrome > visible.height())
        setHeight(int(visible.height() - chrome));
    if (width() > visible.width())
        setWidth(visible.width());
    return true;
}

bool TWHelpViewer::Event_KeyDown(const QString& key)
{
    // Character 27 is the Escape key.
    if (key == QString(QChar(27))) {
        Close();
        return true;
    }
    // The keys zoom the text, while the action menu changes the zoom of the whole page. Without
    // the command key both characters fall through to false.
    if ((key == QLatin1String("=") || key == QLatin1String("-")) && kx::ui::InputState::commandKey()) {
        if (key == QLatin1String("="))
            HTMLViewer1->ZoomTextIn();
        else
            HTMLViewer1->ZoomTextOut();
        return true;
    }
    return false;
}

// Decides where an address goes. Web addresses and x-apple links are opened by the system,
// reportError links become an email to the vendor, and both give true so that the view does not
// load them. Anything else gives false and is remembered as the current URL.
bool TWHelpViewer::cancelLoad(const QString& url)
{
    if (Tarnkit::useDetailedLogging)
        Tarnkit::log(QStringLiteral("TWHelpViewer.HTMLViewer1.CancelLoad ") + url);
    if (url.startsWith(QLatin1String("https://")) || url.startsWith(QLatin1String("http://"))
        || url.startsWith(QLatin1String("x-apple."))) {
        (void)kx::system::workspace::open(url);
        return true;
    }
    // The prefix with its colon has 12 characters, so the text after it is the report. It arrives
    // percent-encoded, as part of a URL, and is decoded before it goes into the email.
    if (url.startsWith(QLatin1String("reportError:"))) {
        const QString report = QUrl::fromPercentEncoding(url.mid(12).toUtf8());
        Tarnkit::createEmailToVendor(QStringLiteral("HelpViewer error"), report, Tarnkit::infoPublisherSupportEmail(),
                                     true, true);
        return true;
    }
    currentURL = url;
    return false;
}

void TWHelpViewer::loadError(int number, const QString& message)
{
    QString name = currentURL;
    if (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    // For a file URL this number is written to the log and the page on view stays. Other errors
    // replace the page with an error page.
    if (number == -999 && currentURL.startsWith(QLatin1String("file://"))) {
        QString text = message;
        if (!kx::FileItem::fromURL(currentURL).exists())
            text = QStringLiteral("The file cannot be found.");
        Tarnkit::log(QStringLiteral("TWHelpViewer.HTMLViewer1.Error ignored error ") + QString::number(number)
                     + QStringLiteral(" - ") + text + QStringLiteral(". URL: ") + currentURL);
        return;
    }
    displayError(QStringLiteral("Error displaying ") + quoted(name) + QLatin1Char('.'),
                 QString::number(number) + QStringLiteral(" - ") + message + QStringLiteral(". URL: ") + currentURL);
}

void TWHelpViewer::documentBegin(const QString& url)
{
    // Set again when the document begins, because a page can also arrive through back and forward,
    // and loadPage compares against this value.
    currentURL = url;
    updateNavButtons();
}

void TWHelpViewer::documentComplete(const QString&)
{
    // The anchor had to wait for this moment, since the page has no place to scroll to before it
    // is loaded. It is cleared so that the next page does not jump to it as well.
    if (!anchorToShow.isEmpty()) {
        scrollToAnchor(anchorToShow);
        anchorToShow.clear();
    }
    updateNavButtons();
}

// An emptied search field leaves the results: it returns to the page before, or loads the index
// afresh when there is no history.
void TWHelpViewer::searchPressed()
{
    const QString text = SearchField1->text();
    if (!text.isEmpty()) {
        searchKeywords(text);
        return;
    }
    if (HTMLViewer1->CanGoBack())
        HTMLViewer1->GoBack();
    else
        loadPage(indexPageName, true);
}

// Called when a document begins and again when it completes, so that the buttons follow the view's
// history.
void TWHelpViewer::updateNavButtons()
{
    navButtons->setSegmentEnabled(0, HTMLViewer1->CanGoBack());
    navButtons->setSegmentEnabled(1, HTMLViewer1->CanGoForward());
}

// The order of the tests matters: option with command must be tried before option alone, which
// would otherwise take both cases. Plain presses move through the history, and the modifiers have
// no effect on forward.
void TWHelpViewer::navButtonPressed(int segment, bool option, bool command)
{
    if (segment == 0 && option && command)
        displayDiagnosticPage();
    else if (segment == 0 && option)
        loadPage(indexPageName, false);
    else if (segment == 0)
        HTMLViewer1->GoBack();
    else if (segment == 1)
        HTMLViewer1->GoForward();
}

// Takes ownership of the reader and replaces the one before it. Null is allowed and means a book
// without a search index: the field is disabled, so a reader from an earlier book cannot answer
// for the new one.
void TWHelpViewer::setLexicon(std::unique_ptr<TWLexiconReader> reader)
{
    mlexicon = std::move(reader);
    SearchField1->setEnabled(mlexicon != nullptr);
    SearchField1->setHelpTag(mlexicon ? QStringLiteral("Search Help") : QStringLiteral("Help searching unable at this time"));
}

// Builds the menu anew at each press, so a change of sharingLinkHeader shows the next time.
// setLastImage works on the entry added last and must directly follow its append. The tags are the
// contract with actionMenuChosen.
std::shared_ptr<kx::ui::MenuItem> TWHelpViewer::actionMenu() const
{
    auto root = std::make_shared<kx::ui::MenuItem>();
    const auto named = [](const char* name) { return AppKit::NSImage_withName(QString::fromLatin1(name)); };
    root->append(QStringLiteral("Zoom In"), QStringLiteral("zin"));
    setLastImage(*root, named("NSTextBigger"));
    root->append(QStringLiteral("Zoom Out"), QStringLiteral("zot"));
    setLastImage(*root, named("NSTextSmaller"));
    root->append(QStringLiteral("-"));
    root->append(QStringLiteral("Home"), QStringLiteral("home"));
    setLastImage(*root, named("NSImageNameHomeTemplate"));
    if (!sharingLinkHeader.isEmpty()) {
        root->append(QStringLiteral("-"));
        root->append(QStringLiteral("Copy Sharing Link"), QStringLiteral("copy"));
        setLastImage(*root, AppKit::NSImage_withSymbolNameAndFallBack(QStringLiteral("doc.on.doc"), QStringLiteral("Copy"),
                                                                      QStringLiteral("NSImageNameShareTemplate")));
    }
    root->append(QStringLiteral("-"));
    root->append(QStringLiteral("Help Info"), QStringLiteral("hbi"));
    setLastImage(*root, AppKit::NSImage_withSymbolNameAndFallBack(QStringLiteral("info.circle"), QStringLiteral("Info"),
                                                                  QStringLiteral("NSGetInfoOutline")));
    return root;
}

void TWHelpViewer::actionButtonPressed()
{
    std::shared_ptr<kx::ui::MenuItem> menu = actionMenu();
    // The chosen entry is part of the menu tree, so the tree is held in a local until its tag has
    // been read. Null means that the menu was closed without a choice.
    if (kx::ui::MenuItem* chosen = Tarnkit::popUpWithinView(*menu, 0, -8, *actionButton, -1))
        actionMenuChosen(chosen->Tag().toString());
}

void TWHelpViewer::actionMenuChosen(const QString& tag)
{
    // Each step changes the zoom by 0.2, so a page at 1.0 goes to 1.2 or 0.8.
    if (tag == QLatin1String("zin"))
        HTMLViewer1->setPageZoom(HTMLViewer1->pageZoom() + 0.2);
    else if (tag == QLatin1String("zot"))
        HTMLViewer1->setPageZoom(HTMLViewer1->pageZoom() - 0.2);
    else if (tag == QLatin1String("home"))
        loadPage(indexPageName, true);
    else if (tag == QLatin1String("hbi"))
        displayDiagnosticPage();
    else if (tag == QLatin1String("copy")) {
        // An empty link leaves the clipboard as it was, so the user's earlier copy is not lost.
        const QString link = sharingLink();
        if (!link.isEmpty())
            QGuiApplication::clipboard()->setText(link);
    }
}

QString TWHelpViewer::sharingLink() const
{
    if (sharingLinkHeader.isEmpty() || localizedContent.isNull())
        return {};
    // Cut by the folder URL's length, not tested to begin the page's URL.
    const QString folderURL = QUrl::fromLocalFile(localizedContent.nativePath() + QLatin1Char('/')).toString();
    // For the page a/b.html in the content folder this leaves "a/b.html". The encoding below turns
    // the slash into %2F as well, so the link ends in "a%2Fb.html", and whoever reads it must
    // decode it.
    const QString path = currentURL.mid(folderURL.length());
    return sharingLinkHeader + QString::fromLatin1(QUrl::toPercentEncoding(path));
}

// ---- book and pages ----

kx::FileItem TWHelpViewer::builtInHelpBook(QString& error)
{
    Foundation::Bundle* bundle = Foundation::Bundle::mainBundle();
    const QString folder = bundle->infoDictionary()->stringValueForKey(QStringLiteral("CFBundleHelpBookFolder"));
    if (folder.isEmpty()) {
        error = QStringLiteral("No CFBundleHelpBookFolder in the \"Info.plist\" file of the application.");
        return {};
    }
    const QString name = Tarnkit::nameWithoutExtension(folder);
    QString extension = Tarnkit::nameExtension(folder);
    // The extension may be left out in the property list: "Guide" and "Guide.help" both lead to
    // Guide.help.
    if (extension.isEmpty())
        extension = QStringLiteral("help");
    const kx::FileItem item(bundle->resourcePath() + QLatin1Char('/') + name + QLatin1Char('.') + extension);
    if (bundle->resourcePath().isEmpty() || !item.exists()) {
        error = QStringLiteral("Unable to find the help book \"") + name + QLatin1Char('.') + extension
                + QStringLiteral("\" in the application bundle.");
        return {};
    }
    return kx::FileItem::resolvingAlias(item.nativePath());
}

// Reads the language from the environment, where LC_ALL outranks LANG, and gives it in the form
// that the folder names use.
QString TWHelpViewer::currentLocaleIdentifier()
{
    QString value = qEnvironmentVariable("LC_ALL");
    if (value.isEmpty())
        value = qEnvironmentVariable("LANG");
    // Cuts the character set and the variant: "de_DE.UTF-8" becomes "de_DE". It must come before
    // the test below, so that "C.UTF-8" is also recognised as "C" and becomes "en_US".
    const qsizetype cut = value.indexOf(QRegularExpression(QStringLiteral("[.@]")));
    if (cut >= 0)
        value.truncate(cut);
    if (value.isEmpty() || value == QLatin1String("C") || value == QLatin1String("POSIX"))
        value = QStringLiteral("en_US");
    return value;
}

// Opens a help book in steps: its property list, the index page name, the title, the language
// folder, the index page and last the search index. Each failure is shown as a page in the viewer
// and ends the method, and what was set before it stays set.
void TWHelpViewer::loadHelpBook(const kx::FileItem& folder)
{
    if (!folder.exists()) {
        displayError(QStringLiteral("The help book doesn't exist at ") + quoted(relativeToResources(folder)) + QLatin1Char('.'), {});
        return;
    }
    if (!folder.isFolder()) {
        displayError(QStringLiteral("The help book is not a folder ") + quoted(relativeToResources(folder)) + QLatin1Char('.'), {});
        return;
    }
    // Remembered as the folder that pages may read from; loadPage passes it on, so it must be set
    // before the first page loads.
    book = folder;
    const kx::FileItem plist = folder.child(QStringLiteral("Contents")).child(QStringLiteral("Info.plist"));
    if (!plist.exists()) {
        displayError(QStringLiteral("The Help Book is missing it's \"Info.plist\" file"),
                     QStringLiteral("The file was not found at ") + quoted(relativeToResources(plist)) + QLatin1Char('.'));
        return;
    }
    auto read = kx::ns::PropertyListFile::readDictionary(plist.nativePath());
    if (!read) {
        displayError(QStringLiteral("Unable to read the Help Book contents"),
                     read.error() ? read.error()->localizedDescription() : QString());
        return;
    }
    const kx::ns::Dictionary& info = *read.value();
    // The page's path inside the language folder, not inside the book. Home, the empty search and
    // the base of generated pages use it too.
    indexPageName = infoText(info, QStringLiteral("HPDBookAccessPath"));
    if (indexPageName.isEmpty()) {
        displayError(QStringLiteral("HPDBookAccessPath is NIL"),
                     QStringLiteral("The value for \"HPDBookAccessPath\" is \" in the plist file \"Contents/Info.plist\"."));
        return;
    }
    setTitle(infoText(info, QStringLiteral("HPDBookTitle")));

    const kx::FileItem resources = folder.child(QStringLiteral("Contents")).child(QStringLiteral("Resources"));
    if (!resources.exists()) {
        displayError(QStringLiteral("There are no \"Resources\" for this helpBook"),
                     QStringLiteral("No Resources found at ") + quoted(folder.nativePath()) + QLatin1Char('.'));
        return;
    }
    if (!resources.isFolder()) {
        displayError(QStringLiteral("\"Resources\" should be a folder and not a ") + quoted(Tarnkit::UTIDescription(resources))
                         + QStringLiteral(" file."),
                     {});
        return;
    }

    const QString locale = currentLocaleIdentifier();
    const QString region = Foundation::Bundle::mainBundle()->infoDictionary()->stringValueForKey(
        QStringLiteral("CFBundleDevelopmentRegion"));
    // Tries the closest language first. For "de_DE" it looks for de_DE.lproj, then de.lproj, then
    // the application's development region, and at last takes the first .lproj entry it meets in
    // the folder.
    localizedContent = resources.child(locale + QStringLiteral(".lproj"));
    if (!localizedContent.exists())
        localizedContent = resources.child(locale.left(2) + QStringLiteral(".lproj"));
    if (!localizedContent.exists() && !region.isEmpty())
        localizedContent = resources.child(region + QStringLiteral(".lproj"));
    if (!localizedContent.exists()) {
        for (const kx::FileItem& entry : resources.children()) {
            if (entry.name().endsWith(QLatin1String(".lproj"), Qt::CaseInsensitive)) {
                // An entry found by listing may be an alias, so it is resolved to the folder it
                // stands for.
                localizedContent = kx::FileItem::resolvingAlias(entry.nativePath());
                break;
            }
        }
    }
    if (!localizedContent.exists()) {
        displayError(QStringLiteral("Help Book content not found for ") + quoted(locale) + QStringLiteral(", nor a default value either."),
                     QStringLiteral("We even checked for ") + quoted(region)
                         + QStringLiteral(" and manually tried to load the first language we could find."));
        return;
    }
    if (!localizedContent.isFolder()) {
        displayError(QStringLiteral("Help Book content ") + quoted(localizedContent.displayName())
                         + QStringLiteral(" should be a folder and not a ") + Tarnkit::UTIDescription(localizedContent)
                         + QStringLiteral("\" file"),
                     {});
        return;
    }

    // Needs localizedContent and book from above. It comes before the search index is read,
    // because a book without one is still readable.
    loadPage(indexPageName, false);

    QString reason;
    auto reader = TWLexiconReader::createReaderWithFile(localizedContent.child(QStringLiteral("TWHelpViewer.tlex")), reason);
    // A missing index is no error for the reader of the book: the reason goes to the log, and the
    // null reader below switches the search field off.
    if (!reader)
        Tarnkit::log(QStringLiteral("TWHelpViewer.loadHelpBook failed to load search keys: ") + reason);
    setLexicon(std::move(reader));
}

// Shows a help book or a plain folder of pages, told apart by the extension "help". The checks run
// before any viewer is made, so a refused folder opens no window and its reason appears in a
// message box.
void TWHelpViewer::showFolder(const kx::FileItem& folder)
{
    auto fail = [&](const QString& message, const QString& explanation) {
        Tarnkit::msgBoxError(message, explanation, QStringLiteral("TWHelpViewer.showFolder"), folder);
    };
    if (!folder.exists())
        return fail(folder.displayName() + QStringLiteral(" doesn't exist"), QStringLiteral("Please check and try again."));
    if (!folder.isFolder())
        return fail(folder.displayName() + QStringLiteral(" is not a folder"),
                    QStringLiteral("Please use folders with TWHelpViewer.showFolder"));
    if (!folder.isReadable())
        return fail(QStringLiteral("Security error prevents help from being shown"),
                    Tarnkit::infoLocalizedAppName() + QStringLiteral(" does not have permission to show the help folder \"")
                        + folder.name()
                        + QStringLiteral("\".This may be a simple permissions error on the folder, or it maybe because of the App "
                                         "Sandbox or even Apple's latest round of \"Security\" innovations. Please check with ")
                        + Tarnkit::infoPublisherName() + QStringLiteral(" for assistance."));
    if (Tarnkit::sameText(Tarnkit::nameExtension(folder), QStringLiteral("help"))) {
        // An open viewer is reused, so its window changes to the new book and no second one
        // appears.
        std::shared_ptr<TWHelpViewer> viewer = current();
        if (!viewer)
            viewer = make();
        viewer->loadHelpBook(folder);
        Tarnkit::showWhenReady(*viewer);
        return;
    }
    const QStringList names{QStringLiteral("index.html"), QStringLiteral("index.htm"), QStringLiteral("contents.html"),
                            QStringLiteral("contents.htm")};
    QString index;
    // The order of the names is their rank: with both index.html and contents.html present,
    // index.html is taken.
    for (const QString& name : names) {
        if (folder.child(name).exists()) {
            index = name;
            break;
        }
    }
    if (index.isEmpty())
        return fail(QStringLiteral("Can't find an index page for \"") + folder.displayName() + QStringLiteral("\"."),
                    QStringLiteral("Please make sure that there is a page in the root with one of the following names ")
                        + names.join(QStringLiteral(", ")));
    std::shared_ptr<TWHelpViewer> viewer = current();
    if (!viewer)
        viewer = make();
    // loadPage resolves the page against this folder, so both fields must be set before it is
    // called.
    viewer->localizedContent = folder;
    viewer->indexPageName = index;
    // A plain folder reads only under itself, not under an earlier book.
    viewer->book = kx::FileItem();
    QString reason;
    auto reader = TWLexiconReader::createReaderWithFile(folder.child(QStringLiteral("TWHelpViewer.tlex")), reason);
    if (!reader)
        Tarnkit::log(QStringLiteral("TWHelpViewer.showFolder failed to load search keys: ") + reason);
    viewer->setLexicon(std::move(reader));
    viewer->loadPage(index, false);
    Tarnkit::showWhenReady(*viewer);
}

// Loads a page by its path inside the content folder, with an optional anchor after "#". Without
// force, a page already on view is not loaded again, and only the anchor is followed.
void TWHelpViewer::loadPage(const QString& pageName, bool forceReload)
{
    QString path = pageName;
    QString anchor;
    // Splits at the first "#": "a/b.html#top" gives the path "a/b.html" and the anchor "top". An
    // anchor alone leaves an empty path, which is refused below.
    const qsizetype hash = path.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        anchor = path.mid(hash + 1);
        path.truncate(hash);
    }
    if (localizedContent.isNull()) {
        Tarnkit::log(QStringLiteral("TWHelpViewer.loadPage no content folder for ") + pageName);
        return;
    }
    const QString full = localizedContent.nativePath() + QLatin1Char('/') + path;
    // A path that leaves the content folder ("..", an absolute path, a link
    // out) never loads: page paths come from links and error records.
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || !staysInside(full, localizedContent)) {
        displayError(QStringLiteral("Unable to display ") + quoted(path), QStringLiteral("The path ") + quoted(full)
                                                                               + QStringLiteral(" was invalid"));
        return;
    }
    const kx::FileItem item = kx::FileItem::resolvingAlias(full);
    if (!item.exists()) {
        // Shortens the folder for the message by everything above the content folder: for
        // /B/Resources/en.lproj/sub it shows "en.lproj/sub".
        QString folderPath = item.parent().nativePath();
        const QString prefix = localizedContent.parent().nativePath() + QLatin1Char('/');
        const qsizetype at = folderPath.indexOf(prefix);
        if (at >= 0)
            folderPath.remove(at, prefix.length());
        displayError(QStringLiteral("Unable to display ") + quoted(item.name()),
                     QStringLiteral("The file ") + quoted(item.name()) + QStringLiteral(" doesn't exist in the folder ")
                         + quoted(folderPath + QLatin1Char('/')) + QLatin1Char('.'));
        return;
    }
    // Here the anchor is scrolled to at once. No load will follow, so documentComplete would not
    // come to do it.
    if (!forceReload && currentURL == QUrl::fromLocalFile(item.nativePath()).toString()) {
        if (!anchor.isEmpty())
            scrollToAnchor(anchor);
        return;
    }
    // Kept for documentComplete, which scrolls when the page has arrived.
    if (!anchor.isEmpty())
        anchorToShow = anchor;
    // The view may read the whole book, so pages can use images and styles beside the language
    // folder. A plain folder has no book, and reading is then limited to the content folder.
    Tarnkit::loadPageWithAccessToFolder(*HTMLViewer1, item, book.isNull() ? localizedContent : book);
}

// The anchor is written as a JSON array of one string and the brackets are cut off: "top" becomes
// ["#top"] and then "#top" with its quotes. JSON escapes quotes and backslashes, so the text
// arrives in the script unchanged.
void TWHelpViewer::scrollToAnchor(const QString& anchor)
{
    // The anchor as a script string literal: nothing in it ends the literal.
    const QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{QStringLiteral("#") + anchor})
                                                  .toJson(QJsonDocument::Compact))
                                .mid(1)
                                .chopped(1);
    // The script answers later, when the window may already be gone. The weak reference is tested
    // before the callback uses the window, and it does not keep the window alive.
    std::weak_ptr<kx::ui::Window> guard = weak_from_this();
    HTMLViewer1->evaluateJavaScript(QStringLiteral("location.hash = ") + literal + QLatin1Char(';'),
                                    [this, guard](const QVariant&, const kx::ns::Ref<kx::ns::Error>& error) {
                                        if (error && !guard.expired())
                                            displayError(QStringLiteral("Javascript Error"),
                                                         kx::ui::HTMLViewer::debugDescription(*error));
                                    });
}

// Replaces the page on view with an error page. It works without a book, because pageBase finds a
// base for that case as well.
void TWHelpViewer::displayError(const QString& message, const QString& explanation)
{
    HTMLViewer1->LoadPage(errorPageText(message, explanation, Tarnkit::infoPublisherName(), Tarnkit::infoPublisherSupportEmail()),
                          pageBase());
}

void TWHelpViewer::searchKeywords(const QString& text)
{
    // No reader means nothing to search, and the page on view stays.
    if (!mlexicon)
        return;
    HTMLViewer1->LoadPage(searchPageText(*mlexicon, text), pageBase());
}

kx::FileItem TWHelpViewer::pageBase() const
{
    // Nothing is written at the base; it only resolves the page's references
    // and opens its folder to the page. A temporary folder that cannot be
    // used keeps its own name, which leads nowhere, never an empty one that
    // would open the top of the file system to the page.
    if (localizedContent.isNull()) {
        const auto temporary = kx::system::openTemporaryFolder();
        return kx::FileItem((temporary ? temporary->path() : kx::system::temporaryFolderName())
                            + QStringLiteral("/dumbness.html"));
    }
    // Generated pages take the index page as their base, so a relative link in them leads to the
    // same place as it would from the index.
    return kx::FileItem(localizedContent.nativePath() + QLatin1Char('/') + indexPageName);
}

// ---- entry points ----

std::shared_ptr<TWHelpViewer> TWHelpViewer::current()
{
    // The weak reference can outlast the window's closing while someone else still holds the
    // viewer, so a closed one counts as none.
    auto viewer = currentHelpViewerRef.lock();
    return viewer && !viewer->isClosed() ? viewer : nullptr;
}

// Creates a viewer and opens it hidden, so that the caller can fill it before showing it. The
// caller must hold the result, since the reference stored here is weak.
std::shared_ptr<TWHelpViewer> TWHelpViewer::make()
{
    auto viewer = std::make_shared<TWHelpViewer>();
    viewer->openWithoutShowing();
    currentHelpViewerRef = viewer;
    return viewer;
}

// Opens a page by its path, first opening the help itself when no viewer is there.
void TWHelpViewer::showPage(const QString& path)
{
    if (!current())
        showHelpHome();
    // Asked again, because showHelpHome can end without a viewer: a refused folder gives just a
    // message box.
    std::shared_ptr<TWHelpViewer> viewer = current();
    if (!viewer) {
        Tarnkit::log(QStringLiteral("TWHelpViewer.showPage no viewer for ") + path);
        return;
    }
    viewer->loadPage(path, false);
    Tarnkit::showWhenReady(*viewer);
}

void TWHelpViewer::showHelpHome()
{
    if (!helpFolder.isNull() && helpFolder.exists())
        showFolder(helpFolder);
    else
        showBuiltInHelp();
}

void TWHelpViewer::showBuiltInHelp()
{
    // An open viewer is brought forward with the page it has, so the reader does not lose the
    // place.
    if (std::shared_ptr<TWHelpViewer> viewer = current()) {
        Tarnkit::showWhenReady(*viewer);
        return;
    }
    std::shared_ptr<TWHelpViewer> viewer = make();
    // Shown before the book is looked for, so that a missing book can be reported in the window
    // itself.
    Tarnkit::showWhenReady(*viewer);
    QString error;
    const kx::FileItem helpBook = builtInHelpBook(error);
    if (helpBook.isNull())
        viewer->displayError(error, {});
    else
        viewer->loadHelpBook(helpBook);
}

// Tests in the same order as showHelpHome. It asks whether the folder or book exists and does not
// look inside, so true does not promise a readable index page. The log entry gives the reason for
// false.
bool TWHelpViewer::isHelpAvailable()
{
    if (!helpFolder.isNull() && helpFolder.exists())
        return true;
    QString error;
    const kx::FileItem helpBook = builtInHelpBook(error);
    if (!helpBook.isNull() && helpBook.exists())
        return true;
    Tarnkit::log(QStringLiteral("TWHelpViewer.isHelpAvailable Unable to find help book: ") + error);
    return false;
}

void TWHelpViewer::setHelpMenuItem(kx::ui::MenuItem* item)
{
    if (!item)
        return;
    QString caption = Tarnkit::kMenuCaptionAppNameHelp();
    // The placeholder has 10 characters and gives way to the application's name: "<appName/> Help"
    // for an application called Foo becomes "Foo Help". A caption without it is used as it is.
    const qsizetype at = caption.indexOf(QLatin1String("<appName/>"));
    if (at >= 0)
        caption.replace(at, 10, Tarnkit::infoLocalizedAppName());
    item->setText(caption);
    item->setName(QStringLiteral("helpApplicationHelp"));
    item->setAutoEnable(true);
    // The handler captures nothing, so the menu item does not depend on a viewer being open.
    item->Action.attach([](kx::ui::MenuItem&) {
        showHelpHome();
        return true;
    });
}

void TWHelpViewer::closeHelpViewer()
{
    if (std::shared_ptr<TWHelpViewer> viewer = current())
        viewer->Close();
}

// ---- help anchors ----

namespace {

// Leads the system's requests for help anchors to this viewer in place of the system's own.
class ViewerHelpManager : public AppKit::HelpManager {
public:
    // The program has one help book, so the book's name picks nothing.
    void openHelpAnchor(const QString& anchor, const QString&) override { TWHelpViewer::showAnchor(anchor); }
};

} // namespace

kx::ns::Ref<kx::ns::Object> TWHelpViewer::helpManager()
{
    // The new object's first reference passes to the Ref, so no further release is needed for it.
    return kx::ns::Ref<kx::ns::Object>::adopt(new ViewerHelpManager);
}

// Finds the page that defines an anchor by searching the HTML files of the folder and its
// subfolders. The result is a path relative to the folder, the form that loadPage takes; an empty
// one means that no page holds the anchor.
QString TWHelpViewer::pageHoldingAnchor(const kx::FileItem& folder, const QString& anchor)
{
    if (folder.isNull() || anchor.isEmpty())
        return {};
    // Looks for a name or id attribute with the anchor as its whole value. The last part demands
    // the same quote that opened it, so "setup" matches id="setup" but not id="setup2". The anchor
    // is escaped, as it may contain characters with a meaning in patterns.
    const QRegularExpression holder(QStringLiteral("\\b(?:name|id)\\s*=\\s*([\"'])") + QRegularExpression::escape(anchor)
                                    + QStringLiteral("\\1"));
    QStringList pages;
    QDirIterator it(folder.nativePath(), {QStringLiteral("*.html"), QStringLiteral("*.htm")}, QDir::Files,
                    QDirIterator::Subdirectories);
    const QDir root(folder.nativePath());
    while (it.hasNext())
        pages << root.relativeFilePath(it.next());
    // The directory gives its files in no fixed order. Sorting makes the answer the same each time
    // when several pages hold the anchor.
    pages.sort();
    for (const QString& page : pages) {
        QFile file(root.filePath(page));
        // A page that cannot be opened is passed over and the search goes on with the next.
        if (file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(holder))
            return page;
    }
    return {};
}

void TWHelpViewer::showAnchor(const QString& anchor)
{
    if (!current())
        showHelpHome();
    std::shared_ptr<TWHelpViewer> viewer = current();
    // A viewer can be open without content, as when the book was not found and the window shows
    // just the error.
    if (!viewer || viewer->localizedContent.isNull()) {
        Tarnkit::log(QStringLiteral("TWHelpViewer.showAnchor no help content for ") + anchor);
        return;
    }
    // The name alone does not tell the page, so it is searched for here and then joined with "#",
    // which loadPage splits again.
    const QString page = pageHoldingAnchor(viewer->localizedContent, anchor);
    if (page.isEmpty())
        Tarnkit::log(QStringLiteral("TWHelpViewer.showAnchor no page holds the anchor ") + anchor);
    else
        viewer->loadPage(page + QLatin1Char('#') + anchor, false);
    // The window is shown even when no page holds the anchor, so the request still ends in the
    // help and not in silence.
    Tarnkit::showWhenReady(*viewer);
}
