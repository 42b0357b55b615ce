#include "app/tools/log/logWindow.h"

#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/controls/small/windowLog.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/WindowRegistry.h"

#include "shared/kit/AtomicSave.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/Log.h"
#include "shared/kit/VisibleText.h"

#include "platform/core/CLocale.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/WriteFully.h"
#include "platform/system/OwnWrite.h"
#include "platform/ui/appkit/NSFont.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/interaction/Clipboard.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/SavePanel.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/windows/Screens.h"

#include <algorithm>
#include <QFile>

#include <cerrno>
#include <cmath>

namespace {

constexpr qint64 kDefaultReadLimit = qint64(64) * 1024 * 1024;
qint64 gReadLimit = kDefaultReadLimit;

// The registry's seam, which the program's wiring fills.
logWindow::LogOfWindow& windowLogLookup()
{
    return WindowRegistry::instance().document.logOf;
}

const QString& windowEol()
{
    return windowLog::kEndOfLine;
}

QList<logWindow*> openLogWindows()
{
    QList<logWindow*> found;
    for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack()) {
        if (auto* log = dynamic_cast<logWindow*>(window))
            found << log;
    }
    return found;
}

} // namespace

void logWindow::setLogOfWindow(LogOfWindow lookup)
{
    windowLogLookup() = std::move(lookup);
}

qint64 logWindow::readLimit()
{
    return gReadLimit;
}

void logWindow::setReadLimitForTesting(qint64 bytes)
{
    gReadLimit = bytes > 0 ? bytes : kDefaultReadLimit;
}

logWindow::logWindow() : kx::ui::Window(Type::Document)
{
    setTitle(QStringLiteral("Untitled"));
    setBounds(0, 0, 800, 600);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setResizeable(true);
    setCloseButton(true);
    setMinimizeButton(true);
    setMaximizeButton(true);
    setFullScreenButton(false);
    setPlacement(1);
    setMenuBarVisible(true);

    using L = logWindow;
    using kx::ui::Control;
    using namespace kx::ui::table;
    const std::vector<Row> rows = {
        {.name = "logViewer", .left = 0, .top = 0, .width = 800, .height = 600, .lockRight = true, .lockBottom = true,
         .make = make<kx::ui::TextArea>(),
         .settings = set<kx::ui::TextArea>([](kx::ui::TextArea& viewer) {
             kx::ui::TextStyle style;
             style.fontName = kx::ui::appkit::NSFont::fixedPitchFamily();
             style.fontSize = 11;
             viewer.setTextStyle(style);
             viewer.setReadOnly(true);
             viewer.setScrollbarVertical(true);
             viewer.setScrollbarHorizontal(false);
             viewer.setHasBorder(false);
             viewer.setStyled(false);
             // Logs run to many megabytes: only the lines in view are laid out.
             viewer.setPlainLayout(true);
             viewer.setAllowSpellChecking(false);
             viewer.setAllowTabs(false);
         }),
         .handlers = [](L& w, Control& c) { w.m_logViewer = &as<kx::ui::TextArea>(c); }},
        {.name = "closeAnimation", .hasFrame = false,
         .make = make<NSWindowCloseAnimation>(),
         .handlers = [](L& w, Control& c) { w.m_closeAnimation = &as<NSWindowCloseAnimation>(c); }},
    };
    kx::ui::table::Builder<L>(*this, "logWindow").buildAll(rows);

    AddMenuHandlers();
}

logWindow::~logWindow() = default;

// ---- content ----

kx::ui::Window* logWindow::scriptEditor() const
{
    return mScriptEditor.lock().get();
}

void logWindow::setScriptEditor(kx::ui::Window& documentWindow)
{
    mScriptEditor = documentWindow.guard();
    const std::shared_ptr<windowLog> log = windowLogLookup() ? windowLogLookup()(documentWindow) : nullptr;
    QString text = log ? log->allData() : QString();
    if (!text.endsWith(windowEol()))
        text += windowEol();
    m_logViewer->setText(text);
    m_logViewer->setSelectionStart(int(m_logViewer->text().size()));
}

void logWindow::setLogFile(const kx::FileItem& file)
{
    m_logFile = file;
    Tarnkit::NSDocument(*this, Tarnkit::NSDocumentCreateFromFolderItem(&file));
    readLogFile();
}

void logWindow::insertAtEnd(const QString& text)
{
    m_logViewer->InsertAtEnd(text);
}

void logWindow::append(const QString& text)
{
    const QString shown = m_logViewer->text();
    if (!shown.isEmpty() && !shown.endsWith(windowEol()))
        insertAtEnd(windowEol());
    insertAtEnd(text);
}

void logWindow::ScrollToBottom()
{
    m_logViewer->ScrollToEnd();
}

void logWindow::readLogFile()
{
    if (m_logFile.isNull())
        return;
    QFile file(m_logFile.nativePath());
    if (!file.open(QIODevice::ReadOnly))
        throw kx::IOException(QStringLiteral("Unable to open ") + m_logFile.nativePath() + QStringLiteral(": ") +
                                  file.errorString(),
                              int(file.error()));
    const qint64 size = file.size();
    // A file shorter than what was read was rotated or replaced: it is read
    // again from its start.
    bool replace = size < m_bytesRead;
    qint64 start = replace ? 0 : m_bytesRead;
    QString lead;
    if (size - start > readLimit()) {
        start = size - readLimit();
        replace = true;
        lead = QStringLiteral("[The first ") + QString::number(start) + QStringLiteral(" bytes of ") +
               m_logFile.name() + QStringLiteral(" are not shown.]") + windowEol();
    }
    if (!file.seek(start))
        throw kx::IOException(QStringLiteral("Unable to read ") + m_logFile.nativePath(), int(file.error()));
    QByteArray bytes = file.read(size - start);
    if (bytes.size() != size - start)
        throw kx::IOException(QStringLiteral("Unable to read ") + m_logFile.nativePath() + QStringLiteral(": ") +
                                  file.errorString(),
                              int(file.error()));
    file.close();
    if (replace) {
        m_decoder.resetState();
        // A cut in the middle of a character: its continuation bytes go.
        if (!lead.isEmpty()) {
            int skip = 0;
            while (skip < 3 && skip < bytes.size() && (quint8(bytes[skip]) & 0xC0) == 0x80)
                ++skip;
            bytes.remove(0, skip);
        }
    }
    // The decoder keeps an incomplete trailing character for the next read.
    const QString text = m_decoder.decode(bytes);
    m_bytesRead = size;
    if (replace) {
        m_logViewer->setText(lead + text);
        m_logViewer->setSelectionStart(int(m_logViewer->text().size()));
    } else {
        insertAtEnd(text);
    }
    const std::optional<kx::DateTime> modified = m_logFile.modificationDate();
    m_lastreadDate = modified ? std::floor(modified->secondsSinceEpoch()) : 0;
    setTitle(m_logFile.displayName() + QStringLiteral(" - ") + (modified ? modified->sqlDateTime() : QString()));
}

void logWindow::notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender)
{
    if (name != windowLog::kEntryAddedNotification)
        return;
    kx::ui::Window* editor = scriptEditor();
    if (!editor || !windowLogLookup())
        return;
    const std::shared_ptr<windowLog> own = windowLogLookup()(*editor);
    const std::shared_ptr<windowLog> from = sender.toObject<windowLog>();
    if (!own || own.get() != from.get())
        return;
    const bool atEnd = m_logViewer->verticalScrollFraction() == 1.0;
    insertAtEnd(value.toString() + windowEol());
    if (atEnd)
        ScrollToBottom();
}

// ---- events ----

void logWindow::Event_Open()
{
    twNotificationCenter::listen(this, {windowLog::kEntryAddedNotification});
    m_animationBehavior = Tarnkit::animationUse() ? 3 : 2;
    NSWindowDelegates::registerDelegateForWindow(
        std::weak_ptr<NSWindowDelegates::NSWindowDelegate>(
            std::static_pointer_cast<logWindow>(shared_from_this())),
        *this);
    kx::ui::Window::Event_Open();
}

void logWindow::Event_Close()
{
    NSWindowDelegates::unregisterWindow(*this);
    twNotificationCenter::stopListening(this);
    kx::ui::Window::Event_Close();
}

void logWindow::Event_Activate()
{
    if (!m_logFile.isNull() && m_logFile.exists()) {
        const std::optional<kx::DateTime> modified = m_logFile.modificationDate();
        if (modified && std::floor(modified->secondsSinceEpoch()) != m_lastreadDate)
            readLogFile();
    }
    kx::ui::Window::Event_Activate();
}

bool logWindow::Event_CancelClose(bool appQuitting)
{
    if (appQuitting)
        return false;
    if (m_closeAnimation->shouldAnimate()) {
        m_closeAnimation->animate();
        return true;
    }
    return false;
}

void logWindow::Event_EnableMenuItems()
{
    if (kx::ui::MenuBar* bar = menuBar()) {
        const auto enable = [bar](const char* name, bool on) {
            if (kx::ui::MenuItem* item = bar->findByName(QString::fromLatin1(name)))
                item->setEnabled(on);
        };
        enable("FileSave", true);
        // As the text allows: Copy with a selection, Select All with text.
        enable("EditCopy", m_logViewer->selectionLength() > 0);
        enable("EditSelectAll", !m_logViewer->text().isEmpty());
    }
    kx::ui::Window::Event_EnableMenuItems();
}

void logWindow::AddMenuHandlers()
{
    menuHandlers().add(QStringLiteral("fileClose"), [this](kx::ui::MenuItem&) {
        Close();
        return true;
    });
    menuHandlers().add(QStringLiteral("fileSave"), [this](kx::ui::MenuItem&) { return _fileSave_Action(); });
    menuHandlers().add(QStringLiteral("EditCopy"), [this](kx::ui::MenuItem&) {
        const QString selected = m_logViewer->selectedText();
        if (!selected.isEmpty()) {
            kx::ui::Clipboard clipboard;
            clipboard.setText(selected);
            clipboard.close();
        }
        return true;
    });
    menuHandlers().add(QStringLiteral("EditSelectAll"), [this](kx::ui::MenuItem&) {
        m_logViewer->SelectAll();
        return true;
    });
    // The text's own find bar: Find shows it, Find Next steps to the next match.
    menuHandlers().add(QStringLiteral("EditFind"), [this](kx::ui::MenuItem&) {
        m_logViewer->performTextFinderAction(1);
        return true;
    });
    menuHandlers().add(QStringLiteral("EditFindNext"), [this](kx::ui::MenuItem&) {
        m_logViewer->performTextFinderAction(2);
        return true;
    });
}

bool logWindow::_fileSave_Action()
{
    kx::ui::SavePanel panel;
    panel.allowedFileTypes = {QStringLiteral("Log File")};
    panel.nameFieldStringValue = title() + QStringLiteral(".log");
    panel.canSelectHiddenExtension = true;
    const auto interaction = kx::ui::Interaction::current();
    if (!interaction)
        return true;
    const kx::ui::PanelResult answer = interaction->runSavePanel(panel, widget());
    if (answer.response != kx::ui::ModalResponse::OK || answer.paths.isEmpty())
        return true;
    const kx::FileItem destination(answer.paths.first());
    // Written beside and swapped in whole: a failed write leaves the old file.
    // The chosen folder is held from the panel's answer to the swap.
    QString error;
    const kx::Expected<Tarnkit::SavePlace> place = Tarnkit::SavePlace::of(destination);
    const auto staging = place ? Tarnkit::atomicSaveLocation(*place, error) : nullptr;
    if (!place)
        error = place.error();
    if (!staging)
        throw kx::IOException(QStringLiteral("Unable to save ") + destination.nativePath() + QStringLiteral(": ") + error);
    const QByteArray bytes = m_logViewer->text().toUtf8();
    // Made afresh beneath the held staging folder, closed before the swap.
    const int failed = [&] {
        const auto out = kx::system::createNewFileIn(staging->descriptor(), destination.name(), 0644);
        return out ? kx::writeFully(out->get(), bytes) : (errno ? errno : EIO);
    }();
    if (failed != 0) {
        Tarnkit::atomicSaveDiscard(*staging, destination.name());
        throw kx::IOException(QStringLiteral("Unable to save ") + destination.nativePath() + QStringLiteral(": ")
                              + kx::systemErrorText(failed));
    }
    if (!Tarnkit::atomicSaveReplace(*place, *staging, error, true))
        throw kx::IOException(QStringLiteral("Unable to save ") + destination.nativePath() + QStringLiteral(": ") + error);
    kx::FileItem saved(destination.nativePath());
    saved.setExtensionHiddenIn(place->folder->descriptor(), answer.extensionHidden);
    Tarnkit::showInFinder(saved);
    return true;
}

void logWindow::NSWindow_didChangeScreen(std::int64_t)
{
    Tarnkit::fitIntoScreen(*this);
}

// ---- openers ----

logWindow* logWindow::openFile(const kx::FileItem& file)
{
    auto window = std::make_shared<logWindow>();
    window->setLogFile(file);
    window->openWithoutShowing();
    return window.get();
}

logWindow* logWindow::showText(const QString& title, const QString& text)
{
    auto window = std::make_shared<logWindow>();
    window->setTitle(title);
    window->logViewer().setText(text);
    window->Show();
    return window.get();
}

logWindow* logWindow::appendTo(const QString& title, const QString& text)
{
    // Any program of the user can send this text: it never reaches a window
    // of the program's own (a document's live log above all, whose lines a
    // save keeps as the run's log), and every line says where it came from.
    const QString shownTitle = Tarnkit::visibleControls(title);
    logWindow* target = nullptr;
    int outside = 0;
    for (logWindow* open : openLogWindows()) {
        if (!open->m_fromOtherPrograms)
            continue;
        ++outside;
        if (!target && open->title().compare(shownTitle, Qt::CaseInsensitive) == 0)
            target = open;
    }
    if (!target) {
        if (outside >= kOtherProgramsWindowLimit) {
            Tarnkit::log(QStringLiteral("logWindow.appendTo refused the text for \"") + shownTitle
                         + QStringLiteral("\": ") + QString::number(outside)
                         + QStringLiteral(" windows of text from other programs are open"));
            return nullptr;
        }
        auto window = std::make_shared<logWindow>();
        window->m_fromOtherPrograms = true;
        window->setTitle(shownTitle);
        window->Show();
        target = window.get();
    }
    // Bounded, as anything another program sends: the tail of a longer
    // request is kept, saying what was cut, and a line is broken before the
    // text area takes it (laying out one line of megabytes holds up every
    // window for minutes).
    QString shown = Tarnkit::visibleControls(text, true);
    QStringList lines;
    if (shown.size() > kOtherProgramRequestLimit) {
        const qsizetype whole = shown.size();
        shown = shown.right(kOtherProgramRequestLimit);
        if (!shown.isEmpty() && shown.front().isLowSurrogate())
            shown.remove(0, 1);
        const qsizetype cut = whole - shown.size();
        lines << QStringLiteral("(the first %1 characters of this text were cut; its last %2 follow)")
                     .arg(QString::number(cut), QString::number(shown.size()));
    }
    for (const QString& line : shown.split(u'\n')) {
        qsizetype at = 0;
        do {
            qsizetype length = std::min<qsizetype>(kOtherProgramLineLimit, line.size() - at);
            if (at + length < line.size() && line.at(at + length - 1).isHighSurrogate())
                --length;
            lines << line.mid(at, length);
            at += length;
        } while (at < line.size());
    }
    for (QString& line : lines)
        line.prepend(kFromOtherProgram);
    const QString added = lines.join(windowEol());
    // The window keeps the latest text: what came before goes first.
    const QString before = target->m_logViewer->text();
    if (before.size() + added.size() + windowEol().size() > kOtherProgramsTextLimit) {
        const qsizetype room = std::max<qsizetype>(0, kOtherProgramsTextLimit - added.size() - 256);
        qsizetype from = before.size() - std::min<qsizetype>(room, before.size());
        // From the start of a line.
        if (from > 0) {
            const qsizetype eol = before.indexOf(windowEol(), from);
            from = eol < 0 ? before.size() : eol + windowEol().size();
        }
        const QString note = kFromOtherProgram
                             + QStringLiteral("(%1 characters of earlier text from other programs were cut)").arg(from);
        target->m_logViewer->setText(note + windowEol() + before.mid(from));
    }
    target->append(added);
    return target;
}

logWindow* logWindow::findFor(kx::ui::Window& documentWindow)
{
    for (logWindow* open : openLogWindows()) {
        if (open->scriptEditor() == &documentWindow)
            return open;
    }
    return nullptr;
}

logWindow* logWindow::makeFor(kx::ui::Window& documentWindow, const QString& title)
{
    auto window = std::make_shared<logWindow>();
    window->setScriptEditor(documentWindow);
    window->setTitle(title);
    window->ScrollToBottom();
    // Kept alive until the opener shows it.
    window->openWithoutShowing();
    return window.get();
}
