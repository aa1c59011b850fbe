#include "AssetsFormsFixture.h"
#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxSessionCutter.h"
#include "VxSqlTestHelpers.h"
#include "assets/forms/TFrmVxWertpapier.h"
#include "persons/forms/TFrmVxWhrg.h"

#include <QTest>
#include <QToolButton>

using namespace SecuritiesSchema;

// The securities form: controls by the type's flags, prices inside the security's transaction,
// the currency taken over from the currency form.
class TestFrmVxWertpapier : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void controlsFollowTheType();
    void pricesReadOnlyWhileBrowsing();
    void priceSavedWithTheSecurity_data() { VxTestDatabases::addRows(); }
    void priceSavedWithTheSecurity();
    void newSecurityWithPrices_data() { VxTestDatabases::addRows(); }
    void newSecurityWithPrices();
    void priceDiscardedOnCancel_data() { VxTestDatabases::addRows(); }
    void priceDiscardedOnCancel();
    void searchFillsTheForm_data() { VxTestDatabases::addRows(); }
    void searchFillsTheForm();
    void currencyFromTheCurrencyForm_data();
    void currencyFromTheCurrencyForm();
    void pricesEnteredOneAfterTheOther_data() { VxTestDatabases::addRows(); }
    void pricesEnteredOneAfterTheOther();
    void priceWithoutDateStays();
    void priceStoredWithItsLimitFollowUp_data();
    void priceStoredWithItsLimitFollowUp();

private:
    TFrmVxWertpapier *open(const QString &dbKind);
    void chooseType(int typeId);

    std::unique_ptr<AssetsFormsFixture> m_app;
    QPointer<TFrmVxWertpapier> m_form;
};

// Security 10 (an "Aktien" type in USD) shown on the form.
TFrmVxWertpapier *TestFrmVxWertpapier::open(const QString &dbKind)
{
    m_app = std::make_unique<AssetsFormsFixture>(dbKind);
    if (!m_app->addSecurity(10, QStringLiteral("Beispiel AG"), 11, AssetsFormsFixture::UsdId,
                            QStringLiteral("US0000000010")))
        qFatal("security not written");
    m_form = new TFrmVxWertpapier;
    m_form->SetRightsApplied(true);
    m_form->show();
    m_form->SecurityTable()->Reopen();
    return m_form;
}

void TestFrmVxWertpapier::cleanup()
{
    delete m_form.data();
    m_app.reset();
}

// As the user does it: pick the type's row in the box.
void TestFrmVxWertpapier::chooseType(int typeId)
{
    CDbLookupComboBox *box = m_form->cboWPArt;
    const int row = box->findText(m_form->TypeList()->Lookup(WPArtId, typeId, WPArtBez).toString(),
                                  Qt::MatchExactly);
    QVERIFY(row >= 0);
    box->setCurrentIndex(row);
    emit box->activated(row);
}

void TestFrmVxWertpapier::controlsFollowTheType()
{
    TFrmVxWertpapier *form = open(VxTestDatabases::SQLite);
    QCOMPARE(form->windowTitle(), QStringLiteral("Wertpapiere - Beispiel AG"));
    QVERIFY(!form->CanPrint());
    QVERIFY(!form->CanExport());
    // Browsing: both offered.
    QVERIFY(form->edtZinssatz->isEnabled());
    QVERIFY(form->cboAnlageregion->isEnabled());
    // Nothing changes while browsing (the form does not start editing by itself).
    form->chkKursupdate->click();
    QVERIFY(!form->chkKursupdate->isChecked());
    QCOMPARE(form->SecurityTable()->State(), CDataSetState::Browse);

    VxWertpapier *security = form->SecurityTable();
    security->Edit();
    // Shares: region, no interest rate.
    QVERIFY(!form->edtZinssatz->isEnabled());
    QVERIFY(form->cboAnlageregion->isEnabled());
    // Bonds: interest rate, no region.
    chooseType(3);
    QCOMPARE(security->GetTypeId(), 3);
    QVERIFY(form->edtZinssatz->isEnabled());
    QVERIFY(!form->cboAnlageregion->isEnabled());
    security->FieldByName(WPZinssatz).SetValue(4.5);
    // The price-update box writes 1 and 0.
    QVERIFY(!form->chkKursupdate->isChecked());
    form->chkKursupdate->click();
    QCOMPARE(security->GetPriceUpdateFlag(), 1);
    // Money-market funds: neither; saving drops the rate entered before.
    chooseType(5);
    QVERIFY(!form->edtZinssatz->isEnabled());
    QVERIFY(!form->cboAnlageregion->isEnabled());
    security->Post();
    QVERIFY(m_app->value("SELECT VxWPZinssatz FROM VxWertpapier WHERE VxWPId = 10").isNull());
    QCOMPARE(m_app->value("SELECT VxWPKursupdate FROM VxWertpapier WHERE VxWPId = 10").toInt(), 1);
    QVERIFY(form->chkKursupdate->isChecked());
    QVERIFY(form->edtZinssatz->isEnabled());
    QVERIFY(form->cboAnlageregion->isEnabled());
}

void TestFrmVxWertpapier::pricesReadOnlyWhileBrowsing()
{
    TFrmVxWertpapier *form = open(VxTestDatabases::SQLite);
    QVERIFY(form->grdWPKurs->ReadOnly());
    QVERIFY(!form->srcWPKurs->AutoEdit());
    QVERIFY_THROWS_EXCEPTION(VxAbort, form->PriceTable()->Append());
    QCOMPARE(form->PriceTable()->State(), CDataSetState::Browse);

    form->SecurityTable()->Edit();
    QVERIFY(!form->grdWPKurs->ReadOnly());
    QVERIFY(form->srcWPKurs->AutoEdit());
    form->SecurityTable()->Cancel();
    QVERIFY(form->grdWPKurs->ReadOnly());
}

void TestFrmVxWertpapier::priceSavedWithTheSecurity()
{
    QFETCH(QString, dbKind);
    TFrmVxWertpapier *form = open(dbKind);
    VxWertpapier *security = form->SecurityTable();
    VxWertpapierKurs *prices = form->PriceTable();
    security->Edit();
    prices->Append();
    QCOMPARE(prices->GetSecurityId(), 10);
    prices->SetDate(QDate(2024, 5, 2));
    prices->SetBuyPrice(Money::fromInt(123));
    // Nothing written before the security is saved; the price still being entered goes with it.
    QCOMPARE(m_app->value("SELECT COUNT(*) FROM VxWertpapierKurs").toInt(), 0);
    security->Post();

    QCOMPARE(prices->State(), CDataSetState::Browse);
    QVERIFY(!security->InTransaction());
    QCOMPARE(
        m_app->value("SELECT VxWPKursWhrgId FROM VxWertpapierKurs WHERE VxWPKursWPId = 10").toInt(),
        AssetsFormsFixture::UsdId);
    QCOMPARE(prices->FieldByName(TFrmVxWertpapier::PriceCurrencyCode).AsString(),
             QStringLiteral("USD"));
    QCOMPARE(form->grdWPKurs->model()->headerData(3, Qt::Horizontal).toString(),
             QStringLiteral("Währung"));
}

// A new security and its prices are written together, the prices in its currency.
void TestFrmVxWertpapier::newSecurityWithPrices()
{
    QFETCH(QString, dbKind);
    TFrmVxWertpapier *form = open(dbKind);
    VxWertpapier *security = form->SecurityTable();
    VxWertpapierKurs *prices = form->PriceTable();
    security->Append();
    const int id = security->GetId();
    QVERIFY(id > 0 && id != 10);
    security->SetName(QStringLiteral("Neu"));
    security->SetCurrencyId(1);
    prices->Append();
    prices->SetDate(QDate(2024, 6, 3));
    prices->SetBuyPrice(Money::fromInt(10));
    prices->Post();
    prices->Append();
    prices->SetDate(QDate(2024, 6, 4));
    prices->SetBuyPrice(Money::fromInt(11));
    security->Post();

    QCOMPARE(m_app->value("SELECT VxWPBez FROM VxWertpapier WHERE VxWPId = ?", {id}).toString(),
             QStringLiteral("Neu"));
    QCOMPARE(m_app
                 ->value("SELECT COUNT(*) FROM VxWertpapierKurs WHERE VxWPKursWPId = ? AND "
                         "VxWPKursWhrgId = 1",
                         {id})
                 .toInt(),
             2);
    QVERIFY(!security->InTransaction());
}

void TestFrmVxWertpapier::priceDiscardedOnCancel()
{
    QFETCH(QString, dbKind);
    TFrmVxWertpapier *form = open(dbKind);
    VxWertpapier *security = form->SecurityTable();
    VxWertpapierKurs *prices = form->PriceTable();
    security->Edit();
    security->SetName(QStringLiteral("Geändert"));
    prices->Append();
    prices->SetDate(QDate(2024, 5, 2));
    prices->SetBuyPrice(Money::fromInt(99));
    prices->Post();
    QCOMPARE(prices->RecordCount(), 1);
    security->Cancel();

    QCOMPARE(prices->RecordCount(), 0);
    QCOMPARE(m_app->value("SELECT COUNT(*) FROM VxWertpapierKurs").toInt(), 0);
    QCOMPARE(m_app->value("SELECT VxWPBez FROM VxWertpapier WHERE VxWPId = 10").toString(),
             QStringLiteral("Beispiel AG"));
    QVERIFY(!prices->InTransaction());
}

// The form opens empty and is filled by a search; prices stay read-only while it is entered.
void TestFrmVxWertpapier::searchFillsTheForm()
{
    QFETCH(QString, dbKind);
    m_app = std::make_unique<AssetsFormsFixture>(dbKind);
    QVERIFY(m_app->addSecurity(10, QStringLiteral("Beispiel AG"), 11, 1));
    QVERIFY(m_app->addSecurity(11, QStringLiteral("Andere AG"), 11, 1));
    m_form = new TFrmVxWertpapier;
    m_form->SetRightsApplied(true);
    m_form->show();
    VxWertpapier *security = m_form->SecurityTable();
    QVERIFY(security->IsEmpty());
    security->InitQuery();
    QVERIFY(m_form->grdWPKurs->ReadOnly());
    QVERIFY(!security->InTransaction());
    security->FieldByName(WPWKN).SetValue(QStringLiteral("W11"));
    security->PostQuery();
    QCOMPARE(security->RecordCount(), 1);
    QCOMPARE(security->GetName(), QStringLiteral("Andere AG"));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Wertpapiere - Andere AG"));
}

void TestFrmVxWertpapier::currencyFromTheCurrencyForm_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("currency");
    QTest::newRow("accepted while edited") << true << 1 << 1;
    QTest::newRow("closed without accepting") << true << 0 << AssetsFormsFixture::UsdId;
    QTest::newRow("accepted while browsing") << false << 1 << AssetsFormsFixture::UsdId;
}

// The form opens on the security's currency only; the user searches another there (the
// currency form's own search) and accepts it.
void TestFrmVxWertpapier::currencyFromTheCurrencyForm()
{
    QFETCH(bool, editing);
    QFETCH(int, reason);
    QFETCH(int, currency);
    TFrmVxWertpapier *form = open(VxTestDatabases::SQLite);
    VxWertpapier *security = form->SecurityTable();
    if (editing)
        security->Edit();
    form->cmdWhrgSuche->click();
    auto *currencyForm = qobject_cast<TFrmVxWhrg *>(form->CurrencyForm());
    QVERIFY(currencyForm);
    QCOMPARE(currencyForm->CallerForm(), form);
    VxWhrg *currencies = currencyForm->CurrencyTable();
    QCOMPARE(currencies->RecordCount(), 1);
    QCOMPARE(currencies->GetCode(), QStringLiteral("USD"));
    // A second click keeps the one form.
    form->cmdWhrgSuche->click();
    QCOMPARE(form->CurrencyForm(), currencyForm);

    currencies->Stmt()->ClearConditions(false);
    currencies->Reopen();
    QVERIFY(currencies->Locate(CurrencySchema::WhrgKuerzel, QStringLiteral("EUR")));
    form->CloseChildForm(currencyForm, reason);
    QVERIFY(!form->CurrencyForm());
    QCOMPARE(security->GetCurrencyId(), currency);
    if (editing)
        QCOMPARE(form->cboWhrg->currentText(),
                 currency == 1 ? QStringLiteral("EUR") : QStringLiteral("USD"));
}

// Prices typed one after the other into the grid of the security being edited: each row left
// is kept in the security's edit, and Ctrl+S stores the security with all of them.
void TestFrmVxWertpapier::pricesEnteredOneAfterTheOther()
{
    QFETCH(QString, dbKind);
    TFrmVxWertpapier *form = open(dbKind);
    VxStartEditing(form, form->srcWP);
    VxRetype(form->edtBez, QStringLiteral("Beispiel SE"));

    const QStringList dates{"03.06.2024", "04.06.2024", "05.06.2024"};
    const QStringList buy{"100,5", "101", "102,25"};
    CDbGrid *grid = form->grdWPKurs;
    VxEnterDetailRows(
        grid,
        [&](int n) {
            VxTypeIntoCell(grid, 0, dates[n]);
            VxTypeIntoCell(grid, 1, buy[n]);
        },
        [this] { return m_app->value("SELECT COUNT(*) FROM VxWertpapierKurs").toInt(); });
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(m_app->value("SELECT VxWPBez FROM VxWertpapier WHERE VxWPId = 10").toString(),
             QStringLiteral("Beispiel SE"));
    QCOMPARE(m_app
                 ->value("SELECT COUNT(*) FROM VxWertpapierKurs WHERE VxWPKursWPId = 10 AND "
                         "VxWPKursWhrgId = ? AND VxWPKursAnkauf IN (100.5, 101, 102.25)",
                         {AssetsFormsFixture::UsdId})
                 .toInt(),
             3);
    QVERIFY(!form->SecurityTable()->IsEditing());
    QVERIFY(grid->ReadOnly());
    QCOMPARE(VxSortedColumnTexts(grid, 0), dates);
}

void TestFrmVxWertpapier::priceWithoutDateStays()
{
    TFrmVxWertpapier *form = open(VxTestDatabases::SQLite);
    VxStartEditing(form, form->srcWP);
    CDbGrid *grid = form->grdWPKurs;
    VxRefusedDetailRowStays(
        grid, [grid] { VxTypeIntoCell(grid, 1, QStringLiteral("99")); },
        QStringLiteral("Das Feld 'Datum' muss einen Wert haben."));
    QCOMPARE(m_app->value("SELECT COUNT(*) FROM VxWertpapierKurs").toInt(), 0);
}

void TestFrmVxWertpapier::priceStoredWithItsLimitFollowUp_data()
{
    QTest::addColumn<bool>("atCommit"); // the COMMIT never arrives; else the program is gone
                                        // right after it
    if (!VxTestDatabases::mariaDbAvailable())
        QSKIP("no MariaDB server");
    QTest::newRow("session gone right after the COMMIT") << false;
    QTest::newRow("session gone at the COMMIT") << true;
}

// A price below a watched holding's lower limit, entered into the security's grid: the price and
// its follow-up are one unit. Ended right after the COMMIT, with no further statement reaching
// the server (as when the program is killed there), the database holds both; ended at the
// COMMIT, neither, and the next "Speichern" stores both once.
void TestFrmVxWertpapier::priceStoredWithItsLimitFollowUp()
{
    QFETCH(bool, atCommit);
    VxSessionCutter cutter;
    VxScopedEnv env;
    cutter.connectTestsHere(env);
    TFrmVxWertpapier *form = open(VxTestDatabases::MariaDB);
    QVERIFY(m_app->exec(
        {"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonMitarbId) VALUES (1, 'Schulz', "
         "7)",
         "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoNr, "
         "VxPersKtoFremd) VALUES (100, 1, 2, 'D-100', 0)",
         "INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, VxPersWPWPId, "
         "VxPersWPGenUmsaetze, VxPersWPKursgrenzen, VxPersWPKursuntergrenze, "
         "VxPersWPKursobergrenze) VALUES (101, 100, 10, 0, 1, 90, 120)"}));
    // As another adviser reads it: the program's own session is the one lost.
    QSqlDatabase other = m_app->testDb().openSecondConnection(QStringLiteral("other"));
    const auto stored = [&other] {
        return std::pair{
            VxQueryValue(other, "SELECT COUNT(*) FROM VxWertpapierKurs").toInt(),
            VxQueryValue(other, "SELECT COUNT(*) FROM VxBenutzerWVL WHERE VxBenutzerWVLArtId = 7 "
                                "AND VxBenutzerWVLBetId = 101")
                .toInt()};
    };

    VxStartEditing(form, form->srcWP);
    CDbGrid *grid = form->grdWPKurs;
    grid->setFocus();
    VxDetailRowKey(Qt::Key_N, Qt::ControlModifier);
    VxTypeIntoCell(grid, 0, QStringLiteral("03.06.2024"));
    VxTypeIntoCell(grid, 1, QStringLiteral("80"));

    // The unit's COMMIT, not that of a number drawn before it.
    cutter.onlyAfter("INSERT INTO VxWertpapierKurs");
    if (atCommit) {
        cutter.cutAt("COMMIT");
    } else {
        cutter.cutAfter("COMMIT");
        cutter.refuseSessions(true);
    }
    {
        // Stored, a lost read after it is only logged; not stored, the user is told so.
        VxMessageBoxAnswer ok(QMessageBox::Ok);
        VxDetailRowKey(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(atCommit ? ok.shown() : !form->SecurityTable()->IsEditing());
    }
    if (atCommit)
        QCOMPARE(cutter.cuts(), 1);
    cutter.refuseSessions(false);
    QCOMPARE(stored(), atCommit ? std::pair(0, 0) : std::pair(1, 1));
    if (!atCommit)
        return;

    // Not stored, the input kept: the next "Speichern" writes the price and its follow-up.
    VxMessageBoxAnswer none(QMessageBox::Ok);
    QWidget bar;
    CDbToolButton save(cDbPost, form->srcWP, &bar);
    QTest::mouseClick(&save, Qt::LeftButton);
    QTRY_VERIFY(!form->SecurityTable()->IsEditing());
    QCOMPARE(none.texts(), QStringList());
    QCOMPARE(stored(), std::pair(1, 1));
}

VX_APPLICATION_TEST_MAIN(TestFrmVxWertpapier)
#include "tst_tfrmvxwertpapier.moc"
