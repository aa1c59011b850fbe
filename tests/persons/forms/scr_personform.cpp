/*
 * Each slot gets a new SQLite fixture from init, and cleanup drops it, so no rows or forms carry
 * over between slots. initTestCase installs the German translations once, before any form is
 * built, so captions and tab titles come out in German. personForm opens the fully filled person 1
 * and saves two of its detail tabs; personSearch runs a search for the name Meier in the search
 * dialog prepared as a picker. A slot fails only when the form cannot be shown, a row cannot be
 * written or a picture is saved under an empty path.
 */
#include "PersonFormFixture.h"
#include "Translations.h"
#include "VxApplicationTestMain.h"
#include "VxScreenshot.h"
#include "persons/forms/TFrmVxPerson.h"
#include "persons/forms/TFrmVxPersonSuchen.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

// Pictures of the person form with a fixture person and of the person search, for a look by
// eye; nothing here decides pass or fail of the product.
class ScreenshotPersonForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InstallGermanTranslations(*qApp); }
    void init();
    void cleanup() { m_app.reset(); }
    void personForm();
    void personSearch();

private:
    std::unique_ptr<PersonFormFixture> m_app;
};

void ScreenshotPersonForm::init()
{
    m_app = std::make_unique<PersonFormFixture>(VxTestDatabases::SQLite);
    // Person 1 carries every detail shown on the form: two addresses, where only the Köln one has
    // VxPersAdrStd 1, one communication row, an account at bank 1 and a relation to person 2.
    // Persons 2 and 3 have just names, so the relation has a partner and the search below meets
    // two Meiers and one Schulz.
    QVERIFY(m_app->exec(
        {"INSERT INTO VxPerson (VxPersonId, VxPersonTypId, VxPersonAnredeId, VxPersonTitelId, "
         "VxPersonName, VxPersonVorname, VxPersonGebTag, VxPersonGebOrt, VxPersonBeruf, "
         "VxPersonLandId, VxPersonMitarbId, VxPersonKdNummer, VxPersonFamStandId, "
         "VxPersonErsterKontakt, VxPersonLetzterKontakt, VxPersonPrioId) VALUES (1, 1, 2, 1, "
         "'Meier', 'Anna', '1971-04-12', 'Köln', 'Architektin', 1, 7, 'K-1001', 2, '2015-03-01', "
         "'2024-05-21', 2)",
         "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
         "(2, 'Meier', 'Bernd'), (3, 'Schulz', 'Clara')",
         "INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrTypId, VxPersAdrStrasse, "
         "VxPersAdrPLZ, VxPersAdrOrt, VxPersAdrLand, VxPersAdrStd) VALUES (11, 1, 1, "
         "'Domweg 1', '50667', 'Köln', 1, 1), (12, 1, 2, 'Hafenstr. 5', '20457', 'Hamburg', 1, 0)",
         "INSERT INTO VxPersKomm (VxPersKommId, VxPersKommPersId, VxPersKommTypId, "
         "VxPersKommTelefon, VxPersKommMobil, VxPersKommEMail, VxPersKommStd) VALUES (21, 1, 1, "
         "'0221 123456', '0171 2345678', 'anna.meier@example.org', 1)",
         "INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES (1, '37050198', "
         "'Sparkasse KölnBonn')",
         "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoBLZ, "
         "VxPersKtoNr, VxPersKtoIBAN, VxPersKtoFremd) VALUES (41, 1, 1, 1, '1234567', "
         "'DE89370501980001234567', 0)",
         "INSERT INTO VxPersBez (VxPersBezId, VxPersBezPersId1, VxPersBezPersId2, VxPersBezTyp1, "
         "VxPersBezTyp2) VALUES (61, 1, 2, 1, 1)"}));
}

void ScreenshotPersonForm::personForm()
{
    TFrmVxPerson form;
    form.SetRightsApplied(true);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.OpenPerson(1);
    // The active page is only switched when the form has an overview page control, since the call
    // returns a pointer that may be null.
    if (form.OverviewPageControl())
        form.SetActivePage(1);
    form.pgcPersonDetails->setCurrentIndex(2); // Adressen
    QVERIFY(!VxSaveScreenshot(&form, QStringLiteral("persons-person")).isEmpty());
    form.pgcPersonDetails->setCurrentIndex(6); // Verknüpfungen
    QVERIFY(!VxSaveScreenshot(&form, QStringLiteral("persons-person-relations")).isEmpty());
}

void ScreenshotPersonForm::personSearch()
{
    TFrmVxPersonSuchen dialog;
    dialog.PrepareAsPicker();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    CDbTable *persons = dialog.PersonTable();
    // The name is set while the table is in the query state opened by InitQuery, so PostQuery
    // searches with it; with the rows from init, Anna and Bernd Meier should be listed.
    persons->InitQuery();
    persons->FieldByName("VxPersonName").SetValue(QStringLiteral("Meier"));
    persons->PostQuery();
    QVERIFY(!VxSaveScreenshot(&dialog, QStringLiteral("persons-person-search")).isEmpty());
}

VX_APPLICATION_TEST_MAIN(ScreenshotPersonForm)
#include "scr_personform.moc"
