#include "platform/ui/interaction/PanelDialog.h"

#include "platform/system/UniformTypes.h"
#include "platform/ui/interaction/Interaction.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QImage>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <QTreeView>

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

PanelDialog::PackageIcons& packageIcons()
{
    static PanelDialog::PackageIcons icons;
    return icons;
}

// The file dialog's items with packages shown as the single items they are:
// their icon and kind, no children, disabled where the panel does not allow
// their type. Row for row the file system's model, so the dialog's own
// sorting and selection work through it unchanged.
class PackageItemsModel : public QIdentityProxyModel {
public:
    PackageItemsModel(const PanelDialog* panel, QObject* parent)
        : QIdentityProxyModel(parent)
        , m_panel(panel)
    {
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const bool icon = role == Qt::DecorationRole && index.column() == 0;
        const bool kind = role == Qt::DisplayRole && index.column() == kKindColumn;
        if ((icon || kind) && isPackage(index)) {
            const QString path = pathOf(index);
            if (kind)
                return kx::system::uti::description(kx::system::uti::typeOfFile(path));
            return iconOf(path);
        }
        return QIdentityProxyModel::data(index, role);
    }

    bool hasChildren(const QModelIndex& parent) const override
    {
        return !closedPackage(parent) && QIdentityProxyModel::hasChildren(parent);
    }

    bool canFetchMore(const QModelIndex& parent) const override
    {
        return !closedPackage(parent) && QIdentityProxyModel::canFetchMore(parent);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = QIdentityProxyModel::flags(index);
        if (isPackage(index) && !m_panel->admitsPackage(pathOf(index)))
            flags &= ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        return flags;
    }

    QString pathOf(const QModelIndex& index) const
    {
        return index.siblingAtColumn(0).data(QFileSystemModel::FilePathRole).toString();
    }

    bool isPackage(const QModelIndex& index) const
    {
        if (!index.isValid())
            return false;
        const QString path = pathOf(index);
        auto found = m_packages.constFind(path);
        if (found == m_packages.cend())
            found = m_packages.insert(path, isFilePackage(path));
        return *found;
    }

private:
    static constexpr int kKindColumn = 2;   // the file system model's "Type"

    // A package shows no contents, unless the user has opened it (the panel
    // shows it or a folder inside it).
    bool closedPackage(const QModelIndex& index) const
    {
        if (!isPackage(index))
            return false;
        const QString path = QDir::cleanPath(pathOf(index));
        const QString shown = QDir::cleanPath(m_panel->directory().absolutePath());
        return shown != path && !shown.startsWith(path + u'/');
    }

    QIcon iconOf(const QString& path) const
    {
        auto found = m_icons.constFind(path);
        if (found != m_icons.cend())
            return *found;
        QIcon icon;
        if (packageIcons()) {
            const QImage image = packageIcons()(path);
            if (!image.isNull())
                icon = QIcon(QPixmap::fromImage(image));
        }
        if (icon.isNull() && QApplication::style())
            icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
        return *m_icons.insert(path, icon);
    }

    const PanelDialog* m_panel;
    mutable QHash<QString, bool> m_packages;
    mutable QHash<QString, QIcon> m_icons;
};

PackageItemsModel* packageModelOf(QAbstractItemView* view)
{
    return view ? dynamic_cast<PackageItemsModel*>(view->model()) : nullptr;
}

} // namespace

void PanelDialog::setPackageIcons(PackageIcons icons)
{
    packageIcons() = std::move(icons);
}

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
    m_types = resolvePanelTypes(panel.allowedFileTypes);
    treatPackagesAsItems();
    applyCommon(panel, false);
    if (!m_types.extensions.isEmpty()) {
        QStringList labels;
        for (const PanelTypes::Entry& entry : m_types.entries)
            labels << entry.label;
        setNameFilter(filterText(labels.join(QStringLiteral(", ")), m_types.extensions));
    }
}

void PanelDialog::treatPackagesAsItems()
{
    setProxyModel(new PackageItemsModel(this, this));
    // The detail list's size and kind columns fit what they show ("Kestrix
    // Document", "Rich Text Document with Attachments" is cut), rather than
    // leaving the name column everything.
    if (auto* tree = findChild<QTreeView*>(QStringLiteral("treeView"))) {
        const QFontMetrics metrics = tree->fontMetrics();
        const int padding = 3 * tree->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, tree) + 8;
        QHeaderView* header = tree->header();
        header->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("999.9 KB")) + padding);
        header->resizeSection(2, metrics.horizontalAdvance(QStringLiteral("Kestrix Document")) + padding);
        // Dates as the list writes them, in the user's own format.
        const QDateTime latest(QDate(2026, 12, 28), QTime(23, 59, 59));
        header->resizeSection(3, metrics.horizontalAdvance(QLocale::system().toString(latest, QLocale::ShortFormat)) + padding);
        // The name takes what is left, so nothing needs scrolling sideways.
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        header->setStretchLastSection(false);
    }
    for (const char* name : {"listView", "treeView"}) {
        auto* view = findChild<QAbstractItemView*>(QString::fromLatin1(name));
        if (!view)
            continue;
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        if (QItemSelectionModel* selection = view->selectionModel())
            connect(selection, &QItemSelectionModel::selectionChanged, this, [this, view] { namePackagesInField(view); });
    }
}

bool PanelDialog::admitsPackage(const QString& path) const
{
    // A package is an item, never a folder to choose.
    if (!m_chooseFiles)
        return false;
    if (m_types.any)
        return true;
    return m_types.extensions.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
}

QString PanelDialog::packagePath(QAbstractItemView* view, const QModelIndex& index) const
{
    PackageItemsModel* model = packageModelOf(view);
    if (!model || !index.isValid() || !model->isPackage(index))
        return {};
    return model->pathOf(index);
}

// The name field shows the chosen packages as it shows chosen files (the
// dialog itself leaves folders out of it).
void PanelDialog::namePackagesInField(QAbstractItemView* view)
{
    auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    PackageItemsModel* model = packageModelOf(view);
    if (!field || !model || field->hasFocus() || !view->selectionModel())
        return;
    QStringList names;
    bool packages = false;
    for (const QModelIndex& index : view->selectionModel()->selectedRows()) {
        const QString path = model->pathOf(index);
        const bool package = model->isPackage(index);
        if (!package && QFileInfo(path).isDir())
            continue;
        packages = packages || package;
        names << index.data().toString();
    }
    if (!packages)
        return;
    if (names.size() > 1) {
        for (QString& name : names)
            name = u'"' + name + u'"';
    }
    field->setText(names.join(u' '));
}

bool PanelDialog::showPackageMenu(QAbstractItemView* view, QPoint position)
{
    const QString path = packagePath(view, view->indexAt(position));
    if (path.isEmpty())
        return false;
    QMenu menu(view);
    QAction* contents = menu.addAction(showPackageContentsTitle());
    const auto service = Interaction::current();
    if (service && service->popUpContextMenu(&menu, view->viewport(), position) == contents) {
        setDirectory(path);
        // The package's name no longer names anything in the folder shown.
        if (auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            field->clear();
    }
    return true;
}

bool PanelDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (m_save)
        return QFileDialog::eventFilter(watched, event);
    QAbstractItemView* view = qobject_cast<QAbstractItemView*>(watched);
    if (!view && watched->parent())
        view = qobject_cast<QAbstractItemView*>(watched->parent());
    if (!view)
        return QFileDialog::eventFilter(watched, event);
    const bool onViewport = watched == view->viewport();
    switch (event->type()) {
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!onViewport || mouse->button() != Qt::LeftButton)
            break;
        const QModelIndex index = view->indexAt(mouse->position().toPoint());
        const QString path = packagePath(view, index);
        if (path.isEmpty())
            break;
        // Opened as an item, never entered; a package of another type does nothing.
        if (index.flags() & Qt::ItemIsEnabled) {
            view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            accept();
        }
        return true;
    }
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (onViewport || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter))
            break;
        const QModelIndex current = view->currentIndex();
        if (packagePath(view, current).isEmpty())
            break;
        if (current.flags() & Qt::ItemIsEnabled)
            accept();
        return true;
    }
    case QEvent::ContextMenu: {
        if (!onViewport)
            break;
        if (showPackageMenu(view, static_cast<QContextMenuEvent*>(event)->pos()))
            return true;
        break;
    }
    default:
        break;
    }
    return QFileDialog::eventFilter(watched, event);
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

    if (!resolvePanelTypes(panel.allowedFileTypes).entries.isEmpty())
        applySaveTypes(panel.allowedFileTypes);
    // The name gets the chosen type's extension when it has none.
    connect(this, &QFileDialog::filterSelected, this, [this](const QString& filter) {
        for (const PanelTypes::Entry& entry : m_saveTypes.entries) {
            if (filterText(entry.label, entry.extensions) == filter) {
                setDefaultSuffix(entry.extensions.value(0));
                return;
            }
        }
    });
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
        m_accessoryMinimum = panel.accessoryView->minimumSize();
        // A view whose controls are placed by hand has no size of its own
        // for the layout: it keeps the size its owner gave it.
        if (!panel.accessoryView->layout())
            panel.accessoryView->setMinimumSize(panel.accessoryView->size().expandedTo(m_accessoryMinimum));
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
    // Without a folder of its own a panel opens in the user's home, never in
    // whatever folder the program happened to be started from.
    if (!panel.directory.isEmpty() && QFileInfo(panel.directory).isDir())
        setDirectory(panel.directory);
    else
        setDirectory(QDir::homePath());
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

void PanelDialog::applySaveTypes(const QStringList& typeNames)
{
    m_saveTypes = resolvePanelTypes(typeNames);
    QStringList filters;
    for (const PanelTypes::Entry& entry : m_saveTypes.entries)
        filters << filterText(entry.label, entry.extensions);
    setNameFilters(filters);
    setDefaultSuffix(m_saveTypes.entries.isEmpty() ? QString() : m_saveTypes.entries.first().extensions.value(0));
}

void PanelDialog::changeAllowedTypes(const QStringList& typeNames)
{
    if (!m_save)
        return;
    applySaveTypes(typeNames);
    // The name typed so far follows the type: its extension becomes the new one.
    const QString extension = m_saveTypes.entries.isEmpty() ? QString() : m_saveTypes.entries.first().extensions.value(0);
    auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!field || extension.isEmpty())
        return;
    QString name = field->text();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    if (!name.isEmpty())
        field->setText(name + QLatin1Char('.') + extension);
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
    view->setMinimumSize(m_accessoryMinimum);
    view->setGeometry(m_accessoryGeometry);
    view->setVisible(!m_accessoryHidden);
}

void PanelDialog::accept()
{
    if (m_save && acceptQuotedName())
        return;
    if (!m_save && fileMode() == QFileDialog::Directory) {
        // A folder chooser takes no package, unless it was opened to choose
        // the folder shown.
        const QString shown = QDir::cleanPath(directory().absolutePath());
        for (const QString& path : selectedFiles()) {
            if (QDir::cleanPath(path) != shown && isFilePackage(path))
                return;
        }
    }
    if (!m_save && fileMode() != QFileDialog::Directory) {
        // Quoted names typed into the field are the choice: Qt's own accept
        // takes the list's selection instead, which as the typing goes
        // holds only the names found in the folder shown.
        const QStringList typed = typedQuotedPaths();
        // A panel of one item takes one: several names typed into its field
        // are told and left there to choose from, not cut to the first.
        if (fileMode() == QFileDialog::ExistingFile && typed.size() > 1) {
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("Only one item can be chosen here, and %1 names were typed. "
                                                "Type or select one of them.")
                                     .arg(typed.size()));
            return;
        }
        const QStringList chosen = typed.isEmpty() ? selectedFiles() : typed;
        bool folders = false;
        bool packages = false;
        bool allExist = !chosen.isEmpty();
        for (const QString& path : chosen) {
            const QFileInfo info(path);
            if (!info.exists()) {
                allExist = false;
            } else if (isFilePackage(path)) {
                // A package is chosen as a file is, where its type is allowed.
                if (!m_chooseFiles || !admitsPackage(path))
                    return;
                packages = true;
            } else if (info.isDir()) {
                folders = true;
            } else if (!m_chooseFiles) {
                return;   // only folders may be chosen
            }
        }
        // Qt would enter a selected folder; packages are taken as items, and
        // folders too by a panel that may choose them.
        if (allExist && (packages || folders || !typed.isEmpty()) && (!folders || m_chooseDirectories)) {
            m_chosen = chosen;
            QDialog::accept();
            return;
        }
        // A typed name that names nothing: Qt's accept says so, reading the
        // field once the list holds no selection of its own.
        if (!typed.isEmpty() && !allExist) {
            if (auto* list = findChild<QAbstractItemView*>(QStringLiteral("listView")); list && list->selectionModel())
                list->selectionModel()->clearSelection();
        }
    }
    QFileDialog::accept();
}

QStringList PanelDialog::typedQuotedPaths() const
{
    auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString text = field ? field->text() : QString();
    if (!text.contains(u'"'))
        return {};
    // "a" "b": the names stand at the odd places between the marks.
    const QStringList parts = text.split(u'"');
    QStringList paths;
    for (qsizetype i = 1; i < parts.size(); i += 2) {
        QString name = parts[i];
        if (name.isEmpty())
            continue;
        if (name == u'~' || name.startsWith(QStringLiteral("~/")))
            name = QDir::homePath() + name.mid(1);
        paths << QDir::cleanPath(QDir::isAbsolutePath(name) ? name : directory().absoluteFilePath(name));
    }
    return paths;
}

bool PanelDialog::acceptQuotedName()
{
    // Qt reads quotation marks in the name field as a list of quoted names
    // and keeps only what stands between them; a save panel names one file,
    // its quotation marks included.
    auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString typed = field ? field->text() : QString();
    if (!typed.contains(u'"'))
        return false;
    QString path = QDir::isAbsolutePath(typed) ? typed : directory().absoluteFilePath(typed);
    if (!defaultSuffix().isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += u'.' + defaultSuffix();
    const QFileInfo info(path);
    if (info.isDir()) {
        setDirectory(info.absoluteFilePath());
        field->clear();
        return true;
    }
    if (info.exists() && !testOption(QFileDialog::DontConfirmOverwrite)) {
        const QString question =
            QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?").arg(info.fileName());
        if (QMessageBox::warning(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
            return true;
    }
    m_chosen = {path};
    QDialog::accept();
    return true;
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
