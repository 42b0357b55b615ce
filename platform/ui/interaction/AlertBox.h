// The message box behind alerts: the alert's buttons in their order (hidden
// ones made but not shown, so every button keeps its response number), its
// style as the box's icon, the suppression check box, and the accessory view
// between the texts and the buttons for as long as the box lives. Its texts
// are plain text; Escape and a close answer the alert's safe button.
#pragma once

#include "platform/ui/interaction/Alert.h"

#include <QKeySequence>
#include <QMessageBox>
#include <QPointer>
#include <QRect>

namespace kx::ui {

class AlertBox : public QMessageBox {
    Q_OBJECT
public:
    AlertBox(const Alert& alert, QWidget* parent);
    // Gives the accessory view back to its previous parent.
    ~AlertBox() override;

    // The answer once the box has finished.
    AlertResult answer() const;

protected:
    // A button's key equivalent presses it before the box's own keys (the
    // box copies its text on Command-C otherwise).
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QList<QAbstractButton*> m_buttons;
    QList<QKeySequence> m_keys;
    int m_safe = -1;
    int m_closed = ModalResponse::Abort;
    QPointer<QWidget> m_accessory;
    QPointer<QWidget> m_accessoryParent;
    QRect m_accessoryGeometry;
    bool m_accessoryHidden = true;
};

} // namespace kx::ui
