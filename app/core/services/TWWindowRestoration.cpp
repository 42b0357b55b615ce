#include "app/core/services/TWWindowRestoration.h"

#include "app/core/services/TWRestorableWindow.h"

#include "app/core/kit/DocumentWindows.h"
#include "platform/core/CallLater.h"
#include "platform/core/RuntimeException.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/windows/Screens.h"
#include "platform/ui/windows/Window.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/ApplicationFolders.h"
#include "platform/system/StateRoot.h"
#include "shared/kit/JSONFiles.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/SealedOwnFile.h"
#include "shared/kit/NativeApplication.h"

#include "platform/system/MachineFacts.h"
#include "platform/system/OwnWrite.h"

#include <QFile>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

using kx::ui::Window;

TWWindowRestoration::statusValue TWWindowRestoration::status = TWWindowRestoration::statusValue::idle;
std::optional<QHash<QString, kx::JSONItem>> TWWindowRestoration::storedWindowData;
bool TWWindowRestoration::emptyWindowRestored = false;

namespace {

const QString kStateFileName = QStringLiteral("TWWindowRestoration.json");
constexpr char kSealKind[] = "window-restoration";
const QString kFileURL = QStringLiteral("fileURL");
const QString kDimensions = QStringLiteral("dimensions");
const QString kTitle = QStringLiteral("title");
const QString kClassIdentifier = QStringLiteral("classIdentifier");
const QString kContents = QStringLiteral("contents");

// The program's folder in Application Support, for the file's name in
// messages; none when the state root cannot hold it (it said why).
kx::FileItem supportFolder()
{
    const auto held = kx::system::StateRoot::open(kx::system::StatePlace::ProgramSupport);
    return held ? kx::FileItem(held->path()) : kx::FileItem();
}

// Left, top, width and height from the first four words; none when there are
// fewer than four numbers. Fractions are dropped toward zero.
std::optional<std::array<int, 4>> parseDimensions(const QString& dimensions)
{
    const QStringList words = dimensions.split(u' ');
    if (words.size() < 4)
        return std::nullopt;
    std::array<int, 4> values{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const double value = words.at(i).toDouble(&ok);
        if (!ok || !std::isfinite(value) || std::fabs(value) > 1e9)
            return std::nullopt;
        values[std::size_t(i)] = int(std::trunc(value));
    }
    return values;
}

// A member that must be text; a missing or other member reads as none.
std::optional<QString> textMember(const kx::JSONItem& entry, const QString& name)
{
    if (!entry.hasKey(name))
        return std::nullopt;
    const kx::Variant value = entry.value(name);
    if (value.kind() != kx::Variant::String)
        return std::nullopt;
    return value.toString();
}

QString quoted(const QString& name)
{
    return u'"' + name + u'"';
}

// The entry's "contents": an object, or none for null (or anything else).
kx::JSONItem contentsOf(const kx::JSONItem& entry)
{
    if (!entry.hasKey(kContents))
        return nullptr;
    const kx::JSONItem contents = entry.child(kContents);
    return contents && contents.isObject() ? contents : nullptr;
}

// A window made here is held until it has been shown (or closed): nothing
// else owns it before Show().
void holdUntilShown(std::shared_ptr<Window> window)
{
    kx::callLater(1, [window = std::move(window)]() mutable {
        if (!window->isOpen() && !window->isClosed())
            holdUntilShown(std::move(window));
    });
}

// The application object's terminate: asks the framework to quit; while it
// is quitting already (the shell stores the windows from inside its own quit)
// it does nothing.
void installTerminate()
{
    static const bool installed = [] {
        AppKit::Application::objectClass()->addMethod(
            QByteArrayLiteral("terminate:"), [](kx::ns::Handle, const QByteArray&, const QVariantList&) -> QVariant {
                if (kx::ui::Application* application = kx::ui::Application::instance();
                    application && !application->isQuitting())
                    application->quit();
                return {};
            });
        return true;
    }();
    (void)installed;
}

// Whether the system keeps an application's windows over a quit: the user's
// setting when there is one; otherwise every system the program runs on does.
bool quitAlwaysKeepsWindows()
{
    const QString key = QStringLiteral("NSQuitAlwaysKeepsWindows");
    kx::ns::UserDefaults& defaults = kx::ns::UserDefaults::standard();
    if (defaults.objectForKey(key))
        return defaults.boolForKey(key);
    return true;
}

// The stored state goes, beneath the program's folder as the state root
// holds it: a folder put at that folder's name after its check is never
// reached by its path, and a link at the file's name goes as the link.
void removeState()
{
    const auto held = kx::system::StateRoot::open(kx::system::StatePlace::ProgramSupport);
    if (!held)
        return;
    if (const kx::Expected<void> removed = kx::system::removeOwnName(held->descriptor(), kStateFileName); !removed)
        Tarnkit::log(QStringLiteral("TWWindowRestoration did not remove its state in \"") + held->path()
                     + QStringLiteral("\": ") + removed.error());
}

} // namespace

TWWindowRestoration::TWWindowRestoration() : TWWindowRestoration(WindowByClassIdentifier()) {}

TWWindowRestoration::TWWindowRestoration(WindowByClassIdentifier windowByClassIdentifier)
    : m_windowByClassIdentifier(std::move(windowByClassIdentifier))
{
    launch();
}

TWWindowRestoration::~TWWindowRestoration() = default;

// ---- the launch run ----

void TWWindowRestoration::launch()
{
    if (kx::ui::InputState::optionKey()) {
        kx::MessageDialog dialog;
        dialog.message = QStringLiteral("Would you like to re-open the windows that were open last time the application was used?");
        dialog.explanation = QStringLiteral(
            "This application features Window Restoration where it can automatically re-open the last open windows. "
            "If the application is having issues click on \"Don't Re-open\" to ignore them.");
        dialog.actionButton = {QStringLiteral("Re-open Windows"), true};
        dialog.cancelButton = {QStringLiteral("Don't Re-open"), true};
        if (kx::ui::Interaction::current()->showMessageDialog(dialog, nullptr) == kx::MessageDialog::Button::Cancel)
            return;
    }

    const kx::FileItem folder = supportFolder();
    // Without /proc there is no folder of the program's own: the system, not
    // the folder, is at fault, and its one line says so.
    if (!folder && !kx::system::machine::procMissing().isEmpty())
        return;
    if (!folder) {
        Tarnkit::msgBoxError(QStringLiteral("Unable to restore windows"),
                             QStringLiteral("The Application Support folder cannot be accessed."),
                             QStringLiteral("TWWindowRestoration.constructor"));
        return;
    }
    if (!folder.exists())
        return;
    // Read back only as the user's own file, never through a link at its
    // name, and only while the seal a run of this user's wrote beside it
    // holds: a state planted there opens no document.
    const auto held = kx::system::StateRoot::open(kx::system::StatePlace::ProgramSupport);
    if (!held)
        return;
    bool missing = false;
    const kx::Expected<QByteArray> bytes
        = Tarnkit::SealedOwnFile::readSealed(held->descriptor(), kStateFileName, kSealKind, &missing);
    if (!bytes) {
        if (!missing)
            Tarnkit::log(QStringLiteral("TWWindowRestoration.constructor didn't follow \"") + held->path() + u'/'
                         + kStateFileName + QStringLiteral("\": ") + bytes.error());
        return;
    }
    kx::JSONItem root;
    try {
        const QString text = QString::fromUtf8(*bytes);
        root = text.trimmed().isEmpty() ? kx::JSONItem::newObject() : kx::JSONItem::parse(text);
    } catch (const kx::JSONException&) {
        root = nullptr;
    }
    // An array is JSON too, but no state this program writes.
    if (!root || !root.isObject()) {
        Tarnkit::msgBoxError(QStringLiteral("Unable to restore windows"),
                             QStringLiteral("Couldn't read the window restoration data."),
                             QStringLiteral("TWWindowRestoration.constructor"));
        return;
    }

    status = statusValue::restoring;
    emptyWindowRestored = false;
    const int count = root.count();
    // The backmost window first, so the frontmost ends in front.
    for (int i = count - 1; i >= 0; --i) {
        const QString name = QString::number(i);
        QString reason;
        if (!root.hasKey(name))
            reason = QStringLiteral("no member ") + quoted(name);
        else if (const kx::JSONItem entry = root.child(name); !entry || !entry.isObject())
            reason = QStringLiteral("not an object");
        else if (restoreEntry(entry, reason))
            continue;
        Tarnkit::log(QStringLiteral("TWWindowRestoration.constructor skipped entry ") + name + QStringLiteral(": ") + reason);
    }
    status = restored ? statusValue::windowsRestored : statusValue::idle;
}

bool TWWindowRestoration::restoreEntry(const kx::JSONItem& entry, QString& reason)
{
    if (entry.hasKey(kFileURL)) {
        const std::optional<QString> url = textMember(entry, kFileURL);
        if (!url) {
            reason = quoted(kFileURL) + QStringLiteral(" is not text");
            return false;
        }
        const QString path = QUrl(*url).path(QUrl::FullyDecoded);
        const kx::FileItem item = path.isEmpty() ? kx::FileItem() : kx::FileItem(path);
        if (!item || !item.exists()) {
            Tarnkit::log(QStringLiteral("TWWindowRestoration.constructor failed to restore the file ") + *url);
            return true;
        }
        if (!storedWindowData)
            storedWindowData.emplace();
        storedWindowData->insert(item.urlPath(), entry);
        // The document opening comes back for the entry through restoreWindowData.
        if (kx::ui::Application* application = kx::ui::Application::instance())
            application->openDocument(item);
        restored = true;
        return true;
    }

    const std::optional<QString> identifier = textMember(entry, kClassIdentifier);
    if (!identifier) {
        reason = entry.hasKey(kClassIdentifier) ? quoted(kClassIdentifier) + QStringLiteral(" is not text")
                                                : QStringLiteral("neither \"fileURL\" nor \"classIdentifier\"");
        return false;
    }
    const std::optional<QString> title = textMember(entry, kTitle);
    if (!title) {
        reason = QStringLiteral("no text ") + quoted(kTitle);
        return false;
    }
    const std::optional<QString> dimensions = textMember(entry, kDimensions);
    if (!dimensions) {
        reason = QStringLiteral("no text ") + quoted(kDimensions);
        return false;
    }
    if (!parseDimensions(*dimensions)) {
        reason = quoted(kDimensions) + QStringLiteral(" with fewer than four numbers");
        return false;
    }

    const std::shared_ptr<Window> window = m_windowByClassIdentifier ? m_windowByClassIdentifier(*identifier) : nullptr;
    if (!window) {
        Tarnkit::log(QStringLiteral("TWWindowRestoration.constructor unable to create new window for class ")
                     + quoted(*identifier) + u'.');
        return true;
    }
    auto* restorable = dynamic_cast<TWRestorableWindow*>(window.get());
    if (!restorable) {
        window->Close();
        reason = QStringLiteral("the window for class ") + quoted(*identifier) + QStringLiteral(" is not restorable");
        return false;
    }
    window->Hide();
    window->setTitle(*title);
    bool declined = false;
    restorable->restoreData(contentsOf(entry), declined);
    if (declined) {
        window->Close();
        return true;
    }
    // A window that closed itself while taking its state back has put another
    // in its place (or given up): it is never shown.
    if (window->isClosed()) {
        restored = true;
        return true;
    }
    setBounds(*window, *dimensions);
    Tarnkit::showWhenReady(*window);
    holdUntilShown(window);
    restored = true;
    return true;
}

// ---- document windows ----

bool TWWindowRestoration::restoreWindowData(Window& window, const std::optional<kx::FileItem>& file)
{
    if (!storedWindowData)
        return false;
    const std::optional<kx::FileItem> shown = file && *file ? file : Tarnkit::representedFolderitem(window);
    const QString key = shown && *shown ? shown->urlPath() : QString();
    const auto it = storedWindowData->constFind(key);
    if (it == storedWindowData->constEnd())
        return false;
    const kx::JSONItem entry = *it;

    // Without a usable frame the contents still come back, and the shell places the window.
    bool framed = false;
    if (const std::optional<QString> dimensions = textMember(entry, kDimensions); dimensions && parseDimensions(*dimensions)) {
        setBounds(window, *dimensions);
        framed = true;
    }
    bool declined = false;
    if (entry.hasKey(kContents)) {
        if (auto* restorable = dynamic_cast<TWRestorableWindow*>(&window))
            restorable->restoreData(contentsOf(entry), declined);
    }
    storedWindowData->remove(key);
    if (storedWindowData->isEmpty())
        storedWindowData.reset();
    return framed && !declined;
}

// ---- frames ----

void TWWindowRestoration::setBounds(Window& window, const QString& dimensions)
{
    const std::optional<std::array<int, 4>> parsed = parseDimensions(dimensions);
    if (!parsed)
        return;
    auto [left, top, width, height] = *parsed;

    // The last screen whose top lies at or above the frame's and that holds
    // its horizontal centre; else the main screen.
    const QList<kx::ui::ScreenInfo> screens = kx::ui::Screens::all();
    const double centre = left + width / 2.0;
    int chosen = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const QRect frame = screens.at(i).frame;
        if (top >= frame.top() && frame.left() < centre && centre < frame.left() + frame.width())
            chosen = i;
    }
    const QRect available = kx::ui::Screens::at(chosen).availableFrame;
    top = std::min(std::max(top, available.top()), available.top() + available.height());
    left = std::min(std::max(left, available.left()), available.left() + available.width() - 50);

    // The frame, title bar included, is `height` high, and the content no
    // taller than the available area. Set in one step: the window takes no
    // passing sizes on the way.
    QRectF content = window.contentRectForFrameRect(QRectF(left, top, width, height));
    if (available.height() < content.height())
        content.setHeight(available.height());
    window.setFrameRect(window.frameRectForContentRect(content));
}

QString TWWindowRestoration::dimensionsOf(const Window& window)
{
    const QRectF frame = window.frameRect();
    const auto whole = [](double value) { return QString::number(qint64(std::trunc(value))); };
    return whole(frame.x()) + u' ' + whole(frame.y()) + u' ' + whole(frame.width()) + u' ' + whole(frame.height());
}

// ---- storing ----

kx::FileItem TWWindowRestoration::windowDataFile(QString& errorText)
{
    kx::FileItem folder = supportFolder();
    if (!folder) {
        errorText = QStringLiteral("The application support folder couldn't be accessed.");
        return {};
    }
    // The program's own file, made closed by the state root with its folder:
    // an alias or a link planted at its name is replaced, never followed.
    return folder.child(kStateFileName);
}

kx::JSONItem TWWindowRestoration::openWindowsState(QList<std::weak_ptr<Window>>* taken)
{
    kx::JSONItem root;
    for (Window* window : Window::windowsFrontToBack()) {
        auto* restorable = dynamic_cast<TWRestorableWindow*>(window);
        if (!restorable || window->isClosed() || restorable->doNotRestore())
            continue;
        kx::JSONItem entry;
        if (const std::optional<kx::FileItem> file = Tarnkit::representedFolderitem(*window); file && *file)
            entry.setValue(kFileURL, file->urlPath());
        entry.setValue(kDimensions, dimensionsOf(*window));
        entry.setValue(kTitle, window->title());
        entry.setValue(kClassIdentifier, restorable->classIdentifier());
        const kx::JSONItem contents = restorable->storeData();
        entry.setValue(kContents, contents ? kx::Variant(contents) : kx::Variant());
        root.setValue(QString::number(root.count()), kx::Variant(entry));
        if (taken)
            taken->append(window->guard());
    }
    return root;
}

kx::JSONItem TWWindowRestoration::stillOpen(const kx::JSONItem& state, const QList<std::weak_ptr<Window>>& taken)
{
    kx::JSONItem root;
    for (int i = 0; i < taken.size(); ++i) {
        const std::shared_ptr<Window> window = taken.at(i).lock();
        const QString name = QString::number(i);
        if (!window || window->isClosed() || !state.hasKey(name))
            continue;
        root.setValue(QString::number(root.count()), kx::Variant(state.child(name)));
    }
    return root;
}

void TWWindowRestoration::writeState(const kx::JSONItem& state)
{
    QString errorText;
    const kx::FileItem file = windowDataFile(errorText);
    if (file) {
        // The seal is over the text written here, not over whatever stands
        // at the name by the time it is made; the save and the seal both go
        // beneath the one hold of the state folder.
        kx::JSONItem compact = state;
        compact.setCompact(true);
        const QByteArray bytes = compact.toString().toUtf8();
        QString writeError;
        auto held = kx::system::StateRoot::open(kx::system::StatePlace::ProgramSupport);
        const auto folder = held ? std::make_shared<const kx::system::HeldFolder>(std::move(*held)) : nullptr;
        if (!folder) {
            errorText = QStringLiteral("Failed to write the data to the file: ") + file.nativePath() + u'\n'
                      + held.error().line;
        } else if (!Tarnkit::writeToFile(state, Tarnkit::SavePlace::in(folder, kStateFileName), writeError, true)) {
            errorText = QStringLiteral("Failed to write the data to the file: ") + file.nativePath() + u'\n' + writeError;
        } else if (const kx::Expected<void> sealed
                   = Tarnkit::SealedOwnFile::sealWritten(folder->descriptor(), kStateFileName, kSealKind, bytes);
                   !sealed) {
            errorText = QStringLiteral("Failed to seal the file: ") + file.nativePath() + u'\n' + sealed.error();
        }
    }
    if (!file && !kx::system::machine::procMissing().isEmpty())
        return;
    if (!errorText.isEmpty())
        Tarnkit::msgBoxError(QStringLiteral("Unable to store window restoration data"), errorText,
                             QStringLiteral("TWWindowRestoration.AutoSave"));
}

void TWWindowRestoration::AutoSave()
{
    writeState(openWindowsState());
}

void TWWindowRestoration::storeWindowsAtQuit(const kx::JSONItem& state)
{
    if (quitAlwaysKeepsWindows()) {
        writeState(state);
        return;
    }
    removeState();
}

void TWWindowRestoration::storeOpenWindows(bool)
{
    if (quitAlwaysKeepsWindows()) {
        AutoSave();
        installTerminate();
        if (kx::ns::Object* application = AppKit::NSApplicationSharedApplication())
            kx::ns::sendMessage(application, "terminate:", {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(application))});
        return;
    }
    removeState();
}
