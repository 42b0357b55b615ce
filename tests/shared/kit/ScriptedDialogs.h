// A dialog service for tests: records every dialog the code under test shows
// and presses the buttons a test has queued (by kind or by caption), the
// action button when nothing is queued. Installed for the life of the object.
#pragma once

#include "shared/kit/MessageDialog.h"

#include <QList>
#include <QString>

#include <deque>
#include <memory>
#include <variant>

namespace kxtest {

class ScriptedDialogs : public Tarnkit::DialogService {
public:
    using Button = Tarnkit::MessageDialog::Button;

    static std::shared_ptr<ScriptedDialogs> install()
    {
        auto service = std::make_shared<ScriptedDialogs>();
        Tarnkit::setDialogService(service);
        return service;
    }
    ~ScriptedDialogs() override = default;

    void press(Button button) { m_queue.emplace_back(button); }
    // The visible button with this caption; Button::None when there is none.
    void pressCaption(const QString& caption) { m_queue.emplace_back(caption); }

    Button show(const Tarnkit::MessageDialog& dialog, QObject* parentWindow) override
    {
        shown.append(dialog);
        parents.append(parentWindow);
        if (m_queue.empty())
            return Button::Action;
        const auto next = m_queue.front();
        m_queue.pop_front();
        if (const auto* button = std::get_if<Button>(&next))
            return *button;
        const QString caption = std::get<QString>(next);
        if (dialog.actionButton.visible && dialog.actionButton.caption == caption)
            return Button::Action;
        if (dialog.alternateButton.visible && dialog.alternateButton.caption == caption)
            return Button::Alternate;
        if (dialog.cancelButton.visible && dialog.cancelButton.caption == caption)
            return Button::Cancel;
        return Button::None;
    }

    // The captions of the visible buttons, action first.
    static QStringList visibleCaptions(const Tarnkit::MessageDialog& dialog)
    {
        QStringList captions;
        for (const auto* face : {&dialog.actionButton, &dialog.alternateButton, &dialog.cancelButton}) {
            if (face->visible)
                captions << face->caption;
        }
        return captions;
    }

    QList<Tarnkit::MessageDialog> shown;
    QList<QObject*> parents;

private:
    std::deque<std::variant<Button, QString>> m_queue;
};

// Ends the scripted service with the test.
struct DialogServiceReset {
    ~DialogServiceReset() { Tarnkit::setDialogService(nullptr); }
};

} // namespace kxtest
