#pragma once

#include <QDialog>

#include <optional>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QModelIndex;
class QTreeView;

// The modal dialog "Verzeichnis auswählen" in which the user picks a folder: a drive box (the
// mounted volumes), the folder tree of that drive and a label with the selected folder's path.
//
// Like the drives of the old platform, every drive keeps its own current folder for the whole
// run: coming back to a drive shows the folder last selected on it, and a new dialog starts on
// the folder selected last. The process's working directory is never changed for this.
class TFrmDirectoryChooser : public QDialog
{
    Q_OBJECT

public:
    // An empty or missing start folder starts on the folder selected last in this run, or else
    // on the working directory; a start folder that no longer exists starts on its nearest
    // existing parent.
    explicit TFrmDirectoryChooser(QWidget *parent = nullptr,
                                  const QString &startFolder = QString());
    ~TFrmDirectoryChooser() override;

    // Shows the dialog modally: the chosen folder's full path on OK, nothing on cancel.
    static std::optional<QString> Choose(QWidget *parent = nullptr,
                                         const QString &startFolder = QString());

    QString Folder() const { return m_folder; }
    QString Drive() const { return m_drive; }

    // Selects the folder (or its nearest existing parent) and its drive. A folder on none of
    // the offered drives is ignored.
    void SetFolder(const QString &folder);

    // Offers these folders as drives instead of the mounted volumes.
    void SetDrives(const QStringList &roots);

    // The mounted volumes a user stores files on: the root folder, disks, removable media and
    // network shares, not the system's virtual file systems.
    static QStringList AvailableDrives();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class DriveFilter;

    void cboDriveChange(int index);
    void ShowDrive(const QString &drive);
    void SelectFolder(const QString &folder);
    void lstDirectoryCurrentChanged(const QModelIndex &current);
    void UpdatePathLabel();
    QString DriveOf(const QString &path) const;

    QComboBox *m_cboDrive = nullptr;
    QTreeView *m_lstDirectory = nullptr;
    QLabel *m_lblPath = nullptr;
    QFileSystemModel *m_model = nullptr;
    DriveFilter *m_filter = nullptr;
    QString m_drive;
    QString m_folder;
};
