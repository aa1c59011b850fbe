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
// mapped already (that mapping stays).
void AddForeignKeyMapping(int originId, int localId, const QString &tableName,
                          const QString &foreignId);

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
// Writes the data into the working folder under the base name of the file name ("Anhang" when
// that is empty), shortened to what a file system takes and made unique, and returns the path.
// Whatever path the name holds, the file lands in the working folder. Raises VxError as
// RequireWorkingDir and when writing fails.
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

// Starts <install folder>/bin/procwatch for a running financial-planning program: type 1
// after the INI hand-over, 2 after the XML hand-over; processId is the planner's. Arguments,
// one each, no quotes: "typid=", "procid=", "vxid=" (only for a person id above 0),
// "userid=" (the logged-in user) and "dbid=" (the connected database). Nothing is started for
// a type or process id not above 0 or without the program. True when it was started.
bool StartProcWatch(int typeId, qint64 processId, int personId);
