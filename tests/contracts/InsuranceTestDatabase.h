#pragma once

// A fresh database with the persons module's tables, the asset base, the loans and the
// insurance tables, the loan and insurance table classes registered, and persons 1 to 3.

#include "../persons/PersonsTestDatabase.h"
#include "assets/AssetsSchema.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersKredit.h"
#include "contracts/InsuranceModule.h"
#include "contracts/InsuranceSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

class InsuranceTestDatabase : public PersonsTestDatabase
{
public:
    // Modules between the loans and the insurance tables may be added.
    explicit InsuranceTestDatabase(const QString &kind, const QList<CDbSchema> &between = {})
        : PersonsTestDatabase(kind, 7,
                              QList<CDbSchema>{AssetsDbSchema(), LoansDbSchema()} + between +
                                  QList<CDbSchema>{InsuranceDbSchema()})
    {
        RegisterLoanTableClasses();
        RegisterInsuranceTableClasses();
        addPersons({1, 2, 3});
    }

    // Company 1, kinds 1 (capital-funded, three labels) and 2 (risk only, one label), risks 1
    // (absolute amount) and 2 (percent) with the links 11 (kind 1, risk 1, mandatory), 12
    // (kind 1, risk 2) and 21 (kind 2, risk 1).
    void addMasterData()
    {
        exec({"INSERT INTO VxVersGesellschaft (VxVersGesId, VxVersGesBez) VALUES (1, 'Alpha "
              "Leben')",
              "INSERT INTO VxVersArt (VxVersArtId, VxVersArtBez, VxVersArtKapitalgedeckt, "
              "VxVersArtZusatz) VALUES (1, 'Kapitalleben', 1, 'Tarifstufe;Überschuss;\"Bank; "
              "Filiale\"')",
              "INSERT INTO VxVersArt (VxVersArtId, VxVersArtBez, VxVersArtKapitalgedeckt, "
              "VxVersArtZusatz) VALUES (2, 'Risikoleben', 0, 'Farbe')",
              "INSERT INTO VxVersRisiko (VxVersRisikoId, VxVersRisikoBez, VxVersRisikoKatId, "
              "VxVersRisikoEinheitStd) VALUES (1, 'Tod', 1, 1)",
              "INSERT INTO VxVersRisiko (VxVersRisikoId, VxVersRisikoBez, VxVersRisikoKatId, "
              "VxVersRisikoEinheitStd) VALUES (2, 'Berufsunfähigkeit', 2, 2)",
              "INSERT INTO VxVersArtZuVersRisiko (VxVersArtZuVersRisikoId, "
              "VxVersArtZuVersRisikoArtId, VxVersArtZuVersRisikoRisikoId, "
              "VxVersArtZuVersRisikoPflicht) VALUES (11, 1, 1, 1)",
              "INSERT INTO VxVersArtZuVersRisiko (VxVersArtZuVersRisikoId, "
              "VxVersArtZuVersRisikoArtId, VxVersArtZuVersRisikoRisikoId, "
              "VxVersArtZuVersRisikoPflicht) VALUES (12, 1, 2, 0)",
              "INSERT INTO VxVersArtZuVersRisiko (VxVersArtZuVersRisikoId, "
              "VxVersArtZuVersRisikoArtId, VxVersArtZuVersRisikoRisikoId, "
              "VxVersArtZuVersRisikoPflicht) VALUES (21, 2, 1, 0)"});
    }

    // A US dollar worth 0.80 in the index currency from 2020.
    void addDollar()
    {
        exec({"INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgAnzEinheiten) VALUES (2, 'USD', "
              "1)",
              "INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
              "VxWhrgKursInIndex) VALUES (1, 2, '2020-01-01', 0.8)"});
    }

    // The years of the person's assessments with their changed flag, "year:flag" in year order.
    QStringList years(int personId)
    {
        return rows(QStringLiteral("SELECT e.VxEStVeranlagungJahr, e.VxEStVeranlagungGeaendert "
                                   "FROM VxEStVeranlagung e JOIN VxPersEStVeranlagung p ON "
                                   "p.VxPersEStVeranlVeranlId = e.VxEStVeranlagungId WHERE "
                                   "p.VxPersEStVeranlPersId = %1 ORDER BY e.VxEStVeranlagungJahr")
                        .arg(personId));
    }

    // The rows of a query as "a:b:c" lines.
    QStringList rows(const QString &sql)
    {
        QStringList list;
        QSqlQuery query(db());
        if (!query.exec(sql))
            return {QStringLiteral("error: ") + query.lastError().text()};
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values << (query.value(i).isNull() ? QString() : query.value(i).toString());
            list << values.join(u':');
        }
        return list;
    }
};
