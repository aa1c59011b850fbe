#include "AssetsFormsFixture.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbToolButton.h"
#include "CFormRegistry.h"
#include "Clock.h"
#include "FakeWebBrowser.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxFormFixture.h"
#include "VxModalDriver.h"
#include "VxSettle.h"
#include "assets/VxPersWertpapierUmsatz.h"
#include "assets/VxPersWertpapiere.h"
#include "assets/forms/CMasterDetailView.h"
#include "assets/forms/TFrmVxPersFinanzanlagen.h"
#include "assets/forms/TFrmVxPersWertpapier.h"
#include "assets/forms/TFrmVxPersWertpapierDtl.h"
#include "assets/forms/TFrmVxWPChart.h"
#include "assets/forms/TFrmVxWertpapier.h"
#include "integration/VxSstNFOFondsMgr.h"
#include "persons/forms/TFrmVxBankSuche.h"
#include "print/CPrintDocument.h"
#include "print/CPrintRunner.h"
#include "support/AppFolders.h"

#include <QDomDocument>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace SecuritiesSchema;

namespace {

// Two documents are the same when their element trees are (names, texts, order).
QString canonical(const QString &xml)
{
    QDomDocument doc;
    if (!doc.setContent(xml))
        return QStringLiteral("<unparsable>") + xml;
    return doc.toString(1);
}

QString readGolden(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The golden files keep the document's own declaration (ISO-8859-1).
    QDomDocument doc;
    if (!doc.setContent(file.readAll()))
        return QString();
    return doc.toString(1);
}

// The cells of the tree, those of collapsed branches included, narrower than their values
// (drawn elided), beside the first column (whose room depends on the indentation).
QStringList cutCells(QTreeView *tree)
{
    QStringList cut;
    QAbstractItemModel *model = tree->model();
    QStyleOptionViewItem option;
    option.initFrom(tree);
    const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            for (int c = 1; c < model->columnCount(); ++c) {
                const QModelIndex cell = model->index(r, c, parent);
                const int need = tree->itemDelegateForIndex(cell)->sizeHint(option, cell).width();
                if (!tree->isColumnHidden(c) && tree->columnWidth(c) < need)
                    cut << QStringLiteral("%1: %2 < %3")
                               .arg(cell.data().toString())
                               .arg(tree->columnWidth(c))
                               .arg(need);
            }
            walk(model->index(r, 0, parent));
        }
    };
    walk(QModelIndex());
    return cut;
}

} // namespace

// The depot form and its holding-details form over a small depot fixture: rights by the
// focused level, the details form as the one place holdings change, picks, the calculated
// prices and totals, and the depot print.
class TestFrmVxPersWertpapier : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void rightsFollowTheFocus_data();
    void rightsFollowTheFocus();
    void holdingsOfAllDepotsInOneRead_data() { VxTestDatabases::addRows(); }
    void holdingsOfAllDepotsInOneRead();
    void holdingsStandUnderTheirOwnHeadings();
    void opensInTheContainerForItsPerson();
    void bankFromTheBankSearch();
    void editRunsInTheDetailsForm_data() { VxTestDatabases::addRows(); }
    void editRunsInTheDetailsForm();
    void newHoldingThroughTheDetailsForm_data() { VxTestDatabases::addRows(); }
    void newHoldingThroughTheDetailsForm();
    void importedHoldingDeletedComesBackOnce_data() { VxTestDatabases::addRows(); }
    void importedHoldingDeletedComesBackOnce();
    void cancelDiscardsNewTransactions();
    void newTransactionSortedToTheTop_data() { VxTestDatabases::addRows(); }
    void newTransactionSortedToTheTop();
    void closingTheDepotFormClosesTheDetailsFirst_data();
    void closingTheDepotFormClosesTheDetailsFirst();
    void securityPick_data();
    void securityPick();
    void secondSearchReusesTheSecuritiesForm();
    void endOnlyForTypesWithTerm();
    void chartShowsTheHoldingsSecurity();
    void pricesUpToToday();
    void holdingsValuedOnTheProgramsDay_data() { VxTestDatabases::addRows(); }
    void holdingsValuedOnTheProgramsDay();
    void depotTotalsFollowChanges();
    void holdingEnteredInTheFormsIsValued_data() { VxTestDatabases::addRows(); }
    void holdingEnteredInTheFormsIsValued();
    void printDocument_data();
    void printDocument();
    void printEmptyWhileEditing();
    void printedThroughFop();

private:
    TFrmVxPersWertpapier *open(const QString &dbKind, int rights = AuthRight::All);
    void focusDepot(int depotId);
    void focusHolding(int holdingId);
    TFrmVxPersWertpapierDtl *openDetailsOn(int holdingId);

    std::unique_ptr<AssetsFormsFixture> m_app;
    std::unique_ptr<CFixedClock> m_clock;
    QPointer<TFrmVxPersWertpapier> m_form;
    QList<QUrl> m_opened;
};

void TestFrmVxPersWertpapier::initTestCase()
{
    CPrintDocument::SetLogoProvider({});
    // The style sheets are copied into the build folder's print folder.
    SetInstallRootOverride(QDir(QCoreApplication::applicationDirPath()).filePath("../../.."));
    CPrintRunner::SetOpener([this](const QUrl &url, const CPrintRunner::Shown &shown) {
        m_opened << url;
        shown(true);
    });
}

void TestFrmVxPersWertpapier::cleanup()
{
    delete m_form.data();
    // The forms opened from the depot form are windows of their own.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TFrmBase *>(w))
            windows << w;
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    m_app.reset();
    m_clock.reset();
    m_opened.clear();
    TFrmVxWPChart::SetBrowserFactory({});
}

// Today is 1 June 2024. EUR (1) is the index currency, USD (2) is worth 0.8 EUR.
// Securities: 10 "Euro-Fonds" (shares funds, no term, EUR, load 5 %), prices 20/19 on
// 1 January and 21/20 on 31 May; 11 "Dollar-Anleihe" (bonds, with term, USD,
// load 2 %), 110/100 on 1 January.
// Persons 1 "Anders, Anna" and 2 "Brandt, Bernd". Depots: 100 of person 1 at the Sparkasse,
// opened 15 March 2020, a two-line remark; 101 of person 1, no bank, no opening date, no
// holdings; 200 of person 2. Holdings: 1 (100, security 10, 50 a month), 2 (100, security 11),
// 3 (200, security 10).
TFrmVxPersWertpapier *TestFrmVxPersWertpapier::open(const QString &dbKind, int rights)
{
    m_app = std::make_unique<AssetsFormsFixture>(dbKind, rights);
    RegisterPersSecuritiesTableClasses();
    m_clock = std::make_unique<CFixedClock>(QDate(2024, 6, 1));
    const bool written = m_app->exec({
        "INSERT INTO VxWhrgKurs VALUES (1, 2, '2024-01-01', 0.8)",
        "INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES (5, '10010010', "
        "'Sparkasse')",
        "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
        "(1, 'Anders', 'Anna')",
        "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
        "(2, 'Brandt', 'Bernd')",
        "INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPWKN, VxWPArtId, VxWPWhrgId, "
        "VxWPAusgabeaufschlag, VxWPKursupdate) VALUES (10, 'Euro-Fonds', 'EF0010', 1, 1, 5, 0)",
        "INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPWKN, VxWPArtId, VxWPWhrgId, "
        "VxWPAusgabeaufschlag, VxWPKursupdate) VALUES (11, 'Dollar-Anleihe', 'DA0011', 3, 2, 2, "
        "0)",
        "INSERT INTO VxWertpapierKurs VALUES (1, 10, '2024-01-01', 20, 19, NULL)",
        "INSERT INTO VxWertpapierKurs VALUES (2, 10, '2024-05-31', 21, 20, NULL)",
        "INSERT INTO VxWertpapierKurs VALUES (4, 11, '2024-01-01', 110, 100, NULL)",
        "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoBLZ, "
        "VxPersKtoNr, VxPersKtoEroeffnung, VxPersKtoFremd, VxPersKtoBmrkg) VALUES (100, 1, 2, 5, "
        "'D-100', '2020-03-15', 0, 'Erste Zeile\r\nZweite Zeile')",
        "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoNr, "
        "VxPersKtoFremd) VALUES (101, 1, 2, 'D-101', 1)",
        "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoNr, "
        "VxPersKtoFremd) VALUES (200, 2, 2, 'D-200', 0)",
        "INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, VxPersWPWPId, "
        "VxPersWPAusgabeaufschlag, VxPersWPGenUmsaetze, VxPersWPKursgrenzen, VxPersWPSparbetrag, "
        "VxPersWPSparIntervall) VALUES (1, 100, 10, 3, 0, 0, 50, 2)",
        "INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, VxPersWPWPId, "
        "VxPersWPGenUmsaetze, VxPersWPKursgrenzen) VALUES (2, 100, 11, 0, 0)",
        "INSERT INTO VxPersWertpapier (VxPersWPId, VxPersWPKtoId, VxPersWPWPId, "
        "VxPersWPGenUmsaetze, VxPersWPKursgrenzen) VALUES (3, 200, 10, 0, 0)",
        "INSERT INTO VxPersWertpapierUmsatz (VxPersWPUmsatzId, VxPersWPUmsatzPersWPId, "
        "VxPersWPUmsatzDatum, VxPersWPUmsatzBez, VxPersWPUmsatzBetrag, VxPersWPUmsatzAnteileNeu, "
        "VxPersWPUmsatzBetragNeu, VxPersWPUmsatzSparrate, VxPersWPUmsatzBenutzerDef, "
        "VxPersWPUmsatzImportiert) VALUES (1, 1, '2024-01-10', 1, 500, 50, 1000, 0, 1, 0)",
        "INSERT INTO VxPersWertpapierUmsatz (VxPersWPUmsatzId, VxPersWPUmsatzPersWPId, "
        "VxPersWPUmsatzDatum, VxPersWPUmsatzBez, VxPersWPUmsatzBetrag, VxPersWPUmsatzAnteileNeu, "
        "VxPersWPUmsatzBetragNeu, VxPersWPUmsatzSparrate, VxPersWPUmsatzBenutzerDef, "
        "VxPersWPUmsatzImportiert) VALUES (2, 2, '2024-01-10', 5, 1000, 10, 1100, 0, 1, 0)",
        "INSERT INTO VxPersWertpapierUmsatz (VxPersWPUmsatzId, VxPersWPUmsatzPersWPId, "
        "VxPersWPUmsatzDatum, VxPersWPUmsatzBez, VxPersWPUmsatzBetrag, VxPersWPUmsatzAnteileNeu, "
        "VxPersWPUmsatzBetragNeu, VxPersWPUmsatzSparrate, VxPersWPUmsatzBenutzerDef, "
        "VxPersWPUmsatzImportiert) VALUES (3, 3, '2024-02-01', 5, 100, 5, 100, 0, 1, 0)",
    });
    if (!written)
        qFatal("depot fixture not written");
    m_form = qobject_cast<TFrmVxPersWertpapier *>(
        CreateFormByClassName(TFrmVxPersWertpapier::FormClass, nullptr));
    if (!m_form)
        qFatal("depot form not registered");
    quint8 flags = TFrmBase::AllRightFlags;
    if (!(rights & AuthRight::Delete))
        flags &= quint8(~DbTableAction::Delete);
    m_form->SetRightFlags(flags);
    m_form->SetRightsApplied(true);
    m_form->show();
    m_form->DepotTable()->Reopen();
    return m_form;
}

void TestFrmVxPersWertpapier::focusDepot(int depotId)
{
    VxPersDepot *depots = m_form->DepotTable();
    QVERIFY(depots->Locate(PersonsSchema::PersKtoId, depotId));
    m_form->grdVxPersWPData->FocusRow(0, depots->RecNo() - 1);
    QCOMPARE(m_form->FocusedLevel(), 0);
}

void TestFrmVxPersWertpapier::focusHolding(int holdingId)
{
    VxPersWertpapier *holdings = m_form->HoldingTable();
    int row = -1;
    for (int i = 0; i < holdings->RecordCount(); ++i)
        if (holdings->RecordValue(i, holdings->FieldIndex(PersWPId)).toInt() == holdingId)
            row = i;
    QVERIFY(row >= 0);
    m_form->grdVxPersWPData->FocusRow(1, row);
    QCOMPARE(m_form->FocusedLevel(), 1);
    QCOMPARE(holdings->GetId(), holdingId);
}

TFrmVxPersWertpapierDtl *TestFrmVxPersWertpapier::openDetailsOn(int holdingId)
{
    focusHolding(holdingId);
    m_form->tbtnWPAufruf->click();
    return m_form->DetailsForm();
}

// A holding the fund platform delivers, deleted by hand in the depot form and still delivered:
// the next import makes it once more, and later imports find that one. Its key row stayed
// behind and was the one looked up, so every import added a holding and a key row, and the
// depot's value grew with each.
void TestFrmVxPersWertpapier::importedHoldingDeletedComesBackOnce()
{
    QFETCH(QString, dbKind);
    TFrmVxPersWertpapier *form = open(dbKind);
    // Anna is the platform's customer K1 and depot 100 its depot D1.
    QVERIFY(m_app->exec({"INSERT INTO VxFremdschluessel (VxFsId, VxFsHKId, VxFsTabelleName, "
                         "VxFsTabelleId, VxFsFremdId) VALUES (1, 1, 'VxPerson', 1, 'K1'), "
                         "(2, 1, 'VxPersKto', 100, 'D1')"}));
    const QByteArray answer =
        "<Daten><XML><Kundendaten><Person><P_PersonNr>K1</P_PersonNr><P_Nachname>Anders"
        "</P_Nachname><Depot><DP_Id>D1</DP_Id><DP_Nummer>D-100</DP_Nummer><DepotWert>"
        "<DW_WertTyp>AKTIEN</DW_WertTyp><DW_WertId>W1</DW_WertId><DW_ISIN>DE0000EF0010</DW_ISIN>"
        "<DW_WertName>Euro-Fonds</DW_WertName><DW_Anteile>4</DW_Anteile><DW_Bestand>84"
        "</DW_Bestand></DepotWert></Depot></Person></Kundendaten></XML></Daten>";
    const auto import = [&answer] {
        VxSstNFOFondsMgr manager;
        manager.AddDataToXmlMgr(answer);
        manager.readInvestmentData();
    };
    const auto imported = [this] {
        return m_app
            ->value("SELECT COUNT(*) FROM VxPersWertpapier h JOIN VxWertpapier s ON "
                    "s.VxWPId = h.VxPersWPWPId WHERE s.VxWPISIN = 'DE0000EF0010'")
            .toInt();
    };
    const auto keyRows = [this] {
        return m_app
            ->value("SELECT COUNT(*) FROM VxFremdschluessel WHERE VxFsTabelleName = "
                    "'VxPersWertpapier' AND VxFsFremdId = 'W1'")
            .toInt();
    };
    import();
    QCOMPARE(imported(), 1);
    QCOMPARE(keyRows(), 1);
    const int holding =
        m_app->value("SELECT VxFsTabelleId FROM VxFremdschluessel WHERE VxFsFremdId = 'W1'")
            .toInt();

    form->DepotTable()->Reopen();
    focusDepot(100);
    focusHolding(holding);
    {
        VxMessageBoxAnswer yes(QMessageBox::Yes);
        QTest::mouseClick(form->tbtnWPDelete, Qt::LeftButton);
        QCOMPARE(yes.text(), CDbToolButton::DeleteQuestion);
    }
    QCOMPARE(imported(), 0);
    QCOMPARE(keyRows(), 0);

    import();
    import();
    QCOMPARE(imported(), 1);
    QCOMPARE(keyRows(), 1);
}

// What the holding buttons offer follows the focused level and the depot's state.
void TestFrmVxPersWertpapier::rightsFollowTheFocus_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("rights");
    QTest::addColumn<bool>("insert");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("show");
    QTest::addColumn<int>("assetType");
    QTest::addColumn<QString>("idField");

    const int all = AuthRight::All;
    const int noDelete = AuthRight::All & ~AuthRight::Delete;
    QTest::newRow("depot row: a new holding only")
        << "depot" << all << true << false << false << false << 13 << "VxPersKtoId";
    QTest::newRow("holding row: change and delete it")
        << "holding" << all << false << true << true << true << 3 << "VxPersWPId";
    QTest::newRow("depot being edited: nothing on holdings")
        << "depotEdit" << all << false << false << false << false << 13 << "VxPersKtoId";
    QTest::newRow("no depots: nothing on holdings")
        << "none" << all << false << false << false << false << 3 << "VxPersWPId";
    QTest::newRow("opener without delete right")
        << "holding" << noDelete << false << true << false << true << 3 << "VxPersWPId";
}

void TestFrmVxPersWertpapier::rightsFollowTheFocus()
{
    QFETCH(QString, situation);
    QFETCH(int, rights);
    TFrmVxPersWertpapier *form = open(VxTestDatabases::SQLite, rights);
    QCOMPARE(form->HoldingTable()->RecordCount(), 3);
    if (situation == QLatin1String("depot")) {
        focusHolding(1);
        focusDepot(100);
    } else if (situation == QLatin1String("holding")) {
        focusHolding(2);
    } else if (situation == QLatin1String("depotEdit")) {
        focusDepot(101);
        form->DepotTable()->Edit();
    } else {
        CStmt &stmt = *form->DepotTable()->Stmt();
        stmt.SetLiteral(QStringLiteral("Val_P"), 99);
        stmt.AddCondition(PersonsSchema::PersKtoPersId, QStringLiteral("="),
                          QStringLiteral("Val_P"));
        form->DepotTable()->Reopen();
        QVERIFY(form->DepotTable()->IsEmpty());
        QCOMPARE(form->HoldingTable()->RecordCount(), 0);
    }
    QTEST(form->tbtnWPInsert->isEnabled(), "insert");
    QTEST(form->tbtnWPEdit->isEnabled(), "edit");
    QTEST(form->tbtnWPDelete->isEnabled(), "remove");
    QTEST(form->tbtnWPAufruf->isEnabled(), "show");
    // The side bar's links refer to the focused level.
    QTEST(form->GetAssetTypeId(), "assetType");
    QString idField;
    form->GetContractIdFieldName(idField);
    QTEST(idField, "idField");
    // A letter field of the other level's table when the focused one has none.
    if (situation == QLatin1String("holding")) {
        Variant number;
        form->GetLetterFieldValue(PersonsSchema::PersKtoNr, number);
        QCOMPARE(number.toString(), QStringLiteral("D-100"));
    }
    Variant groups;
    form->GetLetterObjectTypes(groups);
    QCOMPARE(groups.toList(), (QVariantList{4, 16}));
}

// The holdings come in one read restricted by the depots' own selection, each under its depot.
void TestFrmVxPersWertpapier::holdingsOfAllDepotsInOneRead()
{
    QFETCH(QString, dbKind);
    TFrmVxPersWertpapier *form = open(dbKind);
    const QString sql = form->HoldingTable()->Stmt()->GetSelectSQL();
    QCOMPARE(sql.count(QStringLiteral("EXISTS")), 1);
    QVERIFY2(sql.contains(QStringLiteral("VxPersKtoTypId")), qPrintable(sql));
    CMasterDetailModel *model = form->grdVxPersWPData->Model();
    QCOMPARE(model->rowCount(), 3);
    QStringList tree;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex depot = model->index(row, 2);
        QStringList holdings;
        for (int child = 0; child < model->rowCount(model->index(row, 0)); ++child)
            if (!model->IsHeading(model->index(child, 0, model->index(row, 0))))
                holdings << model->index(child, 1, model->index(row, 0)).data().toString();
        tree << depot.data().toString() + QStringLiteral(": ") + holdings.join(u',');
        QVERIFY(form->grdVxPersWPData->isExpanded(model->index(row, 0)));
    }
    QCOMPARE(tree,
             (QStringList{"D-100: Euro-Fonds,Dollar-Anleihe", "D-101: ", "D-200: Euro-Fonds"}));
    // A depot restricted away takes its holdings with it.
    CStmt &stmt = *form->DepotTable()->Stmt();
    stmt.SetLiteral(QStringLiteral("Val_P"), 1);
    stmt.AddCondition(PersonsSchema::PersKtoPersId, QStringLiteral("="), QStringLiteral("Val_P"));
    form->DepotTable()->Reopen();
    QCOMPARE(form->HoldingTable()->RecordCount(), 2);
    QCOMPARE(model->rowCount(), 2);
}

// An expanded depot shows its holdings under the holdings' own captions, not under the
// depot's: a heading row the keyboard and the mouse pass over.
void TestFrmVxPersWertpapier::holdingsStandUnderTheirOwnHeadings()
{
    TFrmVxPersWertpapier *form = open(VxTestDatabases::SQLite);
    form->resize(1200, 600);
    CMasterDetailView *tree = form->grdVxPersWPData;
    CMasterDetailModel *model = tree->Model();
    const auto rowTexts = [&](const QModelIndex &row) {
        QStringList texts;
        for (int column = 0; column < model->columnCount(); ++column)
            texts << model->index(row.row(), column, row.parent()).data().toString();
        return texts.join(u'|');
    };
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Kontonummer"));
    const QModelIndex depot = model->index(0, 0);
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("D-100"));
    QVERIFY(tree->isExpanded(depot));
    QCOMPARE(model->rowCount(depot), 3);
    const QModelIndex heading = model->index(0, 0, depot);
    QCOMPARE(rowTexts(heading), QStringLiteral("Wertpapierart|Wertpapiername|Einzahlung|akt. "
                                               "Wert|akt. Erg.|Sparbetrag|Zahlungsintervall|"
                                               "Währung"));
    QVERIFY(rowTexts(model->index(1, 0, depot)).contains(QStringLiteral("|Euro-Fonds|")));
    // The heading stands on the screen between the depot and its first holding; an amount's
    // caption is aligned like its values.
    QVERIFY(tree->visualRect(heading).top() >= tree->visualRect(depot).bottom());
    QVERIFY(tree->visualRect(heading).bottom() <=
            tree->visualRect(model->index(1, 0, depot)).top());
    QCOMPARE(model->index(0, 2, depot).data(Qt::TextAlignmentRole),
             model->index(1, 2, depot).data(Qt::TextAlignmentRole));
    // A depot without holdings has no heading; a depot shows no holding captions.
    QCOMPARE(model->rowCount(model->index(1, 0)), 0);

    // Down from the depot reaches its first holding; a click on the heading leaves the focus.
    focusDepot(100);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Down);
    QCOMPARE(form->FocusedLevel(), 1);
    QCOMPARE(form->HoldingTable()->GetId(), 1);
    QTest::keyClick(tree, Qt::Key_Up);
    QCOMPARE(form->FocusedLevel(), 0);
    QCOMPARE(form->DepotTable()->FieldByName(PersonsSchema::PersKtoNr).AsString(),
             QStringLiteral("D-100"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualRect(model->index(0, 1, depot)).center());
    QCOMPARE(form->FocusedLevel(), 0);
    QCOMPARE(tree->currentIndex().row(), 0);
}

// Inside the asset container (kind 3) the form shows the depots of the container's person
// only, the holdings with them.
void TestFrmVxPersWertpapier::opensInTheContainerForItsPerson()
{
    delete open(VxTestDatabases::SQLite);
    auto *container = new TFrmVxPersFinanzanlagen;
    container->SetRightsApplied(true);
    container->show();
    container->PersonTable()->Reopen();
    QVERIFY(container->PersonTable()->Locate(QStringLiteral("VxPersonId"), 2));
    container->ShowKind(TFrmVxPersWertpapier::FormClass);
    auto *form = qobject_cast<TFrmVxPersWertpapier *>(container->VisibleForm());
    QVERIFY(form);
    QCOMPARE(form->DepotTable()->RecordCount(), 1);
    QCOMPARE(form->DepotTable()->GetId(), 200);
    QCOMPARE(form->HoldingTable()->RecordCount(), 1);
    QCOMPARE(form->HoldingTable()->GetId(), 3);
    // The holdings' read carries the person restriction inside the depots' selection.
    const QString sql = form->HoldingTable()->Stmt()->GetSelectSQL();
    QCOMPARE(sql.count(QStringLiteral("EXISTS")), 2);
    container->PersonTable()->Locate(QStringLiteral("VxPersonId"), 1);
    QCOMPARE(form->DepotTable()->RecordCount(), 2);
    QCOMPARE(form->HoldingTable()->RecordCount(), 2);
    delete container;
}

// "..." beside the bank code: only while the depot is edited; a bank the list does not hold
// yet is shown at once.
void TestFrmVxPersWertpapier::bankFromTheBankSearch()
{
    TFrmVxPersWertpapier *form = open(VxTestDatabases::SQLite);
    focusDepot(101);
    QVERIFY(m_app->exec({"INSERT INTO VxBank (VxBankId, VxBankBLZ, VxBankBez) VALUES (6, "
                         "'20020020', 'Volksbank')"}));
    VxModalDriver driver;
    driver.add("TFrmVxBankSuche", [](QWidget *window) {
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        auto *blz = window->findChild<QLineEdit *>(QStringLiteral("txtBLZ"));
        QVERIFY(blz);
        QTest::keyClicks(blz, QStringLiteral("20020020"));
        QTest::keyClick(blz, Qt::Key_E, Qt::ControlModifier);
        QTest::keyClick(static_cast<TFrmVxBankSuche *>(window)->grdUebersicht, Qt::Key_Return);
    });
    // Browsing: nothing opens.
    form->cmdSucheBank->click();
    QCOMPARE(driver.pending(), 1);
    form->DepotTable()->Edit();
    form->cmdSucheBank->click();
    QVERIFY(driver.done());
    QCOMPARE(form->DepotTable()->FieldByName(PersonsSchema::PersKtoBLZ).AsInteger(), 6);
    QCOMPARE(form->DepotTable()->FieldByName(TFrmVxPersWertpapier::BankBez).AsString(),
             QStringLiteral("Volksbank"));
    form->DepotTable()->Post();
    QCOMPARE(m_app->value("SELECT VxPersKtoBLZ FROM VxPersKto WHERE VxPersKtoId = 101").toInt(), 6);
}

// Editing a holding from the tool bar opens the details form and runs there, in one cached
// transaction over holding and transactions; meanwhile the depot form withholds its rights and
// keeps its row; closing the details form gives both back.
void TestFrmVxPersWertpapier::editRunsInTheDetailsForm()
{
    QFETCH(QString, dbKind);
    TFrmVxPersWertpapier *form = open(dbKind);
    focusHolding(2);
    VxPersWertpapier *holdings = form->HoldingTable();
    QVERIFY(form->tbtnWPEdit->isEnabled());
    form->tbtnWPEdit->click();
    TFrmVxPersWertpapierDtl *details = form->DetailsForm();
    QVERIFY(details);
    QCOMPARE(details->Holding(), holdings);
    QCOMPARE(holdings->State(), CDataSetState::Edit);
    QVERIFY(holdings->InTransaction());
    QVERIFY(details->Transactions()->InTransaction());
    QVERIFY(!details->grdUmsatz->ReadOnly());
    QCOMPARE(form->RightFlags() & TFrmVxPersWertpapier::HoldingWrites, 0);
    QVERIFY(!form->tbtnWPInsert->isEnabled());
    QVERIFY(!form->tbtnWPAufruf->isEnabled());
    QVERIFY(!form->DepotTable()->IsAllowed(DbTableAction::Edit));
    // The details form keeps its own rights on the holdings whatever the depot form applies.
    form->RefreshDataSource();
    QVERIFY(holdings->IsAllowed(DbTableAction::Edit));
    QVERIFY(details->windowTitle().endsWith(QStringLiteral("Dollar-Anleihe")));
    // The focus stays on the holding while the focus is in the depot form.
    form->grdVxPersWPData->setFocus();
    form->activateWindow();
    if (IsFocusInside(form)) {
        form->grdVxPersWPData->FocusRow(0, 0);
        QCOMPARE(holdings->GetId(), 2);
        QCOMPARE(form->FocusedLevel(), 1);
    }

    // A transaction and a change of the holding, saved together.
    CDbTable *transactions = details->Transactions();
    transactions->Append();
    transactions->FieldByName(UmsatzDatum).SetValue(QDate(2024, 3, 1));
    transactions->FieldByName(UmsatzBez).SetValue(5);
    transactions->FieldByName(UmsatzBetrag).SetValue(110);
    transactions->Post();
    QCOMPARE(m_app
                 ->value("SELECT COUNT(*) FROM VxPersWertpapierUmsatz WHERE "
                         "VxPersWPUmsatzPersWPId = 2")
                 .toInt(),
             1);
    // A posted transaction stays selected, the newest first.
    QCOMPARE(transactions->RecNo(), 1);
    QCOMPARE(transactions->FieldByName(UmsatzDatum).AsDate(), QDate(2024, 3, 1));
    holdings->FieldByName(PersWPSparbetrag).SetValue(25);
    holdings->Post();
    QVERIFY(!holdings->InTransaction());
    QCOMPARE(m_app
                 ->value("SELECT COUNT(*) FROM VxPersWertpapierUmsatz WHERE "
                         "VxPersWPUmsatzPersWPId = 2")
                 .toInt(),
             2);
    QCOMPARE(m_app->value("SELECT VxPersWPSparbetrag FROM VxPersWertpapier WHERE VxPersWPId = 2")
                 .toDouble(),
             25.0);
    QVERIFY(details->grdUmsatz->ReadOnly());

    details->close();
    QTRY_VERIFY(!form->DetailsForm());
    QCOMPARE(form->RightFlags(), TFrmBase::AllRightFlags);
    QCOMPARE(form->FocusedLevel(), 1);
    QCOMPARE(holdings->GetId(), 2);
    QVERIFY(form->tbtnWPEdit->isEnabled());
    QVERIFY(form->tbtnWPAufruf->isEnabled());
    QVERIFY(!form->tbtnWPInsert->isEnabled());
}

// "Unterdepot anlegen" on a depot row: the new holding belongs to that depot and is written
// with its first transaction in one unit.
void TestFrmVxPersWertpapier::newHoldingThroughTheDetailsForm()
{
    QFETCH(QString, dbKind);
    TFrmVxPersWertpapier *form = open(dbKind);
    focusDepot(101);
    QVERIFY(form->tbtnWPInsert->isEnabled());
    form->tbtnWPInsert->click();
    TFrmVxPersWertpapierDtl *details = form->DetailsForm();
    QVERIFY(details);
    VxPersWertpapier *holdings = form->HoldingTable();
    QCOMPARE(holdings->State(), CDataSetState::Insert);
    QVERIFY(holdings->InTransaction());
    QCOMPARE(holdings->FieldByName(PersWPKtoId).AsInteger(), 101);
    holdings->SetSecurityId(11);
    CDbTable *transactions = details->Transactions();
    transactions->Append();
    transactions->FieldByName(UmsatzDatum).SetValue(QDate(2024, 4, 2));
    transactions->FieldByName(UmsatzBez).SetValue(5);
    transactions->FieldByName(UmsatzBetrag).SetValue(220);
    transactions->Post();
    QCOMPARE(m_app->value("SELECT COUNT(*) FROM VxPersWertpapier").toInt(), 3);
    holdings->Post();
    const int id = holdings->GetId();
    QCOMPARE(m_app
                 ->value("SELECT VxPersWPKtoId FROM VxPersWertpapier WHERE VxPersWPId = " +
                         QString::number(id))
                 .toInt(),
             101);
    QCOMPARE(m_app
                 ->value("SELECT COUNT(*) FROM VxPersWertpapierUmsatz WHERE "
                         "VxPersWPUmsatzPersWPId = " +
                         QString::number(id))
                 .toInt(),
             1);
    details->close();
    QTRY_VERIFY(!form->DetailsForm());
    // The new holding shows under its depot.
    CMasterDetailModel *model = form->grdVxPersWPData->Model();
    QCOMPARE(model->rowCount(model->index(1, 0)), 2);
    QCOMPARE(model->index(1, 1, model->index(1, 0)).data().toString(),
             QStringLiteral("Dollar-Anleihe"));
}

void TestFrmVxPersWertpapier::cancelDiscardsNewTransactions()
{
    TFrmVxPersWertpapier *form = open(VxTestDatabases::SQLite);
    TFrmVxPersWertpapierDtl *details = openDetailsOn(1);
    QVERIFY(details);
    VxPersWertpapier *holdings = form->HoldingTable();
    QCOMPARE(holdings->State(), CDataSetState::Browse);
    // Browsing: the transactions cannot be changed.
    QVERIFY(details->grdUmsatz->ReadOnly());
    holdings->Edit();
    QVERIFY(holdings->InTransaction());
    CDbTable *transactions = details->Transactions();
    transactions->Append();
    transactions->FieldByName(UmsatzDatum).SetValue(QDate(2024, 5, 2));
    transactions->FieldByName(UmsatzBez).SetValue(5);
    transactions->FieldByName(UmsatzBetrag).SetValue(70);
    transactions->Post();
    QCOMPARE(transactions->RecordCount(), 2);
    holdings->Cancel();
    QVERIFY(!holdings->InTransaction());
    QCOMPARE(transactions->RecordCount(), 1);
    QCOMPARE(m_app
                 ->value("SELECT COUNT(*) FROM VxPersWertpapierUmsatz WHERE "
                         "VxPersWPUmsatzPersWPId = 1")
                 .toInt(),
             1);
}

// "Bearbeiten" on a holding with two transactions and a purchase typed below them, dated after
// both: leaving it with Up posts it to the top and goes to the row above it, and "Speichern"
// then stores the holding with it (the grid took that row's bookmark before the post's new order).
void TestFrmVxPersWertpapier::newTransactionSortedToTheTop()
{
    QFETCH(QString, dbKind);
    TFrmVxPersWertpapier *form = open(dbKind);
    QVERIFY(m_app->exec(
        {"INSERT INTO VxPersWertpapierUmsatz (VxPersWPUmsatzId, VxPersWPUmsatzPersWPId, "
         "VxPersWPUmsatzDatum, VxPersWPUmsatzBez, VxPersWPUmsatzBetrag, VxPersWPUmsatzAnteileNeu, "
         "VxPersWPUmsatzBetragNeu, VxPersWPUmsatzSparrate, VxPersWPUmsatzBenutzerDef, "
         "VxPersWPUmsatzImportiert) VALUES (4, 1, '2024-02-10', 5, 200, 60, 1200, 0, 1, 0)"}));
    focusHolding(1);
    QTest::mouseClick(form->tbtnWPEdit, Qt::LeftButton);
    TFrmVxPersWertpapierDtl *details = form->DetailsForm();
    QVERIFY(details);
    details->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(details));
    CDbGrid *grid = details->grdUmsatz;
    VxNewRowSortedToTheTop(grid, UmsatzId, [grid] {
        VxTypeIntoCell(grid, 0, QStringLiteral("01.03.2024"));
        VxTypeIntoCell(grid, 1, QStringLiteral("E"));
        VxTypeIntoCell(grid, 2, QStringLiteral("10"));
        VxTypeIntoCell(grid, 3, QStringLiteral("210"));
    });
    if (QTest::currentTestFailed())
        return;
    {
        // "Speichern" of the data tool bar over the holding.
        VxMessageBoxAnswer messages(QMessageBox::Ok);
        QWidget bar;
        CDbToolButton save(cDbPost, details->srcPersWP, &bar);
        QTest::mouseClick(&save, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(messages.texts(), QStringList());
    }
    QCOMPARE(form->HoldingTable()->State(), CDataSetState::Browse);
    QCOMPARE(m_app
                 ->value("SELECT COUNT(*) FROM VxPersWertpapierUmsatz WHERE "
                         "VxPersWPUmsatzPersWPId = 1 AND VxPersWPUmsatzDatum >= '2024-03-01'")
                 .toInt(),
             1);
    QCOMPARE(m_app
                 ->value("SELECT COUNT(*) FROM VxPersWertpapierUmsatz WHERE "
                         "VxPersWPUmsatzPersWPId = 1")
                 .toInt(),
             3);
}

// The depot form's closing closes the details form first, with its question: Cancel keeps
// both open, No discards the edit and closes both.
void TestFrmVxPersWertpapier::closingTheDepotFormClosesTheDetailsFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::newRow("cancel keeps both") << int(QMessageBox::Cancel) << false;
    QTest::newRow("no closes both") << int(QMessageBox::No) << true;
}

void TestFrmVxPersWertpapier::closingTheDepotFormClosesTheDetailsFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    TFrmVxPersWertpapier *form = open(VxTestDatabases::SQLite);
    QPointer<TFrmVxPersWertpapierDtl> details = openDetailsOn(1);
    QVERIFY(details);
    form->HoldingTable()->Edit();
    form->HoldingTable()->FieldByName(PersWPSparbetrag).SetValue(75);
    {
        VxMessageBoxAnswer box{QMessageBox::StandardButton(answer)};
        form->close();
        QTRY_VERIFY(box.shown());
        QCOMPARE(box.text(), TFrmBase::SaveQuestion);
    }
    QCoreApplication::processEvents();
    QCOMPARE(details.isNull(), closed);
    QCOMPARE(m_form.isNull() || !m_form->isVisible(), closed);
    QCOMPARE(m_app->value("SELECT VxPersWPSparbetrag FROM VxPersWertpapier WHERE VxPersWPId = 1")
                 .toDouble(),
             50.0);
    // A depot form freed without closing takes the details form with it.
    if (!closed) {
        QVERIFY(details);
        form->HoldingTable()->Cancel();
        delete m_form.data();
        QVERIFY(details.isNull());
    }
}

// Picking in the securities form: another security while editing takes its id and load, the
// same keeps the holding's load, nothing changes while browsing.
void TestFrmVxPersWertpapier::securityPick_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<int>("picked");
    QTest::addColumn<int>("security");
    QTest::addColumn<double>("load");
    QTest::newRow("another while editing") << true << 11 << 11 << 2.0;
    QTest::newRow("the same while editing") << true << 10 << 10 << 3.0;
    QTest::newRow("another while browsing") << false << 11 << 10 << 3.0;
}

void TestFrmVxPersWertpapier::securityPick()
{
    QFETCH(bool, editing);
    QFETCH(int, picked);
    TFrmVxPersWertpapier *form = open(VxTestDatabases::SQLite);
    TFrmVxPersWertpapierDtl *details = openDetailsOn(1);
    QVERIFY(details);
    VxPersWertpapier *holding = form->HoldingTable();
    if (editing)
        holding->Edit();
    int changed = 0;
    details->OnSecurityChanged = [&changed](TFrmVxPersWertpapierDtl *) { ++changed; };
    details->cmdWPSuche->click();
    TFrmBase *securities = details->SecuritiesForm();
    QVERIFY(securities);
    auto *table = qobject_cast<CDbTable *>(securities->CurrentSource()->DataSet());
    QCOMPARE(table->RecordCount(), 1);
    QCOMPARE(table->FieldByName(WPId).AsInteger(), 10);
    // The user searches another security there and accepts it.
    table->Stmt()->ClearConditions(false);
    table->Stmt()->SetLiteral(QStringLiteral("Val_VxWPId"), picked);
    table->Stmt()->AddCondition(WPId, QStringLiteral("="), QStringLiteral("Val_VxWPId"));
    table->Reopen();
    details->CloseChildForm(securities, 1);
    QVERIFY(!details->SecuritiesForm());
    QCOMPARE(changed, 1);
    QTEST(holding->GetSecurityId(), "security");
    QTEST(holding->GetFrontEndLoad().toDouble(), "load");
    QCOMPARE(holding->State(), editing ? CDataSetState::Edit : CDataSetState::Browse);
}

void TestFrmVxPersWertpapier::secondSearchReusesTheSecuritiesForm()
{
    open(VxTestDatabases::SQLite);
    TFrmVxPersWertpapierDtl *details = openDetailsOn(1);
    details->cmdWPSuche->click();
    QPointer<TFrmBase> first = details->SecuritiesForm();
    QVERIFY(first);
    auto *table = qobject_cast<CDbTable *>(first->CurrentSource()->DataSet());
    table->Stmt()->ClearConditions(false);
    table->Reopen();
    QCOMPARE(table->RecordCount(), 2);
    details->cmdWPSuche->click();
    QCOMPARE(details->SecuritiesForm(), first.data());
    QCOMPARE(table->RecordCount(), 1);
    QCOMPARE(table->FieldByName(WPId).AsInteger(), 10);
}

// "Ende:" only for securities of a type with a term (bonds); the currency follows the security.
void TestFrmVxPersWertpapier::endOnlyForTypesWithTerm()
{
    open(VxTestDatabases::SQLite);
    TFrmVxPersWertpapierDtl *details = openDetailsOn(1);
    QVERIFY(details->lblHinweis->text().contains(QStringLiteral("\r\n1. Dividenden")));
    QCOMPARE(details->lblHinweis->text().count(QStringLiteral("\r\n")), 2);
    QVERIFY(details->edtEnde->isHidden());
    QVERIFY(details->lblEnde->isHidden());
    QCOMPARE(details->SecurityList()->FieldByName(QStringLiteral("VxWhrgKuerzel")).AsString(),
             QStringLiteral("EUR"));
    details->close();
    QTRY_VERIFY(!m_form->DetailsForm());
    details = openDetailsOn(2);
    QVERIFY(!details->edtEnde->isHidden());
    QVERIFY(!details->lblEnde->isHidden());
    QCOMPARE(details->SecurityList()->FieldByName(QStringLiteral("VxWhrgKuerzel")).AsString(),
             QStringLiteral("USD"));
}

void TestFrmVxPersWertpapier::chartShowsTheHoldingsSecurity()
{
    FakeWebBrowser::Log log;
    TFrmVxWPChart::SetBrowserFactory(FakeWebBrowser::Factory(log));
    open(VxTestDatabases::SQLite);
    QVERIFY(m_app->exec({"UPDATE VxParam SET VxParamWert = '5' WHERE VxParamName = 'PrmKUQAF'",
                         "INSERT INTO VxKursUpdateDef (VxKUDefId, VxKUDefBez, VxKUDefURL) "
                         "VALUES (5, 'Charts', 'https://charts.example/{$WKN}')"}));
    TFrmVxPersWertpapierDtl *details = openDetailsOn(1);
    details->cmdShowChart->click();
    auto *chart = qobject_cast<TFrmVxWPChart *>(details->ChartForm());
    QVERIFY(chart);
    QCOMPARE(log.urls, QStringList{QStringLiteral("https://charts.example/EF0010")});
    delete chart;
    QVERIFY(!details->ChartForm());
}

// The prices of the holding's security: the latest on or before today (a later one is not yet
// valid), with its date.
void TestFrmVxPersWertpapier::pricesUpToToday()
{
    TFrmVxPersWertpapier *form = open(VxTestDatabases::SQLite);
    focusHolding(1);
    VxPersWertpapier *holdings = form->HoldingTable();
    QCOMPARE(holdings->FieldByName(TFrmVxPersWertpapier::KursAnkauf).AsMoney().toDouble(), 21.0);
    QCOMPARE(holdings->FieldByName(TFrmVxPersWertpapier::KursVerkauf).AsMoney().toDouble(), 20.0);
    QCOMPARE(holdings->FieldByName(TFrmVxPersWertpapier::KursDatum).AsDate(), QDate(2024, 5, 31));
    QCOMPARE(holdings->FieldByName(TFrmVxPersWertpapier::WPName).AsString(),
             QStringLiteral("Euro-Fonds"));
    QCOMPARE(holdings->FieldByName(TFrmVxPersWertpapier::WPArtBez).AsString(),
             QStringLiteral("Aktienfonds"));
    // A price of 1 July is still in the future; on 1 July it counts.
    QVERIFY(m_app->exec({"INSERT INTO VxWertpapierKurs VALUES (3, 10, '2024-07-01', 99, 98, "
                         "NULL)"}));
    holdings->RecalcCurrent();
    QCOMPARE(holdings->FieldByName(TFrmVxPersWertpapier::KursAnkauf).AsMoney().toDouble(), 21.0);
    m_clock.reset();
    m_clock = std::make_unique<CFixedClock>(QDate(2024, 7, 1));
    holdings->RecalcCurrent();
    QCOMPARE(holdings->FieldByName(TFrmVxPersWertpapier::KursAnkauf).AsMoney().toDouble(), 99.0);
    QCOMPARE(holdings->FieldByName(TFrmVxPersWertpapier::KursDatum).AsDate(), QDate(2024, 7, 1));
}

// The holdings' current values and the depot's total by the program's day, not the server's:
// a price and a transaction dated after it (both long before the real day) do not count yet.
void TestFrmVxPersWertpapier::holdingsValuedOnTheProgramsDay()
{
    QFETCH(QString, dbKind);
    TFrmVxPersWertpapier *form = open(dbKind);
    VxPersWertpapier *holdings = form->HoldingTable();
    const auto shown = [&](int id) {
        focusHolding(id);
        holdings->RecalcCurrent();
        return holdings->FieldByName(VxPersWertpapier::AktStand).AsMoney().toString(2) + u'/' +
               holdings->FieldByName(VxPersWertpapier::AktAnteile).AsMoney().toString(0);
    };
    // 50 units at the price of 31 May (21).
    QCOMPARE(shown(1), QStringLiteral("1050.00/50"));
    QVERIFY(m_app->exec({"INSERT INTO VxWertpapierKurs VALUES (3, 10, '2024-07-01', 99, 98, NULL)",
                         "INSERT INTO VxPersWertpapierUmsatz (VxPersWPUmsatzId, "
                         "VxPersWPUmsatzPersWPId, VxPersWPUmsatzDatum, VxPersWPUmsatzBez, "
                         "VxPersWPUmsatzBetrag, VxPersWPUmsatzAnteileNeu, VxPersWPUmsatzBetragNeu, "
                         "VxPersWPUmsatzSparrate, VxPersWPUmsatzBenutzerDef, "
                         "VxPersWPUmsatzImportiert) VALUES (4, 1, '2024-07-15', 1, 990, 60, 1990, "
                         "0, 1, 0)"}));
    holdings->MarkViewStale();
    QCOMPARE(shown(1), QStringLiteral("1050.00/50"));
    focusDepot(100);
    const Money depotBefore = form->DepotTable()->FieldByName(VxPersDepot::AktStand).AsMoney();

    // On 1 July the new price counts, on 15 July the new units too.
    m_clock->Set(QDate(2024, 7, 1));
    QCOMPARE(shown(1), QStringLiteral("4950.00/50"));
    m_clock->Set(QDate(2024, 7, 15));
    QCOMPARE(shown(1), QStringLiteral("5940.00/60"));
    focusDepot(100);
    form->DepotTable()->RecalcCurrent();
    QCOMPARE(form->DepotTable()->FieldByName(VxPersDepot::AktStand).AsMoney(),
             depotBefore + Money::fromInt(5940 - 1050));
}

// Depot 100 holds a holding in EUR and one in USD (0.8 EUR): the depot's totals are the
// holdings' amounts, the dollar ones converted at today.
// A new holding as the adviser enters it, on today's real date: "Unterdepot anlegen", the
// security chosen by its WKN, a purchase typed into the transactions and saved. The security's
// prices have cents (80,50 and 95,20): SQLite reports the prices and units the holding's value
// is read from without a type, and they arrived as texts in German notation ("95,2") that
// counted as 0, so the holding and the depot were worth 0,00.
void TestFrmVxPersWertpapier::holdingEnteredInTheFormsIsValued()
{
    QFETCH(QString, dbKind);
    TFrmVxPersWertpapier *form = open(dbKind);
    m_clock.reset();
    const QString recent = Clock::Today().addDays(-13).toString(Qt::ISODate);
    QVERIFY(m_app->exec(
        {"INSERT INTO VxWertpapier (VxWPId, VxWPBez, VxWPWKN, VxWPArtId, VxWPWhrgId, "
         "VxWPAusgabeaufschlag, VxWPKursupdate) VALUES (12, 'Cent-Fonds', 'CF0012', 1, 1, 0, 0)",
         "INSERT INTO VxWertpapierKurs VALUES (5, 12, '2024-01-02', 80.5, NULL, 1)",
         QStringLiteral("INSERT INTO VxWertpapierKurs VALUES (6, 12, '%1', 95.2, NULL, 1)")
             .arg(recent)}));

    focusDepot(101);
    QTest::mouseClick(form->tbtnWPInsert, Qt::LeftButton);
    TFrmVxPersWertpapierDtl *details = form->DetailsForm();
    QVERIFY(details);
    details->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(details));
    CDbLookupComboBox *wkn = details->cboWKN;
    const int security = wkn->findText(QStringLiteral("CF0012"));
    QVERIFY(security >= 0);
    wkn->setCurrentIndex(security);
    emit wkn->activated(security);
    VxPersWertpapier *holdings = form->HoldingTable();
    QCOMPARE(holdings->GetSecurityId(), 12);

    // The purchase, key by key: date, kind, units, amount.
    CDbGrid *grid = details->grdUmsatz;
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_N, Qt::ControlModifier);
    CDbTable *transactions = details->Transactions();
    QCOMPARE(transactions->State(), CDataSetState::Insert);
    const auto type = [](const QString &text) {
        for (const QChar c : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
    };
    const auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(0, 0)).center());
    type(QStringLiteral("15.01.2024"));
    key(Qt::Key_Tab);
    type(QStringLiteral("E")); // "Einzahlung / Kauf"
    key(Qt::Key_Tab);
    type(QStringLiteral("100"));
    key(Qt::Key_Tab);
    type(QStringLiteral("8050"));
    key(Qt::Key_Return);
    // Saved as the main window's "Speichern" saves the details form's record.
    DbActionExecute(holdings, DbActionCode(cDbPost), details);
    QCOMPARE(holdings->State(), CDataSetState::Browse);
    const int id = holdings->GetId();
    QCOMPARE(m_app
                 ->value("SELECT VxPersWPUmsatzBez FROM VxPersWertpapierUmsatz WHERE "
                         "VxPersWPUmsatzPersWPId = ?",
                         {id})
                 .toInt(),
             5);
    details->close();
    QTRY_VERIFY(!form->DetailsForm());

    // The overview shows 100 x 95,20 for the holding and the depot.
    const auto shown = [](TFrmVxPersWertpapier *depotForm) {
        CMasterDetailModel *model = depotForm->grdVxPersWPData->Model();
        QStringList texts;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex depot = model->index(r, 0);
            if (model->index(r, 2).data().toString() != QStringLiteral("D-101"))
                continue;
            // Einzahlung, Depotwert, Ergebnis; each holding's "akt. Wert".
            texts << model->index(r, 3).data().toString() + u'/' +
                         model->index(r, 4).data().toString() + u'/' +
                         model->index(r, 5).data().toString();
            for (int h = 0; h < model->rowCount(depot); ++h)
                if (!model->IsHeading(model->index(h, 0, depot)))
                    texts << model->index(h, 3, depot).data().toString();
        }
        return texts.join(u' ');
    };
    QCOMPARE(shown(form), QStringLiteral("8.050,00/9.520,00/1.470,00 9.520,00"));
    // The holding's date and amounts show whole in the overview, not elided.
    VxSettle(30);
    QCOMPARE(cutCells(form->grdVxPersWPData), QStringList());
    // A form opened afresh reads the same.
    delete m_form.data();
    TFrmVxPersWertpapier *again = qobject_cast<TFrmVxPersWertpapier *>(
        CreateFormByClassName(TFrmVxPersWertpapier::FormClass, nullptr));
    QVERIFY(again);
    m_form = again;
    again->SetRightsApplied(true);
    again->show();
    again->DepotTable()->Reopen();
    QCOMPARE(shown(again), QStringLiteral("8.050,00/9.520,00/1.470,00 9.520,00"));
}

void TestFrmVxPersWertpapier::depotTotalsFollowChanges()
{
    TFrmVxPersWertpapier *form = open(VxTestDatabases::SQLite);
    VxPersDepot *depot = form->DepotTable();
    VxPersWertpapier *holdings = form->HoldingTable();
    const auto holdingValue = [&](int id, const QString &column) {
        focusHolding(id);
        return holdings->FieldByName(column).AsMoney();
    };
    const auto expected = [&](const QString &holdingColumn) {
        const Money eur = holdingValue(1, holdingColumn);
        const Money usd = holdingValue(2, holdingColumn);
        return (eur + usd * Money::fromDouble(0.8)).rounded(2).toString(2);
    };
    const auto depotValue = [&](const QString &column) {
        focusDepot(100);
        return depot->FieldByName(column).AsMoney().toString(2);
    };
    QCOMPARE(expected(VxPersWertpapier::SumEinz), QStringLiteral("1300.00"));
    QCOMPARE(depotValue(VxPersDepot::SumEinz), QStringLiteral("1300.00"));
    const QString before = expected(VxPersWertpapier::AktStand);
    QCOMPARE(depotValue(VxPersDepot::AktStand), before);
    QCOMPARE(depot->FieldByName(VxPersDepot::WhrgBez).AsString(), QStringLiteral("EUR"));

    // A payment into holding 1, committed in the details form.
    TFrmVxPersWertpapierDtl *details = openDetailsOn(1);
    holdings->Edit();
    CDbTable *transactions = details->Transactions();
    transactions->Append();
    transactions->FieldByName(UmsatzDatum).SetValue(QDate(2024, 5, 1));
    transactions->FieldByName(UmsatzBez).SetValue(5);
    transactions->FieldByName(UmsatzBetrag).SetValue(200);
    transactions->Post();
    holdings->Post();
    details->close();
    QTRY_VERIFY(!form->DetailsForm());
    QCOMPARE(depotValue(VxPersDepot::SumEinz), QStringLiteral("1500.00"));

    // A new latest price of the dollar bond, written in the securities form: the totals follow.
    details = openDetailsOn(2);
    QVERIFY(m_app->exec({"INSERT INTO VxWertpapierKurs VALUES (9, 11, '2024-06-01', 220, 200, "
                         "NULL)"}));
    form->HoldingSecurityChanged(details);
    const QString after = expected(VxPersWertpapier::AktStand);
    QVERIFY(after != before);
    QCOMPARE(depotValue(VxPersDepot::AktStand), after);
}

void TestFrmVxPersWertpapier::printDocument_data()
{
    QTest::addColumn<int>("depot");
    QTest::addColumn<bool>("otherPersonSelected");
    QTest::addColumn<QString>("golden");
    QTest::newRow("EUR and USD holdings, two-line remark") << 100 << false << "depot-eur-usd";
    QTest::newRow("no holdings, no opening date") << 101 << false << "depot-empty";
    QTest::newRow("person of the depot, not of the list's cursor")
        << 200 << true << "depot-other-person";
}

void TestFrmVxPersWertpapier::printDocument()
{
    QFETCH(int, depot);
    QFETCH(bool, otherPersonSelected);
    QFETCH(QString, golden);
    TFrmVxPersWertpapier *form = open(VxTestDatabases::SQLite);
    focusDepot(depot);
    if (otherPersonSelected)
        QVERIFY(form->PersonList()->Locate(PersonsSchema::PersonId, 1));
    QString xml;
    form->GetPrintXml(xml);
    const QString path = QFINDTESTDATA("data/" + golden + "/expected.xml");
    if (qEnvironmentVariableIsSet("VX_WRITE_GOLDEN")) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(xml.toLatin1());
    }
    QVERIFY2(!path.isEmpty(), qPrintable(golden));
    QCOMPARE(canonical(xml), readGolden(path));
}

void TestFrmVxPersWertpapier::printEmptyWhileEditing()
{
    TFrmVxPersWertpapier *form = open(VxTestDatabases::SQLite);
    focusDepot(100);
    QString xml;
    form->DepotTable()->Edit();
    form->GetPrintXml(xml);
    QVERIFY(xml.isEmpty());
    form->DepotTable()->Cancel();
    TFrmVxPersWertpapierDtl *details = openDetailsOn(1);
    QVERIFY(details);
    form->HoldingTable()->Edit();
    form->GetPrintXml(xml);
    QVERIFY(xml.isEmpty());
    form->HoldingTable()->Cancel();
    form->GetPrintXml(xml);
    QVERIFY(!xml.isEmpty());
}

void TestFrmVxPersWertpapier::printedThroughFop()
{
    if (CPrintRunner::FindXslFoProcessor().isEmpty())
        QSKIP("no XSL-FO processor installed");
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext not installed");
    TFrmVxPersWertpapier *form = open(VxTestDatabases::SQLite);
    QString xsl;
    form->GetXslName(xsl);
    QVERIFY(QFileInfo::exists(CPrintRunner::GetXslFileName(false, xsl)));
    QVERIFY(QFileInfo::exists(CPrintRunner::GetXslFileName(true, xsl)));
    focusDepot(100);
    PrintForm(form);
    QCOMPARE(m_opened.size(), 1);
    const QString pdf = m_opened.first().toLocalFile();
    QCOMPARE(QFileInfo(pdf).fileName(), QStringLiteral("TFrmVxPersWertpapier.pdf"));
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(tool.waitForFinished(30000));
    const QString text = QString::fromUtf8(tool.readAllStandardOutput());
    for (const char *expected : {"Depotübersicht", "Bestände", "Euro-Fonds", "Dollar-Anleihe",
                                 "Zweite Zeile", "Zahlungsintervall"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text));
}

VX_APPLICATION_TEST_MAIN(TestFrmVxPersWertpapier)

#include "tst_tfrmvxperswertpapier.moc"
