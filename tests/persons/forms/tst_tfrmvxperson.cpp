/*
 * Qt Test suite that drives the person form against a fixture database and checks both the form's
 * tables and the rows that actually reach the database. Each test calls open(), which builds a
 * fresh PersonFormFixture for one database kind, writes the shared fixture rows, shows the form
 * and opens a person. cleanup() then destroys the form and the fixture after every run. Most tests
 * are data-driven over the available database kinds. They read stored values through m_app->value,
 * so each check reflects what a save or cancel really left in the database and not only the form's
 * cached state.
 */
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "ErrorBoundary.h"
#include "PersonFormFixture.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "persons/VxPersAdr.h"
#include "persons/VxPersBez.h"
#include "persons/VxPersKto.h"
#include "persons/VxPersSonst.h"
#include "persons/forms/TFrmVxPerson.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Person 1 "Meier, Anna" with a row in every sub-table, person 2 "Schulz, Bernd" without any;
// banks, characteristics and two extra-data types.
const QStringList &fixtureRows()
{
    // Built once and returned by reference for each open() call. The counts the tests expect
    // follow from these rows. The bank without a code drops out of the bank list (3 banks, 2
    // listed). Person 1 has accounts of types 1 and 2, but only type 1 is shown. Characteristics 2
    // and 4 are assigned, leaving 3 of 5 available. Extra-data type 2 has an empty column list.
    static const QStringList rows{
        "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname, VxPersonMitarbId, "
        "VxPersonLetzterKontakt) VALUES (1, 'Meier', 'Anna', 7, '2024-01-10')",
        "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
        "(2, 'Schulz', 'Bernd')",
        "INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrTypId, VxPersAdrStrasse, "
        "VxPersAdrPLZ, VxPersAdrOrt, VxPersAdrStd) VALUES (11, 1, 1, 'Domweg 1', '50667', "
        "'Köln', 1), (12, 1, 2, 'Hafenstr. 5', '20457', 'Hamburg', 0)",
        "INSERT INTO VxPersKomm (VxPersKommId, VxPersKommPersId, VxPersKommTypId, "
        "VxPersKommTelefon, VxPersKommStd) VALUES (21, 1, 1, '0221 123456', 1)",
        "INSERT INTO VxPersIdent (VxPersIdentId, VxPersIdentPersId, VxPersIdentArt, "
        "VxPersIdentNr) VALUES (31, 1, 1, 'L01X00T47')",
        "INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES (1, '37050198', "
        "'Sparkasse KölnBonn'), (2, '10010010', 'Postbank'), (3, NULL, 'Banque de Luxembourg')",
        "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoBLZ, "
        "VxPersKtoNr, VxPersKtoFremd) VALUES (41, 1, 1, 1, '1234567', 0), "
        "(42, 1, 2, 1, '7654321', 0)",
        "INSERT INTO VxOrdMerkmale (VxOrdMrkmlId, VxOrdMrkmlBez) VALUES (1, 'A-Kunde'), "
        "(2, 'B-Kunde'), (3, 'C-Kunde'), (4, 'D-Kunde'), (5, 'E-Kunde')",
        "INSERT INTO VxPersOrdMrkml (VxPersOrdMrkmlId, VxPersOrdMrkmlPersId, VxPersOrdMrkmlOMId) "
        "VALUES (51, 1, 2), (52, 1, 4)",
        "INSERT INTO VxPersBez (VxPersBezId, VxPersBezPersId1, VxPersBezPersId2, VxPersBezTyp1, "
        "VxPersBezTyp2) VALUES (61, 1, 2, 1, 1)",
        "INSERT INTO VxMsWordConfig (VxMsWordConfigId, VxMsWordConfigBez) VALUES "
        "(1, 'Standardbrief')",
        "INSERT INTO VxSonstTyp (VxSonstTypId, VxSonstTypBez, VxSonstTypSpalten) VALUES "
        "(1, 'Fahrzeug', 'Marke;Kennzeichen'), (2, 'Leer', '')",
        "INSERT INTO VxPersSonst (VxPersSonstId, VxPersSonstPersId, VxPersSonstTypId, "
        "VxPersSonstDaten) VALUES (71, 1, 1, '<?xml version=\"1.0\"?><DATA><FIELDS><FIELD "
        "ID=\"Marke\">Opel</FIELD><FIELD ID=\"Kennzeichen\">K-AB 1</FIELD></FIELDS></DATA>')",
    };
    return rows;
}

// Reads the named field of the table's current record as a string, so the result depends on where
// the cursor stands.
QString text(CDbTable *table, const QString &field)
{
    return table->FieldByName(field).AsString();
}

} // namespace

// Qt Test runs these private slots as tests. For each data-driven test, the matching _data slot
// supplies the rows, and cleanup() runs after each test function.
class TestFrmVxPerson : public QObject
{
    Q_OBJECT

private slots:
    // Deletes the form before the fixture it was opened on. The QPointer is null if the form is
    // already gone, and deleting null does nothing.
    void cleanup();
    // addRows supplies the dbKind column. writeThrough_data builds its own rows because it adds a
    // second column.
    void opensAPersonWithEverything_data() { VxTestDatabases::addRows(); }
    void opensAPersonWithEverything();
    void newPersonIsOneTransaction_data() { VxTestDatabases::addRows(); }
    void newPersonIsOneTransaction();
    void failedCommitStoresNothingAndKeepsTheInput_data() { VxTestDatabases::addRows(); }
    void failedCommitStoresNothingAndKeepsTheInput();
    void writeThrough_data();
    void writeThrough();
    void characteristicsKeepTheirPlaces();
    void extraData_data() { VxTestDatabases::addRows(); }
    void extraData();
    void commands();
    void badInputLosesNothing_data() { VxTestDatabases::addRows(); }
    void badInputLosesNothing();
    void newPersonNamedRightAfterSaving_data() { VxTestDatabases::addRows(); }
    void newPersonNamedRightAfterSaving();

private:
    // Creates fixture and form; a personId of 0 or less leaves the form without an opened person.
    TFrmVxPerson *open(const QString &dbKind, int personId = 1);

    // Owns the fixture; replacing it in open() destroys the previous one.
    std::unique_ptr<PersonFormFixture> m_app;
    // Guarded pointer, so cleanup() stays valid even if the form was destroyed elsewhere.
    QPointer<TFrmVxPerson> m_form;
};

TFrmVxPerson *TestFrmVxPerson::open(const QString &dbKind, int personId)
{
    // A new fixture per call, so no test sees rows written by an earlier one.
    m_app = std::make_unique<PersonFormFixture>(dbKind);
    // Without the fixture rows every count checked below would be meaningless, so the whole run
    // stops.
    if (!m_app->exec(fixtureRows()))
        qFatal("fixture rows not written");
    m_form = new TFrmVxPerson;
    // Set before showing, so the form starts with its rights already applied.
    m_form->SetRightsApplied(true);
    m_form->show();
    m_form->activateWindow();
    // Key-driven tests need the active window. Here a failure only warns, and the tests that
    // depend on it wait again themselves.
    if (!QTest::qWaitForWindowActive(m_form))
        qWarning("person form not active");
    // A key with no matching row, such as 99, still opens the form, with an empty person table.
    if (personId > 0)
        m_form->OpenPerson(personId);
    return m_form;
}

void TestFrmVxPerson::cleanup()
{
    delete m_form.data();
    m_app.reset();
}

// Opens person 1. It checks the header fields taken from the standard address (row 11, flag 1),
// every sub-table count, the tab captions and the read-only switching between browse and edit.
void TestFrmVxPerson::opensAPersonWithEverything()
{
    QFETCH(QString, dbKind);
    TFrmVxPerson *form = open(dbKind);
    VxPerson *person = form->PersonTable();
    QCOMPARE(person->RecordCount(), 1);
    QCOMPARE(form->windowTitle(), QStringLiteral("Person - Meier, Anna"));
    QCOMPARE(text(person, "VxPersAdrStrasse"), QStringLiteral("Domweg 1"));
    QCOMPARE(text(person, "VxPersAdrOrt"), QStringLiteral("Köln"));
    QCOMPARE(text(person, "VxPersKommTelefon"), QStringLiteral("0221 123456"));
    QCOMPARE(form->txtStrasse->text(), QStringLiteral("Domweg 1"));
    QVERIFY(person->FieldByName("VxPersAdrStrasse").ReadOnly());

    QCOMPARE(form->Addresses()->RecordCount(), 2);
    QCOMPARE(form->Communications()->RecordCount(), 1);
    QCOMPARE(form->IdentDocuments()->RecordCount(), 1);
    QCOMPARE(text(form->IdentDocuments(), "VxPersIdentArtDesc"), QStringLiteral("Personalausweis"));
    QCOMPARE(form->Accounts()->RecordCount(), 1); // only the ordinary account (type 1)
    QCOMPARE(text(form->Accounts(), "BankBLZ"), QStringLiteral("37050198"));
    QCOMPARE(form->Characteristics()->RecordCount(), 2);
    // Five characteristics minus the two assigned to person 1 leaves three.
    QCOMPARE(form->AvailableCharacteristics()->RecordCount(), 3);
    QCOMPARE(form->Relations()->RecordCount(), 1);
    QCOMPARE(text(form->Relations(), "Pers2Bez"), QStringLiteral("Schulz, Bernd"));
    QCOMPARE(text(form->Relations(), "Typ1Bez"), QStringLiteral("Ehepartner"));
    QCOMPARE(form->TemplateList()->RecordCount(), 1);
    // The bank list holds only banks with a code.
    QCOMPARE(form->BankList()->RecordCount(), 2);
    // Extra data of the first type ("Fahrzeug").
    QVERIFY(form->ExtraDataLoaded());
    // The group box caption follows the name of the current extra-data type.
    QCOMPARE(form->grpDaten->title(), QStringLiteral("Fahrzeug"));
    // The stored XML entry for type 1 turns into one value row with a column per configured field.
    QCOMPARE(form->ExtraDataValues()->RecordCount(), 1);
    QCOMPARE(text(form->ExtraDataValues(), "Marke"), QStringLiteral("Opel"));

    QCOMPARE(form->pgcPersonDetails->count(), 8);
    QStringList tabs;
    for (int i = 0; i < form->pgcPersonDetails->count(); ++i)
        tabs << form->pgcPersonDetails->tabText(i);
    QCOMPARE(tabs, (QStringList{"Personendetails", "Legitimation", "Adressen", "Kommunikation",
                                "Girokonten", "Ordnungsmerkmale", "Verknüpfungen", "Sonstiges"}));
    // Sub-tables are read-only while the person is browsed.
    QVERIFY(form->grdPersAdr->ReadOnly());
    // Appending to a sub-table while the person is only browsed throws VxAbort rather than adding
    // a row.
    QVERIFY_THROWS_EXCEPTION(VxAbort, form->Addresses()->Append());
    // Putting the person into edit unlocks the sub-table grids; Cancel locks them again.
    person->Edit();
    QVERIFY(!form->grdPersAdr->ReadOnly());
    QVERIFY(!person->FieldByName("VxPersAdrStrasse").ReadOnly());
    person->Cancel();
    QVERIFY(form->grdPersAdr->ReadOnly());

    // Ctrl+Tab moves through the tabs, captions unchanged.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    form->txtName->setFocus();
    const int before = form->pgcPersonDetails->currentIndex();
    QTest::keyClick(form->txtName, Qt::Key_Tab, Qt::ControlModifier);
    // The modulo covers wrap-around: from the last of the eight tabs, index 7, Ctrl+Tab goes to 0.
    QCOMPARE(form->pgcPersonDetails->currentIndex(), (before + 1) % 8);
    QCOMPARE(form->pgcPersonDetails->tabText(1), QStringLiteral("Legitimation"));
}

// Enters a new person with one row in every sub-table twice, first cancelling and then saving. The
// test proves that nothing is written before the person's Post, that Cancel discards everything,
// and that Post writes all of it together.
void TestFrmVxPerson::newPersonIsOneTransaction()
{
    QFETCH(QString, dbKind);
    TFrmVxPerson *form = open(dbKind);
    VxPerson *person = form->PersonTable();
    // Builds the SQL text by argument substitution; table and column come only from the fixed list
    // below, the id is an int.
    auto countOf = [this](const QString &table, const QString &column, int id) {
        return m_app
            ->value(
                QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3").arg(table, column).arg(id))
            .toInt();
    };
    // Each sub-table with the column that links it to the person. Relations are counted through
    // the first-person column, which the new relation fills.
    const QList<std::pair<QString, QString>> subTables{
        {"VxPersAdr", "VxPersAdrPersId"},           {"VxPersKomm", "VxPersKommPersId"},
        {"VxPersIdent", "VxPersIdentPersId"},       {"VxPersKto", "VxPersKtoPersId"},
        {"VxPersOrdMrkml", "VxPersOrdMrkmlPersId"}, {"VxPersBez", "VxPersBezPersId1"},
        {"VxPersSonst", "VxPersSonstPersId"}};
    // Returns the new person's key, taken right after Insert, so the counts can be checked against
    // it.
    auto enterEverything = [form, person] {
        person->Insert();
        person->SetName(QStringLiteral("Neu"));
        person->SetFirstName(QStringLiteral("Nina"));
        const int id = person->GetId();
        CDbTable *adr = form->Addresses();
        adr->Append();
        adr->FieldByName("VxPersAdrStrasse").SetValue(QStringLiteral("Ring 2"));
        adr->Post();
        CDbTable *komm = form->Communications();
        komm->Append();
        komm->FieldByName("VxPersKommEMail").SetValue(QStringLiteral("nina@example.org"));
        komm->Post();
        CDbTable *ident = form->IdentDocuments();
        ident->Append();
        ident->FieldByName("VxPersIdentNr").SetValue(QStringLiteral("X1"));
        ident->Post();
        VxPersKto *kto = form->Accounts();
        kto->Append();
        kto->SetBankId(2);
        kto->SetAccountNumber(QStringLiteral("99"));
        kto->Post();
        // Assigns whichever characteristic is first in the available list, giving exactly one
        // assignment row.
        form->AvailableCharacteristics()->First();
        form->cmdMrkmlHinzuClick();
        VxPersBez *bez = form->Relations();
        bez->Append();
        bez->SetRelatedPersonId(2);
        bez->SetRoleId(4);
        bez->SetRelatedRoleId(4);
        bez->Post();
        CDbTable *values = form->ExtraDataValues();
        values->Append();
        values->FieldByName("Marke").SetValue(QStringLiteral("VW"));
        values->Post();
        return id;
    };

    // Cancelled: nothing of it stays.
    const int cancelled = enterEverything();
    // The fixture already uses keys 1 and 2, so a new key must be larger.
    QVERIFY(cancelled > 2);
    // Nothing reached the database before the person is saved.
    for (const auto &[table, column] : subTables)
        QCOMPARE(countOf(table, column, cancelled), 0);
    // Cancel must also discard the sub-table rows posted above and return the form to person 1
    // with its two addresses.
    person->Cancel();
    QCOMPARE(countOf("VxPerson", "VxPersonId", cancelled), 0);
    for (const auto &[table, column] : subTables)
        QCOMPARE(countOf(table, column, cancelled), 0);
    QCOMPARE(form->Addresses()->RecordCount(), 2);
    QCOMPARE(text(person, "VxPersonName"), QStringLiteral("Meier"));

    // Saved: everything, the new address as standard row in the header.
    const int saved = enterEverything();
    // A single Post of the person must close the transaction and store every pending sub-table
    // row.
    person->Post();
    QVERIFY(!person->InTransaction());
    QCOMPARE(countOf("VxPerson", "VxPersonId", saved), 1);
    for (const auto &[table, column] : subTables)
        QCOMPARE(countOf(table, column, saved), 1);
    // The new person is stamped with the fixture's user id, not with anything entered.
    QCOMPARE(
        m_app->value("SELECT VxPersonMitarbId FROM VxPerson WHERE VxPersonId = ?", {saved}).toInt(),
        PersonFormFixture::UserId);
    // An account added through the form gets type 1, the ordinary kind shown in the accounts list.
    QCOMPARE(m_app->value("SELECT VxPersKtoTypId FROM VxPersKto WHERE VxPersKtoPersId = ?", {saved})
                 .toInt(),
             1);
    QVERIFY(
        m_app
            ->value("SELECT VxPersSonstDaten FROM VxPersSonst WHERE VxPersSonstPersId = ?", {saved})
            .toString()
            .contains("VW"));
}

// Simulates a key clash at commit. The failed Post must store nothing, leave the other row
// untouched and keep the typed input. After the clash is removed, a second Post must store the
// person and its address exactly once.
void TestFrmVxPerson::failedCommitStoresNothingAndKeepsTheInput()
{
    QFETCH(QString, dbKind);
    TFrmVxPerson *form = open(dbKind);
    VxPerson *person = form->PersonTable();
    person->Insert();
    person->SetName(QStringLiteral("Neu"));
    const int id = person->GetId();
    CDbTable *adr = form->Addresses();
    adr->Append();
    adr->FieldByName("VxPersAdrStrasse").SetValue(QStringLiteral("Ring 2"));
    adr->Post();
    // Another program took the new key meanwhile: the commit fails on it.
    QVERIFY(m_app->exec({QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES "
                                        "(%1, 'Andere')")
                             .arg(id)}));
    // Answers the expected error box with Ok and records its text for the check below.
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    // RunGuarded returns false here because the Post failed and was caught inside it.
    QVERIFY(!RunGuarded(form, [person] { person->Post(); }));
    QVERIFY(
        ok.text().startsWith(QStringLiteral("Die Änderungen konnten nicht gespeichert werden")));
    QCOMPARE(m_app->value("SELECT COUNT(*) FROM VxPersAdr WHERE VxPersAdrPersId = ?", {id}).toInt(),
             0);
    QCOMPARE(
        m_app->value("SELECT VxPersonName FROM VxPerson WHERE VxPersonId = ?", {id}).toString(),
        QStringLiteral("Andere"));
    // The input is still there, in the new record.
    QVERIFY(person->InTransaction());
    QCOMPARE(person->State(), CDataSetState::Insert);
    QCOMPARE(text(person, "VxPersonName"), QStringLiteral("Neu"));
    QCOMPARE(adr->RecordCount(), 1);
    QCOMPARE(text(adr, "VxPersAdrStrasse"), QStringLiteral("Ring 2"));
    // Once the key is free again, the next save stores the person with its address, once.
    QVERIFY(m_app->exec(
        {QStringLiteral("DELETE FROM VxPerson WHERE VxPersonId = %1 AND VxPersonName = 'Andere'")
             .arg(id)}));
    QVERIFY(RunGuarded(form, [person] { person->Post(); }));
    QCOMPARE(person->State(), CDataSetState::Browse);
    QCOMPARE(
        m_app->value("SELECT VxPersonName FROM VxPerson WHERE VxPersonId = ?", {id}).toString(),
        QStringLiteral("Neu"));
    // A count of 1 shows the failed attempt left no address row behind to be written twice.
    QCOMPARE(m_app->value("SELECT COUNT(*) FROM VxPersAdr WHERE VxPersAdrPersId = ?", {id}).toInt(),
             1);
}

// One row per database kind and step, named "kind/step".
void TestFrmVxPerson::writeThrough_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("step");
    for (const QString &db : VxTestDatabases::availableKinds())
        for (const char *step : {"street without standard address", "equal value",
                                 "cleared to null", "standard flag moved in the grid"})
            QTest::newRow(qPrintable(db + '/' + step)) << db << QString::fromLatin1(step);
}

// Checks how the header's address fields write through to the standard address row. Only the
// "street" step opens person 2, who has no address.
void TestFrmVxPerson::writeThrough()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, step);
    // The "street" step opens person 2 so that a standard address has to be created.
    const bool withoutStandard = step.startsWith("street");
    TFrmVxPerson *form = open(dbKind, withoutStandard ? 2 : 1);
    VxPerson *person = form->PersonTable();
    CDbTable *adr = form->Addresses();
    CField &street = person->FieldByName("VxPersAdrStrasse");
    person->Edit();
    if (withoutStandard) {
        QVERIFY(street.IsNull());
        // Writing the header street creates a new standard row holding only the street; postcode
        // and city stay null.
        street.SetValue(QStringLiteral("Neuweg 3"));
        QCOMPARE(adr->RecordCount(), 1);
        QCOMPARE(adr->FieldByName("VxPersAdrStd").AsInteger(), 1);
        QCOMPARE(text(adr, "VxPersAdrStrasse"), QStringLiteral("Neuweg 3"));
        QVERIFY(adr->FieldByName("VxPersAdrPLZ").IsNull());
        QVERIFY(adr->FieldByName("VxPersAdrOrt").IsNull());
        person->Post();
        QCOMPARE(m_app
                     ->value("SELECT VxPersAdrStrasse FROM VxPersAdr WHERE VxPersAdrPersId = 2 "
                             "AND VxPersAdrStd = 1")
                     .toString(),
                 QStringLiteral("Neuweg 3"));
    } else if (step == "equal value") {
        // An edit of the standard row would have generated its UPDATE.
        street.SetValue(QStringLiteral("Domweg 1"));
        QVERIFY(adr->LastStatementText().isEmpty());
        QCOMPARE(adr->RecordCount(), 2);
        // A different value, by contrast, immediately produces an UPDATE on the standard address.
        person->FieldByName("VxPersAdrPLZ").SetValue(QStringLiteral("50668"));
        QVERIFY(adr->LastStatementText().startsWith("UPDATE"));
        QVERIFY(adr->Locate("VxPersAdrStd", 1));
        QCOMPARE(text(adr, "VxPersAdrPLZ"), QStringLiteral("50668"));
        person->Cancel();
    } else if (step == "cleared to null") {
        // Clearing the header field is not carried into the address row; after save and reopen the
        // old street is still shown.
        street.Clear();
        QVERIFY(adr->Locate("VxPersAdrStd", 1));
        QCOMPARE(text(adr, "VxPersAdrStrasse"), QStringLiteral("Domweg 1"));
        person->Post();
        QCOMPARE(m_app->value("SELECT VxPersAdrStrasse FROM VxPersAdr WHERE VxPersAdrId = 11")
                     .toString(),
                 QStringLiteral("Domweg 1"));
        person->Reopen();
        QCOMPARE(text(person, "VxPersAdrStrasse"), QStringLiteral("Domweg 1"));
    } else {
        // Moving the standard flag in the grid to row 12 changes the header only at the address
        // Post, not at SetValue.
        QVERIFY(adr->Locate("VxPersAdrId", 12));
        adr->Edit();
        adr->FieldByName("VxPersAdrStd").SetValue(1);
        QCOMPARE(text(person, "VxPersAdrStrasse"), QStringLiteral("Domweg 1"));
        adr->Post();
        QCOMPARE(text(person, "VxPersAdrStrasse"), QStringLiteral("Hafenstr. 5"));
        QCOMPARE(text(person, "VxPersAdrOrt"), QStringLiteral("Hamburg"));
        QCOMPARE(form->txtOrt->text(), QStringLiteral("Hamburg"));
        person->Post();
        QCOMPARE(m_app
                     ->value("SELECT VxPersAdrId FROM VxPersAdr WHERE VxPersAdrPersId = 1 AND "
                             "VxPersAdrStd = 1")
                     .toInt(),
                 12);
    }
}

// Checks that assigning and removing characteristics keeps both lists sorted and leaves the cursor
// at a predictable row. Only SQLite is used.
void TestFrmVxPerson::characteristicsKeepTheirPlaces()
{
    TFrmVxPerson *form = open(VxTestDatabases::SQLite);
    CDbTable *available = form->AvailableCharacteristics();
    CDbTable *assigned = form->Characteristics();
    // Saves and restores the cursor, so listing the names does not disturb the cursor positions
    // checked afterwards.
    auto names = [](CDbTable *table) {
        QStringList list;
        const CBookmark here = table->GetBookmark();
        for (table->First(); !table->Eof(); table->Next())
            list << table->FieldByName("VxOrdMrkmlBez").AsString();
        table->GotoBookmark(here);
        return list;
    };
    // The assign button is enabled only while the person is in edit mode.
    QVERIFY(!form->cmdMrkmlHinzu->isEnabled());
    form->PersonTable()->Edit();
    QVERIFY(form->cmdMrkmlHinzu->isEnabled());
    QCOMPARE(names(available), (QStringList{"A-Kunde", "C-Kunde", "E-Kunde"}));
    QCOMPARE(names(assigned), (QStringList{"B-Kunde", "D-Kunde"}));

    // ">" on the first row: at its sorted place, the cursor stays on position 1.
    available->SetRecNo(1);
    // Position 1 holds A; after A moves, C, now first, is on position 1.
    form->cmdMrkmlHinzuClick();
    QCOMPARE(names(assigned), (QStringList{"A-Kunde", "B-Kunde", "D-Kunde"}));
    QCOMPARE(names(available), (QStringList{"C-Kunde", "E-Kunde"}));
    QCOMPARE(text(available, "VxOrdMrkmlBez"), QStringLiteral("C-Kunde"));
    // ">" on the last row: the list got shorter, the cursor goes to its last row.
    available->SetRecNo(2);
    form->cmdMrkmlHinzuClick();
    QCOMPARE(names(assigned), (QStringList{"A-Kunde", "B-Kunde", "D-Kunde", "E-Kunde"}));
    QCOMPARE(text(available, "VxOrdMrkmlBez"), QStringLiteral("C-Kunde"));

    // "<" keeps the available list on what it showed; the removed one returns to its place.
    QVERIFY(assigned->Locate("VxOrdMrkmlBez", QStringLiteral("B-Kunde")));
    // B returns in front of C, yet the cursor stays on C instead of following the inserted row.
    form->cmdMrkmlEntfClick();
    QCOMPARE(names(available), (QStringList{"B-Kunde", "C-Kunde"}));
    QCOMPARE(text(available, "VxOrdMrkmlBez"), QStringLiteral("C-Kunde"));
    QVERIFY(assigned->Locate("VxOrdMrkmlBez", QStringLiteral("E-Kunde")));
    form->cmdMrkmlEntfClick();
    QCOMPARE(names(available), (QStringList{"B-Kunde", "C-Kunde", "E-Kunde"}));
    QCOMPARE(text(available, "VxOrdMrkmlBez"), QStringLiteral("C-Kunde"));

    // By keys: Return in the available list assigns, Delete in the assigned list removes.
    form->grdOrdMrkml->setFocus();
    // Return assigns the current available row, C, so the assigned list A, D becomes A, C, D.
    QTest::keyClick(form->grdOrdMrkml, Qt::Key_Return);
    QCOMPARE(names(assigned), (QStringList{"A-Kunde", "C-Kunde", "D-Kunde"}));
    QVERIFY(assigned->Locate("VxOrdMrkmlBez", QStringLiteral("A-Kunde")));
    QTest::keyClick(form->grdPersOrdMrkml, Qt::Key_Delete);
    QCOMPARE(names(assigned), (QStringList{"C-Kunde", "D-Kunde"}));
    // The two remaining assignments, C and D, are what the database must hold after saving.
    form->PersonTable()->Post();
    QCOMPARE(
        m_app->value("SELECT COUNT(*) FROM VxPersOrdMrkml WHERE VxPersOrdMrkmlPersId = 1").toInt(),
        2);
}

// Checks the extra-data tab. Switching the type rebuilds the value columns from the type's column
// list. Value edits stay pending until the person is saved or cancelled. A refused delete keeps
// the row. Reopening a person resets to the first type.
void TestFrmVxPerson::extraData()
{
    QFETCH(QString, dbKind);
    TFrmVxPerson *form = open(dbKind);
    VxSonstTyp *types = form->ExtraDataTypes();
    CDbTable *values = form->ExtraDataValues();
    VxPersSonst *stored = form->ExtraData();
    QCOMPARE(types->RecordCount(), 2);
    QCOMPARE(text(types, "VxSonstTypBez"), QStringLiteral("Fahrzeug"));

    // A type without columns: no columns, no rows.
    types->Last();
    QCOMPARE(form->grpDaten->title(), QStringLiteral("Leer"));
    QVERIFY(!values->Active() || values->FieldCount() == 0);
    types->First();
    QCOMPARE(values->RecordCount(), 1);
    // The key column exists in the value table but is hidden from the grid.
    QVERIFY(!values->FieldByName("VxPersSonstId").Visible());

    // Edited inside the person's edit: the entry changes with the person's save.
    VxPerson *person = form->PersonTable();
    person->Edit();
    values->Edit();
    values->FieldByName("Marke").SetValue(QStringLiteral("Ford"));
    values->Post();
    // Posting a value row does not leave the stored entry in edit; the write still waits for the
    // person's save.
    QCOMPARE(stored->State(), CDataSetState::Browse);
    // Cancelling the person discards the value change in both the database and the view.
    person->Cancel();
    QVERIFY(m_app->value("SELECT VxPersSonstDaten FROM VxPersSonst WHERE VxPersSonstId = 71")
                .toString()
                .contains("Opel"));
    QCOMPARE(text(values, "Marke"), QStringLiteral("Opel"));

    person->Edit();
    values->Edit();
    // Left unposted on purpose: the person's Post must carry the pending value edit along.
    values->FieldByName("Kennzeichen").SetValue(QStringLiteral("K-XY 9"));
    person->Post();
    const QString xml =
        m_app->value("SELECT VxPersSonstDaten FROM VxPersSonst WHERE VxPersSonstId = 71")
            .toString();
    // Rewriting one field keeps the other field's value in the stored XML.
    QVERIFY2(xml.contains("K-XY 9") && xml.contains("Opel"), qPrintable(xml));

    // A refused delete of the entry keeps the value row.
    person->Edit();
    // Every action except Delete, so the delete below is refused.
    stored->SetAllowedActions(DbTableAction::All & ~DbTableAction::Delete);
    try {
        // The refusal may surface as VxAbort; either way the row must remain.
        values->Delete();
    } catch (const VxAbort &) {
    }
    QCOMPARE(values->RecordCount(), 1);
    person->Cancel();

    // Another person, then back: the first type and its values again.
    form->OpenPerson(2);
    types->Last();
    form->OpenPerson(1);
    // Moving to the last type for person 2 must not carry over; reopening person 1 returns to type
    // 1.
    QCOMPARE(types->RecNo(), 1);
    QCOMPARE(values->RecordCount(), 1);
    QCOMPARE(text(values, "Marke"), QStringLiteral("Opel"));
}

namespace {

// Stands in for the notes form: a form of that class name with a note table on a data source.
class NotesStandIn : public TFrmBase
{
public:
    // Gives the form the requested class name and holds one note row for the given person and
    // time. A data source that is a child of this form exposes the note table.
    NotesStandIn(const QString &className, int noteId, int personId, const QDateTime &when)
    {
        SetClassName(className);
        // Only the note's in-memory row is posted here. The last-contact change in the database is
        // made by the test itself.
        m_notes = CDbTable::CreateForTable(QStringLiteral("VxPersNotiz"), false, false);
        m_notes->SelectAllColumns();
        m_notes->Reopen();
        m_notes->Append();
        m_notes->FieldByName("VxPersNotizId").SetValue(noteId);
        m_notes->FieldByName("VxPersNotizPersId").SetValue(personId);
        m_notes->FieldByName("VxPersNotizDatum").SetValue(when);
        m_notes->Post();
        new CDataSource(m_notes.get(), this);
    }
    // Children are deleted by the base destructor, after m_notes is already destroyed, so each
    // data source is detached first to avoid pointing at a freed table.
    ~NotesStandIn() override
    {
        for (CDataSource *source : findChildren<CDataSource *>())
            source->SetDataSet(nullptr);
    }

private:
    std::unique_ptr<CDbTable> m_notes;
};

} // namespace

// Checks two form commands. "4" rereads the last contact only when the sender has the notes class
// name. "5" reloads the relations only when it comes from another form.
void TestFrmVxPerson::commands()
{
    TFrmVxPerson *form = open(VxTestDatabases::SQLite);
    VxPerson *person = form->PersonTable();
    QCOMPARE(person->GetLastContact(), QDate(2024, 1, 10));
    // The note's post moved the last contact in the database (the notes table does that).
    QVERIFY(m_app->exec({"UPDATE VxPerson SET VxPersonLetzterKontakt = '2024-03-05' WHERE "
                         "VxPersonId = 1"}));
    const QDateTime noteTime(QDate(2024, 3, 5), QTime(10, 30));
    {
        // A sender with a different class name must not cause a reread, even though the database
        // value changed.
        NotesStandIn other(QStringLiteral("TFrmVxAndere"), 900, 1, noteTime);
        SendFormCommand(form, &other, QStringLiteral("4"));
        QCOMPARE(person->GetLastContact(), QDate(2024, 1, 10));
    }
    {
        NotesStandIn notes(QStringLiteral("TFrmVxPersNotizen"), 901, 1, noteTime);
        SendFormCommand(form, &notes, QStringLiteral("4"));
        QCOMPARE(person->GetLastContact(), QDate(2024, 3, 5));
        // The date edit shows the reread date as day.month.year.
        QCOMPARE(form->txtLetzterKontakt->text(), QStringLiteral("05.03.2024"));
    }
    // "5" reopens the relations.
    QVERIFY(
        m_app->exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName) VALUES (3, 'Klein')",
                     "INSERT INTO VxPersBez (VxPersBezId, VxPersBezPersId1, "
                     "VxPersBezPersId2, VxPersBezTyp1, VxPersBezTyp2) VALUES (62, 3, 1, 2, 3)"}));
    // The form sending "5" to itself does not reload, so the count stays at one.
    SendFormCommand(form, form, QStringLiteral("5"));
    QCOMPARE(form->Relations()->RecordCount(), 1);
    TFrmBase sender;
    SendFormCommand(form, &sender, QStringLiteral("5"));
    // From another form it reloads, and the count of two shows relations where the person is
    // second are listed too.
    QCOMPARE(form->Relations()->RecordCount(), 2);
}

// Invalid input must not cost other input. A bad date is reported but kept in the editor. An
// over-long address note makes the save fail, while the edit state and every entered value survive
// for a corrected save.
void TestFrmVxPerson::badInputLosesNothing()
{
    QFETCH(QString, dbKind);
    TFrmVxPerson *form = open(dbKind);
    VxPerson *person = form->PersonTable();
    person->Edit();
    form->txtBeruf->setFocus();
    QTest::keyClicks(form->txtBeruf, "Tischler");
    {
        // Answers the date's message (also when leaving the field repeats it).
        VxMessageBoxAnswer ok({QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
        form->txtGeburtsdatum->setFocus();
        QTest::keyClicks(form->txtGeburtsdatum, "31.02.1980");
        QTest::keyClick(form->txtGeburtsdatum, Qt::Key_Return);
        // Waits until the message has actually appeared, as it may be shown after the key event
        // returns.
        QTRY_VERIFY(ok.shown());
        QVERIFY2(ok.text().contains("kein gültiger Datumswert") &&
                     ok.text().contains("Geburtsdatum"),
                 qPrintable(ok.text()));
        QCOMPARE(form->txtGeburtsdatum->text(), QStringLiteral("31.02.1980"));
        QCOMPARE(text(person, "VxPersonBeruf"), QStringLiteral("Tischler"));
        QCOMPARE(person->State(), CDataSetState::Edit);
        form->txtGeburtsdatum->setFocus();
        QTest::keyClick(form->txtGeburtsdatum, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form->txtGeburtsdatum, Qt::Key_Backspace);
        // An emptied date editor confirmed with Return sets the field to null.
        QTest::keyClick(form->txtGeburtsdatum, Qt::Key_Return);
        // Gives deferred handling of the key time to finish before the check.
        QTest::qWait(100);
        QVERIFY(person->FieldByName("VxPersonGebTag").IsNull());
    }

    // Over-long text in a sub-table cell: refused with a German message, the rest stays.
    CDbTable *adr = form->Addresses();
    QVERIFY(adr->Locate("VxPersAdrId", 12));
    adr->Edit();
    // 150 characters, more than the column takes, so only the commit can refuse it.
    adr->FieldByName("VxPersAdrZusatz").SetValue(QString(150, u'x'));
    {
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        // The refused Post is caught by RunGuarded and answered with Ok.
        QVERIFY(!RunGuarded(form, [person] { person->Post(); }));
        QVERIFY2(ok.text().contains("zu lang") && ok.text().contains("Zusatz"),
                 qPrintable(ok.text()));
    }
    QCOMPARE(person->State(), CDataSetState::Edit);
    QCOMPARE(text(person, "VxPersonBeruf"), QStringLiteral("Tischler"));
    QCOMPARE(adr->FieldByName("VxPersAdrZusatz").AsString().size(), 150);
    adr->FieldByName("VxPersAdrZusatz").SetValue(QStringLiteral("Hinterhaus"));
    // With a short value the same edit saves, including the occupation typed at the start.
    person->Post();
    QCOMPARE(m_app->value("SELECT VxPersonBeruf FROM VxPerson WHERE VxPersonId = 1").toString(),
             QStringLiteral("Tischler"));
}

// Checks that the calculated name fields and the window caption are filled on the same table
// object right after Post. This holds both for a first row in an empty table and after a later
// edit.
void TestFrmVxPerson::newPersonNamedRightAfterSaving()
{
    QFETCH(QString, dbKind);
    // A search that found nobody: the new person is the table's first row.
    TFrmVxPerson *form = open(dbKind, 99);
    VxPerson *person = form->PersonTable();
    QVERIFY(person->IsEmpty());
    person->Insert();
    form->txtName->setFocus();
    QTest::keyClicks(form->txtName, "Neu");
    form->txtVorname->setFocus();
    QTest::keyClicks(form->txtVorname, "Nina");
    // Focus leaves the first-name editor before Post, as a user leaving the field would.
    form->txtName->setFocus();
    person->Post();
    // The saved row's calculated names, on the same table object and in the form's caption.
    QCOMPARE(text(person, VxPerson::ConcatedName), QStringLiteral("Neu, Nina"));
    QCOMPARE(text(person, VxPerson::ConcatedNameReverse), QStringLiteral("Nina Neu"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Person - Neu, Nina"));
    // Edited and saved again: the names follow.
    person->Edit();
    form->txtVorname->setFocus();
    // Selecting all first makes the typed text replace the old first name.
    form->txtVorname->selectAll();
    QTest::keyClicks(form->txtVorname, "Nora");
    form->txtName->setFocus();
    person->Post();
    QCOMPARE(text(person, VxPerson::ConcatedName), QStringLiteral("Neu, Nora"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Person - Neu, Nora"));
}

// The test class is declared in this source file, so its meta-object code comes from the generated
// .moc included after the entry point.
VX_APPLICATION_TEST_MAIN(TestFrmVxPerson)
#include "tst_tfrmvxperson.moc"
