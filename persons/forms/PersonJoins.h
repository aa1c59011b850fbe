#pragma once

#include <QString>
#include <QStringList>

class CStmt;

// Building blocks of the person statements of the person form and the person search.

// Joins the person's standard address (VxPersAdr rows with VxPersAdrStd = 1, inner alias "t2a")
// as the derived table "t2" by LEFT OUTER JOIN on t2.VxPersAdrPersId = <personAlias>.VxPersonId
// and selects street, post code and city from it; withAll also the country and the person
// column.
void JoinStandardAddress(CStmt &stmt, const QString &personAlias, bool withAll);
// The same for the standard communication entry (VxPersKomm, "t3a" as "t3"): telephone, fax,
// mobile, e-mail, URL and the person column.
void JoinStandardCommunication(CStmt &stmt, const QString &personAlias);
// The fixed restriction of an employee to the own persons and those without adviser:
// ( VxPersonMitarbId = Val_VxPersonMitarbId OR VxPersonMitarbId IS NULL ).
void RestrictPersonsToUser(CStmt &stmt, int userId);

// The nine columns the person form shows from the standard rows.
const QStringList &StandardAddressColumns();       // street, post code, city, country
const QStringList &StandardCommunicationColumns(); // telephone, mobile, fax, e-mail, URL
