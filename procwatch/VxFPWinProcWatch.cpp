#include "VxFPWinProcWatch.h"

#include "CSqlConnection.h"
#include "Clock.h"
#include "FormatSettings.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "app/CAppManager.h"
#include "app/EmbeddedDatabaseFiles.h"
#include "persons/PersonsSchema.h"
#include "persons/VxDomainSupport.h"
#include "persons/VxParam.h"
#include "sql/CStmt.h"
#include "support/AppFolders.h"
#include "table/CDbServerTransaction.h"
#include "table/CDbTable.h"
#include "table/CNumberCounter.h"
#include "users/BsUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <limits>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace PersonsSchema;

namespace {

// A line in the trace file when tracing is on; tracing never stops the watcher.
void traceWatch(const QString &message)
{
    try {
        if (GetAppTraceLevel() > 0)
            WriteTrace(QStringLiteral("procwatch: ") + message);
    } catch (const VxError &) {
    }
}

int currentUserId()
{
    CAppManager *app = GetAppManager();
    return app ? app->GetUserId() : 0;
}

// The plain table restricted to column = value, opened.
std::unique_ptr<CDbTable> openRow(const QString &table, const QString &column, int value)
{
    auto rows = CDbTable::CreateForTable(table, true, false);
    rows->SelectAllColumns(true);
    CStmt &stmt = *rows->Stmt();
    stmt.SetLiteral(QStringLiteral("Val_Id"), value);
    stmt.AddCondition(column, QStringLiteral("="), QStringLiteral("Val_Id"));
    rows->Reopen();
    return rows;
}

int intParam(const QString &name, int userId)
{
    const Variant value = GetParamValue(name, userId);
    bool ok = false;
    const int number = Var::isNullOrEmpty(value) ? 0 : value.toString().trimmed().toInt(&ok);
    return ok ? number : 0;
}

} // namespace

// --- VxFPWinProcWatch ---------------------------------------------------------------------------

VxFPWinProcWatch::VxFPWinProcWatch(const QString &userId, const QString &dbIndex)
{
    if (dbIndex.isEmpty())
        return;
    CAppManager *app = GetAppManager();
    m_ownsManager = true;
    app->Start(AppOptNoLogin | AppOptUsers | AppOptOpenUsers, dbIndex.toInt());
    if (userId.isEmpty())
        return;
    if (auto *user = dynamic_cast<BsUser *>(app->GetUser()))
        user->OpenById(userId.toInt());
}

VxFPWinProcWatch::~VxFPWinProcWatch()
{
    if (m_ownsManager)
        FreeAppManager();
}

void VxFPWinProcWatch::WatchAndNotify(qint64 processId, int personId)
{
    if (WaitForProcess(processId))
        ProcessEnded(personId);
}

bool VxFPWinProcWatch::WaitForProcess(qint64 processId)
{
    return processId > 0 && WaitForProcessEnd(processId);
}

bool VxFPWinProcWatch::WaitForProcessEnd(qint64 processId)
{
    if (processId <= 0 || processId > std::numeric_limits<pid_t>::max())
        return false;
    const int fd = int(syscall(SYS_pidfd_open, pid_t(processId), 0));
    if (fd < 0) {
        // A planner that ended before the watcher looked still leaves its result to file.
        if (errno == ESRCH) {
            traceWatch(QStringLiteral("Prozess %1 ist bereits beendet").arg(processId));
            return true;
        }
        traceWatch(QStringLiteral("Prozess %1 kann nicht beobachtet werden: %2")
                       .arg(processId)
                       .arg(QString::fromLocal8Bit(strerror(errno))));
        return false;
    }
    pollfd entry{fd, POLLIN, 0};
    int result = 0;
    do
        result = poll(&entry, 1, -1);
    while (result < 0 && errno == EINTR);
    close(fd);
    return true;
}

void VxFPWinProcWatch::ProcessEnded(int) {}

void VxFPWinProcWatch::ReleaseConnection()
{
    if (m_ownsManager)
        GetAppManager()->Connection()->Close();
}

void VxFPWinProcWatch::Reconnect()
{
    if (m_ownsManager)
        GetAppManager()->Connection()->Open();
}

bool VxFPWinProcWatch::KeepsFile(const QString &path) const
{
    if (m_keptFile.isEmpty() || path.isEmpty())
        return false;
    const QString kept = QFileInfo(m_keptFile).canonicalFilePath();
    return QFileInfo(path).absoluteFilePath() == QFileInfo(m_keptFile).absoluteFilePath() ||
           (!kept.isEmpty() && QFileInfo(path).canonicalFilePath() == kept);
}

// --- INI ----------------------------------------------------------------------------------------

void VxFPWinProcWatchIni::ProcessEnded(int personId)
{
    if (personId <= 0)
        return;
    const Variant param = GetParamValue(QStringLiteral("PrmFPIniPfad"), currentUserId());
    if (Var::isNullOrEmpty(param) || param.toString().isEmpty())
        return;
    const QString path = ResolvePathPlaceholders(param.toString());
    if (!QFileInfo(path).isFile())
        return;
    auto person = openRow(PersonTable, PersonId, personId);
    if (person->IsEmpty())
        return;
    person->Edit();
    try {
        person->FieldByName(PersonFPIni).SetValue(ReadTextFile(path));
        person->Post();
    } catch (...) {
        person->Cancel();
        throw;
    }
}

// --- XML ----------------------------------------------------------------------------------------

VxFPWinProcWatchXml::VxFPWinProcWatchXml(const QString &userId, const QString &dbIndex,
                                         ProcWatchAsker &asker)
    : VxFPWinProcWatch(userId, dbIndex), m_asker(asker)
{
}

QString VxFPWinProcWatchXml::GetMyDocumentsDir()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

QString VxFPWinProcWatchXml::QuestionText(const QString &name, const QString &firstName)
{
    QString who = name;
    if (!firstName.isEmpty())
        who += QStringLiteral(", ") + firstName;
    return QStringLiteral("Wollen Sie in die Quorvel-Kontakthistorie für ") + who +
           QStringLiteral("\r\neine evtl. gespeicherte Finanzplaner-Berechnungsdatei "
                          "hinzufügen?\r\nHinweis: Sollten Sie die Daten in der "
                          "Finanzplaner-Software nicht gespeichert haben,\r\nwurde im "
                          "definierten Backup-Verzeichnis automatisch eine Sicherungsdatei "
                          "angelegt.");
}

void VxFPWinProcWatchXml::ProcessEnded(int personId)
{
    if (personId <= 0)
        return;
    QString question;
    {
        auto person = openRow(PersonTable, PersonId, personId);
        if (person->IsEmpty())
            return;
        question = QuestionText(person->FieldByName(PersonName).AsString(),
                                person->FieldByName(PersonVorname).AsString());
    }
    // The user may take hours to answer, and Vexaro may end and start again meanwhile: no
    // connection is held while procwatch waits for the user, so that the embedded database's
    // log is never left in procwatch's hands (the note goes through a new connection).
    ReleaseConnection();
    if (!m_asker.AskYesNo(question))
        return;
    const QString file =
        m_asker.ChooseFile(QStringLiteral("Quorvel - Finanzplaner-Berechnungsdatei hinzufügen"),
                           QStringLiteral("Berechnungsdateien (*.fpkx)"), GetMyDocumentsDir());
    if (file.isEmpty())
        return;
    // Neither read nor filed by its path: only SQLite opens the database's files.
    CheckNotEmbeddedDatabaseFile(file);
    try {
        Reconnect();
    } catch (const VxError &) {
        // Nothing filed: the chosen calculation stays where it is, also in the run folder.
        m_keptFile = file;
        throw;
    }

    const int userId = currentUserId();
    const bool inDatabase = GetParamBool(QStringLiteral("PrmDokInDB"), false);
    const int kind = intParam(QStringLiteral("PrmNotizTypSonst"), userId);
    const QFileInfo info(file);
    QByteArray content;
    QString path = info.absoluteFilePath();
    QString copy;
    if (inDatabase) {
        QFile input(info.absoluteFilePath());
        if (!input.open(QIODevice::ReadOnly))
            throw VxError(QStringLiteral("Die Datei %1 konnte nicht gelesen werden.")
                              .arg(info.absoluteFilePath()));
        content = input.readAll();
    } else {
        path = filedPath(path, copy);
    }
    // A copy whose note could not be written is not left behind.
    auto removeCopy = MakeCleanupGuard([&copy] {
        if (!copy.isEmpty())
            QFile::remove(copy);
    });

    // Note and attachment are one unit: an attachment that cannot be written takes its note
    // back with it.
    CDbServerTransaction unit;
    auto note = CDbTable::CreateForTable(PersNotizTable, true, false);
    note->SelectAllColumns(true);
    note->Stmt()->SetLiteral(QStringLiteral("Val_None"), 0);
    note->Stmt()->AddCondition(PersNotizId, QStringLiteral("="), QStringLiteral("Val_None"));
    note->Reopen();
    note->Append();
    const int noteId = GetNextNumber(PersNotizTable, false);
    const QDateTime now = Clock::Now();
    note->FieldByName(PersNotizId).SetValue(noteId);
    note->FieldByName(PersNotizPersId).SetValue(personId);
    note->FieldByName(PersNotizArt).SetValue(kind);
    note->FieldByName(PersNotizBetreff).SetValue(QStringLiteral("Finanzplaner-Berechnung"));
    note->FieldByName(PersNotizText)
        .SetValue(QStringLiteral("Berechnung vom ") +
                  CFormatSettings::german().formatDateTime(now));
    note->FieldByName(PersNotizDatum).SetValue(QDateTime(now.date(), QTime(0, 0)));
    note->Post();

    auto attachment = CDbTable::CreateForTable(PersNotizAnhangTable, true, false);
    attachment->SelectAllColumns(true);
    attachment->Stmt()->SetLiteral(QStringLiteral("Val_None"), 0);
    attachment->Stmt()->AddCondition(PersNotizAnhangId, QStringLiteral("="),
                                     QStringLiteral("Val_None"));
    attachment->Reopen();
    attachment->Append();
    attachment->FieldByName(PersNotizAnhangId).SetValue(GetNextNumber(PersNotizAnhangTable, false));
    attachment->FieldByName(PersNotizAnhangNotizId).SetValue(noteId);
    if (inDatabase) {
        attachment->FieldByName(PersNotizAnhangDaten).SetValue(content);
        attachment->FieldByName(PersNotizAnhangPfad).SetValue(info.fileName());
        attachment->FieldByName(PersNotizAnhangIstDatei).SetValue(0);
    } else {
        attachment->FieldByName(PersNotizAnhangPfad).SetValue(path);
        attachment->FieldByName(PersNotizAnhangIstDatei).SetValue(1);
    }
    attachment->Post();
    try {
        unit.Commit();
    } catch (const VxSaveOutcomeUnknownError &) {
        // Filed once more, a stored note would be there twice: its mark tells what is stored
        // before procwatch ends. Only a note known not to be stored takes its copy with it.
        const CDbRunMark::Outcome outcome = unit.SettleLostCommit();
        if (outcome != CDbRunMark::Outcome::NotStored)
            removeCopy.dismiss();
        tellLostNote(outcome, file);
    }
    removeCopy.dismiss();
}

// The calculation the user chose stays for filing again whenever the note is not known to be
// stored.
void VxFPWinProcWatchXml::tellLostNote(CDbRunMark::Outcome outcome, const QString &chosen)
{
    const QString shown = QDir::toNativeSeparators(chosen);
    switch (outcome) {
    case CDbRunMark::Outcome::Stored:
        throw VxStoredIncompleteError(NoteStoredAfterLostAnswerText);
    case CDbRunMark::Outcome::NotStored:
        m_keptFile = chosen;
        throw VxError(NoteNotStoredText.arg(shown));
    case CDbRunMark::Outcome::Unknown:
        break;
    }
    m_keptFile = chosen;
    throw VxSaveOutcomeUnknownError(NoteOutcomeUnknownText.arg(shown));
}

QString VxFPWinProcWatchXml::filedPath(const QString &chosen, QString &copy)
{
    if (!IsPlannerHandOverFile(chosen))
        return chosen;
    // The run folder is emptied when the user logs out: the note's file must lie elsewhere. The
    // documents folder is made when the account has none yet; the program's data folder takes
    // the copy when that fails.
    const QStringList folders{QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                              QDir(QFileInfo(CAppManager::DefaultDatabaseFile()).absolutePath())
                                  .filePath(QStringLiteral("Finanzplaner"))};
    QStringList tried;
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        if (!QFileInfo(folder).isDir()) {
            if (!QDir().mkpath(folder)) {
                traceWatch(QStringLiteral("Ordner %1 nicht angelegt").arg(folder));
                tried << folder;
                continue;
            }
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
        }
        QString name = QStringLiteral("Finanzplaner-Berechnung %1.fpkx")
                           .arg(Clock::Today().toString(QStringLiteral("yyyy-MM-dd")));
        MakeUniqueFileName(folder, name);
        const QString target = QDir(folder).filePath(name);
        // The calculation holds the customer's data, as the file it comes from.
        if (QFile::copy(chosen, target)) {
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            copy = target;
            return target;
        }
        traceWatch(QStringLiteral("Berechnungsdatei nicht nach %1 kopiert").arg(target));
        tried << folder;
    }
    // Not removed with the run's other files: the user saves it before logging out.
    m_keptFile = chosen;
    throw VxError(
        QStringLiteral("Die Finanzplaner-Berechnung wurde nicht abgelegt: sie liegt in "
                       "„%1“, einem Ordner, der beim Abmelden geleert wird, und konnte "
                       "nicht nach „%2“ kopiert werden. Bitte kopieren Sie sie vor dem "
                       "Abmelden an einen anderen Ort und fügen Sie sie von dort der "
                       "Kontakthistorie hinzu.")
            .arg(QDir::toNativeSeparators(chosen), tried.join(QStringLiteral("“ oder „"))));
}

// --- the run ------------------------------------------------------------------------------------

int RunProcWatch(const QStringList &arguments, ProcWatchAsker &asker)
{
    const ProcWatchArguments args = ProcWatchCommandLine(arguments);
    const qint64 type = ProcWatchNumber(args.typid);
    const qint64 process = ProcWatchNumber(args.procid);
    const qint64 person = ProcWatchNumber(args.vxid);
    if (type == 0 || process == 0)
        return 0;
    // The writer always sends the person; without one nothing could be filed.
    if (person == 0 || person > std::numeric_limits<int>::max()) {
        traceWatch(QStringLiteral("ohne gültige Person gestartet: vxid=%1").arg(args.vxid));
        return 0;
    }
    std::unique_ptr<VxFPWinProcWatch> watcher;
    if (type == 1)
        watcher = std::make_unique<VxFPWinProcWatchIni>(args.userid, args.dbid);
    else if (type == 2)
        watcher = std::make_unique<VxFPWinProcWatchXml>(args.userid, args.dbid, asker);
    else
        return 0;
    if (!watcher->WaitForProcess(process))
        return 0;
    // The calculation file the planner was given holds the customer's data: it goes once the
    // planner has ended, whether or not its result is filed (a filed one as a copy), unless it
    // is to be filed and could not be copied.
    const auto removeFile = MakeCleanupGuard([&args, &watcher] {
        if (args.datei.isEmpty())
            return;
        if (watcher->KeepsFile(args.datei))
            traceWatch(QStringLiteral("Übergabedatei nicht kopiert, behalten: %1").arg(args.datei));
        else if (!RemovePlannerHandOverFile(args.datei))
            traceWatch(QStringLiteral("Übergabedatei nicht entfernt: %1").arg(args.datei));
    });
    watcher->ProcessEnded(int(person));
    return 0;
}
