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

#include "platform/core/RuntimeException.h"
#include "platform/core/TextOutputStream.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/Url.h"
#include "platform/ui/appkit/NSSharingService.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuItem.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kLocation = QStringLiteral("documentSender.collectFiles");

// The registry's seam, which the program's wiring fills.
documentSender::LogOfWindow& logOfWindow()
{
    return WindowRegistry::instance().document.logOf;
}

const QString& eol()
{
    return windowLog::kEndOfLine;
}

template <class T>
std::unique_ptr<T> made(const char* name, int left, int top, int width, int height, bool lockLeft, bool lockTop,
                        bool lockRight, bool lockBottom)
{
    auto control = std::make_unique<T>();
    control->setName(QString::fromLatin1(name));
    control->setFrame(left, top, width, height);
    control->setLocks(lockLeft, lockTop, lockRight, lockBottom);
    return control;
}

std::unique_ptr<kx::ui::Label> label(int index, const QString& text, int top)
{
    auto made_ = made<kx::ui::Label>("tLabel", 20, top, 360, 20, true, true, true, false);
    made_->setIndex(index);
    made_->setMultiline(true);
    made_->setText(text);
    return made_;
}

std::unique_ptr<kx::ui::PushButton> button(const char* name, const QString& caption, int left, bool lockRight)
{
    auto made_ = made<kx::ui::PushButton>(name, left, 250, 80, 20, !lockRight, false, lockRight, true);
    made_->setCaption(caption);
    return made_;
}

// Material is offered and copied only as a plain file that is not a link: a
// folder or a device named by a shared document would otherwise be packed or
// read whole, and a link would mail whatever it points to under its own name.
bool isPlainFile(const kx::FileItem& item)
{
    struct stat info {};
    return !item.isNull() && ::lstat(QFile::encodeName(item.nativePath()).constData(), &info) == 0
           && S_ISREG(info.st_mode);
}

// Writes the file; on failure logs `failureLead` with the failure explained.
void writeText(const kx::FileItem& file, const QString& text, const QString& failureLead)
{
    try {
        kx::TextOutputStream out = kx::TextOutputStream::create(file);
        out.write(text);
        out.close();
    } catch (const kx::IOException& failure) {
        Tarnkit::log(failureLead + Tarnkit::IOExceptionMessageMake(failure, file));
    }
}

// Opened without following a link and checked on that descriptor, so a link
// put in the file's place after the checklist was made is left out too.
void copyInto(const kx::FileItem& item, const kx::FileItem& folder, const QString& name)
{
    const int in = ::open(QFile::encodeName(item.nativePath()).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return;
    QFile source;
    struct stat info {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode) || !source.open(in, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(in);
        return;
    }
    const kx::FileItem copy = folder.child(name);
    const int out = ::open(QFile::encodeName(copy.nativePath()).constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    QFile target;
    if (out < 0 || !target.open(out, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (out >= 0)
            ::close(out);
        return;
    }
    bool copied = true;
    while (copied && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        copied = source.error() == QFileDevice::NoError && target.write(chunk) == chunk.size();
    }
    target.close();
    // A copy cut short is not sent.
    if (!copied)
        QFile::remove(copy.nativePath());
}

} // namespace

void documentSender::setLogOfWindow(LogOfWindow lookup)
{
    logOfWindow() = std::move(lookup);
}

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

    auto panel = made<kx::ui::PagePanel>("PagePanel1", 0, 52, 400, 186, true, false, true, true);
    panel->Append();
    panel->Append();
    panel->setValue(0);
    m_pagePanel = addControl(std::move(panel));
    m_pagePanel->Change.attach([this](kx::ui::Control&) { PagePanel1_Change(); });

    // Page panels keep window coordinates for their pages' controls.
    m_tLabel[0] = m_pagePanel->addControlToPage(
        label(0, QStringLiteral("Select which information you'd like to send to Tarnwell."), 52), 0);
    m_tLabel[1] = m_pagePanel->addControlToPage(
        label(1, QStringLiteral("Click the \"Create e-mail\" button to make an e-mail."), 52), 1);
    auto create = made<kx::ui::PushButton>("buttonCreateEMail", 140, 84, 120, 20, true, true, false, false);
    create->setCaption(QStringLiteral("Create e-mail"));
    m_buttonCreateEMail = m_pagePanel->addControlToPage(std::move(create), 1);
    m_buttonCreateEMail->Action.attach([this](kx::ui::Control&) { buttonCreateEMail_Action(); });

    auto well = made<TWFileWell>("TWFileWell1", 20, 172, 360, 48, true, true, false, false);
    well->allowDragFrom = true;
    well->hasActionButton(true);
    well->hasBackground(true);
    well->hint(QString());
    well->verticalOrientation(false);
    m_fileWell = m_pagePanel->addControlToPage(std::move(well), 1);
    m_fileWell->constructActionMenu.attach(
        [this](TWFileWell&, std::shared_ptr<kx::ui::MenuItem>& menu) { return TWFileWell1_constructActionMenu(menu); });
    m_fileWell->menuAction.attach([this](TWFileWell&, kx::ui::MenuItem& item) { return TWFileWell1_menuAction(item); });
    m_tLabel[2] = m_pagePanel->addControlToPage(
        label(2, QStringLiteral("Drag the below file into the newly created e-mail."), 140), 1);

    auto list = made<TWListboxForAqua>("Listbox1", 20, 84, 360, 154, true, true, true, false);
    list->setColumnCount(1);
    list->setHasHeader(false);
    list->setRowHeight(25);
    list->setSelectionType(kx::ui::ListBox::SelectionType::Single);
    list->setColumnTypeAt(0, kx::ui::ListBoxCellType::CheckBox);
    for (const char* row : {"Code sign diagnostics for <teamName/>", "Current processing log",
                            "Previous processing log", "Debugging log", "This document's settings"})
        list->AddRow(QString::fromLatin1(row));
    m_listbox = m_pagePanel->addControlToPage(std::move(list), 0);

    auto next = button("nextButton", QStringLiteral("Next"), 300, true);
    next->setDefault(true);
    m_nextButton = addControl(std::move(next));
    m_nextButton->Action.attach([this](kx::ui::Control&) { nextButton_Action(); });
    auto previous = button("previousButton", QStringLiteral("Previous"), 208, true);
    previous->setEnabled(false);
    m_previousButton = addControl(std::move(previous));
    m_previousButton->Action.attach([this](kx::ui::Control&) { previousButton_Action(); });

    auto concealer = std::make_unique<TWWallpaperConcealer>();
    concealer->setName(QStringLiteral("TWWC"));
    m_concealer = addControl(std::move(concealer));

    auto close = button("closeButton", QStringLiteral("Close"), 20, false);
    close->setCancel(true);
    m_closeButton = addControl(std::move(close));
    m_closeButton->Action.attach([this](kx::ui::Control&) { Close(); });

    auto heading = made<kx::ui::Label>("Label1", 20, 20, 360, 20, true, true, true, false);
    heading->setBold(true);
    heading->setText(QStringLiteral("Contact Tarnwell..."));
    m_label1 = addControl(std::move(heading));
}

documentSender::~documentSender() = default;

// ---- the checklist ----

void documentSender::setDocument(std::shared_ptr<kestrixDocument> document)
{
    mdocument = std::move(document);
    QList<std::pair<QString, QString>> rows;
    if (mdocument->codesigning() && mdocument->codesigning()->team())
        rows.append({QStringLiteral("Code signing diagnostics"), QStringLiteral("codesigndiagnostics")});
    rows.append({QStringLiteral("Current wrapping log"), QStringLiteral("currentLog")});
    const kx::FileItem previous = mdocument->logFilePreviousSession();
    if (isPlainFile(previous))
        rows.append({QStringLiteral("Previous wrapping log"), QStringLiteral("previousLog")});
    const kx::FileItem debug = mdocument->logFileDebugging();
    if (isPlainFile(debug))
        rows.append({QStringLiteral("Debugging Log (") + debug.name() + QStringLiteral(" in ") +
                         Tarnkit::shortpath(debug.parent().nativePath()) + QStringLiteral(")"),
                     QStringLiteral("debuggingLog")});
    rows.append({Tarnkit::nameWithoutExtension(mdocument->file()) + QStringLiteral("'s settings"),
                 QStringLiteral("documentSettings")});
    if (isPlainFile(mdocument->file().child(QStringLiteral("helpManifest.plist"))))
        rows.append({QStringLiteral("Zava Rerader manifest"), QStringLiteral("helpmanifest")});

    m_listbox->DeleteAllRows();
    for (const auto& [caption, tag] : rows) {
        m_listbox->AddRow(caption);
        const int row = m_listbox->lastAddedRowIndex();
        m_listbox->setRowTag(row, kx::Variant(tag));
        m_listbox->setCellCheck(row, 0, true);
    }
}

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
    if (!kx::ui::InputState::optionKey()) {
        const auto probe = kx::ns::Url::URLWithString(QStringLiteral("mailto:") + shell::settings::kMailProbeAddress);
        const auto application = AppKit::Workspace::sharedWorkspace()->URLForApplicationToOpenURL(probe.get());
        const auto bundle = application ? Foundation::Bundle::bundleWithURL(application.get()) : nullptr;
        if (bundle)
            emailClientIsAppleMail = bundle->bundleIdentifier() == QStringLiteral("com.apple.mail");
    }
    if (emailClientIsAppleMail) {
        m_nextButton->setCaption(QStringLiteral("Send"));
        m_previousButton->setVisible(false);
    }
    kx::ui::Window::Event_Open();
}

void documentSender::PagePanel1_Change()
{
    m_nextButton->setEnabled(m_pagePanel->value() == 0);
    m_previousButton->setEnabled(!m_nextButton->enabled());
}

void documentSender::buttonCreateEMail_Action()
{
    const QString subject =
        Tarnkit::infoLocalizedAppName() + QStringLiteral(" Support request [") + emailUUID + QStringLiteral("]");
    const QString text = QStringLiteral("Attach the file below") + eol() + eol();
    Tarnkit::createEmailToVendor(subject, text, shell::settings::kSupportAddress, true, true);
}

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
        kx::ui::MenuItem* copy = menu->Item(menu->Count() - 1);
        copy->setAutoEnable(false);
        copy->setEnabled(false);
    }
    return true;
}

bool documentSender::TWFileWell1_menuAction(kx::ui::MenuItem& item)
{
    const QString tag = item.Tag().toString();
    if (tag == QStringLiteral("sif"))
        Tarnkit::showInFinder(m_fileWell->folderitemValue());
    else if (tag == QStringLiteral("copy"))
        Tarnkit::folderitem(QGuiApplication::clipboard(), m_fileWell->folderitemValue());
    return false;
}

void documentSender::removeTempDirectory()
{
    if (!tempDirectory.isNull() && tempDirectory.exists()) {
        QString error;
        Tarnkit::deleteViaNSWorkspace(tempDirectory, error);
    }
}

void documentSender::previousButton_Action()
{
    removeTempDirectory();
    m_pagePanel->setValue(0);
}

bool documentSender::Event_CancelClose(bool appQuitting)
{
    removeTempDirectory();
    kx::ui::Window::Event_CancelClose(appQuitting);
    return false;
}

void documentSender::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    Tarnkit::drawSheetBackground(*this, g);
    kx::ui::Window::Event_Paint(g, areas);
}

// ---- collection and mail ----

void documentSender::nextButton_Action()
{
    if (!checkedTags().isEmpty())
        collectFiles();
    if (emailClientIsAppleMail && !kx::ui::InputState::optionKey() && !zipFile.isNull()) {
        if (auto service = kx::ui::appkit::NSSharingService::named(kComposeService)) {
            service->setSubject(Tarnkit::infoLocalizedAppName() + QStringLiteral(" Support request [") + emailUUID +
                                QStringLiteral("]"));
            service->setRecipients({shell::settings::kSupportAddress});
            const QString body = eol() + eol() + Tarnkit::reportApplicationInfo() + eol() +
                                 Tarnkit::reportOSInformation() + eol() + Tarnkit::reportHardwareInformation() + eol();
            service->performWithItems(
                {QVariant(body), kx::ns::objectValue(kx::ns::Url::fileURLWithPath(zipFile.nativePath()))});
        }
        Close();
        return;
    }
    m_tLabel[2]->setVisible(!zipFile.isNull());
    m_fileWell->setVisible(!zipFile.isNull());
    m_pagePanel->setValue(1);
}

void documentSender::appendToDocumentLog(const QString& text)
{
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
    emailUUID = Tarnkit::UUIDCreate();
    QString error;
    const kx::FileItem temporaryItems(QDir::tempPath());
    const kx::FileItem base = Tarnkit::atomicSaveLocation(temporaryItems.child(emailUUID), true, error);
    if (base.isNull()) {
        appendToDocumentLog(QStringLiteral("Unable to create a file in the temporary location, error: ") + error);
        tempDirectory = Tarnkit::folderAppSupport().child(emailUUID);
    } else {
        tempDirectory = base.child(emailUUID);
    }
    tempDirectory.createFolder();

    for (const QString& tag : tags) {
        if (tag == QStringLiteral("codesigndiagnostics")) {
            std::shared_ptr<codesigningTeam> team;
            if (auto documentTeam =
                    std::dynamic_pointer_cast<Security::DocumentTeam>(mdocument->codesigning()->team()))
                team = documentTeam->team();
            const QString text = signingTools::codesigningDiagnostics(team) + eol() + eol() +
                                 signingTools::destinationDiagnostics(mdocument);
            writeText(tempDirectory.child(QStringLiteral("codesigningdianostics.txt")), text,
                      QStringLiteral("Unable to write the code signing diagnostics to disk because of an error: "));
        } else if (tag == QStringLiteral("currentLog")) {
            kx::ui::Window* editor = scriptEditor();
            const std::shared_ptr<windowLog> log = editor && logOfWindow() ? logOfWindow()(*editor) : nullptr;
            writeText(tempDirectory.child(QStringLiteral("currentLog.log")), log ? log->allData() : QString(),
                      QStringLiteral("Unable to write the current log to disk because of an error: "));
        } else if (tag == QStringLiteral("previousLog")) {
            const kx::FileItem previous = mdocument->logFilePreviousSession();
            if (!previous.isNull())
                copyInto(previous, tempDirectory, QStringLiteral("previousLog.log"));
        } else if (tag == QStringLiteral("debuggingLog")) {
            const kx::FileItem debug = mdocument->logFileDebugging();
            if (!debug.isNull())
                copyInto(debug, tempDirectory, debug.name());
        } else if (tag == QStringLiteral("documentSettings") || tag == QStringLiteral("helpmanifest")) {
            const QString name = tag == QStringLiteral("documentSettings") ? QStringLiteral("mainData.plist")
                                                                          : QStringLiteral("helpManifest.plist");
            copyInto(mdocument->file().child(name), tempDirectory, name);
        }
    }

    const kx::FileItem archive = tempDirectory.parent().child(emailUUID + QStringLiteral(".zip"));
    QString output;
    if (Tarnkit::zipTo(tempDirectory, archive, output, QString())) {
        zipFile = archive;
        m_fileWell->folderitemValue(archive);
    } else {
        zipFile = kx::FileItem();
        Tarnkit::showInFinder(tempDirectory);
        Tarnkit::msgBoxError(QStringLiteral("There was an error creating the zip file"), output, kLocation);
    }
}
