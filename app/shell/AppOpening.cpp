// Opening files, new untitled documents and an application's project document.
#include "app/shell/AppOpening.h"

#include "app/shell/AppDataFolder.h"

#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/RecentDocuments.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/kit/packageToolsWindowAccess.h"
#include "app/core/services/FileTypes1.h"
#include "app/core/services/TWWindowRestoration.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/DocumentSigningTeam.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/DataFolderPlaces.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/NSDictionary.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/UniformTypeIdentifiers.h"
#include "shared/kit/VisibleText.h"

#include "platform/core/SafePathComponent.h"
#include "platform/core/SystemLog.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/ModalResponse.h"
#include "platform/ui/windows/Window.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace AppOpening {

namespace {

const QString kOpenDocument = QStringLiteral("App.OpenDocument");
const QString kScriptEditor = QStringLiteral("App.scriptEditorForApplication");

int untitled = 0;

// A registry type's identifier, or the one it is known by when the registry
// has not started.
QString identifierOf(const FileTypes1::FileType* type, const char* fallback)
{
    return type && !type->UTI.isEmpty() ? type->UTI : QString::fromLatin1(fallback);
}

enum class Row { None, Application, Document, PropertyList, Log, Package, Icon, IconSet, RichTextWithAttachments };

Row rowFor(const QString& uti)
{
    if (Tarnkit::UTTypeConformsTo(uti, {identifierOf(FileTypes1::appBundles(), "com.apple.application-bundle"),
                                        identifierOf(FileTypes1::MachOExecutable(), "public.unix-executable")}))
        return Row::Application;
    if (Tarnkit::UTTypeConformsTo(uti, {identifierOf(FileTypes1::kestrixDocument(), "com.tarnwell.kestrix4.document")}))
        return Row::Document;
    if (Tarnkit::UTTypeConformsTo(uti, {identifierOf(FileTypes1::PropertyList(), "com.apple.property-list")}))
        return Row::PropertyList;
    if (Tarnkit::UTTypeConformsTo(uti, {identifierOf(FileTypes1::logFile(), "com.apple.log")}))
        return Row::Log;
    if (Tarnkit::UTTypeConformsTo(uti, {identifierOf(FileTypes1::PKG(), "com.apple.installer-package-archive")}))
        return Row::Package;
    if (Tarnkit::UTTypeConformsTo(uti, {identifierOf(FileTypes1::icns(), "com.apple.icns")}))
        return Row::Icon;
    // File > Open offers icon-set folders (the icon editor writes them): they
    // open in the icon editor too, rather than come to nothing.
    if (Tarnkit::UTTypeConformsTo(uti, {QStringLiteral("com.apple.iconset")}))
        return Row::IconSet;
    if (Tarnkit::UTTypeConformsTo(uti, {QStringLiteral("com.apple.rtfd")}))
        return Row::RichTextWithAttachments;
    return Row::None;
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

void unableToOpen(const kx::FileItem& item, const QString& errorText, const QString& location)
{
    Tarnkit::msgBoxError(QStringLiteral("Unable to open the file ") + quoted(item.displayName())
                             + QStringLiteral(", because we hit an error."),
                         errorText, location);
}

// Binds the window to a native document for the file; the handle, for the
// recent documents.
kx::ns::Handle bindToFile(ShellDocumentWindow& window, const kx::FileItem& file)
{
    const kx::ns::Handle document = Tarnkit::NSDocumentCreateFromFolderItem(&file);
    Tarnkit::NSDocument(window.window(), document);
    window.updateWindowTitle();
    return document;
}

std::shared_ptr<ShellDocumentWindow> newDocumentWindow()
{
    const auto& make = WindowRegistry::instance().document.make;
    if (!make) {
        kx::SystemLog::write(QStringLiteral("App: no document window is available"));
        return nullptr;
    }
    std::shared_ptr<ShellDocumentWindow> window = make();
    ShellWindows::adopt(window);
    return window;
}

// The identifiers the document was made for that are not the application's,
// when the document was found by the application's name rather than by its
// identifier; none otherwise.
QStringList otherIdentifiers(DocumentSourceApplication& application, const kx::FileItem& document)
{
    QString ignored;
    if (!AppDataFolder::documentForApplication(application, ignored, true).isNull())
        return {};
    QStringList others;
    for (const QString& registered : AppDataFolder::identifiersForDocument(document))
        if (!Tarnkit::sameText(registered, application.identifier()))
            others << registered;
    return others;
}

// Said in the window (a line on its Results page, which the window writes
// into its log as it writes every such line), so that the settings of a
// document made for another application never apply unnoticed.
void tellFoundByName(ShellDocumentWindow& window, TWSourceApplication& application, const kx::FileItem& document,
                     const QStringList& others)
{
    QStringList quotedOthers;
    for (const QString& other : others)
        quotedOthers << quoted(other);
    const QString headline = QStringLiteral("The document ") + quoted(Tarnkit::nameWithoutExtension(document.name()))
                             + QStringLiteral(" was found by the application's name");
    const QString text = QStringLiteral("The application ") + quoted(application.file().name()) + QStringLiteral(" (")
                         + application.identifier() + QStringLiteral(") opened the document ")
                         + quoted(Tarnkit::nameWithoutExtension(document.name()))
                         + QStringLiteral(" because it has the same name; that document was made for ")
                         + quotedOthers.join(QStringLiteral(", "))
                         + QStringLiteral(". Its settings now apply to this application.");
    window.addProgressCaution(headline, text);
    window.buildPage(5);
}

struct FoundWindow {
    std::shared_ptr<ShellDocumentWindow> window;
    bool wasOpen = false;
};

FoundWindow findOrMakeForApplication(const kx::FileItem& item, QString& errorText, bool bindSource)
{
    const std::shared_ptr<TWSourceApplication> application = TWSourceApplication::createWithFile(item, errorText);
    if (!application || application->identifier().isEmpty())
        return {};
    const QString identifier = application->identifier();

    kx::FileItem documentFile = AppDataFolder::documentForApplication(*application, errorText, false);
    std::shared_ptr<kestrixDocument> document;
    QStringList others;
    if (!documentFile.isNull() && documentFile.exists()) {
        if (bindSource)
            others = otherIdentifiers(*application, documentFile);
        errorText.clear();
        document = kestrixDocument::createWithFile(documentFile, errorText);
    } else {
        document = kestrixDocument::create();
        documentFile = AppDataFolder::documentForApplicationName(application->name());
        document->setFile(documentFile);
        // The previous generation's settings are taken first: a folder that
        // cannot be imported leaves neither a package nor an index entry, so
        // the next opening tries the import again instead of showing defaults.
        QString previousError;
        const kx::FileItem previous = AppDataFolder::kestrix3Datafile(identifier, previousError);
        bool imported = false;
        if (!previous.isNull()) {
            QString importError;
            QString report;
            // Nothing is written before the user agrees: the folder's files
            // follow once the package stands.
            const bool read = document->importKX3Document(previous, importError, report, application, false);
            if (read && !confirmPreviousImport(*document, previous, report)) {
                // Declined: nothing of it stays, not even a side file it began.
                QString discardError;
                if (!DataFolderPlaces::discardImport(documentFile, false, discardError))
                    kx::SystemLog::write(QStringLiteral("App.findOrMakeForApplication ") + discardError);
                document = kestrixDocument::create();
                document->setFile(documentFile);
                kx::SystemLog::write(QStringLiteral("App.findOrMakeForApplication the Kestrix 3 data ")
                                     + quoted(previous.nativePath()) + QStringLiteral(" was not imported"));
            } else if (!read) {
                // The import may have begun the package with a side file.
                QString discardError;
                if (!DataFolderPlaces::discardImport(documentFile, false, discardError))
                    importError += QStringLiteral("\n") + discardError;
                Tarnkit::msgBoxError(QStringLiteral("There was an error importing the data for ")
                                         + quoted(previous.name()) + QStringLiteral("."),
                                     importError, kScriptEditor);
                // Told: the caller has nothing more to say.
                errorText.clear();
                return {};
            } else {
                imported = true;
            }
        }
        // Made beneath its held folder: a link or another user's folder at
        // its name (or at "Documents") is refused, and nothing is made.
        if (QString madeError; !DataFolderPlaces::makePackage(documentFile, madeError)) {
            Tarnkit::msgBoxError(QStringLiteral("Unable to make the document for ") + quoted(item.displayName())
                                     + QStringLiteral("."),
                                 madeError, kScriptEditor);
            errorText.clear();
            return {};
        }
        // A failed registration is worth telling: without it the helper and
        // the next opening cannot find this document.
        QString registration;
        if (!AppDataFolder::setDocumentForIdentifier(documentFile, identifier, registration))
            errorText = registration;
        else
            errorText.clear();
        if (!previousError.isEmpty())
            errorText += (errorText.isEmpty() ? QString() : QStringLiteral("\n")) + previousError;
        if (imported) {
            QString filesError;
            QString filesReport;
            document->importKX3Files(previous, filesError, filesReport, application);
            if (!filesError.isEmpty())
                errorText += (errorText.isEmpty() ? QString() : QStringLiteral("\n")) + filesError;
            document->markAsDirty(0);
            QString saveError;
            document->save(saveError);
            if (!saveError.isEmpty())
                errorText += (errorText.isEmpty() ? QString() : QStringLiteral("\n")) + saveError;
        }
        // The new package is written at once: an untouched document is never
        // saved later (nothing changed), and a package without its settings
        // is one that neither the helper nor the next opening can read.
        if (!documentFile.child(DocumentSettingsKeys::kSettingsFile).exists()) {
            QString saveError;
            if (!document->save(saveError))
                errorText += (errorText.isEmpty() ? QString() : QStringLiteral("\n")) + saveError;
        }
    }

    if (!document) {
        unableToOpen(item, errorText, kScriptEditor);
        // Told: the caller has nothing more to say.
        errorText.clear();
        return {};
    }
    if (!errorText.isEmpty())
        Tarnkit::msgBoxError(QStringLiteral("Encountered errors while trying to open ") + quoted(item.displayName())
                                 + QStringLiteral("."),
                             QStringLiteral("Attempted to recover as much data as possible, but there may be issues. ")
                                 + errorText,
                             kScriptEditor);

    if (kx::ui::Window* open = Tarnkit::findWindowForFile(documentFile)) {
        if (auto window = ShellWindows::documentWindowFor(open)) {
            if (bindSource)
                window->setSourceApp(application, false, true);
            if (!others.isEmpty())
                tellFoundByName(*window, *application, documentFile, others);
            return {window, true};
        }
    }

    auto window = newDocumentWindow();
    if (!window)
        return {};
    window->setDocument(document);
    Tarnkit::NSDocumentAddToRecentItems(bindToFile(*window, documentFile));
    if (bindSource)
        window->setSourceApp(application, false, true);
    if (!others.isEmpty())
        tellFoundByName(*window, *application, documentFile, others);
    Tarnkit::showWhenReady(window->window());
    return {window, false};
}

// The side-tool window a row makes, or null (the row told the user why).
kx::ui::Window* sideToolWindow(Row row, const kx::FileItem& item, QString& errorText)
{
    const WindowRegistry& windows = WindowRegistry::instance();
    switch (row) {
    case Row::PropertyList: {
        std::shared_ptr<Foundation::NSDictionary> dictionary;
        if (item.locked() || !item.isReadable())
            dictionary = Foundation::NSDictionary::createWithFile(item, errorText);
        else
            dictionary = Foundation::NSMutableDictionary::createWithFile(item, errorText);
        if (!dictionary) {
            Tarnkit::msgBoxError(QStringLiteral("There was a problem opening ") + quoted(item.name()) + QStringLiteral("."),
                                 errorText, kOpenDocument);
            return nullptr;
        }
        const auto& open = windows.propertyListEditor.open;
        return open ? open(dictionary, item) : nullptr;
    }
    case Row::Log:
        return windows.log.open ? windows.log.open(item) : nullptr;
    case Row::Package: {
        packageToolsWindowAccess* tools = windows.packageTools.make ? windows.packageTools.make() : nullptr;
        if (!tools)
            return nullptr;
        tools->setInstallerPackage(item);
        return &tools->window();
    }
    case Row::Icon:
    case Row::IconSet: {
        if (!windows.iconEditor.open)
            return nullptr;
        kx::ui::Window* window = windows.iconEditor.open(item, errorText);
        if (!window)
            unableToOpen(item, errorText, kOpenDocument);
        return window;
    }
    case Row::RichTextWithAttachments:
        return windows.creditsEditor.open ? windows.creditsEditor.open(item) : nullptr;
    default:
        return nullptr;
    }
}

} // namespace

// The previous generation's data comes from a folder anything may have
// written (an unpacked archive, say): before its identity, channel and
// entitlements are used, the user sees them and agrees. Its names are
// outside text, each on a line of its own; a close without a click is no
// agreement (the safe button is Don't Import).
bool confirmPreviousImport(const kestrixDocument& document, const kx::FileItem& previous, const QString& report)
{
    QStringList brought;
    const std::shared_ptr<kxdCodeSigning> signing = document.codesigning();
    const std::shared_ptr<DocumentSigningTeam> team = signing ? signing->team() : nullptr;
    brought << QStringLiteral("Signing identity: ")
                   + (team && !team->name().isEmpty() ? team->name() + QStringLiteral(" (") + team->ID() + u')'
                                                      : QStringLiteral("none"));
    brought << QStringLiteral("Channel: ") + kestrixDocument::channelDisplayName(qint64(document.channel()));
    QStringList entitlements;
    if (const auto main = document.entitlements(); main && main->nativeDictionary())
        entitlements << main->nativeDictionary()->keys();
    if (document.entitlementsInherited && document.entitlementsInherited->nativeDictionary())
        entitlements << document.entitlementsInherited->nativeDictionary()->keys();
    entitlements.removeDuplicates();
    if (entitlements.isEmpty()) {
        brought << QStringLiteral("Entitlements: none");
    } else {
        brought << QStringLiteral("Entitlements:");
        for (const QString& key : std::as_const(entitlements))
            brought << Tarnkit::visibleValue(key);
    }
    kx::ui::Alert alert;
    alert.messageText = QStringLiteral("Import the Kestrix 3 settings from this folder?\n\"")
                        + Tarnkit::visibleValue(previous.nativePath()) + u'"';
    alert.informativeText = brought.join(u'\n') + QStringLiteral("\n\n") + Tarnkit::visibleControls(report, true);
    alert.buttons = {{QStringLiteral("Import")}, {QStringLiteral("Don't Import"), false, {}, true}};
    const auto interaction = kx::ui::Interaction::current();
    return interaction && interaction->runAlert(alert, nullptr).response == kx::ui::ModalResponse::FirstButton;
}

int untitledCount()
{
    return untitled;
}

QString untitledTitle(int number)
{
    // As the system names new documents: the first plain "Untitled", the
    // later ones numbered from 2.
    return number <= 1 ? QStringLiteral("Untitled") : QStringLiteral("Untitled ") + QString::number(number);
}

void Event_NewDocument()
{
    if (TWWindowRestoration::status == TWWindowRestoration::statusValue::windowsRestored) {
        TWWindowRestoration::status = TWWindowRestoration::statusValue::idle;
        return;
    }
    ++untitled;
    auto window = newDocumentWindow();
    if (!window)
        return;
    window->setDocument(kestrixDocument::create());
    window->window().setTitle(untitledTitle(untitled));
    window->splashScreenShow();
    Tarnkit::showWhenReady(window->window());
}

bool FileNew()
{
    Event_NewDocument();
    return true;
}

bool FileOpen()
{
    kx::ui::OpenPanel panel;
    panel.allowedFileTypes = FileTypes1::All().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    panel.allowsMultipleSelection = false;
    const auto interaction = kx::ui::Interaction::current();
    if (!interaction)
        return true;
    const kx::ui::PanelResult chosen = interaction->runOpenPanel(panel, nullptr);
    if (chosen.response == kx::ui::ModalResponse::OK && !chosen.paths.isEmpty())
        Event_OpenDocument(kx::FileItem(chosen.paths.first()));
    return true;
}

std::shared_ptr<ShellDocumentWindow> scriptEditorForApplication(const kx::FileItem& item, QString& errorText,
                                                                bool bindSource)
{
    return findOrMakeForApplication(item, errorText, bindSource).window;
}

void Event_OpenDocument(const kx::FileItem& item)
{
    QString errorText;
    if (kx::ui::Window* open = Tarnkit::findWindowForFile(item)) {
        open->Show();
        return;
    }

    // A property list or icon reached through a symbolic link opens the file
    // the link leads to, under that file's name; a link that leads nowhere
    // says so instead of coming to nothing.
    if (const QFileInfo link(item.nativePath()); link.isSymLink()) {
        const QString target = link.canonicalFilePath();
        if (target.isEmpty()) {
            unableToOpen(item,
                         QStringLiteral("It is a symbolic link to ") + quoted(link.symLinkTarget())
                             + QStringLiteral(", which does not exist."),
                         kOpenDocument);
            return;
        }
        const Row led = rowFor(Tarnkit::UTI(kx::FileItem(target)));
        if (led == Row::PropertyList || led == Row::Icon) {
            Event_OpenDocument(kx::FileItem(target));
            return;
        }
    }

    if (!item.exists())
        errorText = QStringLiteral("File doesn't exist at the path ") + quoted(item.nativePath()) + QStringLiteral(".");
    else if (!item.isReadable())
        errorText = QStringLiteral("File permissions prevent ") + quoted(Tarnkit::infoLocalizedAppName())
                    + QStringLiteral(" from reading this file, ") + QStringLiteral(" please correct the permissions and try again.");

    std::optional<QPoint> front;
    if (kx::ui::Window* frontWindow = Tarnkit::firstDocumentWindow())
        front = QPoint(frontWindow->left(), frontWindow->top());

    Row row = rowFor(Tarnkit::UTI(item));
    // A document's name on something that is no package (a plain file) is
    // still the user's attempt to open a document: the reader says why not.
    if (row == Row::None && Tarnkit::sameText(Tarnkit::nameExtension(item), DocumentSettingsKeys::kPackageExtension))
        row = Row::Document;
    kx::ui::Window* window = nullptr;
    switch (row) {
    case Row::None:
        return;
    case Row::Application: {
        const FoundWindow found = findOrMakeForApplication(item, errorText, true);
        if (!found.window) {
            // The reader's reason would otherwise be lost without a word.
            if (!errorText.isEmpty())
                unableToOpen(item, errorText, kOpenDocument);
            return;
        }
        if (found.wasOpen) {
            found.window->window().Show();
            return;
        }
        window = &found.window->window();
        break;
    }
    case Row::Document: {
        const std::shared_ptr<kestrixDocument> document = kestrixDocument::createWithFile(item, errorText);
        if (!document) {
            unableToOpen(item, errorText, kOpenDocument);
            return;
        }
        if (!errorText.isEmpty())
            Tarnkit::msgBoxError(QStringLiteral("Encountered errors while trying to open ") + quoted(item.displayName())
                                     + QStringLiteral("."),
                                 QStringLiteral("Attempted to recover as much data as possible, but there most likely "
                                                "will be issues. ")
                                     + errorText,
                                 kOpenDocument);
        auto documentWindow = newDocumentWindow();
        if (!documentWindow)
            return;
        documentWindow->setDocument(document);
        const kx::ns::Handle native = bindToFile(*documentWindow, item);
        if (TWWindowRestoration::status != TWWindowRestoration::statusValue::restoring)
            Tarnkit::NSDocumentAddToRecentItems(native);

        const kx::FileItem lastSources = AppDataFolder::dataLastSourcesFolder();
        // The UUID comes from the document's file: only one that is a name of
        // its own can name a link inside the folder.
        const bool linkNameIsSafe = kx::safePathComponent(document->UUID, QStringLiteral("_")) == document->UUID;
        if (lastSources.exists() && !document->UUID.isEmpty() && !linkNameIsSafe)
            documentWindow->logAppend(kOpenDocument,
                                      QStringLiteral("The document's UUID \"") + document->UUID
                                          + QStringLiteral("\" cannot name a file, so no last source application is restored."),
                                      -1);
        if (lastSources.exists() && !document->UUID.isEmpty() && linkNameIsSafe) {
            const kx::FileItem target = Tarnkit::resolvedAlias(lastSources.child(document->UUID));
            if (!target.isNull() && target.exists() && !QFileInfo(target.nativePath()).isSymLink()) {
                QString readError;
                if (auto source = TWSourceApplication::createWithFile(target, readError)) {
                    documentWindow->logAppend(kOpenDocument, QStringLiteral("Set the source app -> ") + target.nativePath(), -1);
                    documentWindow->setSourceApp(source, false, true);
                } else {
                    documentWindow->logAppend(kOpenDocument,
                                              readError + QStringLiteral(" while trying to restore the last source application ")
                                                  + target.nativePath(),
                                              -1);
                }
            }
        }
        window = &documentWindow->window();
        break;
    }
    default:
        window = sideToolWindow(row, item, errorText);
        if (!window)
            return;
        break;
    }

    if (!TWWindowRestoration::restoreWindowData(*window, item) && front) {
        window->setLeft(double(front->x()) + 10.0);
        window->setTop(double(front->y()) + 10.0);
    }
    Tarnkit::showWhenReady(*window);
}

} // namespace AppOpening
