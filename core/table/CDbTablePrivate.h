#pragma once

// Shared by the source files of the table object (loading, events, writing, sorting); not
// part of its interface.

#include "CSqlConnection.h"
#include "CountWords.h"
#include "FormatSettings.h"
#include "VxError.h"
#include "sql/CDbSchema.h"
#include "sql/CDriverInfo.h"
#include "sql/CoreSchema.h"
#include "support/AppFolders.h"
#include "support/Logging.h"
#include "support/TextLength.h"
#include "support/TextUtils.h"
#include "table/CDataSetEventMaps.h"
#include "table/CDbRunMark.h"
#include "table/CDbServerTransaction.h"
#include "table/CDbSession.h"
#include "table/CDbTableColumns.h"
#include "table/CDbTableFieldValues.h"
#include "table/CDbTableInstanceMgr.h"
#include "table/CDbTableLstEvtMaps.h"
#include "table/CObjectInfoMgr.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

namespace DbTableDetail {

// Event names as forms bind them; also the order in which the table takes the events over.
inline const QString EvOnFilterRecord = QStringLiteral("OnFilterRecord");
inline const QString EvAfterCancel = QStringLiteral("AfterCancel");
inline const QString EvAfterClose = QStringLiteral("AfterClose");
inline const QString EvAfterDelete = QStringLiteral("AfterDelete");
inline const QString EvAfterEdit = QStringLiteral("AfterEdit");
inline const QString EvAfterInsert = QStringLiteral("AfterInsert");
inline const QString EvAfterOpen = QStringLiteral("AfterOpen");
inline const QString EvAfterPost = QStringLiteral("AfterPost");
inline const QString EvAfterRefresh = QStringLiteral("AfterRefresh");
inline const QString EvAfterScroll = QStringLiteral("AfterScroll");
inline const QString EvBeforeCancel = QStringLiteral("BeforeCancel");
inline const QString EvBeforeClose = QStringLiteral("BeforeClose");
inline const QString EvBeforeDelete = QStringLiteral("BeforeDelete");
inline const QString EvBeforeEdit = QStringLiteral("BeforeEdit");
inline const QString EvBeforeInsert = QStringLiteral("BeforeInsert");
inline const QString EvBeforeOpen = QStringLiteral("BeforeOpen");
inline const QString EvBeforePost = QStringLiteral("BeforePost");
inline const QString EvBeforeScroll = QStringLiteral("BeforeScroll");
inline const QString EvOnCalcFields = QStringLiteral("OnCalcFields");
inline const QString EvOnDeleteError = QStringLiteral("OnDeleteError");
inline const QString EvOnEditError = QStringLiteral("OnEditError");
inline const QString EvOnNewRecord = QStringLiteral("OnNewRecord");
inline const QString EvOnPostError = QStringLiteral("OnPostError");

inline const QString ImplicitKeyName = QStringLiteral("Fld_ImplPrimary");
inline const QString ArchivedColumn = QStringLiteral("DbTableRowArchived");
inline const QString ArchivedDirectColumn = QStringLiteral("DbTableRowArchivedDirect");
inline const QString ValPrefix = QStringLiteral("Val_");
inline const QString PrmOldPrefix = QStringLiteral("PrmOld_");
// A date or time column wrapped for a comparison by value (DateComparisonOperand).
inline const QString ByValuePrefix = QStringLiteral("ByValue_");
// A text column wrapped for a comparison byte for byte (exactTextWrapsOf).
inline const QString ExactPrefix = QStringLiteral("Exact_");

// Fixed-point fields are held in 34 bytes; the display format counts its digits from there.
inline constexpr int BcdStorageSize = 34;

inline const QString RowChangedMessage =
    QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer geändert oder "
                   "gelöscht. Ihre Änderungen sind nicht gespeichert und bleiben erhalten; "
                   "bitte laden Sie den Datensatz neu.");
// The save before, whose answer was lost, is stored, and another user has changed or deleted
// its row since: the conflict of the save that follows it.
inline const QString StoredThenChangedMessage =
    QStringLiteral("Das vorige Speichern ist gespeichert worden, der Datensatz wurde aber "
                   "seitdem von einem anderen Benutzer geändert oder gelöscht. Was Sie seitdem "
                   "geändert haben, ist nicht gespeichert und bleibt erhalten; bitte laden Sie "
                   "den Datensatz neu.");
// A failure told under "Der Datensatz ist gespeichert.": by what happened only, never asking
// for the action or the save again (which would store the record a second time).
QString NeutralReasonAfterStore(const QString &reason);
// The same for a failure as raised: a lost session by its kind (VxSessionLostError), whatever
// its text, and a session that got no answer within the bound with its seconds.
QString NeutralReasonAfterStore(const VxError &error);
// A save of a unit that was refused: nothing of it is stored, the input stays.
inline const QString RefusedSavePrefix =
    QStringLiteral("Die Änderungen konnten nicht gespeichert werden: ");
inline QString RefusedSaveMessage(const QString &reason)
{
    return RefusedSavePrefix + reason +
           QStringLiteral("\nEs wurde nichts gespeichert, Ihre Eingaben sind erhalten. Sie "
                          "können erneut speichern oder die Änderungen verwerfen.");
}
// A unit that only deletes, refused: nothing of it is deleted.
inline QString RefusedDeleteMessage(const QString &reason)
{
    return QStringLiteral("Der Datensatz konnte nicht gelöscht werden: ") + reason +
           QStringLiteral("\nEs wurde nichts gelöscht.");
}
// A unit or a single post whose answer was lost, settled by the run's mark. The answer was lost
// with the session, or the server gave none within the connection's answer bound
// (CSqlConnection::LostAtAnswerBound: it may only have been slow); the texts start with how,
// and a bound names its setting at the end.
inline QString LostAnswerClause(const CSqlConnection *connection, bool deletion)
{
    const QString deed = deletion ? QStringLiteral("Löschen") : QStringLiteral("Speichern");
    const int bound = connection ? connection->LostAtAnswerBound() : 0;
    if (bound > 0)
        return QStringLiteral("Die Datenbank hat beim %1 nicht innerhalb von %2 geantwortet")
            .arg(deed, CountWords(bound, QStringLiteral("Sekunde"), QStringLiteral("Sekunden")));
    return QStringLiteral("Die Verbindung zur Datenbank wurde beim %1 unterbrochen").arg(deed);
}
inline QString LostAnswerText(const CSqlConnection *connection, bool deletion,
                              const QString &outcome)
{
    QString text = LostAnswerClause(connection, deletion) + outcome;
    if (connection && connection->LostAtAnswerBound() > 0) {
        const QString note = connection->AnswerBoundSettingNote();
        if (!note.isEmpty())
            text += u' ' + note;
    }
    return text;
}
// Not stored: the reason of the refusal.
inline QString LostAtWriteReason(const CSqlConnection *connection, bool deletion)
{
    return LostAnswerText(connection, deletion, QStringLiteral("."));
}
// Stored, found by the mark.
inline QString StoredAfterLostAnswer(const CSqlConnection *connection, bool deletion)
{
    return LostAnswerText(connection, deletion,
                          deletion ? QStringLiteral("; die Datenbank hat ihn gelöscht.")
                                   : QStringLiteral("; die Datenbank hat ihn vollständig "
                                                    "gespeichert, er muss nicht erneut "
                                                    "gespeichert werden."));
}
// A save whose answer was lost and whose outcome cannot be read now, a unit's as a post's on
// its own: the next save (or the discard) settles it.
inline QString UnknownSaveOutcome(const CSqlConnection *connection)
{
    return LostAnswerText(
        connection, false,
        QStringLiteral(", und ob die Änderungen gespeichert sind, lässt sich jetzt nicht "
                       "feststellen. Ihre Eingaben sind erhalten: speichern Sie erneut, sobald "
                       "die Datenbank wieder erreichbar ist. Was schon gespeichert ist, wird "
                       "dabei erkannt und nicht ein zweites Mal gespeichert."));
}
// A save or a deletion whose answer was lost and whose outcome its mark cannot tell although the
// database is reachable (CDbRunMark::Unsettled): its transaction still open there, or its mark
// gone for good, where nothing is sent again on a guess. `earlier`: told at a later write of the
// record (the save before), else right after the loss. Empty where the database is out of reach,
// which each road tells in its own words.
inline QString UnsettledOutcomeText(const CSqlConnection *connection, bool deletion,
                                    CDbRunMark::Unsettled why, bool earlier)
{
    const QString lead =
        earlier ? QString() : LostAnswerClause(connection, deletion) + QStringLiteral(". ");
    switch (why) {
    case CDbRunMark::Unsettled::NotNow:
        break;
    case CDbRunMark::Unsettled::StillOpen:
        return lead +
               QStringLiteral(
                   "Die Datenbank ist erreichbar, hält die %1 unterbrochene Verbindung aber noch "
                   "offen, und das Programm kann sie nicht beenden: %2, lässt sich erst "
                   "feststellen, wenn die Datenbank sie beendet hat. Sie tut das von selbst, "
                   "wenn die Verbindung einige Stunden ungenutzt war; Ihr Datenbankadministrator "
                   "kann sie früher beenden. %3")
                   .arg(!earlier   ? QStringLiteral("dabei")
                        : deletion ? QStringLiteral("beim vorigen Löschen")
                                   : QStringLiteral("beim vorigen Speichern"),
                        deletion ? QStringLiteral("ob der Datensatz gelöscht ist")
                                 : QStringLiteral("ob die Änderungen gespeichert sind"),
                        deletion ? QStringLiteral("Löschen Sie ihn später erneut; ist er schon "
                                                  "gelöscht, wird das erkannt.")
                                 : QStringLiteral("Ihre Eingaben sind erhalten: speichern Sie "
                                                  "später erneut; was schon gespeichert ist, "
                                                  "wird dabei erkannt und nicht ein zweites Mal "
                                                  "gespeichert."));
    case CDbRunMark::Unsettled::MarkGone:
        return lead +
               QStringLiteral("Die Datenbank ist erreichbar, aber %1, lässt sich nicht mehr "
                              "feststellen: die Kennzeichnung, an der das Programm das erkennt, "
                              "ist nicht mehr vorhanden. %2")
                   .arg(deletion  ? (earlier ? QStringLiteral("ob der Datensatz beim vorigen "
                                                               "Löschen gelöscht wurde")
                                             : QStringLiteral("ob der Datensatz gelöscht ist"))
                        : earlier ? QStringLiteral("ob die Änderungen beim vorigen Speichern "
                                                   "gespeichert wurden")
                                  : QStringLiteral("ob die Änderungen gespeichert sind"),
                        deletion ? QStringLiteral("Bitte laden Sie die Daten neu und prüfen Sie, "
                                                  "ob er noch da ist, bevor Sie ihn erneut "
                                                  "löschen.")
                                 : QStringLiteral("Damit nichts doppelt gespeichert wird, werden "
                                                  "sie nicht erneut gespeichert. Bitte verwerfen "
                                                  "Sie die Änderungen, prüfen Sie in den neu "
                                                  "geladenen Daten, was gespeichert ist, und "
                                                  "geben Sie ein, was fehlt."));
    }
    return QString();
}
inline const QString StoredBeforeText =
    QStringLiteral("Er war schon beim vorigen Speichern vollständig gespeichert worden; es wurde "
                   "nichts ein zweites Mal gespeichert.");
inline const QString RowDeletedMessage =
    QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer geändert oder "
                   "gelöscht und wurde daher nicht gelöscht. Bitte laden Sie die Daten neu.");

// The message of a failed statement: German for the failures the program knows (a foreign key
// refusing a deletion or a row, a value too long for its column, a lost session, which the
// connection opens again before its next statement, a conflict with another session), else the
// driver's text. With the values bound to a refused deletion, the message names what still
// refers to its rows. `kind` receives what the failure means. A read speaks of reading
// (CSqlConnection::DescribeFailure, with how long its run waited).
QString StatementFailureText(CSqlConnection &connection, const QSqlError &error, const QString &sql,
                             const QVariantList &values = {}, SqlFailure *kind = nullptr,
                             qint64 waitedMs = -1);

// Raises the message of a failed statement: a conflict with another session as
// VxConflictError (the unit may be run again), a lost session as VxSessionLostError with the
// answer bound that ended it (CSqlConnection::LostAtAnswerBound), anything else as VxError.
[[noreturn]] inline void RaiseStatementFailure(const QString &message, SqlFailure kind,
                                               int answerBound = 0)
{
    if (kind == SqlFailure::Conflict)
        throw VxConflictError(message);
    if (kind == SqlFailure::ConnectionLost)
        throw VxSessionLostError(message, answerBound);
    throw VxError(message);
}

inline void traceQuietly(const QString &message)
{
    // The trace is a diagnosis aid: a trace file that cannot be written must not turn a
    // successful statement into a failure, nor hide the error being reported.
    try {
        WriteTrace(message);
    } catch (const VxError &error) {
        qCWarning(lcSql).noquote() << "trace not written:" << error.message();
    }
}

inline QStringList variantNames(const Variant &names)
{
    QStringList out;
    if (Var::isArray(names)) {
        for (const QVariant &v : names.toList())
            out << v.toString();
    } else if (!Var::isNullOrEmpty(names)) {
        out << names.toString();
    }
    return out;
}

// The field type of a column as the module schemas declare it.
inline CFieldDef fieldDefOfSchemaColumn(const CDbColumnDef &column)
{
    CFieldDef d(column.name, CFieldType::Text);
    switch (column.type.kind) {
    case CDbColumnKind::Integer:
        d.type = CFieldType::Integer;
        break;
    case CDbColumnKind::BigInt:
        d.type = CFieldType::LargeInt;
        break;
    case CDbColumnKind::Text:
        d.type = CFieldType::Text;
        d.size = column.type.size;
        break;
    case CDbColumnKind::Memo:
        d.type = CFieldType::Memo;
        break;
    case CDbColumnKind::Decimal:
        d.type = CFieldType::Bcd;
        d.size = column.type.size;
        d.precision = column.type.size;
        d.scale = column.type.scale;
        break;
    case CDbColumnKind::Double:
        d.type = CFieldType::Float;
        break;
    case CDbColumnKind::Date:
        d.type = CFieldType::Date;
        break;
    case CDbColumnKind::DateTime:
        d.type = CFieldType::DateTime;
        break;
    case CDbColumnKind::Boolean:
        d.type = CFieldType::Boolean;
        break;
    case CDbColumnKind::Blob:
        d.type = CFieldType::Blob;
        break;
    }
    d.required = column.notNull;
    return d;
}

// The schemas whose tables the application manager installs: the framework's always, the
// registered modules' besides.
inline QList<CDbSchema> knownSchemas()
{
    QList<CDbSchema> schemas = RegisteredDbSchemas();
    const bool coreRegistered = std::any_of(schemas.cbegin(), schemas.cend(), [](const auto &s) {
        return s.Module() == CoreSchema::Module;
    });
    if (!coreRegistered) {
        static const CDbSchema core = CoreDbSchema();
        schemas.prepend(core);
    }
    return schemas;
}

// The declared column of a table or view in the schemas; nullptr when the first schema that
// declares the name has no such column, or none declares it.
inline const CDbColumnDef *findSchemaColumn(const QList<CDbSchema> &schemas,
                                            const QString &tableOrView, const QString &column)
{
    for (const CDbSchema &schema : schemas) {
        if (schema.FindTable(tableOrView) || schema.FindView(tableOrView))
            return schema.FindColumn(tableOrView, column);
    }
    return nullptr;
}

// The declared column of a table or view in the registered module schemas. Qt's SQLite driver
// reports DECIMAL, DATE and TIMESTAMP columns as text (a view's computed columns without any
// type) and MariaDB's TINYINT(1) as a small number; the schema says what the column holds.
inline bool schemaColumnDef(const QString &table, const QString &column, CFieldDef &def)
{
    if (table.isEmpty())
        return false;
    const QList<CDbSchema> schemas = knownSchemas();
    const CDbColumnDef *c = findSchemaColumn(schemas, table, column);
    if (!c)
        return false;
    def = fieldDefOfSchemaColumn(*c);
    def.name = column;
    return true;
}

// Null as a value to refer to.
inline const Variant &noValue()
{
    static const Variant null = Var::null();
    return null;
}

// a == b for two values of one type, the types fields hold compared directly: QVariant's own
// comparison goes through the type system for every field of every post.
inline bool sameValueOfOneType(const Variant &a, const Variant &b)
{
    const void *x = a.constData();
    const void *y = b.constData();
    switch (Var::typeIdOf(a)) {
    case QMetaType::LongLong:
        return *static_cast<const qlonglong *>(x) == *static_cast<const qlonglong *>(y);
    case QMetaType::Int:
        return *static_cast<const int *>(x) == *static_cast<const int *>(y);
    case QMetaType::Double:
        return *static_cast<const double *>(x) == *static_cast<const double *>(y);
    case QMetaType::Bool:
        return *static_cast<const bool *>(x) == *static_cast<const bool *>(y);
    case QMetaType::QString:
        return *static_cast<const QString *>(x) == *static_cast<const QString *>(y);
    case QMetaType::QDate:
        return *static_cast<const QDate *>(x) == *static_cast<const QDate *>(y);
    default:
        if (Var::isMoney(a))
            return *static_cast<const Money *>(x) == *static_cast<const Money *>(y);
        return a == b;
    }
}

// "Differs" as change detection means it: a value that was Null and one that is Null are
// alike; a Null entry stores the empty value of its type, so 0 after Null counts as a change
// by the null flag.
inline bool valueDiffers(const CDbTableFieldValue *stored, const Variant &current)
{
    if (!stored || stored->IsNull())
        return !Var::isNullOrEmpty(current);
    const Variant &old = stored->Value();
    // Values of one type (the usual case: the entry holds what the field holds) compare
    // directly; field values are never typed nulls, so a Null current value has another type.
    if (Var::typeOf(old) == Var::typeOf(current))
        return !sameValueOfOneType(old, current);
    if (Var::isNullOrEmpty(current))
        return true;
    if (Var::typeIdOf(old) == QMetaType::QByteArray ||
        Var::typeIdOf(current) == QMetaType::QByteArray)
        return old.toByteArray() != current.toByteArray();
    // Integers, doubles and Money of different types compare by value.
    return !Var::equals(old, current);
}

// The same rule for two values as fields hold them: the null state decides first, then the
// value.
inline bool rowValueDiffers(const Variant &old, const Variant &current)
{
    if (Var::typeOf(old) == Var::typeOf(current))
        return !sameValueOfOneType(old, current);
    const bool oldNull = Var::isNullOrEmpty(old);
    const bool currentNull = Var::isNullOrEmpty(current);
    if (oldNull || currentNull)
        return oldNull != currentNull;
    if (Var::typeIdOf(old) == QMetaType::QByteArray ||
        Var::typeIdOf(current) == QMetaType::QByteArray)
        return old.toByteArray() != current.toByteArray();
    return !Var::equals(old, current);
}

// Adds "column = value" with each side wrapped in the texts given (the column's under the
// attribute name `left`, made once per statement), the value one item of the given kind.
inline void addWrappedEqualsCondition(CStmt &stmt, const QString &column, const QString &left,
                                      const CSqlOperandWrap &columnWrap, const QString &valueName,
                                      quint8 valueKind, const Variant &value,
                                      const CSqlOperandWrap &valueWrap)
{
    if (!stmt.FindAttribute(left)) {
        const CStmtAttributeItem *item = stmt.FindAttribute(column)->Item(0);
        const QString alias = item->TableAlias();
        const Variant name = item->Value();
        CStmtAttribute *wrapped = stmt.AddAttribute(left, true);
        wrapped->AddItem(StmtItemKind::Text, QString(), columnWrap.before);
        wrapped->AddItem(StmtItemKind::Column, alias, name);
        wrapped->AddItem(StmtItemKind::Text, QString(), columnWrap.after);
    }
    CStmtAttribute *right = stmt.FindAttribute(valueName);
    right->AddItem(StmtItemKind::Text, QString(), valueWrap.before);
    right->AddItem(valueKind, QString(), value);
    right->AddItem(StmtItemKind::Text, QString(), valueWrap.after);
    stmt.AddCondition(left, QStringLiteral("="), valueName);
}

// Adds the comparison "column = value" to a statement, column being an attribute of the
// statement, the value one item of the given kind (a literal or a parameter) in an attribute of
// its own. Date and time columns are compared by value where the driver says that their texts
// may differ.
inline void addEqualsCondition(CStmt &stmt, const QString &column, CFieldType type,
                               const QString &valueName, quint8 valueKind, const Variant &value,
                               const CSqlOperandWrap &dateWrap)
{
    // A value of that name from an earlier call goes: its items would be bound as well.
    stmt.RemoveAttribute(valueName);
    CStmtAttribute *right = stmt.AddAttribute(valueName, true);
    const CStmtAttribute *columnAttribute = stmt.FindAttribute(column);
    const bool byValue = !dateWrap.IsEmpty() && FieldTypes::isDateTime(type) && columnAttribute &&
                         columnAttribute->IsSingle(StmtItemKind::Column);
    if (!byValue) {
        right->AddItem(valueKind, QString(), value);
        stmt.AddCondition(column, QStringLiteral("="), valueName);
        return;
    }
    addWrappedEqualsCondition(stmt, column, ByValuePrefix + column, dateWrap, valueName, valueKind,
                              value, dateWrap);
}

// How the driver compares a text column with a bound value byte for byte, whatever the
// column's collation says (CDriverInfo::SeedKeyCondition with binary): what goes around the
// column and around the value. Empty where "column = ?" is exact already.
struct ExactTextWraps
{
    CSqlOperandWrap column;
    CSqlOperandWrap value;
    bool IsEmpty() const { return column.IsEmpty() && value.IsEmpty(); }
};
inline ExactTextWraps exactTextWrapsOf(const CDriverInfo *driver)
{
    if (!driver)
        return {};
    const QString marker = QStringLiteral("\x01");
    const QString condition = driver->SeedKeyCondition(marker, true);
    const qsizetype equals = condition.indexOf(QStringLiteral(" = "));
    const QString left = condition.left(equals);
    const QString right = condition.mid(equals + 3);
    const qsizetype column = left.indexOf(marker);
    const qsizetype value = right.indexOf(u'?');
    if (equals < 0 || column < 0 || value < 0)
        return {};
    return {{left.left(column), left.mid(column + marker.size())},
            {right.left(value), right.mid(value + 1)}};
}

// "column = value" for a text column compared byte for byte (exactTextWrapsOf), where letter
// case, accents and trailing blanks count.
inline void addExactTextCondition(CStmt &stmt, const QString &column, const QString &valueName,
                                  quint8 valueKind, const Variant &value,
                                  const ExactTextWraps &wraps)
{
    stmt.RemoveAttribute(valueName);
    stmt.AddAttribute(valueName, true);
    addWrappedEqualsCondition(stmt, column, ExactPrefix + column, wraps.column, valueName,
                              valueKind, value, wraps.value);
}

// Brings a value to what the column stores: fixed-point amounts to the column's decimals
// (halves to the even neighbour, as a value set into the field is rounded; the server gets the
// rounded value and never rounds it itself), date-times and times to whole seconds (DATETIME
// and TIME keep no fraction; MariaDB drops it). The row a table keeps after a write must be
// what the server holds, or the next write's condition would not find it. True when the value
// changed.
inline bool roundToColumn(const CField &field, Variant &value)
{
    if (Var::isNullOrEmpty(value))
        return false;
    switch (field.DataType()) {
    case CFieldType::Bcd:
    case CFieldType::FmtBcd:
        return FieldTypes::roundToScale(value, field.Scale());
    case CFieldType::DateTime:
    case CFieldType::TimeStamp: {
        if (Var::typeIdOf(value) != QMetaType::QDateTime)
            return false;
        QDateTime dateTime = value.toDateTime();
        const QTime time = dateTime.time();
        if (!dateTime.isValid() || time.msec() == 0)
            return false;
        dateTime.setTime(QTime(time.hour(), time.minute(), time.second()));
        value = dateTime;
        return true;
    }
    case CFieldType::Time: {
        if (Var::typeIdOf(value) != QMetaType::QTime)
            return false;
        const QTime time = value.toTime();
        if (!time.isValid() || time.msec() == 0)
            return false;
        value = QTime(time.hour(), time.minute(), time.second());
        return true;
    }
    default:
        return false;
    }
}

// A value as the connected server is to receive it for a placeholder.
inline QVariant serverValue(const CDriverInfo *driver, const Variant &value)
{
    QVariant bound = CStmt::BindValue(value);
    return driver ? driver->BindValue(bound) : bound;
}

inline CSqlOperandWrap dateWrapOf(const CDriverInfo *driver)
{
    return driver ? driver->DateComparisonOperand() : CSqlOperandWrap();
}

// A value as a bound statement carries it; blob bytes and memo texts pass unchanged.
inline QVariant blobBindValue(const CField &field, const Variant &value)
{
    if (Var::isNullOrEmpty(value))
        return QVariant(field.DataType() == CFieldType::Blob ? QMetaType::fromType<QByteArray>()
                                                             : QMetaType::fromType<QString>());
    if (field.DataType() == CFieldType::Blob)
        return value.toByteArray();
    return value.toString();
}

// "column = ?" with the value bound as the server takes it (a date or time compared by value
// where the driver says that their texts may differ), or "column IS NULL" for an empty value:
// a condition of a statement written as text (the key of a blob write, a locking read).
// `type`: the column's, where it is known.
inline void appendEqualsCondition(const CDriverInfo *driver, const QString &column,
                                  std::optional<CFieldType> type, const Variant &value,
                                  QStringList &conditions, QVariantList &binds)
{
    if (Var::isNullOrEmpty(value)) {
        conditions << column + QStringLiteral(" IS NULL");
        return;
    }
    const CSqlOperandWrap dateWrap = dateWrapOf(driver);
    if (type && FieldTypes::isDateTime(*type))
        conditions << dateWrap.Around(column) + QStringLiteral(" = ") +
                          dateWrap.Around(QStringLiteral("?"));
    else
        conditions << column + QStringLiteral(" = ?");
    binds << serverValue(driver, value);
}

// "column holds what a read found there": the value as the driver handed it, so that another
// representation of the same value (more decimal places than declared, a date with a time
// part on SQLite) still finds the row. A text empty or Null finds either; a memo is compared
// as every memo is (CDriverInfo::StoredValueCondition).
inline void appendStoredValueCondition(const CDriverInfo *driver, const CField &field,
                                       const QVariant &read, QStringList &conditions,
                                       QVariantList &binds)
{
    const QString &column = field.FieldName();
    const bool memo =
        field.DataType() == CFieldType::Memo || field.DataType() == CFieldType::FmtMemo;
    const bool text = memo || FieldTypes::isText(field.DataType());
    const bool empty = read.isNull() || (text && read.toString().isEmpty());
    if (driver && (memo || (text && empty))) {
        const CSqlText held =
            driver->StoredValueCondition(column, empty ? QString() : read.toString(), false);
        conditions << held.sql;
        binds << held.binds;
        return;
    }
    if (empty) {
        conditions << column + QStringLiteral(" IS NULL");
        return;
    }
    conditions << column + QStringLiteral(" = ?");
    binds << serverValue(driver, Variant(read));
}

// The bound text with the values written in, for the trace: blob contents only by size.
inline QString traceTextOfBound(const CStmtBoundSql &bound)
{
    QString out;
    qsizetype next = 0;
    for (const QChar c : bound.sql) {
        if (c != u'?' || next >= bound.values.size()) {
            out += c;
            continue;
        }
        const qsizetype index = next++;
        const QVariant &v = bound.values[index];
        if (bound.IsMasked(index))
            out += CStmt::MaskedValueText();
        else if (v.metaType().id() == QMetaType::QByteArray && !v.isNull())
            out += QStringLiteral("<%1 Bytes>").arg(v.toByteArray().size());
        else
            out += CStmt::FormatValue(v);
    }
    return out;
}

} // namespace DbTableDetail

// --- the internal query ---------------------------------------------------------------------

// The name of the index-th placeholder of a statement prepared by a table object.
inline QString placeholderName(int index)
{
    static const std::array<QString, 128> names = [] {
        std::array<QString, 128> out;
        for (int i = 0; i < int(out.size()); ++i)
            out[size_t(i)] = QStringLiteral(":b") + QString::number(i);
        return out;
    }();
    return index < int(names.size()) ? names[size_t(index)]
                                     : QStringLiteral(":b") + QString::number(index);
}

// The text with its "?" placeholders outside quoted text named ":b0", ":b1", ... in order; a
// null string when the text cannot be named safely (a "?" followed by a name character, a
// named placeholder or a bracket-quoted name in it): it is then bound by position.
inline QString namedPlaceholderText(const QString &sql)
{
    const auto isNameChar = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
               u == u'_';
    };
    QString out;
    out.reserve(sql.size() + sql.size() / 4);
    QChar quote;
    int count = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
            out += c;
        } else if (c == u'?') {
            if (i + 1 < sql.size() && isNameChar(sql[i + 1]))
                return QString();
            out += placeholderName(count++);
        } else {
            if (c == u':' && i + 1 < sql.size() && isNameChar(sql[i + 1]))
                return QString(); // a named placeholder of its own
            if (c == u'[')
                return QString(); // a quoted name whose end Qt finds by its own rules
            out += c;
        }
    }
    return out;
}

// A statement prepared by a table object. Values are bound by placeholder name where the text
// could be named: Qt binds a value by position through a placeholder name it formats anew for
// every value, which costs more per row than SQLite's own work on the row.
struct CDbTable::PreparedQuery
{
    QSqlQuery query;
    bool named = false;

    void Bind(int index, const QVariant &value)
    {
        if (named)
            query.bindValue(placeholderName(index), value);
        else
            query.bindValue(index, value);
    }
};

// Statements prepared once per table object and text, so that posting many rows prepares each
// generated text once. Dropped when the connection changes or was closed.
struct CDbTable::PreparedCache
{
    static constexpr int MaxEntries = 48;

    const CSqlConnection *owner = nullptr;
    quint64 session = 0; // the owner's session the queries were prepared on
    QSqlDatabase db;
    std::unordered_map<QString, PreparedQuery> queries; // references stay valid on insertion

    QSqlDatabase &Database(const CSqlConnection &connection)
    {
        if (owner != &connection || session != connection.SessionNumber() || !db.isOpen()) {
            queries.clear();
            lastQuery = nullptr;
            lastSql.clear();
            owner = &connection;
            session = connection.SessionNumber();
            db = connection.Database();
            if (!db.isOpen())
                throw VxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
        }
        return db;
    }
    // The query prepared for the text; `fresh` tells whether it was prepared just now. Raises
    // VxError with StatementFailureText when the text cannot be prepared.
    PreparedQuery &Query(CSqlConnection &connection, const QString &sql, bool &fresh)
    {
        QSqlDatabase &database = Database(connection);
        fresh = false;
        // Rows written one after the other mostly share their text.
        if (lastQuery && (lastSql.constData() == sql.constData() || lastSql == sql))
            return *lastQuery;
        auto it = queries.find(sql);
        if (it == queries.end()) {
            if (queries.size() >= MaxEntries) {
                queries.clear();
                lastQuery = nullptr;
            }
            PreparedQuery prepared{QSqlQuery(database)};
            const QString named = namedPlaceholderText(sql);
            prepared.named = !named.isNull();
            if (!prepared.query.prepare(prepared.named ? named : sql)) {
                SqlFailure kind = SqlFailure::Other;
                const QString message = DbTableDetail::StatementFailureText(
                    connection, prepared.query.lastError(), sql, {}, &kind);
                DbTableDetail::RaiseStatementFailure(message, kind, connection.LostAtAnswerBound());
            }
            it = queries.emplace(sql, std::move(prepared)).first;
            fresh = true;
        }
        lastSql = sql;
        lastQuery = &it->second;
        return it->second;
    }
    void Forget(const QString &sql)
    {
        queries.erase(sql);
        lastQuery = nullptr;
        lastSql.clear();
    }
    void Clear()
    {
        queries.clear();
        lastQuery = nullptr;
        lastSql.clear();
        db = QSqlDatabase();
        owner = nullptr;
    }

    QString lastSql;
    PreparedQuery *lastQuery = nullptr; // into queries; reset whenever queries changes
};

// What one generated INSERT, UPDATE or DELETE writes: the columns with their new values and the
// key columns with the values the row is found by (Null: IS NULL). The statement text depends
// only on which columns take part, so it is rendered once per shape and reused with the next
// row's values.
struct CDbTableWriteRecipe
{
    quint8 kind = StmtKind::Insert;
    std::vector<int> columns;
    QVariantList columnValues;
    std::vector<int> keys;
    QVariantList keyValues;
    // The memos an UPDATE changes, found not as keys but by the driver's condition on the value
    // they held at edit start (CDriverInfo::StoredValueCondition: exact, and a long text is not
    // sent again): their conditions after the keys', and the values those bind, already as the
    // server takes them.
    std::vector<int> held;
    QStringList heldConditions;
    QVariantList heldBinds;

    QByteArray Shape() const
    {
        QByteArray shape;
        shape.reserve(int(3 + 2 * columns.size() + 3 * keys.size()));
        shape.append(char(kind));
        for (int c : columns)
            shape.append(char(c & 0xFF)).append(char(c >> 8));
        shape.append('\xFF');
        for (size_t i = 0; i < keys.size(); ++i)
            shape.append(char(keys[i] & 0xFF))
                .append(char(keys[i] >> 8))
                .append(Var::isNullOrEmpty(keyValues[qsizetype(i)]) ? 'n' : 'v');
        for (size_t i = 0; i < held.size(); ++i)
            shape.append('\xFF').append(heldConditions[qsizetype(i)].toUtf8());
        return shape;
    }

    bool SameShape(const CDbTableWriteRecipe &other) const
    {
        if (kind != other.kind || columns != other.columns || keys != other.keys ||
            held != other.held || heldConditions != other.heldConditions)
            return false;
        for (qsizetype i = 0; i < keyValues.size(); ++i)
            if (Var::isNullOrEmpty(keyValues[i]) != Var::isNullOrEmpty(other.keyValues[i]))
                return false;
        return true;
    }

    // The values in the order the rendered statement binds them.
    QVariantList BindValues() const
    {
        QVariantList out;
        out.reserve(columnValues.size() + keyValues.size() + heldBinds.size());
        for (const Variant &v : columnValues)
            out.append(CStmt::BindValue(v));
        for (const Variant &v : keyValues)
            if (!Var::isNullOrEmpty(v))
                out.append(CStmt::BindValue(v));
        out.append(heldBinds);
        return out;
    }
    // The held memos' conditions after a statement's own WHERE.
    QString HeldSql() const
    {
        QString sql;
        for (const QString &condition : heldConditions)
            sql += QStringLiteral(" AND ") + condition;
        return sql;
    }
};

// One row of a write whose outcome is unknown: every value the write sent (its columns, its
// memos and blobs, written apart, and the columns left out of the conflict check) and the
// columns that find the row afterwards (its key; none where the server draws it). What
// "stored" needs of it: the values that become the record's edit start.
struct CDbTableSentRow
{
    int change = -1; // DbRowChange
    std::vector<int> columns;
    QVariantList values;
    std::vector<int> key;
    QVariantList keyValues;
    // The cached statements of a unit that wrote the row, in the order they were sent (only
    // compared as addresses).
    std::vector<const CDbTableTransactionCache *> entries;

    void send(int column, const Variant &value)
    {
        const auto at = std::find(columns.begin(), columns.end(), column);
        if (at != columns.end()) {
            values[qsizetype(at - columns.begin())] = value;
            return;
        }
        columns.push_back(column);
        values.append(value);
    }
};

// The one record of a write whose outcome is unknown, kept for the record until it is settled:
// the mark of its transaction, which decides, and the rows of every table it wrote, which
// "stored" needs. Built only where an answer was lost.
struct CDbTableUnknownWrite
{
    struct Row
    {
        QPointer<CDbTable> table;
        CDbTableSentRow sent;
    };
    // One state per row as last sent: a row inserted and then changed is inserted with its
    // last values, inserted and then deleted is never written (no key: nothing to read), and
    // changed and then deleted is deleted.
    std::vector<Row> rows;
    // The change-log and archive entries each table of the unit kept for that commit: the
    // first ones of its caches, sent with it.
    struct Cached
    {
        QPointer<CDbTable> table;
        int changeLog = 0;
        int archive = 0;
    };
    std::vector<Cached> cached;
    QPointer<CDbRunMark> run; // gone with the run (a new connect): not known any more
    qint64 mark = 0;

    // The mark `number` of the connection's run (0: the transaction wrote none).
    void SetMark(const CSqlConnection *connection, qint64 number)
    {
        run = connection ? CDbRunMark::Of(*connection) : nullptr;
        mark = run ? number : 0;
    }
};
