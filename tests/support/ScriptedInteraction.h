// The interaction service of tests: answers every question from what the
// test queued and records each question (its kind, texts, properties and
// parent). Nothing here blocks: a modal window, panel, menu or drag with
// nothing queued fails the test and is answered as cancelled. A message
// dialog or alert with nothing queued gets its default (first) button.
//
// A modal script, queued for runModal, plays the user inside the modal loop:
// it gets the window and must close it; a window still open afterwards fails
// the test and is closed. Sheet completions (begin…) run from the event loop,
// never inside the call, as the native ones do.
#pragma once

#include "platform/ui/interaction/Interaction.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace kxtest {

class ScriptedInteraction : public kx::ui::Interaction {
public:
    using Button = kx::MessageDialog::Button;
    using ModalScript = std::function<void(QWidget* window)>;

    struct Question {
        enum class Kind { MessageDialog, Alert, OpenPanel, SavePanel, Menu, ContextMenu, Drag, Modal, Authorization };
        Kind kind = Kind::MessageDialog;
        QWidget* parent = nullptr;   // for menus the view, for drags the source
        bool waits = true;           // false: a begin… with a completion
        kx::MessageDialog dialog;
        kx::ui::Alert alert;
        kx::ui::OpenPanel openPanel;
        kx::ui::SavePanel savePanel;
        QMenu* menu = nullptr;
        QStringList menuTitles;      // the menu's entries as offered, submenus' after theirs
        QPoint location;
        QStringList dragFormats;
        Qt::DropActions dragActions;
        QWidget* window = nullptr;   // runModal
        QString windowTitle;
        QString prompt;              // an authorization's
    };

    // Installs a new scripted service; Interaction::install(nullptr) ends it.
    static std::shared_ptr<ScriptedInteraction> install();

    ScriptedInteraction();
    ~ScriptedInteraction() override;

    // Message dialogs and alerts, first queued first used. A button kind
    // answers a message dialog; a caption answers either (a message dialog
    // without a visible button of that caption answers None); a response
    // number answers an alert.
    void press(Button button);
    void pressCaption(const QString& caption);
    void respond(int response, bool suppressionChecked = false);
    // Panels: OK with these items, or Cancel.
    void choose(const QStringList& paths);
    void answerPanel(const kx::ui::PanelResult& result);
    void cancelPanel();
    // Menus: the entry with this title (its '&' marks ignored), or dismissed.
    void pick(const QString& title);
    void dismissMenu();
    // Drags: what the drop target does.
    void drop(Qt::DropAction action);
    // What happens while the next message dialog is up (a run ends, say):
    // it runs when the dialog is shown, and a dialog whose withdrawnWhen then
    // answers true goes away answering None, taking no queued answer; the
    // explanation kept is the one its explanationNow gives then.
    void whileAsked(std::function<void()> happening);
    // Modal windows.
    void whenModal(ModalScript script);
    // Administrator prompts: granted with this name, or cancelled.
    void authorize(const QString& name);
    void refuseAuthorization();

    const QList<Question>& questions() const { return m_questions; }
    // The message dialogs among them, and their parents.
    const QList<kx::MessageDialog>& dialogs() const { return m_dialogs; }
    const QList<QWidget*>& dialogParents() const { return m_dialogParents; }
    void clear();
    // Queued answers no question has taken yet.
    int unanswered() const;

    // The captions of a dialog's visible buttons, action first.
    static QStringList visibleCaptions(const kx::MessageDialog& dialog);

    Button showMessageDialog(const kx::MessageDialog& dialog, QWidget* parent) override;
    kx::ui::AlertResult runAlert(const kx::ui::Alert& alert, QWidget* parent) override;
    void beginAlert(const kx::ui::Alert& alert, QWidget* parent, AlertCompletion completion) override;
    kx::ui::PanelResult runOpenPanel(const kx::ui::OpenPanel& panel, QWidget* parent) override;
    void beginOpenPanel(const kx::ui::OpenPanel& panel, QWidget* parent, PanelCompletion completion) override;
    kx::ui::PanelResult runSavePanel(const kx::ui::SavePanel& panel, QWidget* parent) override;
    void beginSavePanel(const kx::ui::SavePanel& panel, QWidget* parent, PanelCompletion completion) override;
    QAction* popUpMenu(QMenu* menu, QWidget* view, QPoint location, QAction* positioned = nullptr) override;
    QAction* popUpContextMenu(QMenu* menu, QWidget* view, QPoint location) override;
    Qt::DropAction startDrag(QWidget* source, QMimeData* data, Qt::DropActions allowed,
                             Qt::DropAction preferred, const QPixmap& image = {}, QPoint hotSpot = {}) override;
    void runModal(QWidget* window) override;
    kx::ui::AuthorizationResult requestAuthorization(const QString& prompt, QWidget* parent) override;

private:
    struct Response {
        int number;
        bool suppressionChecked;
    };
    using ButtonAnswer = std::variant<Button, QString, Response>;
    struct MenuAnswer {
        std::optional<QString> title;   // none: dismissed
    };

    kx::ui::AlertResult answerAlert(const kx::ui::Alert& alert);
    kx::ui::PanelResult answerPanel(const char* kind, const kx::ui::OpenPanel* open);
    QAction* answerMenu(Question::Kind kind, QMenu* menu, QWidget* view, QPoint location);
    // Runs `call` from the event loop, unless this service has gone by then.
    void later(std::function<void()> call);

    QList<Question> m_questions;
    QList<kx::MessageDialog> m_dialogs;
    QList<QWidget*> m_dialogParents;
    std::deque<ButtonAnswer> m_buttons;
    std::deque<kx::ui::PanelResult> m_panels;
    std::deque<MenuAnswer> m_menus;
    std::deque<Qt::DropAction> m_drops;
    std::deque<ModalScript> m_scripts;
    std::deque<std::function<void()>> m_whileAsked;
    std::deque<std::optional<QString>> m_authorizations;
    std::unique_ptr<QObject> m_context;   // owns the deferred completions
};

} // namespace kxtest
