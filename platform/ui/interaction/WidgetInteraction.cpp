#include "platform/ui/interaction/WidgetInteraction.h"

#include "platform/core/RecordLine.h"

#include "platform/ui/interaction/AlertBox.h"
#include "platform/ui/interaction/PanelDialog.h"
#include "platform/ui/windows/Window.h"

#include <QDialog>
#include <QJsonObject>
#include <QDialogButtonBox>
#include <QDrag>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QEvent>
#include <QEventLoop>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <utility>

namespace kx::ui {

namespace {

// The framework window whose widget is this top-level one, if any.
Window* frameworkWindowOf(const QWidget* topLevel)
{
    for (Window* window : Window::windowsFrontToBack())
        if (window->widget() == topLevel)
            return window;
    return nullptr;
}

// A question asked of a sheet hangs from the sheet's top edge, centred on it
// (so on the document window the sheet hangs from), in front of it: a sheet
// of the sheet, as the system shows it. Qt would centre it over the sheet,
// covering the fields it asks about. Placed when shown, once its size is known.
class HangFromSheet : public QObject {
public:
    HangFromSheet(QWidget* dialog, QWidget* sheet) : QObject(dialog), m_sheet(sheet) { dialog->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Again when the box takes its final size, after it has shown.
        const bool place = event->type() == QEvent::Show || (event->type() == QEvent::Resize && m_shown);
        if (place && watched == parent() && m_sheet) {
            auto* dialog = static_cast<QWidget*>(watched);
            m_shown = true;
            const QRect sheet = m_sheet->geometry();
            const int width = dialog->frameGeometry().width();
            const QPoint at(sheet.x() + (sheet.width() - width) / 2, sheet.y());
            if (dialog->pos() != at)
                dialog->move(at);
        }
        return false;
    }

private:
    QPointer<QWidget> m_sheet;
    bool m_shown = false;
};

// A sheet hangs on the parent's window; without a parent the question holds
// up the whole application.
void makeModal(QWidget* widget, QWidget* parent)
{
    if (parent) {
        QWidget* window = parent->window();
        widget->setParent(window, widget->windowFlags() | Qt::Dialog);
        widget->setWindowModality(Qt::WindowModal);
        if (Window* framework = frameworkWindowOf(window); framework && framework->sheetParent())
            new HangFromSheet(widget, window);
    } else {
        widget->setWindowModality(Qt::ApplicationModal);
    }
}

// Shows the dialog without waiting and hands its answer to the completion
// once it has finished; the dialog goes away after that. A sheet whose window
// goes first never finishes: its completion still runs, answered `gone`.
template <typename Dialog, typename Answer, typename Completion>
void begin(Dialog* dialog, Answer gone, Completion completion)
{
    auto pending = std::make_shared<Completion>(std::move(completion));
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, pending](int) {
        const auto answer = dialog->answer();
        dialog->deleteLater();
        if (const Completion call = std::exchange(*pending, nullptr))
            call(answer);
    });
    QObject::connect(dialog, &QObject::destroyed, [pending, gone] {
        if (const Completion call = std::exchange(*pending, nullptr))
            call(gone);
    });
    dialog->show();
}

// An open or save panel, waited for or with a completion.
template <typename Panel>
PanelResult runPanel(const Panel& panel, QWidget* parent)
{
    PanelDialog dialog(panel, nullptr);
    makeModal(&dialog, parent);
    dialog.exec();
    return dialog.answer();
}

template <typename Panel>
void beginPanel(const Panel& panel, QWidget* parent, Interaction::PanelCompletion completion)
{
    auto* dialog = new PanelDialog(panel, nullptr);
    makeModal(dialog, parent);
    begin(dialog, PanelResult{}, std::move(completion));
}

// Ends a modal loop when its window is hidden or destroyed; a close that the
// window refuses keeps the loop going.
class HideWatcher : public QObject {
public:
    HideWatcher(QWidget* window, QEventLoop* loop)
        : QObject(loop)
        , m_loop(loop)
    {
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, loop, &QEventLoop::quit);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            m_loop->quit();
        return false;
    }

private:
    QEventLoop* m_loop;
};

} // namespace

MessageDialog::Button WidgetInteraction::showMessageDialog(const MessageDialog& dialog, QWidget* parent)
{
    // Whoever started the program with a window record (its end-to-end
    // tests) can tell one question from another, which the title cannot.
    // The explanation too: it holds what went wrong, and which file.
    kx::appendRecordLine("KX_WINDOW_RECORD", QJsonObject{{QStringLiteral("event"), QStringLiteral("dialog")},
                                                         {QStringLiteral("title"), dialog.title},
                                                         {QStringLiteral("message"), dialog.message},
                                                         {QStringLiteral("explanation"), dialog.explanation}});
    QMessageBox box;
    box.setObjectName(QStringLiteral("kxMessageDialog"));
    makeModal(&box, parent);
    box.setWindowTitle(dialog.title);
    // Plain text, as every alert's: the explanation names outside things.
    box.setTextFormat(Qt::PlainText);
    box.setText(dialog.message);
    box.setInformativeText(dialog.explanation);
    for (QLabel* label : box.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    switch (dialog.icon) {
    case MessageDialog::Icon::Note:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageDialog::Icon::Caution:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageDialog::Icon::Stop:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageDialog::Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    QPushButton* action = nullptr;
    QPushButton* alternate = nullptr;
    QPushButton* cancel = nullptr;
    if (dialog.actionButton.visible)
        action = box.addButton(dialog.actionButton.caption, QMessageBox::AcceptRole);
    if (dialog.alternateButton.visible)
        alternate = box.addButton(dialog.alternateButton.caption, QMessageBox::DestructiveRole);
    if (dialog.cancelButton.visible)
        cancel = box.addButton(dialog.cancelButton.caption, QMessageBox::RejectRole);
    if (action)
        box.setDefaultButton(action);
    if (cancel)
        box.setEscapeButton(cancel);
    // A question that no longer applies (what it asked about has ended) is
    // taken down rather than left waiting for an answer that means nothing;
    // one whose explanation follows what it speaks of is told again.
    QTimer withdrawal;
    bool withdrawn = false;
    if (dialog.withdrawnWhen || dialog.explanationNow) {
        QObject::connect(&withdrawal, &QTimer::timeout, &box, [&box, &dialog, &withdrawn] {
            if (!withdrawn && dialog.withdrawnWhen && dialog.withdrawnWhen()) {
                withdrawn = true;
                box.done(QDialog::Rejected);
                return;
            }
            if (dialog.explanationNow) {
                if (const QString now = dialog.explanationNow(); now != box.informativeText())
                    box.setInformativeText(now);
            }
        });
        withdrawal.start(250);
    }
    box.exec();
    withdrawal.stop();
    if (withdrawn)
        return MessageDialog::Button::None;
    QAbstractButton* clicked = box.clickedButton();
    if (clicked && clicked == action)
        return MessageDialog::Button::Action;
    if (clicked && clicked == alternate)
        return MessageDialog::Button::Alternate;
    if (clicked && clicked == cancel)
        return MessageDialog::Button::Cancel;
    return MessageDialog::Button::None;
}

AlertResult WidgetInteraction::runAlert(const Alert& alert, QWidget* parent)
{
    kx::appendRecordLine("KX_WINDOW_RECORD", QJsonObject{{QStringLiteral("event"), QStringLiteral("dialog")},
                                                         {QStringLiteral("message"), alert.messageText}});
    AlertBox box(alert, nullptr);
    makeModal(&box, parent);
    box.exec();
    return box.answer();
}

void WidgetInteraction::beginAlert(const Alert& alert, QWidget* parent, AlertCompletion completion)
{
    kx::appendRecordLine("KX_WINDOW_RECORD", QJsonObject{{QStringLiteral("event"), QStringLiteral("dialog")},
                                                         {QStringLiteral("message"), alert.messageText}});
    auto* box = new AlertBox(alert, nullptr);
    makeModal(box, parent);
    AlertResult gone;
    gone.response = ModalResponse::Abort;
    begin(box, gone, std::move(completion));
}

PanelResult WidgetInteraction::runOpenPanel(const OpenPanel& panel, QWidget* parent)
{
    return runPanel(panel, parent);
}

void WidgetInteraction::beginOpenPanel(const OpenPanel& panel, QWidget* parent, PanelCompletion completion)
{
    beginPanel(panel, parent, std::move(completion));
}

PanelResult WidgetInteraction::runSavePanel(const SavePanel& panel, QWidget* parent)
{
    return runPanel(panel, parent);
}

void WidgetInteraction::beginSavePanel(const SavePanel& panel, QWidget* parent, PanelCompletion completion)
{
    beginPanel(panel, parent, std::move(completion));
}

QAction* WidgetInteraction::popUpMenu(QMenu* menu, QWidget* view, QPoint location, QAction* positioned)
{
    if (!menu)
        return nullptr;
    return menu->exec(view ? view->mapToGlobal(location) : location, positioned);
}

QAction* WidgetInteraction::popUpContextMenu(QMenu* menu, QWidget* view, QPoint location)
{
    return popUpMenu(menu, view, location, nullptr);
}

Qt::DropAction WidgetInteraction::startDrag(QWidget* source, QMimeData* data, Qt::DropActions allowed,
                                            Qt::DropAction preferred, const QPixmap& image, QPoint hotSpot)
{
    if (!source) {
        delete data;
        return Qt::IgnoreAction;
    }
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    if (!image.isNull()) {
        drag->setPixmap(image);
        drag->setHotSpot(hotSpot);
    }
    return drag->exec(allowed, preferred);
}

AuthorizationResult WidgetInteraction::requestAuthorization(const QString& prompt, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Authorization"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(prompt.trimmed().isEmpty()
                                     ? QStringLiteral("An application wants to make changes. Enter an administrator's name and password to allow this.")
                                     : prompt,
                                 &dialog));
    auto* form = new QFormLayout;
    auto* name = new QLineEdit(qEnvironmentVariable("USER"), &dialog);
    auto* password = new QLineEdit(&dialog);
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("User Name:"), name);
    form->addRow(QStringLiteral("Password:"), password);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    const bool granted = dialog.exec() == QDialog::Accepted;
    password->clear();
    return {granted, granted ? name->text() : QString()};
}

void WidgetInteraction::runModal(QWidget* window)
{
    if (!window)
        return;
    window = window->window();
    const Qt::WindowModality modality = window->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal;
    if (window->windowModality() == Qt::NonModal) {
        // Modality takes effect when a window is shown.
        const bool wasVisible = window->isVisible();
        if (wasVisible)
            window->hide();
        window->setWindowModality(modality);
    }
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->exec();
        return;
    }
    QEventLoop loop;
    new HideWatcher(window, &loop);
    window->show();
    if (window->isVisible())
        loop.exec(QEventLoop::DialogExec);
}

} // namespace kx::ui
