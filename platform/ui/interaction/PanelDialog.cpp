#include "platform/ui/interaction/PanelDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace kx::ui {

namespace {

QGridLayout* gridOf(QFileDialog* dialog)
{
    return qobject_cast<QGridLayout*>(dialog->layout());
}

// Moves every item of the grid one row down, leaving the first row free.
void freeFirstRow(QGridLayout* grid)
{
    struct Placed {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    QList<Placed> placed;
    while (grid->count() > 0) {
        Placed p{nullptr, 0, 0, 0, 0};
        grid->getItemPosition(0, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
        p.item = grid->takeAt(0);
        placed.append(p);
    }
    for (const Placed& p : placed)
        grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
}

QString filterText(const QString& label, const QStringList& extensions)
{
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    return label + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

} // namespace

PanelDialog::PanelDialog(QWidget* parent)
    : QFileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    setObjectName(QStringLiteral("kxPanelDialog"));
}

PanelDialog::PanelDialog(const OpenPanel& panel, QWidget* parent)
    : PanelDialog(parent)
{
    m_open = panel;
    m_chooseFiles = panel.canChooseFiles;
    m_chooseDirectories = panel.canChooseDirectories;
    setAcceptMode(QFileDialog::AcceptOpen);
    if (m_chooseDirectories && !m_chooseFiles && !panel.allowsMultipleSelection) {
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        // Folders, where allowed, are taken by accept() rather than entered.
        setFileMode(panel.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    setOption(QFileDialog::DontResolveSymlinks, !panel.resolvesAliases);
    applyCommon(panel, false);
    const PanelTypes types = resolvePanelTypes(panel.allowedFileTypes);
    if (!types.extensions.isEmpty()) {
        QStringList labels;
        for (const PanelTypes::Entry& entry : types.entries)
            labels << entry.label;
        setNameFilter(filterText(labels.join(QStringLiteral(", ")), types.extensions));
    }
}

PanelDialog::PanelDialog(const SavePanel& panel, QWidget* parent)
    : PanelDialog(parent)
{
    m_save = true;
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // Qt's read-only mode is what takes the new-folder button away.
    setOption(QFileDialog::ReadOnly, !panel.canCreateDirectories);
    applyCommon(panel, true);

    const PanelTypes types = resolvePanelTypes(panel.allowedFileTypes);
    if (!types.entries.isEmpty()) {
        QStringList filters;
        for (const PanelTypes::Entry& entry : types.entries)
            filters << filterText(entry.label, entry.extensions);
        setNameFilters(filters);
        // The name gets the chosen type's extension when it has none.
        auto suffixFor = [types](const QString& filter) {
            for (const PanelTypes::Entry& entry : types.entries) {
                if (filterText(entry.label, entry.extensions) == filter)
                    return entry.extensions.value(0);
            }
            return QString();
        };
        setDefaultSuffix(types.entries.first().extensions.value(0));
        connect(this, &QFileDialog::filterSelected, this,
                [this, suffixFor](const QString& filter) { setDefaultSuffix(suffixFor(filter)); });
    }
    if (!panel.nameFieldStringValue.isEmpty())
        selectFile(panel.nameFieldStringValue);

    if (panel.canSelectHiddenExtension) {
        m_hideExtension = new QCheckBox(QStringLiteral("Hide extension"), this);
        m_hideExtension->setObjectName(QStringLiteral("kxHideExtension"));
        m_hideExtension->setChecked(panel.extensionHidden);
        addBelow(m_hideExtension);
    }
    m_extensionHidden = panel.extensionHidden;
    if (panel.showsTagField) {
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new QLabel(QStringLiteral("Tags:"), row));
        m_tags = new QLineEdit(panel.tagNames.join(QStringLiteral(", ")), row);
        m_tags->setObjectName(QStringLiteral("kxTagField"));
        layout->addWidget(m_tags, 1);
        addBelow(row);
    }
    m_tagNames = panel.tagNames;
    if (panel.accessoryView) {
        m_accessory = panel.accessoryView;
        m_accessoryParent = panel.accessoryView->parentWidget();
        m_accessoryGeometry = panel.accessoryView->geometry();
        m_accessoryHidden = panel.accessoryView->isHidden();
        addBelow(panel.accessoryView);
        panel.accessoryView->show();
    }
}

PanelDialog::~PanelDialog()
{
    returnAccessory();
}

void PanelDialog::applyCommon(const FilePanel& panel, bool save)
{
    if (panel.showsHiddenFiles)
        setFilter(filter() | QDir::Hidden);
    if (!panel.prompt.isEmpty())
        setLabelText(QFileDialog::Accept, panel.prompt);
    setWindowTitle(panel.title.isEmpty() ? (save ? QStringLiteral("Save") : QStringLiteral("Open")) : panel.title);
    if (!panel.directory.isEmpty() && QFileInfo(panel.directory).isDir())
        setDirectory(panel.directory);
    if (!panel.message.isEmpty()) {
        m_message = new QLabel(panel.message, this);
        m_message->setObjectName(QStringLiteral("kxPanelMessage"));
        m_message->setWordWrap(true);
        if (QGridLayout* grid = gridOf(this)) {
            freeFirstRow(grid);
            grid->addWidget(m_message, 0, 0, 1, grid->columnCount());
        }
    }
}

void PanelDialog::addBelow(QWidget* widget)
{
    if (QGridLayout* grid = gridOf(this))
        grid->addWidget(widget, grid->rowCount(), 0, 1, grid->columnCount());
}

void PanelDialog::returnAccessory()
{
    if (!m_accessory)
        return;
    QWidget* view = m_accessory;
    m_accessory = nullptr;
    if (QGridLayout* grid = gridOf(this))
        grid->removeWidget(view);
    // Back where it was, so the panel's end never deletes what the caller owns.
    view->setParent(m_accessoryParent);
    view->setGeometry(m_accessoryGeometry);
    view->setVisible(!m_accessoryHidden);
}

void PanelDialog::accept()
{
    if (!m_save && m_chooseDirectories && fileMode() != QFileDialog::Directory) {
        const QStringList chosen = selectedFiles();
        bool folders = false;
        bool allExist = !chosen.isEmpty();
        for (const QString& path : chosen) {
            const QFileInfo info(path);
            if (!info.exists())
                allExist = false;
            else if (info.isDir())
                folders = true;
            else if (!m_chooseFiles)
                return;   // only folders may be chosen
        }
        // Qt would enter a selected folder; a panel that may choose folders takes it.
        if (folders && allExist) {
            m_chosen = chosen;
            QDialog::accept();
            return;
        }
    }
    QFileDialog::accept();
}

PanelResult PanelDialog::answer() const
{
    PanelResult result;
    result.response = QDialog::result() == QDialog::Accepted ? ModalResponse::OK : ModalResponse::Cancel;
    if (result.response == ModalResponse::OK)
        result.paths = m_chosen.isEmpty() ? selectedFiles() : m_chosen;
    if (!m_save)
        result.paths = m_open.answeredPaths(result.paths);
    result.extensionHidden = m_hideExtension ? m_hideExtension->isChecked() : m_extensionHidden;
    if (m_tags) {
        for (const QString& tag : m_tags->text().split(u',', Qt::SkipEmptyParts)) {
            if (!tag.trimmed().isEmpty())
                result.tagNames << tag.trimmed();
        }
    } else {
        result.tagNames = m_tagNames;
    }
    return result;
}

} // namespace kx::ui
