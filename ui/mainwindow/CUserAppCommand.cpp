/*
 * Turns a menu entry's hint into a command and starts it. FromHint splits the hint into path and
 * parameters and then the parameters into arguments. GetKind asks the file system whether the path
 * is a program, a document or an address, and Launch acts on that kind unless SetLauncher
 * installed a replacement. DisplayText rebuilds a command line for the question asked before the
 * first start. UserAppConfirmation keeps each agreed command text in QSettings, one value per
 * entry key.
 */
#include "CUserAppCommand.h"

#include "CDocumentLauncher.h"
#include "UiLogging.h"
#include "app/EmbeddedDatabaseFiles.h"
#include "persons/VxDomainSupport.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QUrl>

namespace {

CUserAppCommand::Launcher &launcherSlot()
{
    // One slot shared by Launch and SetLauncher; it stays empty until a test sets it, and while it
    // is empty Launch acts for real.
    static CUserAppCommand::Launcher launcher;
    return launcher;
}

// A word without spaces or quotes stays as it is. Anything else is wrapped in quotes, with each
// inner quote tripled, the form splitCommand reads as one literal quote: a"b becomes "a"""b", and
// an empty argument becomes "".
QString quoted(const QString &text)
{
    if (!text.isEmpty() && !text.contains(u' ') && !text.contains(u'"'))
        return text;
    QString escaped = text;
    escaped.replace(u'"', QStringLiteral("\"\"\""));
    return u'"' + escaped + u'"';
}

const QString ConfirmationGroup = QStringLiteral("BenutzerdefinierteAnwendungen");

} // namespace

// Example: "C:\Program Files\x.exe" [-a "b c"] gives the path C:\Program Files\x.exe, the
// parameters -a "b c" and the arguments -a and b c. A "[" inside quotes stays part of the path.
CUserAppCommand CUserAppCommand::FromHint(const QString &hint)
{
    CUserAppCommand command;
    bool inQuotes = false;
    qsizetype pos = 0;
    for (; pos < hint.size(); ++pos) {
        const QChar c = hint.at(pos);
        if (c == u'"') {
            inQuotes = !inQuotes;
            continue;
        }
        if (c == u'[' && !inQuotes)
            break;
        command.path += c;
    }
    command.path = command.path.trimmed();
    if (pos < hint.size()) {
        // Without a closing "]" the parameters run to the end of the hint; without any "[" they
        // stay empty and so do the arguments.
        const qsizetype end = hint.indexOf(u']', pos + 1);
        command.parameters = hint.mid(pos + 1, end < 0 ? -1 : end - pos - 1).trimmed();
    }
    command.arguments = QProcess::splitCommand(command.parameters);
    return command;
}

QString CUserAppCommand::MakeHint(const QString &path, const QString &parameters)
{
    return parameters.isEmpty() ? path : path + u'[' + parameters + u']';
}

QString CUserAppCommand::DisplayText() const
{
    QStringList parts{quoted(path)};
    for (const QString &argument : arguments)
        parts << quoted(argument);
    return parts.join(u' ');
}

QString CUserAppCommand::LocalFile() const
{
    const QString local = LocalPathOfFileUrl(path);
    return QDir::isAbsolutePath(local) ? QDir::cleanPath(local) : QString();
}

bool CUserAppCommand::NamesMissingFile() const
{
    const QString local = LocalFile();
    return !local.isEmpty() && !QFileInfo::exists(local);
}

CUserAppCommand::Kind CUserAppCommand::GetKind() const
{
    const QString local = LocalFile();
    // A local file is checked by its cleaned path, anything else by the path as written.
    const QFileInfo info(local.isEmpty() ? path : local);
    if (path.isEmpty() || !info.exists() || !info.isFile())
        return Kind::Address;
    const bool fromUrl = LocalPathOfFileUrl(path) != path;
    // A file reached through a file: URL, or with documentOnly set, is never started, even when it
    // is executable.
    return info.isExecutable() && !documentOnly && !fromUrl ? Kind::Program : Kind::Document;
}

bool CUserAppCommand::Launch() const
{
    // A launcher set by a test takes the place of everything below.
    if (const Launcher &launcher = launcherSlot())
        return launcher(*this);
    const Kind kind = GetKind();
    const QString local = LocalFile();
    const QString file = local.isEmpty() ? path : local;
    // Only files are passed to CheckNotEmbeddedDatabaseFile; addresses skip it.
    if (kind != Kind::Address)
        CheckNotEmbeddedDatabaseFile(file);
    switch (kind) {
    case Kind::Program: {
        const QFileInfo info(file);
        // Started directly with the argument list, with the program's own folder as the working
        // directory.
        return QProcess::startDetached(info.absoluteFilePath(), arguments, info.absolutePath());
    }
    case Kind::Document:
        // The one way forms open documents: never as a program, a runnable type only after
        // asking.
        return CDocumentLauncher::OpenDocument(file, nullptr);
    case Kind::Address:
        break;
    }
    // The desktop would only note in its log that the file is missing.
    if (NamesMissingFile())
        return false;
    // fromUserInput also accepts bare names such as example.org; an invalid or empty URL fails
    // without calling the desktop.
    const QUrl url = QUrl::fromUserInput(path);
    if (!url.isValid() || url.isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

CUserAppCommand::Launcher CUserAppCommand::SetLauncher(Launcher launcher)
{
    // Returns the previous launcher so that a test can put it back.
    return std::exchange(launcherSlot(), std::move(launcher));
}

bool UserAppConfirmation::IsConfirmed(const QString &entryKey, const QString &command)
{
    QSettings settings;
    settings.beginGroup(ConfirmationGroup);
    // Matches only when the stored text equals the current command exactly, so a changed entry
    // asks again. Checking contains first keeps an entry that was never stored from matching an
    // empty command.
    return settings.contains(entryKey) && settings.value(entryKey).toString() == command;
}

void UserAppConfirmation::SetConfirmed(const QString &entryKey, const QString &command)
{
    QSettings settings;
    settings.beginGroup(ConfirmationGroup);
    settings.setValue(entryKey, command);
}

void UserAppConfirmation::Forget(const QString &entryKey)
{
    QSettings settings;
    settings.beginGroup(ConfirmationGroup);
    settings.remove(entryKey);
}
