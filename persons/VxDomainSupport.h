#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// Small helpers of the domain: folders and switches from the program parameters, the map
// between keys of outside sources and the program's own keys, note texts and attachments of
// mails, the person entry of an Office document, and the start of the planner watcher
// procwatch.

// --- folders and switches -----------------------------------------------------------------------

// The working folder (parameter PrmArbeitsVerz, a leading path placeholder resolved); empty
// when the parameter is not set.
QString GetWorkingDir();
// The working folder for a helper that writes a file there: created when missing. Raises
// VxError when the parameter is not set, is no absolute path or the folder cannot be created,
// so that no file lands in whatever folder the program happens to run in.
QString RequireWorkingDir();
// Where the program's file dialogs start: the working folder when it is set and exists, else the
// user's documents folder (else the home folder). Never the folder the program runs in, which a
// dialog given no folder shows: started from its installation, that is the program's own.
QString GetFileDialogFolder();
// Where the save dialogs of exports (spreadsheets, texts, generated documents) and the dialogs
// that choose a file to keep (a customer's document, a note's attachment, a fund's document)
// start: the user's documents folder, else the home
// folder. Never the working folder: it is the program's own, hidden, and the attachment
// sweeper empties it.
QString GetExportDialogFolder();
// Whether the path names a file strictly inside the working folder (symbolic links of the
// folders resolved); false without a working folder and for a path that is not absolute.
bool IsInsideWorkingDir(const QString &path);
// A file: URL without a remote host ("file:///home/…/Brief%20M%C3%BCller.docx", what pasting
// from a file manager gives) as its local path, percent-encoded characters decoded; any other
// text (a path, a web address, a URL naming another computer) as it stands.
QString LocalPathOfFileUrl(const QString &text);
// A file kept by its path (a document or attachment kept as a reference, a folder's PDF page,
// a letter template, a file parameter, an entry of the user-defined menu) must not be one that
// the program deletes again: a temporary copy in the working folder recorded for the attachment
// sweeper (VxPersNotizAnhangTemp), or a copy there under the program's own name. The file
// would go with it. Raises VxError saying so (and where else to keep the file, never the working
// folder itself); every other file, in the working folder or not, a name without folder (of a
// file kept in the database) and a web address pass. A file: URL is checked as its local path
// (LocalPathOfFileUrl), placeholders of the path are resolved first. A file of the embedded
// database is refused before anything else (CheckNotEmbeddedDatabaseFile).
void CheckKeptFilePath(const QString &path);
// The chart templates: <install folder>/src/Diagramme.
QString GetChartDir();
// PrmXlsFormatDeutsch: spreadsheet exports use German number formats.
bool IsGermanXlsFormat();
// The trace level under the fixed settings sub-key "\Quorvel".
int GetProgramTraceLevel();
// The forecast growth rate in percent of an asset kind (2 loans, 3 securities, 4 bank deposits,
// 5 other assets, 7 building-society contracts, 8 insurance, 9 real estate, 11 closed-end
// funds); 0 for other kinds and when the parameter is not set.
double GetForecastRateParam(int assetKindId);
// The parameter naming the price source of a security type ("PrmKUQAF" for 1 ...); empty for
// types without one.
QString GetPriceSourceParamName(int securityTypeId);

// --- keys of outside sources (table VxFremdschluessel) ------------------------------------------

// The local key mapped to the foreign key of the origin in the table; 0 when none.
int FindLocalIdByForeignId(int originId, const QString &tableName, const QString &foreignId);
// The foreign key mapped to the local key of the origin in the table; empty when none.
QString FindForeignIdByLocalId(int originId, int localId, const QString &tableName);
// Maps the local key to the foreign key unless the local key of that origin and table is
// mapped already (that mapping stays). A mapping of the foreign key whose local row is gone is
// remapped to the local key instead of adding one (RemapLostForeignKey).
void AddForeignKeyMapping(int originId, int localId, const QString &tableName,
                          const QString &foreignId);
// The key map has no foreign key to the rows it maps: a row deleted by hand leaves its mapping
// behind. Remaps the mapping of the origin's foreign key whose local row is gone to the local
// key, and removes further lost mappings of the same foreign key; false when there was none to
// remap (then a new mapping is to be added).
bool RemapLostForeignKey(int originId, int localId, const QString &tableName,
                         const QString &foreignId);
// Removes the mappings of every origin for the local key of the table: its row was deleted.
void RemoveForeignKeyMappings(const QString &tableName, int localId);

class CDbTable;

// The deletions of a table whose rows outside sources map, followed into the key map: the
// mappings of a deleted row go once the deletion is stored, at once outside a transaction and
// with the commit inside one; a rolled-back deletion keeps them. The table calls it from its
// delete hooks and transaction events.
class VxForeignKeyCleanup
{
public:
    // BeforeDeleteHook: the key of the row being deleted.
    void Deleting(int localId) { m_deleting = localId; }
    // AfterDeleteHook: the deletion was written, or cached in the table's transaction.
    void Deleted(const CDbTable &table);
    // DoTransactionCommited: the cached deletions are stored.
    void Committed(const CDbTable &table);
    // DoTransactionStarted, DoTransactionCanceled: nothing is pending.
    void Forget() { m_pending.clear(); }

private:
    int m_deleting = 0;
    QList<int> m_pending;
};

// --- mails
// ----------------------------------------------------------------------------------------

struct VxMailAttachment
{
    QString fileName; // as the mail names it; may hold a path of the sender's
    QByteArray data;
};

// A mail as the program files it: the addresses of its recipients, its text and attachments.
struct VxMailRecord
{
    QStringList recipients;
    QString body;
    QList<VxMailAttachment> attachments;
};

// "An: " and each recipient followed by ";", CR LF, the body, CR LF, "Anhang: " and each
// attachment's file name followed by ";" (no line break after it).
QString GetMailNoteText(const VxMailRecord &mail);
// The attachment's content.
QByteArray ReadMailAttachment(const VxMailAttachment &attachment);
// The longest file name (in bytes) that file systems take.
inline constexpr int MaxFileNameBytes = 255;
// Room for the "<n>_" that MakeUniqueFileName puts before a name that is taken.
inline constexpr int UniquePrefixBytes = 12;
// The name cut to at most maxBytes bytes of UTF-8, whole characters only, its extension kept
// (the part after the last dot, when it is short); the name itself when it fits.
QString ShortenFileName(const QString &name, int maxBytes = MaxFileNameBytes);
// A path in the working folder for a new file of that name: its base name ("Anhang" when that
// is empty), shortened to what a file system takes and made unique there. Whatever path the
// name holds, the path lies in the working folder. Nothing is written; raises VxError as
// RequireWorkingDir.
QString NewWorkingDirPath(const QString &fileName);
// Writes the data into a new file at the path. Raises VxError when a file of that name exists
// already (it stays as it is) or the file cannot be written (what was begun is removed).
void WriteNewFile(const QString &path, const QByteArray &data);
// Writes the data into the working folder under NewWorkingDirPath and returns the path. Raises
// VxError as NewWorkingDirPath and WriteNewFile.
QString SaveToWorkingDir(const QString &fileName, const QByteArray &data);

// --- Office documents of persons
// ------------------------------------------------------------------

// A document or mail opened in an Office program for a person.
struct VxPersOleServerRef
{
    int personId = 0;
    const QObject *server = nullptr;
};

// The first of the entries 0 to highestIndex whose server is the given one; false when none.
bool FindOleServerEntry(const QList<VxPersOleServerRef> &entries, int highestIndex,
                        const QObject *server, VxPersOleServerRef *entry);

// --- procwatch --------------------------------------------------------------------------------

// Starts a program with its arguments as they stand, without a shell, and does not wait.
class VxProgramLauncher
{
public:
    virtual ~VxProgramLauncher() = default;
    // False when the program could not be started.
    virtual bool Start(const QString &program, const QStringList &arguments,
                       const QString &workingDir) = 0;
};

// Replaces the launcher StartProcWatch uses (tests); none restores the real one.
void SetProcWatchLauncher(std::unique_ptr<VxProgramLauncher> launcher);

// <install folder>/bin/procwatch; empty when there is no such file.
QString ProcWatchProgram();

// Starts <install folder>/bin/procwatch for a running financial-planning program: type 1
// after the INI hand-over, 2 after the XML hand-over; processId is the planner's. Arguments,
// one each, no quotes: "typid=", "procid=", "vxid=" (only for a person id above 0),
// "userid=" (the logged-in user), "dbid=" (the connected database) and, with a hand-over file,
// "datei=" (procwatch removes it once the planner has ended). Nothing is started for a type or
// process id not above 0 or without the program. True when it was started.
bool StartProcWatch(int typeId, qint64 processId, int personId,
                    const QString &handOverFile = QString());

// The folder of the planner's calculation files: the user's private run folder
// ($XDG_RUNTIME_DIR). Raises a German message when there is none that only the user can enter.
QString PlannerHandOverFolder();
// Whether the path names a calculation file of the planner: a regular file "*.fpkx" (not a
// link) directly in PlannerHandOverFolder (links of the folders resolved).
bool IsPlannerHandOverFile(const QString &path);
// Removes a calculation file of the planner (IsPlannerHandOverFile); anything else stays. True
// when it was removed.
bool RemovePlannerHandOverFile(const QString &path);
