// Everything that waits for the user: message dialogs, alerts, open and save
// panels, menus popped up by code, drags started by code and every other
// modal loop. The GUI goes through the one installed service; by default that
// is the one on Qt's widgets (WidgetInteraction), and tests install a scripted
// one that answers from a queue and never blocks.
//
// A question is application-modal without a parent and a sheet on the
// parent's window otherwise. The run… forms wait for the answer; the begin…
// forms return at once and hand the answer to the completion later, from the
// event loop, never inside the call. Main thread only.
#pragma once

#include "platform/core/MessageDialog.h"
#include "platform/ui/interaction/Alert.h"
#include "platform/ui/interaction/OpenPanel.h"
#include "platform/ui/interaction/SavePanel.h"

#include <Qt>
#include <QPoint>
#include <QPixmap>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QMimeData;
class QWidget;

namespace kx::ui {

// What an administrator prompt gave: granted with the name typed, or not.
// The password is checked by nobody on this machine and never kept.
struct AuthorizationResult {
    bool granted = false;
    QString name;
};

class Interaction {
public:
    using AlertCompletion = std::function<void(const AlertResult& result)>;
    using PanelCompletion = std::function<void(const PanelResult& result)>;

    virtual ~Interaction() = default;

    // The installed service; the widget one when none is installed. Held for
    // the length of a call, so a service replaced meanwhile lives until then.
    static std::shared_ptr<Interaction> current();
    // nullptr puts the widget one back.
    static void install(std::shared_ptr<Interaction> service);

    virtual MessageDialog::Button showMessageDialog(const MessageDialog& dialog, QWidget* parent) = 0;

    virtual AlertResult runAlert(const Alert& alert, QWidget* parent) = 0;
    virtual void beginAlert(const Alert& alert, QWidget* parent, AlertCompletion completion) = 0;

    virtual PanelResult runOpenPanel(const OpenPanel& panel, QWidget* parent) = 0;
    // Runs the open panel on the current service: the first path chosen, or
    // nothing when it was cancelled or gave none.
    static std::optional<QString> openPathChosen(const OpenPanel& panel, QWidget* parent);
    virtual void beginOpenPanel(const OpenPanel& panel, QWidget* parent, PanelCompletion completion) = 0;
    virtual PanelResult runSavePanel(const SavePanel& panel, QWidget* parent) = 0;
    // Runs the save panel on the current service: the first path chosen, or
    // nothing when it was cancelled or gave none.
    static std::optional<QString> savePathChosen(const SavePanel& panel, QWidget* parent);
    virtual void beginSavePanel(const SavePanel& panel, QWidget* parent, PanelCompletion completion) = 0;

    // Pops the menu up at `location` in `view`'s coordinates (y from the top;
    // screen coordinates without a view), with `positioned` (when given) under
    // that point, and waits: the action the user picked, which fires as from
    // any menu, or nullptr when the menu was dismissed.
    virtual QAction* popUpMenu(QMenu* menu, QWidget* view, QPoint location, QAction* positioned = nullptr) = 0;
    // The same for a contextual menu, its top left at `location`.
    virtual QAction* popUpContextMenu(QMenu* menu, QWidget* view, QPoint location) = 0;

    // Starts a drag from `source` and waits for the drop: the action the drop
    // target took, Qt::IgnoreAction when nothing took it. The service owns `data`.
    virtual Qt::DropAction startDrag(QWidget* source, QMimeData* data, Qt::DropActions allowed,
                                     Qt::DropAction preferred, const QPixmap& image = {},
                                     QPoint hotSpot = {}) = 0;

    // Shows the window modally and waits until it closes: application-modal,
    // or a sheet when it has a parent and window modality. Any other modal
    // loop of the framework comes here.
    virtual void runModal(QWidget* window) = 0;

    // Asks for an administrator's name and password, with the caller's text
    // (empty: the system's own), and waits. A service that cannot ask refuses.
    virtual AuthorizationResult requestAuthorization(const QString& prompt, QWidget* parent);

    // Makes every privileged "do shell script" ask the current service first.
    static void installAuthorizationPrompt();
};

} // namespace kx::ui
