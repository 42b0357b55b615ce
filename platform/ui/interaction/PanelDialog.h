// The widget behind open and save panels: Qt's own (non-native) file dialog
// with the panel's properties applied, the panel's message above the list,
// and below it the hide-extension switch, the tag field and the accessory
// view where the panel asks for them.
//
// An open panel shows a package (isFilePackage: an application, a document
// package) as one item, with its own icon and kind: choosing it (Open, a
// double click, Return, its typed path) chooses the package; its folder is
// entered only through "Show Package Contents" in its context menu. A package
// of a type the panel does not allow shows disabled and cannot be chosen.
#pragma once

#include "platform/ui/interaction/OpenPanel.h"
#include "platform/ui/interaction/SavePanel.h"

#include <QFileDialog>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>

class QAbstractItemView;
class QCheckBox;
class QImage;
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
    // entering it; an open panel takes a selected package.
    void accept() override;

    // The picture of a package in an open panel's list; the GUI sets one that
    // draws an application's own icon. Without one: the plain document icon.
    using PackageIcons = std::function<QImage(const QString& path)>;
    static void setPackageIcons(PackageIcons icons);
    static QString showPackageContentsTitle() { return QStringLiteral("Show Package Contents"); }

    // Whether the open panel lets the package be chosen (its type is allowed).
    bool admitsPackage(const QString& path) const;

    // A save panel's allowed types changed while it shows (its options view
    // chose another format): the filters, the extension added to a name
    // without one, and the extension of the name typed so far follow.
    void changeAllowedTypes(const QStringList& typeNames);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PanelDialog(QWidget* parent);
    void treatPackagesAsItems();
    QString packagePath(QAbstractItemView* view, const QModelIndex& index) const;
    void namePackagesInField(QAbstractItemView* view);
    bool showPackageMenu(QAbstractItemView* view, QPoint position);
    void applyCommon(const FilePanel& panel, bool save);
    void applySaveTypes(const QStringList& typeNames);
    void addBelow(QWidget* widget);
    void returnAccessory();
    // A save panel's name with quotation marks, taken as typed; false for
    // any other name, which Qt's own accept() takes.
    bool acceptQuotedName();
    // The items an open panel's field names in quotation marks, each a path
    // or a name in the folder shown; empty when the field holds no quoted
    // name.
    QStringList typedQuotedPaths() const;

    bool m_save = false;
    OpenPanel m_open;
    bool m_chooseFiles = true;
    bool m_chooseDirectories = false;
    PanelTypes m_types;
    PanelTypes m_saveTypes;
    QStringList m_chosen;   // set when a folder, a package, typed quoted names or a quoted save name was accepted directly
    QLabel* m_message = nullptr;
    QCheckBox* m_hideExtension = nullptr;
    QLineEdit* m_tags = nullptr;
    bool m_extensionHidden = false;   // without the switch, as the panel had it
    QStringList m_tagNames;           // without the tag field, as the panel had them
    QPointer<QWidget> m_accessory;
    QPointer<QWidget> m_accessoryParent;
    QRect m_accessoryGeometry;
    QSize m_accessoryMinimum;
    bool m_accessoryHidden = true;
};

} // namespace kx::ui
