/*
 * Sets up the loan tests' database and the helpers they share. TestLoanMoney turns a Latin-1 money
 * text into a Variant. LoanFormFixture creates the person, asset and loan schemas, registers the
 * table classes and forms, and writes persons, USD, two loan types and a bank. Its helpers then
 * insert a loan account with its loan, a test contract, payment conditions and schedule rows, and
 * count rows. TstOverviewForm exposes a person data source, an overview table under the property
 * "Overview", and a checked box and a button, for the loan form to work against.
 */
#pragma once

// What the tests and the benchmark of the loan form share: a database with the assets forms'
// tables and the loans (persons 1 "Anders, Anna" and 2 "Brandt, Bernd", the test contract kind
// 90, a loan type, a bank, EUR 1 and USD 2), helpers that write a loan account with its loan and
// details, and a stand-in for the asset overview form.

#include "AssetFormTestKit.h"
#include "assets/LoansSchema.h"
#include "assets/VxPersKredit.h"

#include <QCheckBox>
#include <QToolButton>

// Only for texts that Money::fromString can parse, because its result is dereferenced straight
// away.
inline Variant TestLoanMoney(const char *text)
{
    return Var::fromMoney(*Money::fromString(QString::fromLatin1(text)));
}

class LoanFormFixture : public PersonsFormsFixture
{
public:
    // Unlike KindFormsFixture, this omits the deposit, building-society and other-asset schemas
    // and does not reset the BsNumberInc counters.
    explicit LoanFormFixture(const QString &kind)
        : PersonsFormsFixture(kind, true, AuthRight::All,
                              {PersonsDbSchema(), FollowUpDbSchema(), AssessmentDbSchema(),
                               AssetsDbSchema(), SecuritiesDbSchema(), IntegrationDbSchema(),
                               AssetTest::Schema(), linkTestSchema(), LoansDbSchema()})
    {
        RegisterPersonTableClasses();
        RegisterFollowUpTableClasses();
        RegisterSecuritiesTableClasses();
        RegisterCommissionTableClasses();
        RegisterLoanTableClasses();
        AssetTest::RegisterKinds();
        RegisterAssetsForms();
        // Loan types 1 and 2 come from one multi-row insert. addLoan's default typeId 1 refers to
        // the first of them.
        if (!exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
                   "(1, 'Anders', 'Anna')",
                   "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
                   "(2, 'Brandt', 'Bernd')",
                   "INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgZeichen, VxWhrgBez, "
                   "VxWhrgAnzEinheiten) VALUES (2, 'USD', '$', 'US-Dollar', 1)",
                   "INSERT INTO VxKreditTyp (VxKreditTypId, VxKreditTypBez) VALUES "
                   "(1, 'Annuitätendarlehen'), (2, 'Tilgungsdarlehen')",
                   "INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES "
                   "(1, '10020030', 'Testbank')"}))
            qFatal("master data not written");
    }
    ~LoanFormFixture()
    {
        for (const QString &name : {AssetTest::Vertrag, AssetTest::KtoVertrag, AssetTest::Konto})
            UnregisterDbTableClass(name);
    }

    // A loan account of the person with its loan (type and currency 0: none).
    bool addLoan(int accountId, int loanId, int personId, const QString &name, int typeId = 1,
                 int currencyId = 1, const QString &opening = QStringLiteral("'2020-01-01'"),
                 const QString &remark = QStringLiteral("NULL"))
    {
        // An id of 0 or less becomes SQL NULL, so typeId 0 writes NULL and typeId 2 writes 2.
        const auto orNull = [](int value) {
            return value > 0 ? QString::number(value) : QStringLiteral("NULL");
        };
        // `opening` and `remark` are inserted as raw SQL. That is why the default opening carries
        // its own quotes ("'2020-01-01'") and the default remark is the bare word NULL. Both
        // inserts go through one exec call, with account type 4 and fixed loan values 100000, 5000
        // and 2.5.
        return exec({QStringLiteral("INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, "
                                    "VxPersKtoTypId, VxPersKtoFremd, VxPersKtoNr, "
                                    "VxPersKtoEroeffnung, VxPersKtoBLZ, VxPersKtoBmrkg) VALUES "
                                    "(%1, %2, 4, 0, 'K-%1', %3, 1, %4)")
                         .arg(accountId)
                         .arg(personId)
                         .arg(opening, remark),
                     QStringLiteral("INSERT INTO VxPersKredit (VxPersKreditId, VxPersKreditKtoId, "
                                    "VxPersKreditTypId, VxPersKreditBez, VxPersKreditBetrag, "
                                    "VxPersKreditWhrgId, VxPersKreditMaxSotiJahr, "
                                    "VxPersKreditDisagio, VxPersKreditBerater, "
                                    "VxPersKreditKNSonst) VALUES (%1, %2, %3, '%4', 100000, %5, "
                                    "5000, 2.5, 'Max', 'Bernd')")
                         .arg(loanId)
                         .arg(accountId)
                         .arg(orNull(typeId), name, orNull(currencyId))});
    }

    bool addContract(int id, int personId, const QString &number)
    {
        // The number is written twice: "V1" gives number 'V1' and description 'Vertrag V1'. The
        // start date 2024-01-01 and the amount 1000 are fixed.
        return exec({QStringLiteral("INSERT INTO TstVertrag (TstVertragId, TstVertragPersId, "
                                    "TstVertragNr, TstVertragBez, TstVertragBeginn, "
                                    "TstVertragBetrag) VALUES (%1, %2, '%3', 'Vertrag %3', "
                                    "'2024-01-01', 1000)")
                         .arg(id)
                         .arg(personId)
                         .arg(number)});
    }

    // A monthly annuity of 600 at 3.5 % from 2020 to 2029.
    bool addCondition(int id, int loanId, const QString &from = QStringLiteral("2020-01-01"),
                      const QString &to = QStringLiteral("2029-12-31"))
    {
        // The first payment is fixed at 2020-01-31 whatever `from` is, and `from` and `to` are
        // quoted as dates.
        return exec({QStringLiteral("INSERT INTO VxPersKreditZhlgKond (VxPersKrZhlgKondId, "
                                    "VxPersKrZhlgKondKrId, VxPersKrZhlgKondVon, "
                                    "VxPersKrZhlgKondBis, VxPersKrZhlgKondZins, "
                                    "VxPersKrZhlgKondZinsberech, VxPersKrZhlgKondZinsBindg, "
                                    "VxPersKrZhlgKondTilgung, VxPersKrZhlgKondRate, "
                                    "VxPersKrZhlgKondZahlweise, VxPersKrZhlgKondErsteZhlg, "
                                    "VxPersKrZhlgKondStErg) VALUES (%1, %2, '%3', '%4', 3.5, 2, "
                                    "1, 1, 600, 2, '2020-01-31', 0)")
                         .arg(id)
                         .arg(loanId)
                         .arg(from, to)});
    }

    bool addScheduleRow(int id, int loanId, const QString &date, const QString &rest)
    {
        // An empty date writes NULL, so a schedule row without a date can be stored. Any other
        // date is quoted.
        const QString dateText = date.isEmpty() ? QStringLiteral("NULL") : "'" + date + "'";
        // Every row pays 600, split into 291.67 interest and 308.33 repayment (291.67 + 308.33 =
        // 600). The interest is 100000 × 3.5 % / 12. `rest` is inserted unquoted and must be
        // numeric text.
        return exec({QStringLiteral("INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, "
                                    "VxPersKrUmsatzKrId, VxPersKrUmsatzDatum, VxPersKrUmsatzRate, "
                                    "VxPersKrUmsatzZins, VxPersKrUmsatzTilgung, "
                                    "VxPersKrUmsatzSoTi, VxPersKrUmsatzRest, VxPersKrUmsatzStErg) "
                                    "VALUES (%1, %2, %3, 600, 291.67, 308.33, 0, %4, 0)")
                         .arg(id)
                         .arg(loanId)
                         .arg(dateText, rest)});
    }

    int count(const QString &table, const QString &where = QString()) const
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM %1%2")
                         .arg(table, where.isEmpty() ? QString() : " WHERE " + where))
            .toInt();
    }
};

// The asset overview as the loan form uses it: its person table is the current data set, its
// overview rows are the property "Overview", with the "Partner hinzufügen" box and the
// "Grafiken anzeigen" button the loan form switches off.
class TstOverviewForm : public TFrmBase
{
public:
    explicit TstOverviewForm(QWidget *owner = nullptr) : TFrmBase(owner)
    {
        persons = plainTable(QStringLiteral("VxPerson"), this);
        overview = new CDbTable(this);
        overview->AddColumn(QStringLiteral("VxPersAnlInvTypeId"), CFieldType::Integer);
        overview->AddColumn(QStringLiteral("VxPersAnlInvId"), CFieldType::Integer);
        overview->CreateDataSetFromColumns();
        // The overview table is published as a QObject* under "Overview", so code holding only the
        // form can fetch it by that name and cast it back.
        setProperty("Overview", QVariant::fromValue<QObject *>(overview));
        // The box starts checked, so a test can see it being switched off.
        partner = new QCheckBox(QStringLiteral("Partner hinzufügen"), this);
        partner->setChecked(true);
        charts = new QToolButton(this);
        charts->setText(QStringLiteral("Grafiken anzeigen"));
        // The person table becomes the form's current data source under the name "srcPerson".
        SetDataSource(namedSource(persons, "srcPerson", this));
    }
    // Appends and posts one overview row per call. Nothing checks for duplicates, so the same type
    // and id can be added twice.
    void addAsset(int typeId, int assetId)
    {
        overview->Append();
        overview->FieldByName(QStringLiteral("VxPersAnlInvTypeId")).SetValue(typeId);
        overview->FieldByName(QStringLiteral("VxPersAnlInvId")).SetValue(assetId);
        overview->Post();
    }

    CDbTable *persons = nullptr;
    CDbTable *overview = nullptr;
    // partner and charts are created with the form as parent, so the form's destruction deletes
    // them.
    QCheckBox *partner = nullptr;
    QToolButton *charts = nullptr;
};
