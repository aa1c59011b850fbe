#pragma once

// The fixture of the tests of transactions typed into the grids of the contract forms as the
// adviser enters them one after the other: bank deposits, building-society contracts, a
// holding's transactions in "Wertpapierdetails" and a loan's payment plan. The form opened on a
// contract with its stored transactions, the rows typed, and what is stored and shown.
//
//   class TestX : public QObject, private TransactionRowsFixture
//   {
//       Q_OBJECT
//   private slots:
//       void cleanup() { closeForms(); }
//       ...
//   };

#include "CDbEdit.h"
#include "CDbGrid.h"
#include "Clock.h"
#include "KindFormsTestKit.h"
#include "VxDetailRowSteps.h"
#include "VxFormFixture.h"
#include "VxMessageBoxSteps.h"
#include "assets/VxPersWertpapiere.h"
#include "assets/forms/CMasterDetailView.h"
#include "assets/forms/TFrmVxPersBSV.h"
#include "assets/forms/TFrmVxPersBankanlage.h"
#include "assets/forms/TFrmVxPersKredit.h"
#include "assets/forms/TFrmVxPersWertpapier.h"
#include "assets/forms/TFrmVxPersWertpapierDtl.h"

#include <QSet>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <memory>

// The contract forms whose transactions are typed into a grid of the record being edited.
enum class TxnForm { Deposit, BuildingSociety, Holding, LoanPlan };

// Where a form keeps its transactions and how the adviser types one.
struct TxnShape
{
    QString caption; // of the window the grid is in
    QString table, owner, date, amount;
    QString running; // the running balance (units for a holding)
    int amountColumn = 0;
    int unitsColumn = -1; // a holding's units
    int kindColumn = -1;  // the kind, chosen from the cell's list
    QString kind;
    bool newestFirst = true;
};

inline TxnShape shapeOf(TxnForm form)
{
    const QString payment = QStringLiteral("Einzahlung / Kauf");
    switch (form) {
    case TxnForm::Deposit:
        return {.caption = QStringLiteral("Bankanlagen"),
                .table = QStringLiteral("VxPersBankanlageUmsatz"),
                .owner = QStringLiteral("VxPersBankAnlUmsatzAnlId = 1"),
                .date = QStringLiteral("VxPersBankAnlUmsatzDatum"),
                .amount = QStringLiteral("VxPersBankAnlUmsatzBetrag"),
                .running = QStringLiteral("VxPersBankAnlUmsatzStand"),
                .amountColumn = 2,
                .kindColumn = 1,
                .kind = payment};
    case TxnForm::BuildingSociety:
        return {.caption = QStringLiteral("Bausparverträge"),
                .table = QStringLiteral("VxPersBSVUmsatz"),
                .owner = QStringLiteral("VxPersBSVUmsatzBSVId = 1"),
                .date = QStringLiteral("VxPersBSVUmsatzDatum"),
                .amount = QStringLiteral("VxPersBSVUmsatzBetrag"),
                .running = QStringLiteral("VxPersBSVUmsatzStand"),
                .amountColumn = 2,
                .kindColumn = 1,
                .kind = payment};
    case TxnForm::Holding:
        return {.caption = QStringLiteral("Wertpapierdetails"),
                .table = QStringLiteral("VxPersWertpapierUmsatz"),
                .owner = QStringLiteral("VxPersWPUmsatzPersWPId = 1"),
                .date = QStringLiteral("VxPersWPUmsatzDatum"),
                .amount = QStringLiteral("VxPersWPUmsatzBetrag"),
                .running = QStringLiteral("VxPersWPUmsatzAnteileNeu"),
                .amountColumn = 3,
                .unitsColumn = 2,
                .kindColumn = 1,
                .kind = payment};
    case TxnForm::LoanPlan:
        // The payment plan stands oldest first.
        return {.caption = QStringLiteral("Kredite, Zahlungsplan"),
                .table = QStringLiteral("VxPersKreditUmsatz"),
                .owner = QStringLiteral("VxPersKrUmsatzKrId = 1"),
                .date = QStringLiteral("VxPersKrUmsatzDatum"),
                .amount = QStringLiteral("VxPersKrUmsatzRate"),
                .running = QStringLiteral("VxPersKrUmsatzRest"),
                .amountColumn = 1,
                .kind = QString(),
                .newestFirst = false};
    }
    return {};
}

Q_DECLARE_METATYPE(TxnForm)

// One row per database and form, named "<database>: <window>".
inline void addFormRows(const QList<TxnForm> &forms)
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<TxnForm>("kind");
    for (const QString &db : VxTestDatabases::availableKinds())
        for (const TxnForm form : forms)
            QTest::newRow(qPrintable(db + QStringLiteral(": ") + shapeOf(form).caption))
                << db << form;
}

class TransactionRowsFixture
{
protected:
    // The windows closed and the fixture ended.
    void closeForms();

    // The form of the kind on person 1's contract with two stored transactions (1 May and
    // 1 June 2026), or without `transactions` none, and the rows of `moreRows` (with
    // `secondContract` a deposit or building-society contract 2 of the person on account 102,
    // without rows, is stored before them), with `edit` its record in edit state ("Ändern"; for a
    // holding "Unterdepot ändern", which opens "Wertpapierdetails", else "Unterdepot anzeigen").
    // The grid of the transactions and a field of the record beside it.
    void open(TxnForm kind, const QString &dbKind, bool edit = true,
              const QStringList &moreRows = {}, bool transactions = true,
              bool secondContract = false);
    // The stored transactions of the contract by date: "date amount".
    QStringList stored(const TxnShape &shape) const;
    // The same with the running balance (units): "date amount balance", "-" for Null.
    QStringList storedBalances(const TxnShape &shape) const;
    // The contract's balance as the list of the person's contracts shows it.
    QString listedBalance(TxnForm kind) const;
    // The same in the overview's cell of the current contract, and in the contract's own field.
    QString overviewBalance(TxnForm kind) const;
    QString contractBalance(TxnForm kind) const;
    // The statements that give the deposit's or building-society contract's stored rows the
    // balances worked out for them (500,00 and 700,00), and more of its rows ("date, amount,
    // balance" as SQL values, keys from 23).
    static QStringList accountRows(TxnForm kind, const QStringList &more = {});
    // The dates the grid shows, top to bottom.
    QStringList shownDates() const;
    void typeRow(const TxnShape &shape, const QString &date, const QString &units,
                 const QString &amount);
    // Empties the cell of the grid's current row in the column as the user does: F2 opens its
    // editor with the text, which is selected and deleted.
    void clearCell(int column);
    // The row of the grid showing the date, clicked in the column.
    void clickRowOf(const QString &date, int column);
    void save();
    // The depot form's cell of the column with the caption: the first depot's (level 0) or its
    // first holding's (level 1).
    QString depotCell(int level, const QString &caption) const;

    std::unique_ptr<KindFormsFixture> m_app;
    std::unique_ptr<CFixedClock> m_clock;
    QPointer<TFrmVxMain> m_main;
    QPointer<TFrmBase> m_form;
    QPointer<TFrmBase> m_editing; // the window the record is edited in
    CDbGrid *m_grid = nullptr;
    QWidget *m_otherField = nullptr;
};

inline void TransactionRowsFixture::closeForms()
{
    delete m_main.data();
    delete m_form.data();
    m_app.reset();
    m_clock.reset();
    m_grid = nullptr;
    m_otherField = nullptr;
}

inline void TransactionRowsFixture::open(TxnForm kind, const QString &dbKind, bool edit,
                                         const QStringList &moreRows, bool transactions,
                                         bool secondContract)
{
    m_app = std::make_unique<KindFormsFixture>(dbKind);
    RegisterPersSecuritiesTableClasses();
    m_clock = std::make_unique<CFixedClock>(QDate(2026, 12, 1));
    const auto rows = [this](const QStringList &statements) { return m_app->exec(statements); };
    QString formClass;
    bool written = false;
    switch (kind) {
    case TxnForm::Deposit:
        formClass = TFrmVxPersBankanlage::FormClass;
        written =
            m_app->addDeposit(101, 1, 1, QStringLiteral("2030-06-30")) &&
            (!transactions || (m_app->addDepositRow(21, 1, QStringLiteral("2026-05-01"), "500") &&
                               m_app->addDepositRow(22, 1, QStringLiteral("2026-06-01"), "200")));
        break;
    case TxnForm::BuildingSociety:
        formClass = TFrmVxPersBSV::FormClass;
        written = m_app->addBSV(101, 1, 1, QStringLiteral("2030-06-30")) &&
                  (!transactions ||
                   rows({"INSERT INTO VxPersBSVUmsatz (VxPersBSVUmsatzId, VxPersBSVUmsatzBSVId, "
                         "VxPersBSVUmsatzDatum, VxPersBSVUmsatzBez, VxPersBSVUmsatzBetrag, "
                         "VxPersBSVUmsatzStand, VxPersBSVUmsatzIstSpar, VxPersBSVUmsatzIstZins, "
                         "VxPersBSVUmsatzBenutzerDef) VALUES (21, 1, '2026-05-01', 5, 500, 500, "
                         "0, 0, 1), (22, 1, '2026-06-01', 5, 200, 700, 0, 0, 1)"}));
        break;
    case TxnForm::Holding:
        formClass = TFrmVxPersWertpapier::FormClass;
        written = rows(
            {"INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPWKN, VxWPWhrgId, "
             "VxWPAusgabeaufschlag, VxWPKursupdate) VALUES (10, 'Euro-Fonds', 'EF0010', 1, 0, 0)",
             "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoNr, "
             "VxPersKtoFremd) VALUES (100, 1, 2, 'D-100', 0)",
             "INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, VxPersWPWPId, "
             "VxPersWPGenUmsaetze, VxPersWPKursgrenzen) VALUES (1, 100, 10, 0, 0)"});
        written =
            written &&
            (!transactions ||
             rows({"INSERT INTO VxPersWertpapierUmsatz (VxPersWPUmsatzId, VxPersWPUmsatzPersWPId, "
                   "VxPersWPUmsatzDatum, VxPersWPUmsatzBez, VxPersWPUmsatzAnteile, "
                   "VxPersWPUmsatzBetrag, VxPersWPUmsatzAnteileNeu, VxPersWPUmsatzBetragNeu, "
                   "VxPersWPUmsatzSparrate, VxPersWPUmsatzBenutzerDef, VxPersWPUmsatzImportiert) "
                   "VALUES (21, 1, '2026-05-01', 5, 5, 500, 5, 500, 0, 1, 0), "
                   "(22, 1, '2026-06-01', 5, 2, 200, 7, 700, 0, 1, 0)"}));
        break;
    case TxnForm::LoanPlan:
        formClass = TFrmVxPersKredit::FormClass;
        written = m_app->addLoan(101, 1, 1, QStringLiteral("Baukredit")) &&
                  (!transactions ||
                   rows({"INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, VxPersKrUmsatzKrId, "
                         "VxPersKrUmsatzDatum, VxPersKrUmsatzRate, VxPersKrUmsatzZins, "
                         "VxPersKrUmsatzTilgung, VxPersKrUmsatzSoTi, VxPersKrUmsatzRest, "
                         "VxPersKrUmsatzStErg) VALUES (21, 1, '2026-05-01', 500, 0, 500, 0, "
                         "99500, 0), (22, 1, '2026-06-01', 200, 0, 200, 0, 99300, 0)"}));
        break;
    }
    QVERIFY(written);
    if (secondContract)
        QVERIFY(kind == TxnForm::Deposit
                    ? m_app->addDeposit(102, 2, 1, QStringLiteral("2031-12-31"))
                    : m_app->addBSV(102, 2, 1, QStringLiteral("2031-12-31")));
    QVERIFY(moreRows.isEmpty() || rows(moreRows));
    m_main = new TFrmVxMain;
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    m_main->show();
    auto *form = qobject_cast<TFrmVxPersAssetBasis *>(m_main->CreateChildByClassName(formClass));
    QVERIFY(form);
    m_form = form;
    form->SetRightsApplied(true);
    form->ShowForm();
    form->ShowPersonContracts(1);
    // The contracts of the person as the container opens them.
    auto *contracts = qobject_cast<CDbTable *>(form->CurrentSource()->DataSet());
    QVERIFY(contracts);
    contracts->Reopen();
    QVERIFY(!contracts->IsEmpty());
    m_main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_main));
    m_editing = form;
    switch (kind) {
    case TxnForm::Deposit: {
        auto *deposits = static_cast<TFrmVxPersBankanlage *>(form);
        m_grid = deposits->grdUmsatz;
        m_otherField = deposits->txtZielsumme;
        break;
    }
    case TxnForm::BuildingSociety: {
        auto *contracts = static_cast<TFrmVxPersBSV *>(form);
        m_grid = contracts->grdUmsatz;
        m_otherField = contracts->txtSumme;
        break;
    }
    case TxnForm::Holding: {
        auto *depots = static_cast<TFrmVxPersWertpapier *>(form);
        depots->grdVxPersWPData->FocusRow(1, 0);
        QTest::mouseClick(edit ? static_cast<QAbstractButton *>(depots->tbtnWPEdit)
                               : depots->tbtnWPAufruf,
                          Qt::LeftButton);
        TFrmVxPersWertpapierDtl *details = depots->DetailsForm();
        QVERIFY(details);
        details->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(details));
        m_editing = details;
        m_grid = details->grdUmsatz;
        m_otherField = details->edtSparbetrag;
        QCOMPARE(details->srcPersWP->DataSet()->IsEditing(), edit);
        return;
    }
    case TxnForm::LoanPlan: {
        auto *loans = static_cast<TFrmVxPersKredit *>(form);
        QTabWidget *pages = form->OverviewPageControl();
        if (pages)
            pages->setCurrentIndex(pages->count() - 1);
        loans->pgPersKreditZhlgDaten->setCurrentWidget(loans->grdPersKreditUmsatz->parentWidget());
        m_grid = loans->grdPersKreditUmsatz;
        m_otherField = loans->txtPersKreditBerater;
        break;
    }
    }
    if (!edit)
        return;
    QTest::mouseClick(m_main->tbtnEdit, Qt::LeftButton);
    QVERIFY(form->CurrentSource()->DataSet()->IsEditing());
}

inline QStringList TransactionRowsFixture::stored(const TxnShape &shape) const
{
    QStringList rows;
    QSqlQuery query(m_app->db());
    query.exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 ORDER BY %1")
                   .arg(shape.date, shape.amount, shape.table, shape.owner));
    while (query.next())
        rows << query.value(0).toDate().toString(Qt::ISODate) + u' ' +
                    Var::toMoney(query.value(1)).toString(2);
    return rows;
}

inline QStringList TransactionRowsFixture::storedBalances(const TxnShape &shape) const
{
    QStringList rows;
    QSqlQuery query(m_app->db());
    query.exec(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 ORDER BY %1")
                   .arg(shape.date, shape.amount, shape.running, shape.table, shape.owner));
    const auto money = [&query](int column) {
        return query.value(column).isNull() ? QStringLiteral("-")
                                            : Var::toMoney(query.value(column)).toString();
    };
    while (query.next())
        rows << query.value(0).toDate().toString(Qt::ISODate) + u' ' + money(1) + u' ' + money(2);
    return rows;
}

inline QString TransactionRowsFixture::listedBalance(TxnForm kind) const
{
    const auto *form = qobject_cast<TFrmVxPersAssetBasis *>(m_form.data());
    if (!form || !form->CurrentSource() || !form->CurrentSource()->DataSet())
        return QStringLiteral("<no contracts>");
    return form->CurrentSource()
        ->DataSet()
        ->FieldByName(kind == TxnForm::Deposit ? QStringLiteral("VxPersBaAktStand")
                                               : QStringLiteral("VxPersBSVAktStand"))
        .DisplayText();
}

inline QString TransactionRowsFixture::overviewBalance(TxnForm kind) const
{
    const auto *form = qobject_cast<TFrmVxPersAssetBasis *>(m_form.data());
    CDbGrid *grid = form ? form->OverviewGrid() : nullptr;
    if (!grid)
        return QStringLiteral("<no overview>");
    const QString field = kind == TxnForm::Deposit ? QStringLiteral("VxPersBaAktStand")
                                                   : QStringLiteral("VxPersBSVAktStand");
    for (int column = 0; column < grid->ColumnCount(); ++column)
        if (grid->ColumnFieldName(column).compare(field, Qt::CaseInsensitive) == 0)
            return grid->model()->index(grid->DataSet()->RecNo() - 1, column).data().toString();
    return QStringLiteral("<no column>");
}

inline QString TransactionRowsFixture::contractBalance(TxnForm kind) const
{
    const auto *form = qobject_cast<TFrmVxPersKtoAnlage *>(m_form.data());
    if (!form || !form->ContractTable())
        return QStringLiteral("<no contract>");
    return form->ContractTable()
        ->FieldByName(kind == TxnForm::Deposit ? QStringLiteral("VxPersBaAktStand")
                                               : QStringLiteral("VxPersBSVAktStand"))
        .DisplayText();
}

inline QStringList TransactionRowsFixture::accountRows(TxnForm kind, const QStringList &more)
{
    // The deposit's rows are written with their amounts as balances.
    QStringList statements;
    if (kind == TxnForm::Deposit)
        statements << QStringLiteral("UPDATE VxPersBankanlageUmsatz SET "
                                     "VxPersBankAnlUmsatzStand = 700 WHERE "
                                     "VxPersBankAnlUmsatzId = 22");
    int id = 23;
    for (const QString &values : more)
        statements << (kind == TxnForm::Deposit
                           ? QStringLiteral("INSERT INTO VxPersBankanlageUmsatz "
                                            "(VxPersBankAnlUmsatzId, VxPersBankAnlUmsatzAnlId, "
                                            "VxPersBankAnlUmsatzDatum, VxPersBankAnlUmsatzBetrag, "
                                            "VxPersBankAnlUmsatzStand, VxPersBankAnlUmsatzBez, "
                                            "VxPersBankAnlUmsatzBenutzerDef) VALUES (%1, 1, %2, "
                                            "2, 1)")
                           : QStringLiteral("INSERT INTO VxPersBSVUmsatz (VxPersBSVUmsatzId, "
                                            "VxPersBSVUmsatzBSVId, VxPersBSVUmsatzDatum, "
                                            "VxPersBSVUmsatzBetrag, VxPersBSVUmsatzStand, "
                                            "VxPersBSVUmsatzBez, VxPersBSVUmsatzIstSpar, "
                                            "VxPersBSVUmsatzIstZins, VxPersBSVUmsatzBenutzerDef) "
                                            "VALUES (%1, 1, %2, 5, 0, 0, 1)"))
                          .arg(id++)
                          .arg(values);
    return statements;
}

inline QStringList TransactionRowsFixture::shownDates() const
{
    QStringList dates;
    for (int row = 0; row < m_grid->model()->rowCount(); ++row)
        dates << m_grid->model()->index(row, 0).data().toString();
    return dates;
}

inline void TransactionRowsFixture::typeRow(const TxnShape &shape, const QString &date,
                                            const QString &units, const QString &amount)
{
    VxTypeIntoCell(m_grid, 0, date);
    if (shape.kindColumn >= 0)
        VxChooseInCell(m_grid, shape.kindColumn, shape.kind);
    if (shape.unitsColumn >= 0)
        VxTypeIntoCell(m_grid, shape.unitsColumn, units);
    VxTypeIntoCell(m_grid, shape.amountColumn, amount);
}

inline void TransactionRowsFixture::clearCell(int column)
{
    VxClickGridCell(m_grid, m_grid->currentIndex().row(), column);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != m_grid);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
}

inline void TransactionRowsFixture::clickRowOf(const QString &date, int column)
{
    const int row = shownDates().indexOf(date);
    QVERIFY2(row >= 0, qPrintable(date));
    VxClickGridCell(m_grid, row, column);
}

inline void TransactionRowsFixture::save()
{
    QTest::mouseClick(m_main->tbtnPost, Qt::LeftButton);
}

inline QString TransactionRowsFixture::depotCell(int level, const QString &caption) const
{
    auto *depots = qobject_cast<TFrmVxPersWertpapier *>(m_form.data());
    CMasterDetailModel *model = depots ? depots->grdVxPersWPData->Model() : nullptr;
    if (!model)
        return QStringLiteral("<no depot form>");
    const QList<CMasterViewColumn> &columns = model->Columns(level);
    int column = -1;
    for (int c = 0; c < columns.size(); ++c)
        if (columns.at(c).caption == caption)
            column = c;
    QModelIndex row = model->index(0, column);
    if (level == 1) {
        const QModelIndex depot = model->index(0, 0);
        for (int r = 0; r < model->rowCount(depot) && !row.parent().isValid(); ++r)
            if (!model->IsHeading(model->index(r, 0, depot)))
                row = model->index(r, column, depot);
    }
    return row.data().toString();
}
