// The window that asks the user to recommend the program: an editable short
// message and five buttons that mail it, share it on Facebook (the web page
// only, never the message), Threads or X, or copy it. Everything leaves
// through the system's handler of an address or the clipboard; the window
// stores and posts nothing. At most one exists.
#pragma once

#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/windows/Window.h"

#include <QString>

#include <memory>

namespace kx::ui {
class ImageWell;
class Label;
class PushButton;
class TextArea;
} // namespace kx::ui

class socialMediaWindow : public kx::ui::Window {
public:
    static inline const QString kDefaultMessage = QStringLiteral(
        "Use Kestrix to assemble a macOS app bundle, verify it, code sign it, pack it into multiple archives, and then "
        "submit it to the Mac App Store or to Apple's Notarization service for approval.");

    // The open window, or a new one made hidden.
    static std::shared_ptr<socialMediaWindow> shared();
    static socialMediaWindow* open();

    // The address a button opens: the base, then each key and its encoded
    // value; empty for an empty base.
    static QString address(const QString& base, const QList<std::pair<QString, QString>>& parameters);

    socialMediaWindow();
    ~socialMediaWindow() override;

    // Sets the texts, styles the buttons and shows the window; the message
    // the user edited stays. The argument is not used.
    void showSections(bool plain);
    // The field's text with the invitation and the tags.
    QString composedMessage() const;
    virtual void shareButton_Action(int index);

    kx::ui::PushButton* shareButton(int index) const;
    kx::ui::ImageWell* Image() const { return mImage; }
    kx::ui::Label* subTitle1() const { return msubTitle1; }
    kx::ui::TextArea* TextArea1() const { return mTextArea1; }
    kx::ui::Label* titleMessage1() const { return mtitleMessage1; }
    kx::ui::Label* thankYou() const { return mthankYou; }
    int animationBehavior() const { return manimationBehavior; }
    int tabbingMode() const { return mtabbingMode; }

    void Event_Open() override;

private:
    using Row = kx::ui::table::Row<socialMediaWindow>;
    void makeControls();
    void styleButtons();

    kx::ui::ImageWell* mImage = nullptr;
    kx::ui::Label* mtitleMessage1 = nullptr;
    kx::ui::Label* msubTitle1 = nullptr;
    kx::ui::TextArea* mTextArea1 = nullptr;
    kx::ui::PushButton* mshareButton[5] = {};
    kx::ui::Label* mthankYou = nullptr;
    int manimationBehavior = 0;
    int mtabbingMode = 0;
};
