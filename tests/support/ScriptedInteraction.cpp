/*
 * Plays the user for code that asks questions through the interaction service. A test first queues
 * answers, one queue for each sort of answer. When the code then asks, the method called records a
 * Question, takes the front answer of its queue, checks it against what was shown and returns it.
 * Message dialogs and alerts draw on one shared queue, so their answers must be queued in the
 * order the two appear. The begin… methods go through the same run… methods and defer just the
 * completion. Mismatches are reported as test failures, and a usable value is still returned so
 * the code under test can go on.
 */
#include "tests/support/ScriptedInteraction.h"

#include <QAction>
#include <QEventLoop>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <exception>

namespace kxtest {

namespace {

using kx::ui::ModalResponse;

// Turns a QString into UTF-8 for the failure streams, which print std::string as readable text.
std::string text(const QString& value)
{
    return value.toStdString();
}

// A menu title as the user reads it: '&' marks the shortcut letter, "&&" is
// one '&', and a key equivalent shown after a tab is no part of it.
QString plainTitle(QString title)
{
    // The order of these steps matters: "&&" is parked as \x01 before the single '&' marks are
    // removed, or both of its characters would go. "Save && &Close\tCtrl+S" becomes "Save &&
    // &Close", then "Save \x01 &Close", then "Save \x01 Close", and ends as "Save & Close".
    title = title.section(u'\t', 0, 0);
    title.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    title.remove(u'&');
    title.replace(u'\x01', u'&');
    return title;
}

// Flattens the menu depth first: a File entry whose submenu has Open and Close, followed by Edit,
// gives File, Open, Close, Edit. It emits no aboutToShow itself, so a submenu is listed with the
// entries it has at that moment.
void collectTitles(QMenu* menu, QStringList& titles)
{
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        titles << plainTitle(action->text());
        if (action->menu())
            collectTitles(action->menu(), titles);
    }
}

// The entry with the title, searched into submenus (a submenu opens, as the
// user's pointer would open it); `path` gets the menus from `menu` down to the
// one holding it.
QAction* findEntry(QMenu* menu, const QString& title, QList<QMenu*>& path)
{
    // Pushed on entry and removed again only when nothing below matches, so on success the path
    // holds exactly the chain of open menus, and on failure it is as the caller passed it.
    path.append(menu);
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        if (QMenu* submenu = action->menu()) {
            // Must come before the search below it, as a submenu may add its entries in answer to
            // this signal.
            Q_EMIT submenu->aboutToShow();
            if (QAction* found = findEntry(submenu, title, path))
                return found;
            // An entry that has a submenu is never compared itself, so a submenu's own title
            // cannot be picked. Among entries with equal titles the first one met depth first
            // wins.
            continue;
        }
        if (plainTitle(action->text()) == title)
            return action;
    }
    path.removeLast();
    return nullptr;
}

// Words for the failure texts. The switch has no default, so compilers that check enum switches
// can point out a Kind added without a name here; the last return covers values outside the enum.
const char* kindName(ScriptedInteraction::Question::Kind kind)
{
    using Kind = ScriptedInteraction::Question::Kind;
    switch (kind) {
    case Kind::MessageDialog:
        return "message dialog";
    case Kind::Alert:
        return "alert";
    case Kind::OpenPanel:
        return "open panel";
    case Kind::SavePanel:
        return "save panel";
    case Kind::Menu:
        return "menu";
    case Kind::ContextMenu:
        return "contextual menu";
    case Kind::Drag:
        return "drag";
    case Kind::Modal:
        return "modal window";
    case Kind::Authorization:
        return "administrator prompt";
    }
    return "question";
}

} // namespace

// The returned pointer and the installed service are one object, so answers queued through it are
// those the code under test receives.
std::shared_ptr<ScriptedInteraction> ScriptedInteraction::install()
{
    auto service = std::make_shared<ScriptedInteraction>();
    kx::ui::Interaction::install(service);
    return service;
}

// The context object belongs to the thread that builds the service, and deferred completions run
// in that thread's event loop.
ScriptedInteraction::ScriptedInteraction()
    : m_context(std::make_unique<QObject>())
{
}

ScriptedInteraction::~ScriptedInteraction() = default;

// Suits message dialogs only. If an alert comes first it takes this entry, fails the test and
// answers its first button.
void ScriptedInteraction::press(Button button)
{
    m_buttons.emplace_back(button);
}

void ScriptedInteraction::pressCaption(const QString& caption)
{
    m_buttons.emplace_back(caption);
}

// Numbers count up from ModalResponse::FirstButton: the second button is FirstButton + 1. The
// check box state counts only for an alert that shows one.
void ScriptedInteraction::respond(int response, bool suppressionChecked)
{
    m_buttons.emplace_back(Response{response, suppressionChecked});
}

void ScriptedInteraction::choose(const QStringList& paths)
{
    kx::ui::PanelResult result;
    result.response = ModalResponse::OK;
    result.paths = paths;
    m_panels.push_back(result);
}

// Queues a complete result, for tests that also set what choose() leaves at its default, such as
// tag names or the hidden extension.
void ScriptedInteraction::answerPanel(const kx::ui::PanelResult& result)
{
    m_panels.push_back(result);
}

// A default-made result stands for Cancel; its response is not OK, so no paths are handed on.
void ScriptedInteraction::cancelPanel()
{
    m_panels.push_back(kx::ui::PanelResult{});
}

void ScriptedInteraction::pick(const QString& title)
{
    m_menus.push_back(MenuAnswer{title});
}

void ScriptedInteraction::dismissMenu()
{
    m_menus.push_back(MenuAnswer{std::nullopt});
}

void ScriptedInteraction::drop(Qt::DropAction action)
{
    m_drops.push_back(action);
}

// Each entry is used by one message dialog; alerts, panels and menus leave this queue alone.
void ScriptedInteraction::whileAsked(std::function<void()> happening)
{
    m_whileAsked.push_back(std::move(happening));
}

void ScriptedInteraction::whenModal(ModalScript script)
{
    m_scripts.push_back(std::move(script));
}

// Forgets the records only. Answers still queued stay and go to the next questions.
void ScriptedInteraction::clear()
{
    m_questions.clear();
    m_dialogs.clear();
    m_dialogParents.clear();
}

// Entries of whileAsked are not counted, so a zero here does not tell that each of them has run.
int ScriptedInteraction::unanswered() const
{
    return int(m_buttons.size() + m_panels.size() + m_menus.size() + m_drops.size() + m_scripts.size()
               + m_authorizations.size());
}

QStringList ScriptedInteraction::visibleCaptions(const kx::MessageDialog& dialog)
{
    QStringList captions;
    for (const auto* face : {&dialog.actionButton, &dialog.alternateButton, &dialog.cancelButton}) {
        if (face->visible)
            captions << face->caption;
    }
    return captions;
}

// The question is recorded before anything else happens, so a function queued with whileAsked
// already finds this dialog in questions(). Then comes the check for withdrawal, and only after
// that is an answer taken.
ScriptedInteraction::Button ScriptedInteraction::showMessageDialog(const kx::MessageDialog& dialog, QWidget* parent)
{
    Question question;
    question.kind = Question::Kind::MessageDialog;
    question.parent = parent;
    question.dialog = dialog;
    m_questions.append(question);
    m_dialogs.append(dialog);
    m_dialogParents.append(parent);
    if (!m_whileAsked.empty()) {
        const std::function<void()> happening = std::move(m_whileAsked.front());
        m_whileAsked.pop_front();
        happening();
        // Returning here leaves m_buttons untouched, so the answer queued next serves the
        // following dialog.
        if (dialog.withdrawnWhen && dialog.withdrawnWhen())
            return Button::None;
        // The text the answer is given to is the one shown by then.
        if (dialog.explanationNow) {
            // The dialog is kept twice, in m_questions and in m_dialogs; both copies get the new
            // explanation so that they agree.
            m_questions.last().dialog.explanation = dialog.explanationNow();
            m_dialogs.last().explanation = m_questions.last().dialog.explanation;
        }
    }
    if (m_buttons.empty())
        return Button::Action;
    // Copied before the pop, which destroys the queue's own element; the get_if pointers below
    // point into this copy.
    const ButtonAnswer next = m_buttons.front();
    m_buttons.pop_front();
    if (const auto* button = std::get_if<Button>(&next))
        return *button;
    if (const auto* caption = std::get_if<QString>(&next)) {
        // If two visible buttons share a caption, the first in this order is the answer.
        for (Button button : {Button::Action, Button::Alternate, Button::Cancel}) {
            const kx::MessageDialog::ButtonFace* face = dialog.face(button);
            if (face->visible && face->caption == *caption)
                return button;
        }
        // A caption that is not shown gives None without a failure here, unlike in answerAlert, so
        // the test has to check the outcome itself.
        return Button::None;
    }
    ADD_FAILURE() << "a response number was queued for the message dialog \"" << text(dialog.message)
                  << "\"; message dialogs take a button or a caption";
    return Button::None;
}

// Takes one entry from the queue shared with message dialogs and turns it into a response number.
// Every mismatch is reported, yet a response is always set, so the caller can carry on.
kx::ui::AlertResult ScriptedInteraction::answerAlert(const kx::ui::Alert& alert)
{
    const QList<kx::ui::Alert::Button> buttons = alert.effectiveButtons();
    kx::ui::AlertResult result;
    // Starts from the alert's own state; only a queued Response changes the check box, while a
    // caption or an empty queue leaves it as the alert had it.
    result.suppressionChecked = alert.suppressionChecked;
    if (m_buttons.empty()) {
        result.response = ModalResponse::FirstButton;
        return result;
    }
    const ButtonAnswer next = m_buttons.front();
    m_buttons.pop_front();
    if (const auto* response = std::get_if<Response>(&next)) {
        // With two buttons, FirstButton + 1 gives index 1 and is accepted; FirstButton + 2 gives
        // index 2, which is not below the size, and is reported. The number is returned in either
        // case.
        const int index = response->number - ModalResponse::FirstButton;
        if (index < 0 || index >= buttons.size() || buttons[index].hidden)
            ADD_FAILURE() << "the alert \"" << text(alert.messageText) << "\" shows no button answering "
                          << response->number;
        result.response = response->number;
        if (response->suppressionChecked && !alert.showsSuppressionButton)
            ADD_FAILURE() << "the alert \"" << text(alert.messageText) << "\" shows no suppression check box";
        // A tick without a check box to hold it is reported above and dropped here.
        result.suppressionChecked = response->suppressionChecked && alert.showsSuppressionButton;
        return result;
    }
    if (const auto* caption = std::get_if<QString>(&next)) {
        for (int i = 0; i < buttons.size(); ++i) {
            if (!buttons[i].hidden && buttons[i].title == *caption) {
                // The position counts hidden buttons too: with Save, a hidden Discard and Cancel,
                // the caption "Cancel" answers FirstButton + 2.
                result.response = ModalResponse::FirstButton + i;
                return result;
            }
        }
        ADD_FAILURE() << "the alert \"" << text(alert.messageText) << "\" shows no button \"" << text(*caption) << '"';
        result.response = ModalResponse::FirstButton;
        return result;
    }
    ADD_FAILURE() << "a message-dialog button was queued for the alert \"" << text(alert.messageText)
                  << "\"; alerts take a caption or a response number";
    result.response = ModalResponse::FirstButton;
    return result;
}

kx::ui::AlertResult ScriptedInteraction::runAlert(const kx::ui::Alert& alert, QWidget* parent)
{
    Question question;
    question.kind = Question::Kind::Alert;
    question.parent = parent;
    question.alert = alert;
    m_questions.append(question);
    return answerAlert(alert);
}

// The answer is taken from the queue during this call, so the order of begin… calls decides who
// gets which answer, whenever the completions run.
void ScriptedInteraction::beginAlert(const kx::ui::Alert& alert, QWidget* parent, AlertCompletion completion)
{
    const kx::ui::AlertResult result = runAlert(alert, parent);
    // runAlert has just appended this question and nothing is appended after it, so last() is the
    // right one.
    m_questions.last().waits = false;
    later([completion = std::move(completion), result] {
        if (completion)
            completion(result);
    });
}

// Serves both panels: `open` is null for a save panel, which skips the checks on folders, files
// and multiple choice. The checks report a failure but do not alter the answer.
kx::ui::PanelResult ScriptedInteraction::answerPanel(const char* kind, const kx::ui::OpenPanel* open)
{
    if (m_panels.empty()) {
        ADD_FAILURE() << "a " << kind << " was shown with no answer queued; it was cancelled";
        return kx::ui::PanelResult{};
    }
    kx::ui::PanelResult result = m_panels.front();
    m_panels.pop_front();
    // Paths queued along with any response other than OK are dropped, so a cancelled panel never
    // yields files.
    if (result.response != ModalResponse::OK) {
        result.paths.clear();
        return result;
    }
    // An answer the user could not give through this panel is a fault of the test.
    if (!open && result.paths.size() != 1)
        ADD_FAILURE() << "a save panel answers one file, not " << result.paths.size();
    if (open && result.paths.size() > 1 && !open->allowsMultipleSelection)
        ADD_FAILURE() << "the open panel allows one item, not " << result.paths.size();
    for (const QString& path : std::as_const(result.paths)) {
        // A package is chosen as one item, as a file is.
        const QFileInfo info(path);
        // A package is a folder on disk, so isDir() alone would ask for canChooseDirectories; as a
        // package it needs canChooseFiles instead. A path where nothing exists is neither folder
        // nor file, so unless it counts as a package neither check applies to it.
        const bool package = kx::ui::isFilePackage(path);
        if (open && info.isDir() && !package && !open->canChooseDirectories)
            ADD_FAILURE() << "the open panel cannot choose the folder " << text(path);
        if (open && (info.isFile() || package) && !open->canChooseFiles)
            ADD_FAILURE() << "the open panel cannot choose the file " << text(path);
    }
    if (open)
        result.paths = open->answeredPaths(result.paths);
    return result;
}

kx::ui::PanelResult ScriptedInteraction::runOpenPanel(const kx::ui::OpenPanel& panel, QWidget* parent)
{
    Question question;
    question.kind = Question::Kind::OpenPanel;
    question.parent = parent;
    question.openPanel = panel;
    m_questions.append(question);
    return answerPanel("open panel", &panel);
}

void ScriptedInteraction::beginOpenPanel(const kx::ui::OpenPanel& panel, QWidget* parent, PanelCompletion completion)
{
    const kx::ui::PanelResult result = runOpenPanel(panel, parent);
    m_questions.last().waits = false;
    later([completion = std::move(completion), result] {
        if (completion)
            completion(result);
    });
}

// The panel's own values are filled in after the answer is taken, and for a cancelled panel as
// well.
kx::ui::PanelResult ScriptedInteraction::runSavePanel(const kx::ui::SavePanel& panel, QWidget* parent)
{
    Question question;
    question.kind = Question::Kind::SavePanel;
    question.parent = parent;
    question.savePanel = panel;
    m_questions.append(question);
    kx::ui::PanelResult result = answerPanel("save panel", nullptr);
    // What the user did not touch stays as the panel had it.
    if (!panel.canSelectHiddenExtension)
        result.extensionHidden = panel.extensionHidden;
    // An empty tag list in the answer means the field was not touched, so the panel's tags come
    // back.
    if (!panel.showsTagField || result.tagNames.isEmpty())
        result.tagNames = panel.tagNames;
    return result;
}

void ScriptedInteraction::beginSavePanel(const kx::ui::SavePanel& panel, QWidget* parent, PanelCompletion completion)
{
    const kx::ui::PanelResult result = runSavePanel(panel, parent);
    m_questions.last().waits = false;
    later([completion = std::move(completion), result] {
        if (completion)
            completion(result);
    });
}

// Shared by both kinds of menu, and ordered like a real one: open, record, take the answer, find
// the entry, close, trigger. A null menu is recorded and returns at once without using up a queued
// choice.
QAction* ScriptedInteraction::answerMenu(Question::Kind kind, QMenu* menu, QWidget* view, QPoint location)
{
    Question question;
    question.kind = kind;
    question.parent = view;
    question.menu = menu;
    question.location = location;
    if (!menu) {
        m_questions.append(question);
        return nullptr;
    }
    // A menu that fills itself as it opens gets the chance here too.
    Q_EMIT menu->aboutToShow();
    // Filled in before the append, since the list keeps a copy of the question.
    collectTitles(menu, question.menuTitles);
    m_questions.append(question);
    if (m_menus.empty()) {
        ADD_FAILURE() << "a " << kindName(kind) << " popped up with no choice queued; it was dismissed";
        // Balances the aboutToShow above, so a menu that sets itself up on opening can also tidy
        // up.
        Q_EMIT menu->aboutToHide();
        return nullptr;
    }
    const MenuAnswer answer = m_menus.front();
    m_menus.pop_front();
    QList<QMenu*> path;
    // A dismissal has no title and ends with null and no failure; a title that is not found also
    // ends with null but is reported.
    QAction* chosen = answer.title ? findEntry(menu, *answer.title, path) : nullptr;
    if (answer.title && !chosen)
        ADD_FAILURE() << "the " << kindName(kind) << " has no entry \"" << text(*answer.title) << "\"; offered: "
                      << text(question.menuTitles.join(QStringLiteral(", ")));
    // A disabled entry is found but not fired; the menus on the path still close.
    if (chosen && !chosen->isEnabled()) {
        ADD_FAILURE() << "the entry \"" << text(*answer.title) << "\" is disabled and cannot be chosen";
        chosen = nullptr;
    }
    // As a real menu does: it closes, then the chosen entry fires.
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        // Innermost first: for a path of menu, Export and Image, Image hides, then Export. The
        // outer menu is left to the line after the loop, which also covers an empty path, when
        // nothing was found.
        if (*it != menu)
            Q_EMIT (*it)->aboutToHide();
    }
    Q_EMIT menu->aboutToHide();
    // The menus pass the action's trigger on as their own triggered().
    if (chosen)
        chosen->activate(QAction::Trigger);
    return chosen;
}

QAction* ScriptedInteraction::popUpMenu(QMenu* menu, QWidget* view, QPoint location, QAction*)
{
    return answerMenu(Question::Kind::Menu, menu, view, location);
}

QAction* ScriptedInteraction::popUpContextMenu(QMenu* menu, QWidget* view, QPoint location)
{
    return answerMenu(Question::Kind::ContextMenu, menu, view, location);
}

// The preferred action, image and hot spot are neither used nor recorded.
Qt::DropAction ScriptedInteraction::startDrag(QWidget* source, QMimeData* data, Qt::DropActions allowed,
                                              Qt::DropAction, const QPixmap&, QPoint)
{
    // Takes over the mime data and deletes it on every return, so the caller must not use it
    // afterwards; the record keeps just its format names.
    const std::unique_ptr<QMimeData> owned(data);
    Question question;
    question.kind = Question::Kind::Drag;
    question.parent = source;
    question.dragActions = allowed;
    if (data)
        question.dragFormats = data->formats();
    m_questions.append(question);
    if (m_drops.empty()) {
        ADD_FAILURE() << "a drag started with no drop queued; nothing took it";
        return Qt::IgnoreAction;
    }
    const Qt::DropAction action = m_drops.front();
    m_drops.pop_front();
    // IgnoreAction stands for a drop nobody took and is always accepted. With copy and move
    // allowed (1 | 2 = 3), a queued move gives 3 & 2 = 2 and passes, while a link gives 3 & 4 = 0
    // and is reported.
    if (action != Qt::IgnoreAction && !(allowed & action)) {
        ADD_FAILURE() << "the drag does not allow the queued drop action " << int(action);
        return Qt::IgnoreAction;
    }
    return action;
}

void ScriptedInteraction::runModal(QWidget* window)
{
    if (!window)
        return;
    // A child widget stands for the top-level window that holds it.
    window = window->window();
    Question question;
    question.kind = Question::Kind::Modal;
    question.window = window;
    question.parent = window->parentWidget();
    question.windowTitle = window->windowTitle();
    m_questions.append(question);
    // Copied now because the script may delete the window, and the failure texts further down
    // still need its title.
    const std::string title = text(window->windowTitle());
    // Turns null when the window is deleted, for instance by closing with WA_DeleteOnClose, so
    // each later use tests it first.
    QPointer<QWidget> guard(window);
    if (m_scripts.empty()) {
        ADD_FAILURE() << "the modal window \"" << title << "\" was shown with no script queued; it was closed";
        window->close();
        // A window can refuse close() in its closeEvent; hiding it makes sure it does not stay on
        // screen for the tests that follow.
        if (guard && guard->isVisible())
            guard->hide();
        return;
    }
    // Taken off the queue before the loop starts, so a modal window opened from within this script
    // gets the next script.
    const ModalScript script = std::move(m_scripts.front());
    m_scripts.pop_front();
    // Set before show(), because Qt applies a change of modality only when the window is next
    // shown.
    if (window->windowModality() == Qt::NonModal)
        window->setWindowModality(window->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    window->show();
    // The script plays the user inside the loop; a further turn lets what it
    // set off (deferred calls, queued signals) run before the loop ends.
    QEventLoop loop;
    bool threw = false;
    // Runs from loop.exec() below, which is why it can capture locals by reference. Exceptions are
    // caught here because Qt does not support throwing through its event loop.
    QTimer::singleShot(0, &loop, [&] {
        try {
            script(guard);
        } catch (const std::exception& error) {
            threw = true;
            ADD_FAILURE() << "the modal script for \"" << title << "\" threw: " << error.what();
        } catch (...) {
            threw = true;
            ADD_FAILURE() << "the modal script for \"" << title << "\" threw";
        }
        // Reached after a throw as well; otherwise the loop would have nothing to end it.
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
    });
    loop.exec();
    if (guard && guard->isVisible()) {
        // A script that threw has already been reported, so the window it left open is closed
        // without a second failure.
        if (!threw)
            ADD_FAILURE() << "the modal script left the window \"" << title << "\" open; it was closed";
        guard->close();
        if (guard && guard->isVisible())
            guard->hide();
    }
}

void ScriptedInteraction::authorize(const QString& name)
{
    m_authorizations.push_back(name);
}

// The empty optional marks a refusal, which keeps it apart from a grant with an empty name.
void ScriptedInteraction::refuseAuthorization()
{
    m_authorizations.push_back(std::nullopt);
}

kx::ui::AuthorizationResult ScriptedInteraction::requestAuthorization(const QString& prompt, QWidget* parent)
{
    Question question;
    question.kind = Question::Kind::Authorization;
    question.parent = parent;
    question.prompt = prompt;
    m_questions.append(question);
    if (m_authorizations.empty()) {
        ADD_FAILURE() << "an administrator prompt was shown with no answer queued; it was cancelled";
        return {};
    }
    // A stored name, even an empty one, grants the request; no value gives the default result,
    // which stands for cancelled.
    const std::optional<QString> answer = m_authorizations.front();
    m_authorizations.pop_front();
    return answer ? kx::ui::AuthorizationResult{true, *answer} : kx::ui::AuthorizationResult{};
}

// Posts the call to m_context. Qt discards calls still pending for an object that is destroyed, so
// none runs after the service has gone. The test must let the event loop turn before it can see
// the completion's effect.
void ScriptedInteraction::later(std::function<void()> call)
{
    QMetaObject::invokeMethod(m_context.get(), std::move(call), Qt::QueuedConnection);
}

} // namespace kxtest
