#include "CFileListingGuard.h"

#include <QAbstractFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIcon>
#include <QMimeDatabase>

namespace {

// Icons and type names from the file name, never from the content: Qt's own provider reads
// the first bytes of every file whose name does not tell its type (".sqlite-wal").
class NameOnlyIconProvider : public QAbstractFileIconProvider
{
public:
    using QAbstractFileIconProvider::icon;

    QIcon icon(const QFileInfo &info) const override
    {
        if (!info.isFile())
            return QAbstractFileIconProvider::icon(info);
        const QMimeType type = mimeType(info);
        QIcon themed = QIcon::fromTheme(type.iconName());
        if (themed.isNull())
            themed = QIcon::fromTheme(type.genericIconName());
        return themed.isNull() ? QAbstractFileIconProvider::icon(File) : themed;
    }

    QString type(const QFileInfo &info) const override
    {
        if (!info.isFile())
            return QAbstractFileIconProvider::type(info);
        const QMimeType type = mimeType(info);
        return type.comment().isEmpty() ? type.name() : type.comment();
    }

private:
    QMimeType mimeType(const QFileInfo &info) const
    {
        return m_types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }

    QMimeDatabase m_types;
};

} // namespace

QAbstractFileIconProvider *CFileListingGuard::IconProvider()
{
    static auto *const provider = new NameOnlyIconProvider;
    return provider;
}

// A model asks for icons when it takes in what its lister thread found, a queued call that
// passes here first; the provider is set before that.
bool CFileListingGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *model = qobject_cast<QFileSystemModel *>(watched);
        model && model->iconProvider() != IconProvider())
        model->setIconProvider(IconProvider());
    return QObject::eventFilter(watched, event);
}
