// The widget behind open and save panels: Qt's own (non-native) file dialog
// with the panel's properties applied, the panel's message above the list,
// and below it the hide-extension switch, the tag field and the accessory
// view where the panel asks for them.
#pragma once

#include "platform/ui/interaction/OpenPanel.h"
#include "platform/ui/interaction/SavePanel.h"

#include <QFileDialog>
#include <QPointer>
#include <QRect>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace kx::ui {

class PanelDialog : public QFileDialog {
    Q_OBJECT
public:
    PanelDialog(const OpenPanel& panel, QWidget* parent);
    PanelDialog(const SavePanel& panel, QWidget* parent);
    // Gives the accessory view back to its previous parent.
    ~PanelDialog() override;

    // The answer once the dialog has finished.
    PanelResult answer() const;

    QLabel* messageLabel() const { return m_message; }
    QCheckBox* hideExtensionBox() const { return m_hideExtension; }
    QLineEdit* tagField() const { return m_tags; }

    // A panel that may choose folders takes a selected folder instead of
    // entering it.
    void accept() override;

private:
    explicit PanelDialog(QWidget* parent);
    void applyCommon(const FilePanel& panel, bool save);
    void addBelow(QWidget* widget);
    void returnAccessory();

    bool m_save = false;
    OpenPanel m_open;
    bool m_chooseFiles = true;
    bool m_chooseDirectories = false;
    QStringList m_chosen;   // set when a folder was accepted directly
    QLabel* m_message = nullptr;
    QCheckBox* m_hideExtension = nullptr;
    QLineEdit* m_tags = nullptr;
    bool m_extensionHidden = false;   // without the switch, as the panel had it
    QStringList m_tagNames;           // without the tag field, as the panel had them
    QPointer<QWidget> m_accessory;
    QPointer<QWidget> m_accessoryParent;
    QRect m_accessoryGeometry;
    bool m_accessoryHidden = true;
};

} // namespace kx::ui
