/*
 * Lets the user pick a folder from a drive box and a folder tree, and remembers the last folder
 * chosen on each drive and across dialogs. A QFileSystemModel that lists only folders feeds
 * DriveFilter, which hides the siblings of the current drive, and the tree view shows that
 * filtered model rooted at the drive's parent. A change of drive or folder goes through SetFolder
 * or cboDriveChange. ShowDrive then re-roots the model, filter and view, SelectFolder picks the
 * tree item, and lstDirectoryCurrentChanged stores the choice in m_folder and in both process-wide
 * memories. ShowDrive must set m_drive before SelectFolder runs, because the parent walk and the
 * fallback both use it.
 */
#include "TFrmDirectoryChooser.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The folder selected last on each drive, for the whole run.
QHash<QString, QString> &driveFolders()
{
    // A function-local static, created on first use and shared by every dialog for the rest of the
    // run. Its keys are the cleaned drive paths held in the combo box's item data.
    static QHash<QString, QString> folders;
    return folders;
}

// The folder most recently taken over by any dialog. The constructor uses it when it has no usable
// start folder.
QString &lastFolder()
{
    static QString folder;
    return folder;
}

// Makes a path absolute against the working directory and removes ".", ".." and doubled
// separators, so that paths can be compared as plain strings. For example, "a/../b" in /home/x
// becomes "/home/x/b".
QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

// A prefix test on clean absolute paths. The appended '/' keeps "/mnt/data2" off the drive
// "/mnt/data", and the root drive "/" holds every absolute path.
bool isOnDrive(const QString &path, const QString &drive)
{
    if (drive == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == drive || path.startsWith(drive + QLatin1Char('/'));
}

// Walks up to the nearest existing directory, so "/home/x/gone/deeper" gives "/home/x" when only
// that exists. It returns empty once QFileInfo::path gives back its own argument, which means
// there is no parent left to try.
QString existingFolderOrParent(QString path)
{
    while (!QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            return QString();
        path = parent;
    }
    return path;
}

} // namespace

// Shows one drive as the only item at the top of the tree: the tree's root is the drive's
// parent folder, and of that folder's entries only the drive passes.
class TFrmDirectoryChooser::DriveFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // ShowDrive calls this on every change of drive; invalidateFilter re-runs filterAcceptsRow
    // over the rows already loaded.
    void SetDrive(const QString &drive, const QModelIndex &driveParent)
    {
        m_drive = drive;
        m_driveParent = driveParent;
        invalidateFilter();
    }

protected:
    // Rows under any other parent pass, so the drive's whole subtree stays visible. Only the
    // drive's siblings in its parent folder are dropped.
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        if (parent != m_driveParent)
            return true;
        // The cast holds because the constructor sets a QFileSystemModel as the source. The
        // comparison uses the model's own spelling of the drive path, which ShowDrive passes in.
        const auto *model = static_cast<const QFileSystemModel *>(sourceModel());
        return model->filePath(model->index(row, 0, parent)) == m_drive;
    }

private:
    QString m_drive;
    // Persistent, so the index stays valid while the file-system model inserts rows as it loads
    // folders.
    QPersistentModelIndex m_driveParent;
};

TFrmDirectoryChooser::TFrmDirectoryChooser(QWidget *parent, const QString &startFolder)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmDirectoryChooser"));
    setWindowTitle(QStringLiteral("Verzeichnis auswählen"));

    m_cboDrive = new QComboBox(this);
    m_cboDrive->setObjectName(QStringLiteral("cboDrive"));

    m_model = new QFileSystemModel(this);
    // Only folders are listed, and read-only keeps the tree from renaming or moving them.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setReadOnly(true);
    m_filter = new DriveFilter(this);
    m_filter->setSourceModel(m_model);
    m_filter->setSortCaseSensitivity(Qt::CaseInsensitive);
    m_filter->setSortLocaleAware(true);
    // Sorting the proxy once makes it keep sorting, so folders that the model loads later arrive
    // in order.
    m_filter->sort(0, Qt::AscendingOrder);

    m_lstDirectory = new QTreeView(this);
    m_lstDirectory->setObjectName(QStringLiteral("lstDirectory"));
    m_lstDirectory->setModel(m_filter);
    m_lstDirectory->setHeaderHidden(true);
    // Only the name column stays visible.
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_lstDirectory->hideColumn(column);
    m_lstDirectory->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lstDirectory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The selection model exists only after setModel, so this connection has to follow it.
    connect(m_lstDirectory->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFrmDirectoryChooser::lstDirectoryCurrentChanged);

    m_lblPath = new QLabel(this);
    m_lblPath->setObjectName(QStringLiteral("lblPath"));
    m_lblPath->setTextFormat(Qt::PlainText);
    // With the width ignored, a long path cannot widen the dialog; UpdatePathLabel elides the path
    // to the width instead.
    m_lblPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("cmdOk"));
    ok->setDefault(true);
    auto *cancel = buttons->addButton(QStringLiteral("&Abbruch"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cmdAbbruch"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_cboDrive);
    layout->addWidget(m_lstDirectory, 1);
    layout->addWidget(m_lblPath);
    layout->addWidget(buttons);
    resize(380, 440);

    connect(m_cboDrive, &QComboBox::currentIndexChanged, this,
            &TFrmDirectoryChooser::cboDriveChange);

    // An existing parent counts as usable. The last folder, or else the working directory, is
    // taken only for an empty start folder or one with no existing ancestor.
    QString start = startFolder.isEmpty() ? QString() : cleanAbsolute(startFolder);
    if (start.isEmpty() || existingFolderOrParent(start).isEmpty())
        start = lastFolder().isEmpty() ? QDir::currentPath() : lastFolder();
    // The drives go in without signals: the start folder, not the first drive, comes first.
    SetDrives(AvailableDrives());
    // m_folder is still empty here, so SetDrives had nothing to restore; this call picks the drive
    // and selects the start folder.
    SetFolder(start);
}

TFrmDirectoryChooser::~TFrmDirectoryChooser() = default;

// The dialog lives only for this call, while the per-drive memory outlives it because it is
// static. An accepted dialog with no folder also yields nullopt.
std::optional<QString> TFrmDirectoryChooser::Choose(QWidget *parent, const QString &startFolder)
{
    TFrmDirectoryChooser dialog(parent, startFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.Folder().isEmpty())
        return std::nullopt;
    return dialog.Folder();
}

// "/" always comes first, followed by the mounted volumes sorted by path. A volume counts when it
// is backed by a /dev/ device other than squashfs, or uses a listed network type, and its root is
// a directory. Invalid or not-ready volumes and duplicate roots are skipped.
QStringList TFrmDirectoryChooser::AvailableDrives()
{
    static const QStringList networkTypes{QStringLiteral("nfs"), QStringLiteral("nfs4"),
                                          QStringLiteral("cifs"), QStringLiteral("smb3"),
                                          QStringLiteral("fuse.sshfs")};
    QStringList drives{QStringLiteral("/")};
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        if (!volume.isValid() || !volume.isReady() || drives.contains(root))
            continue;
        const QString type = QString::fromLatin1(volume.fileSystemType());
        const bool disk = volume.device().startsWith("/dev/") && type != QLatin1String("squashfs");
        // Containers bind single files such as /etc/hosts from a disk: not a drive.
        if ((disk || networkTypes.contains(type)) && QFileInfo(root).isDir())
            drives.append(root);
    }
    // The sort starts after "/" so that the root stays first.
    std::sort(drives.begin() + 1, drives.end());
    return drives;
}

// Rebuilds the box with signals blocked, so cboDriveChange does not run for each added item, and
// leaves no drive current. It then re-selects the folder held before. If that folder lies on none
// of the new drives, SetFolder returns early and the drive and folder stay empty.
void TFrmDirectoryChooser::SetDrives(const QStringList &roots)
{
    const QString folder = m_folder;
    {
        const QSignalBlocker blocker(m_cboDrive);
        m_cboDrive->clear();
        for (const QString &root : roots) {
            const QString drive = cleanAbsolute(root);
            // A volume's label helps tell removable media apart.
            const QStorageInfo volume(drive);
            QString text = QDir::toNativeSeparators(drive);
            // The label is added only when the entry is a mount root itself and its name differs
            // from the path, for example "/media/stick  [STICK]".
            if (volume.rootPath() == drive && !volume.displayName().isEmpty() &&
                volume.displayName() != drive)
                text += QStringLiteral("  [%1]").arg(volume.displayName());
            m_cboDrive->addItem(text, drive);
        }
        m_cboDrive->setCurrentIndex(-1);
    }
    // Cleared so that SetFolder sees a changed drive and calls ShowDrive even when the same drive
    // comes back.
    m_drive.clear();
    m_folder.clear();
    if (!folder.isEmpty())
        SetFolder(folder);
}

// The longest matching drive wins: "/mnt/data/x" matches both "/" and "/mnt/data" and gives
// "/mnt/data". The result is empty when no offered drive holds the path.
QString TFrmDirectoryChooser::DriveOf(const QString &path) const
{
    QString best;
    for (int i = 0; i < m_cboDrive->count(); ++i) {
        const QString drive = m_cboDrive->itemData(i).toString();
        if (isOnDrive(path, drive) && drive.size() > best.size())
            best = drive;
    }
    return best;
}

void TFrmDirectoryChooser::SetFolder(const QString &folder)
{
    const QString existing = existingFolderOrParent(cleanAbsolute(folder));
    const QString drive = DriveOf(existing);
    if (existing.isEmpty() || drive.isEmpty())
        return;
    // Only a change of drive re-roots the tree. Signals are blocked so that cboDriveChange does
    // not replace this folder with the drive's remembered one.
    if (drive != m_drive) {
        const QSignalBlocker blocker(m_cboDrive);
        m_cboDrive->setCurrentIndex(m_cboDrive->findData(drive));
        ShowDrive(drive);
    }
    SelectFolder(existing);
}

void TFrmDirectoryChooser::cboDriveChange(int index)
{
    const QString drive = m_cboDrive->itemData(index).toString();
    // Index -1 gives empty item data and is ignored, as is choosing the drive already shown.
    if (drive.isEmpty() || drive == m_drive)
        return;
    // The drive's own current folder: the one selected on it last, else the working directory
    // when that lies on it, else the drive's top folder.
    QString folder = driveFolders().value(drive);
    // A remembered folder is dropped if it has vanished or no longer lies on the drive. The
    // working directory is then used only when DriveOf assigns it to this very drive rather than a
    // more specific one; otherwise the drive's top folder is used.
    if (folder.isEmpty() || !isOnDrive(folder, drive) || !QFileInfo(folder).isDir()) {
        const QString cwd = QDir::currentPath();
        folder = DriveOf(cwd) == drive ? cwd : drive;
    }
    ShowDrive(drive);
    SelectFolder(folder);
}

// setRootPath makes the model load the drive. The view is rooted at the drive's parent, mapped
// through the filter, so the drive itself is the single top item.
void TFrmDirectoryChooser::ShowDrive(const QString &drive)
{
    m_drive = drive;
    m_model->setRootPath(drive);
    const QModelIndex driveParent = m_model->index(drive).parent();
    m_filter->SetDrive(m_model->filePath(m_model->index(drive)), driveParent);
    m_lstDirectory->setRootIndex(m_filter->mapFromSource(driveParent));
}

void TFrmDirectoryChooser::SelectFolder(const QString &folder)
{
    QString path = folder;
    QModelIndex source = m_model->index(path);
    // A folder the list cannot show: its nearest listed parent stands in for it.
    while (!source.isValid() && path != m_drive && isOnDrive(path, m_drive)) {
        path = QFileInfo(path).path();
        source = m_model->index(path);
    }
    // If even the drive has no model index, this index is invalid and lstDirectoryCurrentChanged
    // falls back to m_drive.
    const QModelIndex index = m_filter->mapFromSource(source);
    // The view stays silent when the index was current already (the same folder on another
    // drive list), so the folder is taken over here and not only in the view's signal.
    m_lstDirectory->setCurrentIndex(index);
    m_lstDirectory->scrollTo(index);
    // Expanding shows the chosen folder's subfolders at once.
    m_lstDirectory->expand(index);
    lstDirectoryCurrentChanged(index);
}

void TFrmDirectoryChooser::lstDirectoryCurrentChanged(const QModelIndex &current)
{
    // Without a listed folder (an unreadable drive) the drive itself is the choice.
    const QModelIndex source = m_filter->mapToSource(current);
    m_folder = source.isValid() ? m_model->filePath(source) : m_drive;
    // With no drive shown, nothing is stored per drive, but lastFolder still takes the folder.
    if (!m_drive.isEmpty())
        driveFolders().insert(m_drive, m_folder);
    lastFolder() = m_folder;
    UpdatePathLabel();
}

// The tooltip always holds the full native path, while the text may be shortened in the middle,
// for example to "/home/x/…/reports".
void TFrmDirectoryChooser::UpdatePathLabel()
{
    const QString path = QDir::toNativeSeparators(m_folder);
    m_lblPath->setToolTip(path);
    // Before the dialog is laid out the label's width means nothing; showing it resizes it.
    m_lblPath->setText(
        isVisible() ? m_lblPath->fontMetrics().elidedText(path, Qt::ElideMiddle, m_lblPath->width())
                    : path);
}

// Re-elides the path to the label's new width each time the dialog is resized.
void TFrmDirectoryChooser::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    UpdatePathLabel();
}
