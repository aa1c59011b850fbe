#include "CDocumentLauncher.h"

#include "ErrorBoundary.h"
#include "app/EmbeddedDatabaseFiles.h"
#include "support/ProcessUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QSet>

namespace {

CDocumentLauncher::Opener &openerSlot()
{
    static CDocumentLauncher::Opener opener;
    return opener;
}

CDocumentLauncher::Question &questionSlot()
{
    static CDocumentLauncher::Question question;
    return question;
}

// Types a desktop starts, on this platform or on the sender's.
const QSet<QString> &runnableSuffixes()
{
    static const QSet<QString> suffixes{
        QStringLiteral("desktop"), QStringLiteral("sh"),  QStringLiteral("bash"),
        QStringLiteral("zsh"),     QStringLiteral("csh"), QStringLiteral("ksh"),
        QStringLiteral("run"),     QStringLiteral("bin"), QStringLiteral("appimage"),
        QStringLiteral("jar"),     QStringLiteral("py"),  QStringLiteral("pl"),
        QStringLiteral("rb"),      QStringLiteral("exe"), QStringLiteral("com"),
        QStringLiteral("bat"),     QStringLiteral("cmd"), QStringLiteral("msi"),
        QStringLiteral("scr"),     QStringLiteral("vbs"), QStringLiteral("vbe"),
        QStringLiteral("js"),      QStringLiteral("jse"), QStringLiteral("wsf"),
        QStringLiteral("ps1"),     QStringLiteral("lnk"), QStringLiteral("pif"),
        QStringLiteral("hta"),     QStringLiteral("cpl"), QStringLiteral("reg"),
        QStringLiteral("deb"),     QStringLiteral("rpm"), QStringLiteral("flatpakref"),
    };
    return suffixes;
}

const QStringList &runnableMimeTypes()
{
    static const QStringList types{
        QStringLiteral("application/x-executable"),
        QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-desktop"),
        QStringLiteral("application/x-ms-dos-executable"),
        QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/x-java-archive"),
        QStringLiteral("text/x-python"),
        QStringLiteral("application/x-perl"),
        QStringLiteral("application/x-ruby"),
    };
    return types;
}

bool askToOpen(QWidget *parent, const QString &path)
{
    if (const CDocumentLauncher::Question &question = questionSlot())
        return question(parent, path);
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                    QStringLiteral("Die Datei „%1“ ist ein Programm oder ein Skript. Der Desktop "
                                   "würde sie ausführen, statt sie anzuzeigen.\n\nSoll sie "
                                   "trotzdem geöffnet werden?")
                        .arg(QFileInfo(path).fileName()),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("msgConfirmRunnable"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

bool CDocumentLauncher::IsRunnableType(const QString &path)
{
    const QFileInfo info(path);
    if (runnableSuffixes().contains(info.suffix().toLower()))
        return true;
    if (info.exists() && info.isFile() && info.isExecutable())
        return true;
    // Where the database lies, a file is typed by its name: reading its first bytes would
    // open and close it in this process, and for one of the database's own files (or another
    // link to one) that drops the database's locks.
    const bool byName = IsInEmbeddedDatabaseFolder(path) || IsEmbeddedDatabaseFile(path);
    const QMimeType mime =
        byName ? QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension)
               : QMimeDatabase().mimeTypeForFile(info);
    for (const QString &type : runnableMimeTypes())
        if (mime.inherits(type))
            return true;
    return false;
}

bool CDocumentLauncher::OpenDocument(const QString &path, QWidget *parent)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile())
        return false;
    // Neither this process nor the viewer touches the database's files.
    CheckNotEmbeddedDatabaseFile(path);
    if (IsRunnableType(path) && !askToOpen(parent, path))
        return false;
    const QString absolute = info.absoluteFilePath();
    if (const Opener &opener = openerSlot())
        return opener(absolute);
    // xdg-open answers once it has looked for a viewer, which can take seconds; the form goes
    // on meanwhile, and a file nothing can show is reported with the folder it lies in, as a
    // notice that takes no key from what the user is typing by then.
    ::OpenDocument(absolute, [guard = QPointer<QWidget>(parent), info](bool shown) {
        if (shown)
            return;
        ShowLateNotice(guard.data(),
                       QStringLiteral("Die Datei „%1“ kann nicht angezeigt werden: Für ihren "
                                      "Dateityp ist kein Programm zum Anzeigen eingerichtet. "
                                      "Sie liegt im Ordner „%2“.")
                           .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath())));
    });
    return true;
}

void CDocumentLauncher::RemoveExecuteBits(const QString &path)
{
    QFile::setPermissions(path, QFile::permissions(path) &
                                    ~(QFileDevice::ExeOwner | QFileDevice::ExeUser |
                                      QFileDevice::ExeGroup | QFileDevice::ExeOther));
}

CDocumentLauncher::Opener CDocumentLauncher::SetOpener(Opener opener)
{
    return std::exchange(openerSlot(), std::move(opener));
}

CDocumentLauncher::Question CDocumentLauncher::SetQuestion(Question question)
{
    return std::exchange(questionSlot(), std::move(question));
}
