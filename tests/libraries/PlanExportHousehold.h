#pragma once

// A household for planexport's values, with the planexport library installed beside it:
// today is 10 March 2026.
//
//   customer  1 Anna Anders (Frau, born 1 May 1970): income 36,000 a year from 2020 (group 1,
//             +3 % a year, net 24,000),
//             capital 1,200 (5), rent 2,400 (6), other income 600 (9); expenses of twelve
//             groups (10 to 14, 16 to 22: 120 a year times the group id) and 9,600 rent paid
//             (group 15, "Miete")
//   spouse    2 Bernd Anders (born 15 July 1958, retired): income 24,000 a year (group 1)
//   children  persons 10 to 23, "Kind<id>" born 1 January 2000 + (id - 10) years, stored
//             from either side
//   no birth  person 5 "Ohne" (no birth date, no relations)
//
// The user 7 ("anna") calls the library.

#include "../evaluations/HouseholdTestDatabase.h"
#include "Clock.h"
#include "ExportLibraryCaller.h"
#include "VxExportInstall.h"
#include "persons/ParamSchema.h"
#include "users/UserSchema.h"

class PlanExportHousehold : public HouseholdTestDatabase
{
public:
    explicit PlanExportHousehold(const QString &kind)
        : HouseholdTestDatabase(kind, false, {UserDbSchema()}),
          m_clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)))
    {
        QStringList rows{
            "INSERT INTO BsUser (BsUserId, BsUserLogin, BsUserName, BsUserActive) VALUES (7, "
            "'anna', 'Anna Beraterin', 1)",
            "INSERT INTO VxAnrede (VxAnredeId, VxAnredeBez) VALUES (91, 'Frau')",
            "UPDATE VxPerson SET VxPersonAnredeId = 91 WHERE VxPersonId = 1",
            "INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (5, 'Ohne')",
            "INSERT INTO VxEASonstGruppe (VxEASonstGrpId, VxEASonstGrpBez, VxEASonstGrpArt, "
            "VxEASonstGrpEingNetto, VxEASonstGrpBUHV, VxEASonstGrpBenutzer) VALUES (15, "
            "'Miete', 2, 0, 1, 0)",
            QStringLiteral("INSERT INTO VxPersBez VALUES (1, 1, 2, %1, %1)")
                .arg(ParamSchema::BezTypEhepartner)};
        for (int id = 16; id <= 22; ++id)
            rows << QStringLiteral("INSERT INTO VxEASonstGruppe (VxEASonstGrpId, "
                                   "VxEASonstGrpBez, VxEASonstGrpArt, VxEASonstGrpEingNetto, "
                                   "VxEASonstGrpBUHV, VxEASonstGrpBenutzer) VALUES (%1, "
                                   "'Ausgabe %1', 2, 0, 1, 0)")
                        .arg(id);
        for (int id = 10; id <= 23; ++id) {
            rows << QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName, "
                                   "VxPersonVorname, VxPersonGebTag) VALUES (%1, 'Kind%1', "
                                   "'K', '%2-01-01')")
                        .arg(id)
                        .arg(1990 + id);
            // Every other child is stored from the child's side.
            rows << (id % 2 == 0 ? QStringLiteral("INSERT INTO VxPersBez VALUES (%1, 1, %1, %2, "
                                                  "%3)")
                                       .arg(id)
                                       .arg(PersonsSchema::BezTypElternteil)
                                       .arg(ParamSchema::BezTypKind)
                                 : QStringLiteral("INSERT INTO VxPersBez VALUES (%1, %1, 1, %2, "
                                                  "%3)")
                                       .arg(id)
                                       .arg(ParamSchema::BezTypKind)
                                       .arg(PersonsSchema::BezTypElternteil));
        }
        if (!exec(rows))
            qFatal("household rows");
        int key = 100;
        const QList<std::pair<int, int>> anna{
            {1, 36000}, {5, 1200}, {6, 2400}, {9, 600}, {15, 9600}};
        for (const auto &[group, amount] : anna)
            addYearly(++key, 1, group, amount, 2020);
        for (int group : {10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22})
            addYearly(++key, 1, group, 120 * group, 2020);
        addYearly(++key, 2, 1, 24000, 2020);
        exec({"UPDATE VxPersEASonst SET VxPersEASonstVeraenderung = 3, "
              "VxPersEASonstBetragNetto = 24000 WHERE VxPersEASonstId = 101"});
        m_install = std::make_unique<VxExportInstall>(*this);
        m_library = m_install->addLibrary(VX_PLANEXPORT_LIBRARY);
    }

    // An owner-occupied share of Anna with a loan paying 600 on 30 June and 31 December 2026.
    bool addHomeLoan()
    {
        return exec(
            {"INSERT INTO VxImmobilie (VxImmoId) VALUES (777)",
             "INSERT INTO VxPersImmobilie (VxPersImmoId, VxPersImmoPersId, VxPersImmoImmoId, "
             "VxPersImmoAnteil, VxPersImmoEigen, VxPersImmoDatum) VALUES (15, 1, 777, 100, 1, "
             "'2005-03-01')",
             "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, "
             "VxPersKtoFremd, VxPersKtoEroeffnung, VxPersKtoNr) VALUES (120, 1, 4, 0, "
             "'2020-01-01', 'KR-120')",
             "INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, VxPersKreditBetrag, "
             "VxPersKreditWhrgId) VALUES (17, 120, 10000, 1)",
             "INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, VxPersKrUmsatzKrId, "
             "VxPersKrUmsatzDatum, VxPersKrUmsatzRate, VxPersKrUmsatzZins, "
             "VxPersKrUmsatzTilgung, VxPersKrUmsatzSoTi, VxPersKrUmsatzRest, "
             "VxPersKrUmsatzStErg) VALUES "
             "(1701, 17, '2026-06-30', 600, 100, 500, 0, 9500, -100), "
             "(1702, 17, '2026-12-31', 600, 95, 505, 0, 8995, -95)",
             "INSERT INTO VxPersImmoZuPersKredit (VxPersImmoZuKrId, VxPersImmoZuKrPersImmoId, "
             "VxPersImmoZuKrPersKrId) VALUES (1, 15, 17)"});
    }

    const QString &library() const { return m_library; }
    VxExportInstall &install() { return *m_install; }

private:
    CFixedClock m_clock;
    std::unique_ptr<VxExportInstall> m_install;
    QString m_library;
};
