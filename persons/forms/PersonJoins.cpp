/*
 * Builds statement pieces for reading persons. Two left outer joins bring in each person's
 * standard address and standard communication rows, each as its own statement filtered by its
 * standard flag, with chosen columns under the aliases t2 and t3. A third helper adds a bracketed
 * condition limiting persons to one user or to none.
 */
#include "persons/forms/PersonJoins.h"

#include "persons/PersonsSchema.h"
#include "sql/CStmt.h"
#include "table/CDbTable.h"

using namespace PersonsSchema;

namespace {

// The standard rows of a sub-table of the person as a statement of its own.
std::unique_ptr<CStmt> standardRows(const QString &table, const QString &innerAlias,
                                    const QString &flagColumn)
{
    // The temporary table only builds the statement. Its copy is returned because the table and
    // its statement are destroyed when the function ends.
    auto rows = std::make_unique<CDbTable>();
    rows->SetTableAlias(innerAlias);
    rows->InitForTable(table, false, false);
    rows->SelectAllColumns();
    CStmt &stmt = *rows->Stmt();
    const QString literal = QStringLiteral("Val_") + flagColumn;
    // The program's own flag: a read of the persons with nothing else bound goes as one text
    // statement where preparing costs round trips.
    stmt.SetMadeLiteral(literal, true);
    stmt.AddCondition(flagColumn, QStringLiteral("="), literal);
    return stmt.Copy();
}

void joinStandard(CStmt &stmt, const QString &personAlias, const QString &table,
                  const QString &innerAlias, const QString &alias, const QString &flagColumn,
                  const QString &personColumn, const QStringList &columns)
{
    // A left outer join keeps persons without a standard row; their joined columns read as null.
    stmt.AddJoin(standardRows(table, innerAlias, flagColumn), StmtJoinType::LeftOuter, personAlias,
                 alias, PersonId, personColumn);
    for (const QString &column : columns)
        stmt.AddAttribute(column)->AddItem(StmtItemKind::Column, alias, column);
}

} // namespace

const QStringList &StandardAddressColumns()
{
    static const QStringList columns{PersAdrStrasse, PersAdrPLZ, PersAdrOrt, PersAdrLand};
    return columns;
}

const QStringList &StandardCommunicationColumns()
{
    static const QStringList columns{PersKommTelefon, PersKommMobil, PersKommTelefax, PersKommEMail,
                                     PersKommURL};
    return columns;
}

void JoinStandardAddress(CStmt &stmt, const QString &personAlias, bool withAll)
{
    QStringList columns{PersAdrStrasse, PersAdrPLZ, PersAdrOrt};
    // withAll adds the country and the person key; the short form selects only street, postal code
    // and town.
    if (withAll)
        columns << PersAdrLand << PersAdrPersId;
    joinStandard(stmt, personAlias, PersAdrTable, QStringLiteral("t2a"), QStringLiteral("t2"),
                 PersAdrStd, PersAdrPersId, columns);
}

void JoinStandardCommunication(CStmt &stmt, const QString &personAlias)
{
    joinStandard(stmt, personAlias, PersKommTable, QStringLiteral("t3a"), QStringLiteral("t3"),
                 PersKommStd, PersKommPersId,
                 {PersKommTelefon, PersKommTelefax, PersKommMobil, PersKommEMail, PersKommURL,
                  PersKommPersId});
}

void RestrictPersonsToUser(CStmt &stmt, int userId)
{
    const QString literal = QStringLiteral("Val_VxPersonMitarbId");
    stmt.SetLiteral(literal, userId);
    // Joined to earlier conditions with And. The brackets keep the Or inside, for example "... AND
    // ( MitarbId = user OR MitarbId IS NULL )". This keeps the user's persons and those with no
    // user assigned.
    if (stmt.HasConditions())
        stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And, true);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Open, true);
    stmt.AddCondition(PersonMitarbId, QStringLiteral("="), literal, StmtCondKind::Compare, true);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Or, true);
    stmt.AddCondition(PersonMitarbId, QString(), QString(), StmtCondKind::IsNull, true);
    stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::Close, true);
}
