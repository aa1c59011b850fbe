#include "persons/VxDomainSupport.h"

#include "OfficeStore.h"
#include "VxError.h"
#include "app/CAppManager.h"
#include "app/EmbeddedDatabaseFiles.h"
#include "persons/MasterDataSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxParam.h"
#include "persons/VxPreparedRead.h"
#include "sql/CStmt.h"
#include "sql/CStmtAttribute.h"
#include "support/AppFolders.h"
#include "table/CDbTable.h"
#include "table/CNumberCounter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>

#include <unistd.h>

#include <utility>

using namespace MasterDataSchema;

namespace {

// Starts the program detached, its output discarded (the hidden window of the desktop it was
// designed for).
class DetachedLauncher : public VxProgramLauncher
{
public:
    bool Start(const QString &program, const QStringList &arguments,
               const QString &workingDir) override
    {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setWorkingDirectory(workingDir);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        return process.startDetached();
    }
};

std::unique_ptr<VxProgramLauncher> &procWatchLauncher()
{
    static std::unique_ptr<VxProgramLauncher> launcher = std::make_unique<DetachedLauncher>();
    return launcher;
}

const QString WorkingDirParam = QStringLiteral("PrmArbeitsVerz");

// The key map statements: the conditions on table name and origin, plus one on the key
// column given (argument 2).
std::unique_ptr<CStmt> keyMapStatement(const QString &resultColumn, const QString &keyColumn,
                                       bool newestFirst = false)
{
    auto stmt = std::make_unique<CStmt>(StmtKind::Select);
    stmt->SetTable(FsTable, FsTable);
    stmt->AddAttribute(resultColumn)->AddItem(StmtItemKind::Column, FsTable, resultColumn);
    const QList<QPair<QString, int>> conditions{{FsTabelleName, 0}, {FsHKId, 1}, {keyColumn, 2}};
    for (const auto &[column, argument] : conditions) {
        if (!stmt->FindAttribute(column))
            stmt->AddAttribute(column, true)->AddItem(StmtItemKind::Column, FsTable, column);
        const QString val = QStringLiteral("Val_") + column;
        stmt->SetLiteral(val, VxPreparedRead::Arg(argument));
        stmt->AddCondition(column, QStringLiteral("="), val);
    }
    stmt->AddSort(FsId, newestFirst);
    return stmt;
}

// The key map's rows of the table, origin and foreign key, or of the table and local key (every
// origin), opened for changing.
std::unique_ptr<CDbTable> keyRows(const QList<QPair<QString, Variant>> &conditions)
{
    std::unique_ptr<CDbTable> map = CDbTable::CreateForTable(FsTable, true, false);
    map->SelectAllColumns();
    CStmt &stmt = *map->Stmt();
    for (const auto &[column, value] : conditions) {
        const QString val = QStringLiteral("Val_") + column;
        stmt.SetLiteral(val, value);
        stmt.AddCondition(column, QStringLiteral("="), val);
    }
    map->Reopen();
    return map;
}

// Whether the table still holds the row of the local key. A table whose key is not one column
// is taken to hold it: only a row known to be gone is ever remapped.
bool localRowExists(const QString &tableName, int localId)
{
    const std::unique_ptr<CDbTable> rows = CDbTable::CreateForTable(tableName, false, false);
    const QStringList keys = rows->PrimaryKeys();
    if (keys.size() != 1)
        return true;
    CStmt &stmt = *rows->Stmt();
    stmt.AddAttribute(keys.first())
        ->AddItem(StmtItemKind::Column, rows->TableAlias(), keys.first());
    stmt.SetLiteral(QStringLiteral("Val_LocalId"), localId);
    stmt.AddCondition(keys.first(), QStringLiteral("="), QStringLiteral("Val_LocalId"));
    rows->Reopen();
    return !rows->IsEmpty();
}

Variant firstValue(const QString &key, const VxPreparedRead::Builder &build,
                   const QVariantList &values)
{
    Variant result = Var::null();
    VxPreparedRead::Run(key, build, values, [&](const QSqlQuery &row) {
        if (Var::isNull(result) && !row.value(0).isNull())
            result = row.value(0);
    });
    return result;
}

} // namespace

// --- folders and switches -----------------------------------------------------------------------

QString GetWorkingDir()
{
    const QString folder = GetParamText(WorkingDirParam);
    return folder.isEmpty() ? QString() : ResolvePathPlaceholders(folder);
}

QString RequireWorkingDir()
{
    const QString folder = GetWorkingDir();
    if (folder.isEmpty())
        throw VxError(QStringLiteral("Es ist kein Arbeitsverzeichnis eingestellt. Bitte legen "
                                     "Sie es in der Parameterverwaltung fest (Parameter "
                                     "„%1“).")
                          .arg(WorkingDirParam));
    if (QDir::isRelativePath(folder))
        throw VxError(QStringLiteral("Das Arbeitsverzeichnis „%1“ ist kein vollständiger Pfad. "
                                     "Bitte korrigieren Sie den Parameter „%2“.")
                          .arg(folder, WorkingDirParam));
    if (!QDir().mkpath(folder))
        throw VxError(
            QStringLiteral("Das Arbeitsverzeichnis „%1“ kann nicht angelegt werden.").arg(folder));
    return QDir::cleanPath(folder);
}

QString GetFileDialogFolder()
{
    QString working;
    try {
        working = GetWorkingDir();
    } catch (const VxError &) {
        // Without the parameters (no connection) the documents folder is as good.
    }
    if (!working.isEmpty() && QDir::isAbsolutePath(working) && QFileInfo(working).isDir())
        return QDir::cleanPath(working);
    return GetExportDialogFolder();
}

QString GetExportDialogFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

namespace {

// A folder as it was before symbolic links and "." or ".." steps: the canonical path where
// the folder exists, the cleaned absolute path otherwise.
QString resolvedFolder(const QString &folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

bool IsInsideWorkingDir(const QString &path)
{
    const QString workingDir = GetWorkingDir();
    if (workingDir.isEmpty() || path.isEmpty() || !QDir::isAbsolutePath(path) ||
        !QDir::isAbsolutePath(workingDir))
        return false;
    const QFileInfo file(QDir::cleanPath(path));
    const QString name = file.fileName();
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    const QString folder = resolvedFolder(workingDir);
    const QString parent = resolvedFolder(file.absolutePath());
    return parent == folder || parent.startsWith(folder + u'/');
}

QString LocalPathOfFileUrl(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive))
        return text;
    QUrl url(trimmed);
    if (!url.isValid() || !url.isLocalFile())
        return text;
    // "localhost" names this computer as an empty host does; any other host is a share.
    if (url.host().compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        url.setHost(QString());
    if (!url.host().isEmpty())
        return text;
    const QString local = url.toLocalFile();
    return local.isEmpty() ? text : local;
}

namespace {

// Whether the two paths name the same file: the same name in the same folder (symbolic links
// of the folders resolved).
bool isSameFile(const QString &path, const QString &other)
{
    const QFileInfo file(QDir::cleanPath(path));
    const QFileInfo otherFile(QDir::cleanPath(other));
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    constexpr Qt::CaseSensitivity names = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity names = Qt::CaseSensitive;
#endif
    return file.fileName().compare(otherFile.fileName(), names) == 0 &&
           resolvedFolder(file.absolutePath()) == resolvedFolder(otherFile.absolutePath());
}

// Whether the path names a temporary copy recorded for the attachment sweeper (on any computer:
// a working folder on a share is swept from each). Raises VxError when the records cannot be
// read.
bool isRecordedTempCopy(const QString &path)
{
    bool recorded = false;
    VxPreparedRead::Run(
        QStringLiteral("VxPersNotizAnhangTemp.Pfade"),
        [] {
            using namespace PersonsSchema;
            auto stmt = std::make_unique<CStmt>(StmtKind::Select);
            stmt->SetTable(PersNotizAnhangTempTable, PersNotizAnhangTempTable);
            VxPreparedRead::AddColumn(*stmt, PersNotizAnhangTempPfad, PersNotizAnhangTempTable);
            return stmt;
        },
        {},
        [&](const QSqlQuery &row) {
            const QString copy = row.value(0).toString();
            recorded = recorded || (!copy.isEmpty() && isSameFile(path, copy));
        });
    return recorded;
}

// Whether the file name is one the program gives its own copies in the working folder: a GUID
// in braces with an extension ("{…}.docx").
bool isProgramCopyName(const QString &fileName)
{
    static const QRegularExpression guidName(
        QStringLiteral("^\\{[0-9A-Fa-f]{8}(-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}\\}\\.[^.]+$"));
    return guidName.match(fileName).hasMatch();
}

// A file of the working folder that the program deletes again (a recorded temporary copy or a
// copy under the program's own name) is refused; every other file there is the user's. The
// path is judged as it resolves, as the check of the database's files does: a symbolic link
// elsewhere that leads to such a copy would lose its file with it.
void checkNotWorkingDirCopy(const QString &path)
{
    const QString file = QDir::isAbsolutePath(path) ? ResolvedFilePath(path) : path;
    QString working;
    bool inside = false;
    try {
        working = GetWorkingDir();
        inside = IsInsideWorkingDir(file);
    } catch (const VxError &) {
        // Without the parameters (a database without them) no working folder is known.
        return;
    }
    if (!inside)
        return;
    const QString shownPath = QDir::toNativeSeparators(path);
    bool copy = isProgramCopyName(QFileInfo(file).fileName());
    if (!copy) {
        try {
            copy = isRecordedTempCopy(file);
        } catch (const VxError &error) {
            throw VxError(QStringLiteral("Ob die Datei „%1“ eine vorübergehende Kopie im "
                                         "Arbeitsverzeichnis ist, kann nicht geprüft werden. %2")
                              .arg(shownPath, error.message()));
        }
    }
    if (!copy)
        return;
    // Never the refused folder as the place to keep the file instead.
    const QString folder = resolvedFolder(working);
    const QString documents = resolvedFolder(GetExportDialogFolder());
    const bool documentsElsewhere = documents != folder && !documents.startsWith(folder + u'/');
    const QString shownWorking = QDir::toNativeSeparators(QDir::cleanPath(working));
    const QString elsewhere =
        documentsElsewhere ? QStringLiteral(", etwa unter „Dokumente“,") : QString();
    // A link is named with the copy it leads to; the file itself is what is to be kept.
    if (QFileInfo(path).isSymLink())
        throw VxError(
            QStringLiteral("Die Datei „%1“ verweist auf „%2“ im Arbeitsverzeichnis „%3“ und kann "
                           "nicht verwendet werden: Ihr Ziel ist eine vorübergehende Kopie, die "
                           "das Programm wieder löscht, und ginge damit verloren. Bitte speichern "
                           "Sie die Datei selbst, nicht eine Verknüpfung auf sie, an einem anderen "
                           "Ort%4 und wählen Sie sie dort aus.")
                .arg(shownPath, QDir::toNativeSeparators(file), shownWorking, elsewhere));
    throw VxError(QStringLiteral("Die Datei „%1“ liegt im Arbeitsverzeichnis „%2“ und kann dort "
                                 "nicht verwendet werden: Sie ist eine vorübergehende Kopie, die "
                                 "das Programm wieder löscht, und ginge damit verloren. Bitte "
                                 "speichern Sie die Datei an einem anderen Ort%3 und wählen Sie "
                                 "sie dort aus.")
                      .arg(shownPath, shownWorking, elsewhere));
}

} // namespace

void CheckKeptFilePath(const QString &path)
{
    const QString trimmed = LocalPathOfFileUrl(path).trimmed();
    if (trimmed.isEmpty())
        return;
    const QString resolved = ResolvePathPlaceholders(trimmed);
    CheckNotEmbeddedDatabaseFile(resolved);
    checkNotWorkingDirCopy(resolved);
}

QString GetChartDir()
{
    return GetRootDir() + QStringLiteral("src/Diagramme");
}

bool IsGermanXlsFormat()
{
    return GetParamBool(QStringLiteral("PrmXlsFormatDeutsch"));
}

int GetProgramTraceLevel()
{
    return GetTraceLevel(QStringLiteral("\\Quorvel"));
}

double GetForecastRateParam(int assetKindId)
{
    static const QHash<int, QString> names{
        {2, QStringLiteral("PrmProgRateKredit")}, {3, QStringLiteral("PrmProgRateWP")},
        {4, QStringLiteral("PrmProgRateBA")},     {5, QStringLiteral("PrmProgRateSonst")},
        {7, QStringLiteral("PrmProgRateBSV")},    {8, QStringLiteral("PrmProgRateVers")},
        {9, QStringLiteral("PrmProgRateImmo")},   {11, QStringLiteral("PrmProgRateGF")},
    };
    const auto it = names.constFind(assetKindId);
    return it == names.constEnd() ? 0.0 : GetParamFloat(*it);
}

QString GetPriceSourceParamName(int securityTypeId)
{
    static const QHash<int, QString> names{
        {1, QStringLiteral("PrmKUQAF")},           {2, QStringLiteral("PrmKUQDF")},
        {4, QStringLiteral("PrmKUQRF")},           {5, QStringLiteral("PrmKUQGMF")},
        {6, QStringLiteral("PrmKUQMF")},           {7, QStringLiteral("PrmKUQIF")},
        {8, QStringLiteral("PrmKUQFF")},           {9, QStringLiteral("PrmKUQHF")},
        {10, QStringLiteral("PrmKUQFVW")},         {11, QStringLiteral("PrmKUQAktien")},
        {12, QStringLiteral("PrmKUQZertifikate")},
    };
    return names.value(securityTypeId);
}

// --- keys of outside sources --------------------------------------------------------------------

int FindLocalIdByForeignId(int originId, const QString &tableName, const QString &foreignId)
{
    // Where a foreign key was mapped more than once (rows of a program that added a mapping
    // for every row it created anew), the newest mapping is the one in use.
    const Variant id = firstValue(QStringLiteral("VxFremdschluessel.LokalNeueste"),
                                  [] { return keyMapStatement(FsTabelleId, FsFremdId, true); },
                                  {tableName, originId, foreignId});
    return Var::isNull(id) ? 0 : int(Var::toInt64(id));
}

QString FindForeignIdByLocalId(int originId, int localId, const QString &tableName)
{
    const Variant id = firstValue(QStringLiteral("VxFremdschluessel.Fremd"),
                                  [] { return keyMapStatement(FsFremdId, FsTabelleId); },
                                  {tableName, originId, localId});
    return Var::isNull(id) ? QString() : id.toString();
}

bool RemapLostForeignKey(int originId, int localId, const QString &tableName,
                         const QString &foreignId)
{
    bool mapped = false;
    VxPreparedRead::Run(
        QStringLiteral("VxFremdschluessel.Lokal"),
        [] { return keyMapStatement(FsTabelleId, FsFremdId); }, {tableName, originId, foreignId},
        [&mapped](const QSqlQuery &) { mapped = true; });
    if (!mapped)
        return false;
    const std::unique_ptr<CDbTable> map =
        keyRows({{FsTabelleName, tableName}, {FsHKId, originId}, {FsFremdId, foreignId}});
    bool remapped = false;
    for (map->First(); !map->Eof();) {
        const Variant mappedId = map->FieldByName(FsTabelleId).Value();
        const int id = Var::isNullOrEmpty(mappedId) ? 0 : int(Var::toInt64(mappedId));
        if (id == localId || (id > 0 && localRowExists(tableName, id))) {
            map->Next();
        } else if (!remapped) {
            map->Edit();
            map->FieldByName(FsTabelleId).SetValue(localId);
            map->Post();
            remapped = true;
            map->Next();
        } else {
            map->Delete(); // a second lost mapping of the same foreign key
        }
    }
    return remapped;
}

void RemoveForeignKeyMappings(const QString &tableName, int localId)
{
    const std::unique_ptr<CDbTable> map =
        keyRows({{FsTabelleName, tableName}, {FsTabelleId, localId}});
    while (!map->IsEmpty())
        map->Delete();
}

void VxForeignKeyCleanup::Deleted(const CDbTable &table)
{
    const int id = std::exchange(m_deleting, 0);
    if (id <= 0)
        return;
    if (table.InTransaction())
        m_pending.append(id);
    else
        RemoveForeignKeyMappings(table.TableName(), id);
}

void VxForeignKeyCleanup::Committed(const CDbTable &table)
{
    const QList<int> ids = std::exchange(m_pending, {});
    for (int id : ids)
        RemoveForeignKeyMappings(table.TableName(), id);
}

void AddForeignKeyMapping(int originId, int localId, const QString &tableName,
                          const QString &foreignId)
{
    // A plain table object, change log on, restricted to the mapping of the local key.
    const std::unique_ptr<CDbTable> map =
        keyRows({{FsTabelleName, tableName}, {FsHKId, originId}, {FsTabelleId, localId}});
    if (!map->IsEmpty())
        return;
    if (RemapLostForeignKey(originId, localId, tableName, foreignId))
        return;
    map->Append();
    map->FieldByName(FsId).SetValue(GetNextNumber(FsTable, false));
    map->FieldByName(FsHKId).SetValue(originId);
    map->FieldByName(FsTabelleName).SetValue(tableName);
    map->FieldByName(FsTabelleId).SetValue(localId);
    map->FieldByName(FsFremdId).SetValue(foreignId);
    map->Post();
}

// --- mails
// ----------------------------------------------------------------------------------------

QString GetMailNoteText(const VxMailRecord &mail)
{
    QString text = QStringLiteral("An: ");
    for (const QString &recipient : mail.recipients)
        text += recipient + u';';
    text += QStringLiteral("\r\n") + mail.body + QStringLiteral("\r\nAnhang: ");
    for (const VxMailAttachment &attachment : mail.attachments)
        text += attachment.fileName + u';';
    return text;
}

QByteArray ReadMailAttachment(const VxMailAttachment &attachment)
{
    // The content travels with the mail; its file name is a name, never a path to read.
    return attachment.data;
}

QString ShortenFileName(const QString &name, int maxBytes)
{
    const auto bytes = [](QStringView text) { return text.toUtf8().size(); };
    if (bytes(name) <= maxBytes)
        return name;
    // An extension of a few characters is kept; anything longer after a dot is no extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    QStringView stem(name);
    QStringView extension;
    if (dot > 0 && name.size() - dot <= 16 && bytes(QStringView(name).mid(dot)) < maxBytes / 2) {
        stem = QStringView(name).left(dot);
        extension = QStringView(name).mid(dot);
    }
    const qsizetype room = maxBytes - bytes(extension);
    qsizetype used = 0;
    qsizetype end = 0;
    // Whole characters only: a pair of surrogates is one.
    while (end < stem.size()) {
        const qsizetype step = stem.at(end).isHighSurrogate() && end + 1 < stem.size() ? 2 : 1;
        const qsizetype size = bytes(stem.mid(end, step));
        if (used + size > room)
            break;
        used += size;
        end += step;
    }
    return stem.left(end).toString() + extension.toString();
}

QString NewWorkingDirPath(const QString &fileName)
{
    const QString folder = RequireWorkingDir();
    // The last part of the name only, whichever separator the sender's system used, and no
    // longer than a file system takes a name: a longer one could be stored but never opened.
    const QString base = AttachmentBaseName(fileName);
    const QString wanted = base.isEmpty() ? QStringLiteral("Anhang") : base;
    QString name = ShortenFileName(wanted, MaxFileNameBytes);
    if (QFileInfo::exists(QDir(folder).filePath(name)))
        name = ShortenFileName(wanted, MaxFileNameBytes - UniquePrefixBytes);
    MakeUniqueFileName(folder, name);
    return QDir(folder).filePath(name);
}

void WriteNewFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // A new file only: a name taken since it was chosen belongs to someone else.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw VxError(QStringLiteral("Die Datei „%1“ kann nicht angelegt werden: %2")
                          .arg(path, file.errorString()));
    if (file.write(data) != data.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.remove();
        throw VxError(
            QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: %2").arg(path, reason));
    }
}

QString SaveToWorkingDir(const QString &fileName, const QByteArray &data)
{
    const QString path = NewWorkingDirPath(fileName);
    WriteNewFile(path, data);
    return path;
}

// --- Office documents of persons
// ------------------------------------------------------------------

bool FindOleServerEntry(const QList<VxPersOleServerRef> &entries, int highestIndex,
                        const QObject *server, VxPersOleServerRef *entry)
{
    const int last = std::min(highestIndex, int(entries.size()) - 1);
    for (int i = 0; i <= last; ++i) {
        if (entries.at(i).server == server) {
            if (entry)
                *entry = entries.at(i);
            return true;
        }
    }
    return false;
}

// --- procwatch --------------------------------------------------------------------------------

void SetProcWatchLauncher(std::unique_ptr<VxProgramLauncher> launcher)
{
    procWatchLauncher() = launcher ? std::move(launcher) : std::make_unique<DetachedLauncher>();
}

QString ProcWatchProgram()
{
    const QString program =
        QDir(GetRootDir() + QStringLiteral("bin")).filePath(QStringLiteral("procwatch"));
    return QFileInfo(program).isFile() ? program : QString();
}

bool StartProcWatch(int typeId, qint64 processId, int personId, const QString &handOverFile)
{
    if (typeId <= 0 || processId <= 0)
        return false;
    const QString program = ProcWatchProgram();
    if (program.isEmpty())
        return false;
    const QString binDir = QFileInfo(program).absolutePath();
    // Each name=value one argument: nothing is quoted, split or read by a shell.
    QStringList arguments{QStringLiteral("typid=%1").arg(typeId),
                          QStringLiteral("procid=%1").arg(processId)};
    if (personId > 0)
        arguments << QStringLiteral("vxid=%1").arg(personId);
    const CAppManager *app = GetAppManager();
    arguments << QStringLiteral("userid=%1").arg(app->GetUserId())
              << QStringLiteral("dbid=%1").arg(app->ConnectedDbIndex());
    if (!handOverFile.isEmpty())
        arguments << QStringLiteral("datei=") + handOverFile;
    return procWatchLauncher()->Start(program, arguments, binDir);
}

QString PlannerHandOverFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QFileInfo info(folder);
    // The file holds a customer's data: a folder others may enter is no place for it.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (folder.isEmpty() || !info.isDir() || info.ownerId() != ::geteuid() ||
        info.permissions().testAnyFlags(others))
        throw VxError(
            QStringLiteral("Es gibt keinen privaten Laufzeitordner (XDG_RUNTIME_DIR%1), "
                           "in den die Daten für die Finanzplaner-Software geschrieben "
                           "werden könnten.")
                .arg(folder.isEmpty() ? QString() : QStringLiteral(": „%1“").arg(folder)));
    return info.absoluteFilePath();
}

bool IsPlannerHandOverFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    QString folder;
    try {
        folder = PlannerHandOverFolder();
    } catch (const VxError &) {
        return false;
    }
    const QFileInfo file(path);
    return !file.isSymLink() && file.isFile() &&
           file.suffix().compare(QStringLiteral("fpkx"), Qt::CaseInsensitive) == 0 &&
           QFileInfo(file.absolutePath()).canonicalFilePath() ==
               QFileInfo(folder).canonicalFilePath();
}

bool RemovePlannerHandOverFile(const QString &path)
{
    return IsPlannerHandOverFile(path) && QFile::remove(QFileInfo(path).absoluteFilePath());
}
