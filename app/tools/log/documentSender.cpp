/*
 * Gathers the logs, settings and diagnostics of one open document into a zip archive and hands it
 * to the user's mail program, from a sheet with two pages. Opening the sheet gives it the editor
 * window and then the document, which fills the checklist; a row's tag, not its caption, later
 * decides what is collected. Next stages the checked material in a folder named by a fresh
 * identifier and zips it. With Apple Mail the archive goes to a compose service and the sheet
 * closes; otherwise, or with Option held, the second page offers it for dragging. The identifier,
 * staging folder and archive are kept as members, so collecting must come before mailing.
 */
#include "app/tools/log/documentSender.h"

#include "app/controls/chrome/TWWallpaperConcealer.h"
#include "app/controls/lists/TWListboxForAqua.h"
#include "app/controls/small/TWFileWell.h"
#include "app/controls/small/windowLog.h"
#include "app/core/kit/BackgroundDrawing.h"
#include "app/core/services/ShellSettings.h"
#include "app/core/kit/WindowRegistry.h"

#include "shared/bridge/Bundle.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/kit/ApplicationFolders.h"
#include "platform/system/StateRoot.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/AtomicSave.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/IOExceptionMessage.h"
#include "shared/kit/Identifiers.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/NativeWorkspace.h"
#include "shared/kit/PathTexts.h"
#include "shared/kit/SameFile.h"
#include "shared/kit/SupportReports.h"
#include "shared/kit/gui/FileClipboard.h"
#include "shared/signing/DocumentSigningAdapter.h"
#include "shared/signing/signingTools.h"

#include "platform/core/CLocale.h"
#include "platform/core/ReadingOpen.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/WriteFully.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/Url.h"
#include "platform/ui/appkit/NSSharingService.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/OwnWrite.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kLocation = QStringLiteral("documentSender.collectFiles");

// The registry's seam, which the program's wiring fills.
documentSender::LogOfWindow& logOfWindow()
{
    // Returned by reference, so setLogOfWindow assigns through it and the readers test and call
    // the same object. It may still be unset, which is why they test it before calling.
    return WindowRegistry::instance().document.logOf;
}

const QString& eol()
{
    return windowLog::kEndOfLine;
}

// Material is offered and copied only as a plain file that is not a link: a
// folder or a device named by a shared document would otherwise be packed or
// read whole, and a link would mail whatever it points to under its own name.
bool isPlainFile(const kx::FileItem& item)
{
    // lstat describes a link itself, not its target, so a link fails S_ISREG even when it leads to
    // a regular file. A null item or a missing file also gives false, and its row is simply not
    // offered.
    struct stat info {};
    return !item.isNull() && ::lstat(QFile::encodeName(item.nativePath()).constData(), &info) == 0
           && S_ISREG(info.st_mode);
}

// Writes the file `name` in the held `folder` (a new file, never through a
// link at its name); on failure logs `failureLead` with the failure explained.
void writeText(const kx::system::HeldFolder& folder, const QString& name, const QString& text, const QString& failureLead)
{
    // This path serves only the fault hook and the messages. The file itself is made by name
    // beneath the folder's descriptor.
    const kx::FileItem file(folder.path() + u'/' + name);
    int error = kx::FileItem::injectedFault(QStringLiteral("write"), file.nativePath());
    if (error == 0) {
        auto made = kx::system::createFreshFileIn(folder.descriptor(), name);
        // Zero means success from here on, so a failed creation that left errno at 0 is turned
        // into EIO; otherwise it would pass for a finished write.
        error = made ? kx::writeFully(made->get(), text.toUtf8()) : (errno ? errno : EIO);
    }
    // Whatever was written so far is removed, so the archive never gets a text cut short by a
    // failed write. Nothing is thrown: the caller goes on with the next checked item.
    if (error != 0) {
        (void)kx::system::removeOwnName(folder.descriptor(), name);
        const kx::IOException failure(kx::systemErrorText(error) + QStringLiteral(": ") + file.nativePath(), error);
        Tarnkit::log(failureLead + Tarnkit::IOExceptionMessageMake(failure, file));
    }
}

// Opened without following a link and checked on that descriptor, so a link
// put in the file's place after the checklist was made is left out too.
void copyInto(const kx::FileItem& item, const kx::system::HeldFolder& folder, const QString& name)
{
    // The debugging log keeps the name the document gives it, so the name must be a single plain
    // component here. "a/b" or ".." would lead out of the staging folder; such an item is left out
    // without a message.
    if (name.isEmpty() || name.contains(u'/') || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return;
    // O_NONBLOCK matters when a pipe has taken the file's place: a plain read-only open would wait
    // until something writes to it. Here the open returns at once and the fstat check below turns
    // the pipe away.
    const int in = kx::openReadOnly(AT_FDCWD, QFile::encodeName(item.nativePath()).constData(), O_NOFOLLOW | O_NONBLOCK);
    if (in < 0)
        return;
    QFile source;
    struct stat info {};
    // The open stands last in the test, so the QFile takes over the descriptor only once it is
    // known to be a regular file. On every path into this branch the descriptor is still ours to
    // close.
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode) || !source.open(in, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(in);
        return;
    }
    auto made = kx::system::createNewFileIn(folder.descriptor(), name, 0644);
    QFile target;
    // Once this open succeeds, the target closes the descriptor by itself, so `made` has to give
    // it up straight afterwards; otherwise it would be closed twice. If the open fails, `made`
    // keeps it.
    if (!made || !target.open(made->get(), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        return;
    (void)made->release();
    bool copied = true;
    // Copies in pieces of 1 << 20 = 1,048,576 bytes, so a long log is never held in memory whole.
    // A file of 2,500,000 bytes takes three rounds, the last of 402,848 bytes. A read error or a
    // short write clears `copied` and ends the loop.
    while (copied && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        copied = source.error() == QFileDevice::NoError && target.write(chunk) == chunk.size();
    }
    target.close();
    // A copy cut short is not sent.
    if (!copied)
        (void)kx::system::removeOwnName(folder.descriptor(), name);
}

} // namespace

// Replaces the lookup for all sheets, since it is kept in the window registry and not in one
// sheet. While none is set, notes go to the program's log and the current log is collected as an
// empty file.
void documentSender::setLogOfWindow(LogOfWindow lookup)
{
    logOfWindow() = std::move(lookup);
}

// The order matters: the constructor has already made the list box that setDocument fills, and the
// sheet is shown only when its rows are complete. The document must not be null, as setDocument
// uses it without a test.
void documentSender::openOn(kx::ui::Window& documentWindow, std::shared_ptr<kestrixDocument> document)
{
    auto sheet = std::make_shared<documentSender>();
    sheet->setScriptEditor(documentWindow);
    sheet->setDocument(std::move(document));
    sheet->ShowModalWithin(documentWindow);
}

documentSender::documentSender() : kx::ui::Window(Type::Sheet)
{
    setTitle(QStringLiteral("Untitled"));
    setBounds(left(), top(), 400, 290);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setResizeable(true);

    // The handlers run by the builder fill the control pointers, such as m_listbox, that the other
    // methods use without a test, so this belongs in the constructor.
    makeControls();
}

// Describes the sheet as a table of rows, one per control. A row's settings prepare the control;
// its handlers store its pointer in a member and attach the events to the sheet's methods.
void documentSender::makeControls()
{
    using S = documentSender;
    using kx::ui::Control;
    using namespace kx::ui::table;
    // Page panels keep window coordinates for their pages' controls.
    const auto pageText = [](int index, int page, int top, const char* text) {
        // The index picks the slot in m_tLabel and is separate from the page: labels 1 and 2 both
        // stand on page 1. Label 2 is the drag hint, which nextButton_Action hides when there is
        // no archive, so its index must stay 2.
        return Row{.name = "tLabel", .index = index, .parent = "PagePanel1", .page = page,
                   .left = 20, .top = top, .width = 360, .height = 20, .lockRight = true,
                   .make = make<kx::ui::Label>(),
                   .settings = set<kx::ui::Label>([text](kx::ui::Label& label) {
                       label.setMultiline(true);
                       label.setText(QString::fromUtf8(text));
                   }),
                   .handlers = [index](S& w, Control& c) { w.m_tLabel[index] = &as<kx::ui::Label>(c); }};
    };
    // The buttons along the sheet's foot, kept to its bottom and one side.
    const auto footButton = [](const char* name, const char* caption, int left, bool lockRight, bool enabled,
                               std::function<void(kx::ui::PushButton&)> settings,
                               kx::ui::PushButton* S::*member, void (S::*action)()) {
        // Each foot button is tied to one side only, because lockLeft is the opposite of
        // lockRight: Next and Previous follow the right edge when the sheet is widened, Close
        // stays at the left. Top 250 plus height 20 leaves 20 of the sheet's 290 below them.
        return Row{.name = name, .left = left, .top = 250, .width = 80, .height = 20,
                   .lockLeft = !lockRight, .lockTop = false, .lockRight = lockRight, .lockBottom = true,
                   .enabled = enabled,
                   .make = make<kx::ui::PushButton>(),
                   .settings = set<kx::ui::PushButton>([caption, settings](kx::ui::PushButton& button) {
                       button.setCaption(QString::fromLatin1(caption));
                       settings(button);
                   }),
                   .handlers = on<S, kx::ui::PushButton>([member, action](S& w, kx::ui::PushButton& button) {
                       w.*member = &button;
                       // The member pointer is captured by value, as footButton's parameters are
                       // gone by the time the button is pressed.
                       button.Action.attach([&w, action](Control&) { (w.*action)(); });
                   })};
    };
    const std::vector<Row> rows = {
        {.name = "PagePanel1", .left = 0, .top = 52, .width = 400, .height = 186, .lockTop = false, .lockRight = true,
         .lockBottom = true,
         .make = make<kx::ui::PagePanel>(),
         .settings = set<kx::ui::PagePanel>([](kx::ui::PagePanel& panel) {
             // Page 0 holds the checklist, page 1 the mail button and the file well.
             // nextButton_Action and previousButton_Action move between them by these numbers, and
             // PagePanel1_Change compares against 0.
             panel.Append();
             panel.Append();
             panel.setValue(0);
         }),
         .handlers = on<S, kx::ui::PagePanel>([](S& w, kx::ui::PagePanel& panel) {
             w.m_pagePanel = &panel;
             panel.Change.attach([&w](Control&) { w.PagePanel1_Change(); });
         })},
        pageText(0, 0, 52, "Select which information you'd like to send to Tarnwell."),
        pageText(1, 1, 52, "Click the \"Create e-mail\" button to make an e-mail."),
        {.name = "buttonCreateEMail", .parent = "PagePanel1", .page = 1, .left = 140, .top = 84, .width = 120, .height = 20,
         .make = make<kx::ui::PushButton>(),
         .settings = set<kx::ui::PushButton>(
             [](kx::ui::PushButton& create) { create.setCaption(QStringLiteral("Create e-mail")); }),
         .handlers = on<S, kx::ui::PushButton>([](S& w, kx::ui::PushButton& create) {
             w.m_buttonCreateEMail = &create;
             create.Action.attach([&w](Control&) { w.buttonCreateEMail_Action(); });
         })},
        {.name = "TWFileWell1", .parent = "PagePanel1", .page = 1, .left = 20, .top = 172, .width = 360, .height = 48,
         .make = make<TWFileWell>(),
         .settings = set<TWFileWell>([](TWFileWell& well) {
             // The user drags the archive out of this well into the message, so dragging from it
             // has to be allowed.
             well.allowDragFrom = true;
             // The action button shows only on an enabled well.
             well.enabled(true);
             well.hasActionButton(true);
             well.hasBackground(true);
             well.hint(QString());
             well.verticalOrientation(false);
         }),
         .handlers = on<S, TWFileWell>([](S& w, TWFileWell& well) {
             w.m_fileWell = &well;
             well.constructActionMenu.attach([&w](TWFileWell&, std::shared_ptr<kx::ui::MenuItem>& menu) {
                 return w.TWFileWell1_constructActionMenu(menu);
             });
             well.menuAction.attach([&w](TWFileWell&, kx::ui::MenuItem& item) { return w.TWFileWell1_menuAction(item); });
         })},
        pageText(2, 1, 140, "Drag the below file into the newly created e-mail."),
        {.name = "Listbox1", .parent = "PagePanel1", .page = 0, .left = 20, .top = 84, .width = 360, .height = 154,
         .lockRight = true,
         .make = make<TWListboxForAqua>(),
         .settings = set<TWListboxForAqua>([](TWListboxForAqua& list) {
             list.setColumnCount(1);
             list.setHasHeader(false);
             list.setRowHeight(25);
             list.setSelectionType(kx::ui::ListBox::SelectionType::Single);
             list.setColumnTypeAt(0, kx::ui::ListBoxCellType::CheckBox);
             // These rows only fill the list until setDocument deletes them and adds the real
             // ones. They are given no tags, so collectFiles could not act on them.
             for (const char* row : {"Code sign diagnostics for <teamName/>", "Current processing log",
                                     "Previous processing log", "Debugging log", "This document's settings"})
                 list.AddRow(QString::fromLatin1(row));
         }),
         .handlers = [](S& w, Control& c) { w.m_listbox = &as<TWListboxForAqua>(c); }},
        footButton("nextButton", "Next", 300, true, true, [](kx::ui::PushButton& next) { next.setDefault(true); },
                   &S::m_nextButton, &S::nextButton_Action),
        footButton("previousButton", "Previous", 208, true, false, [](kx::ui::PushButton&) {}, &S::m_previousButton,
                   &S::previousButton_Action),
        {.name = "TWWC", .hasFrame = false,
         .make = make<TWWallpaperConcealer>(),
         .handlers = [](S& w, Control& c) { w.m_concealer = &as<TWWallpaperConcealer>(c); }},
        footButton("closeButton", "Close", 20, false, true, [](kx::ui::PushButton& close) { close.setCancel(true); },
                   &S::m_closeButton, &S::closeButton_Action),
        {.name = "Label1", .left = 20, .top = 20, .width = 360, .height = 20, .lockRight = true,
         .make = make<kx::ui::Label>(),
         .settings = set<kx::ui::Label>([](kx::ui::Label& heading) {
             heading.setBold(true);
             heading.setText(QStringLiteral("Contact Tarnwell..."));
         }),
         .handlers = [](S& w, Control& c) { w.m_label1 = &as<kx::ui::Label>(c); }},
    };
    kx::ui::table::Builder<S>(*this, "documentSender").buildAll(rows);
}

void documentSender::closeButton_Action()
{
    Close();
}

documentSender::~documentSender() = default;

// ---- the checklist ----

void documentSender::setDocument(std::shared_ptr<kestrixDocument> document)
{
    // Builds the rows for what this document really has, then puts them in the list. The tags are
    // the keys collectFiles compares against: a caption can be reworded freely, but a tag has to
    // be changed in both places.
    mdocument = std::move(document);
    struct Material {
        QString caption;
        QString tag;
        bool checked = true;
    };
    QList<Material> rows;
    // collectFiles reads codesigning()->team() without testing codesigning() again; it relies on
    // this row being offered only when both were there.
    if (mdocument->codesigning() && mdocument->codesigning()->team())
        rows.append({QStringLiteral("Code signing diagnostics"), QStringLiteral("codesigndiagnostics")});
    rows.append({QStringLiteral("Current wrapping log"), QStringLiteral("currentLog")});
    const kx::FileItem previous = mdocument->logFilePreviousSession();
    // This check decides only whether the row is shown. copyInto checks once more when the file is
    // read, as it may have changed in between.
    if (isPlainFile(previous))
        rows.append({QStringLiteral("Previous wrapping log"), QStringLiteral("previousLog")});
    const kx::FileItem debug = mdocument->logFileDebugging();
    // The document names this file, and a shared document can name any file
    // of the user's: it is offered with its whole path, for the user to check.
    if (isPlainFile(debug))
        rows.append({QStringLiteral("Debugging Log (") + debug.nativePath() + QStringLiteral(")"),
                     QStringLiteral("debuggingLog"), false});
    rows.append({Tarnkit::nameWithoutExtension(mdocument->file()) + QStringLiteral("'s settings"),
                 QStringLiteral("documentSettings")});
    // The document is a folder, and the manifest is one optional file inside it. The settings row
    // above is added without looking for its file; a missing one is then skipped by copyInto.
    if (isPlainFile(mdocument->file().child(QStringLiteral("helpManifest.plist"))))
        rows.append({QStringLiteral("Zava Rerader manifest"), QStringLiteral("helpmanifest")});

    m_listbox->DeleteAllRows();
    for (const Material& material : rows) {
        m_listbox->AddRow(material.caption);
        const int row = m_listbox->lastAddedRowIndex();
        m_listbox->setRowTag(row, kx::Variant(material.tag));
        m_listbox->setCellCheck(row, 0, material.checked);
    }
}

// Returns the tags in row order, which is also the order in which collectFiles writes the
// material. With nothing checked the list is empty and nextButton_Action skips the collection.
QStringList documentSender::checkedTags() const
{
    QStringList tags;
    for (int row = 0; row < m_listbox->rowCount(); ++row) {
        if (m_listbox->cellCheck(row, 0))
            tags << m_listbox->rowTag(row).toString();
    }
    return tags;
}

// ---- pages and buttons ----

void documentSender::Event_Open()
{
    // Asks the system which application opens a mailto address and compares its bundle identifier.
    // Holding Option skips the question, and a missing application or bundle leaves the flag as it
    // was, so the sheet keeps its two-page course.
    if (!kx::ui::InputState::optionKey()) {
        const auto probe = kx::ns::Url::URLWithString(QStringLiteral("mailto:") + shell::settings::kMailProbeAddress);
        const auto application = AppKit::Workspace::sharedWorkspace()->URLForApplicationToOpenURL(probe.get());
        const auto bundle = application ? Foundation::Bundle::bundleWithURL(application.get()) : nullptr;
        if (bundle)
            emailClientIsAppleMail = bundle->bundleIdentifier() == QStringLiteral("com.apple.mail");
    }
    // On this course the first button mails directly and the second page is normally not reached,
    // hence the new caption and the hidden Previous button.
    if (emailClientIsAppleMail) {
        m_nextButton->setCaption(QStringLiteral("Send"));
        m_previousButton->setVisible(false);
    }
    kx::ui::Window::Event_Open();
}

void documentSender::PagePanel1_Change()
{
    // Exactly one of the two buttons is enabled: on page 0 Next is, on page 1 Previous. The second
    // line reads the state just set by the first, so their order counts.
    m_nextButton->setEnabled(m_pagePanel->value() == 0);
    m_previousButton->setEnabled(!m_nextButton->enabled());
}

void documentSender::buttonCreateEMail_Action()
{
    // The identifier is the one collectFiles used to name the archive, so a message and its
    // attachment can be matched: with emailUUID "A1" the subject ends in "[A1]" and the file is
    // "A1.zip".
    const QString subject =
        Tarnkit::infoLocalizedAppName() + QStringLiteral(" Support request [") + emailUUID + QStringLiteral("]");
    const QString text = QStringLiteral("Attach the file below") + eol() + eol();
    Tarnkit::createEmailToVendor(subject, text, shell::settings::kSupportAddress, true, true);
}

// Builds the well's menu anew from the archive it holds. With an empty well the menu is left as it
// came in, and the answer is still true.
bool documentSender::TWFileWell1_constructActionMenu(std::shared_ptr<kx::ui::MenuItem>& menu)
{
    QString clipboardPath;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (Tarnkit::folderitemAvailable(clipboard))
        clipboardPath = Tarnkit::folderitem(clipboard).nativePath();
    const kx::FileItem file = m_fileWell->folderitemValue();
    if (file.isNull())
        return true;
    if (!menu)
        menu = std::make_shared<kx::ui::MenuItem>();
    menu->append(std::make_shared<kx::ui::MenuItem>(QStringLiteral("Show In Finder"), kx::Variant(QStringLiteral("sif"))));
    menu->append(std::make_shared<kx::ui::MenuItem>(QStringLiteral("-")));
    menu->append(std::make_shared<kx::ui::MenuItem>(
        QStringLiteral("Copy \"") + file.displayName() + QStringLiteral("\""), kx::Variant(QStringLiteral("copy"))));
    // The clipboard already holds this very file (a link to it counts).
    if (!clipboardPath.isEmpty() && Tarnkit::sameFile(kx::FileItem(clipboardPath), file)) {
        // The Copy entry was appended last, so it stands at Count() - 1: index 2 when the menu
        // began empty, after "Show In Finder" and the separator.
        kx::ui::MenuItem* copy = menu->Item(menu->Count() - 1);
        copy->setAutoEnable(false);
        copy->setEnabled(false);
    }
    return true;
}

bool documentSender::TWFileWell1_menuAction(kx::ui::MenuItem& item)
{
    // The tags are those given in TWFileWell1_constructActionMenu. An entry with another tag, or
    // none, does nothing, and the answer is false in every case.
    const QString tag = item.Tag().toString();
    if (tag == QStringLiteral("sif"))
        Tarnkit::showInFinder(m_fileWell->folderitemValue());
    else if (tag == QStringLiteral("copy"))
        Tarnkit::folderitem(QGuiApplication::clipboard(), m_fileWell->folderitemValue());
    return false;
}

void documentSender::removeTempDirectory()
{
    // Deletes only the folder of loose copies; the archive lies beside it and is left alone.
    // Before the first collection the item is null, and after a deletion it no longer exists, so
    // calling this repeatedly does no harm. A failure to delete is not reported.
    if (!tempDirectory.isNull() && tempDirectory.exists()) {
        QString error;
        Tarnkit::deleteViaNSWorkspace(tempDirectory, error);
    }
}

void documentSender::previousButton_Action()
{
    // The copies are not needed again: the next collection makes a new identifier and with it a
    // new folder.
    removeTempDirectory();
    m_pagePanel->setValue(0);
}

bool documentSender::Event_CancelClose(bool appQuitting)
{
    // Clears the copies when the sheet is asked to close. The inherited handler still runs, but
    // its answer is not used: this always returns false.
    removeTempDirectory();
    kx::ui::Window::Event_CancelClose(appQuitting);
    return false;
}

void documentSender::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    // The background has to come first, or it would cover what the inherited handler paints.
    Tarnkit::drawSheetBackground(*this, g);
    kx::ui::Window::Event_Paint(g, areas);
}

// ---- collection and mail ----

void documentSender::nextButton_Action()
{
    if (!checkedTags().isEmpty())
        collectFiles();
    // The flag was set when the sheet opened, but Option is looked at again now, so holding it
    // while clicking also leads to the second page. Without an archive there is nothing to attach,
    // and the second page is shown as well.
    if (emailClientIsAppleMail && !kx::ui::InputState::optionKey() && !zipFile.isNull()) {
        if (auto service = kx::ui::appkit::NSSharingService::named(kComposeService)) {
            service->setSubject(Tarnkit::infoLocalizedAppName() + QStringLiteral(" Support request [") + emailUUID +
                                QStringLiteral("]"));
            service->setRecipients({shell::settings::kSupportAddress});
            // The two line ends at the start leave room for the user's own words above the reports
            // on the program, the system and the hardware.
            const QString body = eol() + eol() + Tarnkit::reportApplicationInfo() + eol() +
                                 Tarnkit::reportOSInformation() + eol() + Tarnkit::reportHardwareInformation() + eol();
            service->performWithItems(
                {QVariant(body), kx::ns::objectValue(kx::ns::Url::fileURLWithPath(zipFile.nativePath()))});
        }
        Close();
        return;
    }
    // After a failed collection the well and its drag hint are hidden, so page 1 offers just the
    // mail button.
    m_tLabel[2]->setVisible(!zipFile.isNull());
    m_fileWell->setVisible(!zipFile.isNull());
    m_pagePanel->setValue(1);
}

void documentSender::appendToDocumentLog(const QString& text)
{
    // Falls back to the program's own log when there is no editor window, no lookup has been set,
    // or the lookup finds no log for that window, so the note is kept somewhere in each case.
    kx::ui::Window* editor = scriptEditor();
    const std::shared_ptr<windowLog> log = editor && logOfWindow() ? logOfWindow()(*editor) : nullptr;
    if (log)
        log->append(text);
    else
        Tarnkit::log(text);
}

void documentSender::collectFiles()
{
    const QStringList tags = checkedTags();
    // One new identifier per collection names the staging folder and the archive and appears in
    // the mail's subject, so two collections do not share a folder.
    emailUUID = Tarnkit::UUIDCreate();
    QString error;
    // A temporary folder that cannot be used is no temporary location (its
    // refusal is the error), never an empty name with the item's joined to it.
    auto temporaryItems = kx::system::openTemporaryFolder();
    if (!temporaryItems)
        error = temporaryItems.error();
    // A staging folder of the program's own on the temporary folder's
    // volume, held as it is made.
    const std::shared_ptr<kx::system::HeldFolder> base =
        temporaryItems
            ? Tarnkit::atomicSaveLocation(
                  Tarnkit::SavePlace::in(std::make_shared<const kx::system::HeldFolder>(std::move(*temporaryItems)),
                                         emailUUID),
                  error)
            : nullptr;
    // The copies' folder is made and held beneath the folder above it, and
    // everything is written beneath it: nothing put at its name after it
    // was made is written through.
    kx::Expected<kx::system::HeldFolder> above = kx::unexpected(QString());
    // At this point `error` holds the refusal of whichever step failed, the temporary folder or
    // the staging folder in it. The program's support folder then serves instead, and only if that
    // is refused too does the collection fail.
    if (!base) {
        appendToDocumentLog(QStringLiteral("Unable to create a file in the temporary location, error: ") + error);
        auto support = kx::system::StateRoot::open(kx::system::StatePlace::ProgramSupport);
        if (support)
            above = std::move(*support);
        else
            above = kx::unexpected(support.error().line);
    } else {
        above = std::move(*base);
    }
    // A refusal from the step above is passed on as this step's own, so the single test below
    // covers both and shows the right reason.
    auto held = above ? kx::system::HeldFolder::openSubFolder(*above, emailUUID, true)
                      : kx::Expected<kx::system::HeldFolder>(kx::unexpected(above.error()));
    if (!held) {
        // Both are reset so that nothing from an earlier collection is taken for this one's:
        // nextButton_Action goes by zipFile when it decides whether there is something to send.
        tempDirectory = kx::FileItem();
        zipFile = kx::FileItem();
        Tarnkit::msgBoxError(QStringLiteral("There was an error creating the zip file"), held.error(), kLocation);
        return;
    }
    const kx::system::HeldFolder& folder = *held;
    // Set before anything is written, so removeTempDirectory can clear the folder however the rest
    // turns out.
    tempDirectory = kx::FileItem(folder.path());

    // Each item stands alone: writeText logs its failure and copyInto leaves the file out, so one
    // unreadable log does not keep the others from the archive.
    for (const QString& tag : tags) {
        if (tag == QStringLiteral("codesigndiagnostics")) {
            std::shared_ptr<codesigningTeam> team;
            if (auto documentTeam =
                    std::dynamic_pointer_cast<Security::DocumentTeam>(mdocument->codesigning()->team()))
                team = documentTeam->team();
            const QString text = signingTools::codesigningDiagnostics(team) + eol() + eol() +
                                 signingTools::destinationDiagnostics(mdocument);
            writeText(folder, QStringLiteral("codesigningdianostics.txt"), text,
                      QStringLiteral("Unable to write the code signing diagnostics to disk because of an error: "));
        } else if (tag == QStringLiteral("currentLog")) {
            // Without an editor, a lookup or a log, the file is still written, with no text in it.
            kx::ui::Window* editor = scriptEditor();
            const std::shared_ptr<windowLog> log = editor && logOfWindow() ? logOfWindow()(*editor) : nullptr;
            writeText(folder, QStringLiteral("currentLog.log"), log ? log->allData() : QString(),
                      QStringLiteral("Unable to write the current log to disk because of an error: "));
        } else if (tag == QStringLiteral("previousLog")) {
            const kx::FileItem previous = mdocument->logFilePreviousSession();
            if (!previous.isNull())
                copyInto(previous, folder, QStringLiteral("previousLog.log"));
        } else if (tag == QStringLiteral("debuggingLog")) {
            const kx::FileItem debug = mdocument->logFileDebugging();
            // Keeps the file's own name, unlike the previous log, which is always stored as
            // "previousLog.log". This is the one name that copyInto does not get as a fixed text.
            if (!debug.isNull())
                copyInto(debug, folder, debug.name());
        } else if (tag == QStringLiteral("documentSettings") || tag == QStringLiteral("helpmanifest")) {
            const QString name = tag == QStringLiteral("documentSettings") ? QStringLiteral("mainData.plist")
                                                                          : QStringLiteral("helpManifest.plist");
            copyInto(mdocument->file().child(name), folder, name);
        }
    }

    // The archive is placed beside the folder being packed, not in it, so it cannot become part of
    // its own contents and outlives the removal of the copies.
    const kx::FileItem archive = tempDirectory.parent().child(emailUUID + QStringLiteral(".zip"));
    QString output;
    if (Tarnkit::zipTo(tempDirectory, archive, output, QString())) {
        zipFile = archive;
        // The well now holds the archive; dragging and both menu entries take it from there, not
        // from zipFile.
        m_fileWell->folderitemValue(archive);
    } else {
        zipFile = kx::FileItem();
        // The copies themselves are still there when zipping fails, so their folder is shown and
        // the user can send them by hand. It stays until Previous is pressed or the sheet is asked
        // to close.
        Tarnkit::showInFinder(tempDirectory);
        Tarnkit::msgBoxError(QStringLiteral("There was an error creating the zip file"), output, kLocation);
    }
}
