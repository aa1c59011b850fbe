// The person evaluation forms on the evaluation form frame: liquidity, liquidity preview and
// asset forecast over the household, with the frame's person, relation and currency rules.

#include "../../persons/forms/PersonsFormsFixture.h"
#include "../HouseholdTestDatabase.h"
#include "CFormRegistry.h"
#include "CGroupedGrid.h"
#include "CGroupedGridView.h"
#include "Clock.h"
#include "OtherAssetForm.h"
#include "SourcePrintSheets.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxGoldenFile.h"
#include "VxModalDriver.h"
#include "VxTestDatabases.h"
#include "assets/forms/TFrmVxPersAssetBasis.h"
#include "evaluations/EStSchema.h"
#include "evaluations/VxEStVeranlagung.h"
#include "evaluations/VxPersLiquiditaet.h"
#include "evaluations/VxPersVermoegenPrognosen.h"
#include "evaluations/forms/EvaluationsForms.h"
#include "evaluations/forms/TFrmVxPersAuswertungen.h"
#include "evaluations/forms/TFrmVxPersLQVorschau.h"
#include "evaluations/forms/TFrmVxPersLiquiditaet.h"
#include "evaluations/forms/TFrmVxPersVermPrognose.h"
#include "evaluations/forms/VxChartWorkbook.h"
#include "print/CPrintRunner.h"
#include "sql/CStmt.h"
#include "support/AppFolders.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDomDocument>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The household with relations seen from Anna (1): Bernd (2) her husband and also her partner
// (relation type 4), Clara (3) her daughter, Dora (4) her sister (type 5). Bernd earns 12,000 a
// year, Dora pays 2,400 a year; Anna and Bernd share an assessment of 2026. The Swiss franc
// (3) has no rate. Evaluation forms registered, every right granted.
class FormsHousehold : public HouseholdTestDatabase
{
public:
    // Builds the shared household, with every step chained by && so the first failed write stops
    // the rest. It registers the assessment table classes and the evaluation forms, grants all
    // rights, adds person 4, and sets the marriage and child relation parameters. It then writes
    // four relation rows (person 2 appears in two of them), the CHF currency with no rate, two
    // yearly amounts for persons 2 and 4, and the 2026 assessment shared by persons 1 and 2.
    explicit FormsHousehold(const QString &kind)
        : HouseholdTestDatabase(kind, true, {UserDbSchema(), EStAssessmentDbSchema()})
    {
        RegisterEStAssessmentTableClasses();
        RegisterEvaluationsForms();
        SetRightsProvider(std::make_unique<FormsTestRights>(AuthRight::All));
        const bool ok =
            addPerson(4, QStringLiteral("Anders"), QStringLiteral("Dora")) &&
            exec({"UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = 'PrmBezTypEhe'",
                  "UPDATE VxParam SET VxParamWert = '2' WHERE VxParamName = 'PrmBezTypKind'",
                  "INSERT INTO VxPersBez VALUES (1, 1, 2, 1, 1)",
                  "INSERT INTO VxPersBez VALUES (2, 1, 3, 3, 2)",
                  "INSERT INTO VxPersBez VALUES (3, 1, 2, 4, 4)",
                  "INSERT INTO VxPersBez VALUES (4, 1, 4, 5, 5)",
                  "INSERT INTO VxWhrg (VxWhrgId, VxWhrgKuerzel, VxWhrgAnzEinheiten) VALUES (3, "
                  "'CHF', 1)"}) &&
            addYearly(30, 2, 1, 12000, 2020) && addYearly(31, 4, 10, 2400, 2020) &&
            addAssessment(1, 2026, {1, 2}, 2000, 110);
        // A half-written household would make later comparisons fail with unrelated messages, so
        // the run stops here with qFatal.
        if (!ok)
            qFatal("household of the forms not written");
    }
    // Removes the rights provider installed by the constructor, so a later test does not run with
    // rights it did not grant itself.
    ~FormsHousehold() { SetRightsProvider(nullptr); }
};

// With the fixture's data these relations reach all four persons: the mate and child boxes add
// persons 2 and 3, and types 4 and 5 add persons 2 again and 4. relatedPersons expects 1, 2, 3, 4
// for the same choice.
RPersAuswRelations allRelations()
{
    RPersAuswRelations relations;
    relations.IncludeMate = true;
    relations.IncludeChilds = true;
    relations.BezTypIds = QVariantList{4, 5};
    return relations;
}

// The persons' rows of the grid: the visible columns' texts joined by "|".
QStringList personRows(const CGroupedGrid &grid)
{
    QStringList rows;
    // Only the root's direct children are read, so these are the person-level rows. Each uses the
    // visible columns of level 0, giving texts such as "Anders, Dora|-2.400,00".
    for (const auto &node : grid.Root()->children) {
        QStringList texts;
        for (int c : grid.VisibleColumns(0))
            texts << grid.DisplayText(*node, c);
        rows << texts.join(u'|');
    }
    return rows;
}

QList<int> personIds(const TFrmVxPersAuswFrame &form)
{
    // Ids come back in grid order, not sorted, so callers that compare against a sorted list sort
    // them first.
    QList<int> ids;
    for (const auto &node : form.Grid()->Root()->children)
        ids << int(Var::toInt64(form.Grid()->RowValue(0, node->row, QStringLiteral("VxPersonId"))));
    return ids;
}

// Sum of an evaluation column over the person's rows, as the evaluation table holds them.
Money rowSum(CDbTable &table, const QString &personColumn, int person, const QString &column)
{
    // Scans every record of the table rather than a filtered view, matching the person id as a
    // 64-bit integer. A person with no rows yields the default Money, which the tests compare
    // against as zero.
    Money sum;
    for (int r = 0; r < table.RecordCount(); ++r) {
        if (Var::toInt64(table.RecordValue(r, table.FieldIndex(personColumn))) == person)
            sum += Var::toMoney(table.RecordValue(r, table.FieldIndex(column)));
    }
    return sum;
}

// Every person's sums equal the sums of its evaluation rows; the footer sums the persons.
void checkPersonSums(const TFrmVxPersAuswFrame &form, const QString &personColumn,
                     const QList<std::pair<QString, QString>> &sums)
{
    const CGroupedGrid &grid = *form.Grid();
    // Each pair maps a grid column to the evaluation table column it sums, for example
    // VxPersonAmount1 to VxPersLQWert1 in the preview.
    for (const auto &[gridColumn, column] : sums) {
        Money total;
        for (const auto &node : grid.Root()->children) {
            // The person id is read from the grid row itself, so the check also holds when the
            // grid orders persons differently from the table.
            const int person =
                int(Var::toInt64(grid.RowValue(0, node->row, QStringLiteral("VxPersonId"))));
            const Money shown = Var::toMoney(grid.RowValue(0, node->row, gridColumn));
            QCOMPARE(shown, rowSum(*form.EvaluationTable(), personColumn, person, column));
            total += shown;
        }
        // The footer is the summary of the root at level 0 for the same column. It must equal the
        // running total of the shown person amounts, not a separate sum over the table.
        QCOMPARE(grid.Summary(*grid.Root(), 0, grid.ColumnOfField(0, gridColumn)), total);
    }
}

QDomElement printRoot(TFrmBase &form)
{
    // GetPrintXml leaves the string empty when there is no result, and then documentElement()
    // returns a null element.
    QString xml;
    form.GetPrintXml(xml);
    // One static document receives every parse, and the returned element points into it.
    static QDomDocument doc;
    doc.setContent(xml);
    return doc.documentElement();
}

QStringList heads(const QDomElement &block)
{
    // Collects the INHALT text of each SPALTENKOPF in the block's DATENKOPF, in document order. A
    // block with no head gives an empty list.
    QStringList texts;
    const QDomElement head = block.firstChildElement("DATENKOPF");
    for (QDomElement c = head.firstChildElement("SPALTENKOPF"); !c.isNull();
         c = c.nextSiblingElement("SPALTENKOPF"))
        texts << c.firstChildElement("INHALT").text();
    return texts;
}

// A form of no asset kind, to be closed again by the opener.
class PlainForm : public TFrmBase
{
public:
    // WA_DeleteOnClose makes a close destroy the form, which the asset opener test needs so that
    // no child form remains after the form is closed again.
    explicit PlainForm(QWidget *owner) : TFrmBase(owner) { setAttribute(Qt::WA_DeleteOnClose); }
    // Shared by every instance and reset by the test before use. Each show raises it and each hide
    // lowers it, so it is 0 once a shown form has been hidden again.
    static inline int alive = 0;
    void showEvent(QShowEvent *) override { ++alive; }
    void hideEvent(QHideEvent *) override { --alive; }
};

} // namespace

// Each slot with a _data companion that calls VxTestDatabases::addRows runs once per available
// database kind and fetches the kind as dbKind. The other slots use SQLite only.
class TestPersonEvaluationForms : public QObject
{
    Q_OBJECT
private slots:
    void relatedPersons_data();
    void relatedPersons();
    void liquidityOfTheHousehold_data() { VxTestDatabases::addRows(); }
    void liquidityOfTheHousehold();
    void previewAndForecast_data() { VxTestDatabases::addRows(); }
    void previewAndForecast();
    void yearCaptionsAcrossNewYear();
    void personAndCurrencyChanges();
    void lookupFilterLink_data() { VxTestDatabases::addRows(); }
    void lookupFilterLink();
    void yearBox();
    void charts();
    void assetOpener();
    void printedThroughFop();
    void forecastPrintKeepsAmountsApart();
};

void TestPersonEvaluationForms::relatedPersons_data()
{
    // types holds the further relation types, and an invalid QVariant means none chosen. persons
    // is the expected set of ids, in ascending order.
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("mates");
    QTest::addColumn<bool>("childs");
    QTest::addColumn<QVariant>("types");
    QTest::addColumn<QList<int>>("persons");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const QByteArray k = kind.toLatin1();
        // With every box cleared, only the chosen person 1 is left.
        QTest::newRow(k + ": boxes cleared") << kind << false << false << QVariant() << QList{1};
        QTest::newRow(k + ": partner and children")
            << kind << true << true << QVariant() << QList{1, 2, 3};
        // Bernd is husband and partner: listed once.
        QTest::newRow(k + ": further types only")
            << kind << false << false << QVariant(QVariantList{4, 5}) << QList{1, 2, 4};
        // The types are given as {5, 4} here, against {4, 5} above, to show that their order does
        // not change the result.
        QTest::newRow(k + ": all")
            << kind << true << true << QVariant(QVariantList{5, 4}) << QList{1, 2, 3, 4};
    }
}

void TestPersonEvaluationForms::relatedPersons()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, mates);
    QFETCH(bool, childs);
    QFETCH(QVariant, types);
    QFETCH(QList<int>, persons);
    FormsHousehold db(dbKind);
    const CFixedClock clock(QDate(2026, 6, 15));
    RPersAuswRelations relations;
    relations.IncludeMate = mates;
    relations.IncludeChilds = childs;
    // An invalid QVariant from the data row becomes Var::null, so the form sees no further types
    // rather than an empty list.
    relations.BezTypIds = types.isValid() ? Variant(types) : Var::null();
    TFrmVxPersLiquiditaet form;
    // Arguments: person 1, currency 1 and the relation choice. Prepare both evaluates and fills
    // the grid that personIds reads.
    form.Prepare(1, 1, relations);
    QVariantList expected;
    // The expected ids are wrapped as a QVariantList so Var::equals compares them in the same
    // Variant form that GetRelatedPersons returns.
    for (int id : persons)
        expected << id;
    QVERIFY(Var::equals(form.GetRelatedPersons(), Variant(expected)));
    QList<int> shown = personIds(form);
    // Grid order is not ascending, while GetRelatedPersons is compared in ascending order above.
    std::sort(shown.begin(), shown.end());
    QCOMPARE(shown, persons);
}

void TestPersonEvaluationForms::liquidityOfTheHousehold()
{
    QFETCH(QString, dbKind);
    FormsHousehold db(dbKind);
    // The fixed clock makes "the current year" 2026, which the empty year box and the print's JAHR
    // line rely on.
    const CFixedClock clock(QDate(2026, 6, 15));
    TFrmVxPersLiquiditaet form;
    // Both boxes start checked before Prepare, so allRelations matches the defaults apart from the
    // further types.
    QVERIFY(form.chkMate->isChecked() && form.chkChilds->isChecked());
    form.Prepare(1, 1, allRelations());
    // The empty year box gets the current year.
    QCOMPARE(form.txtJahr->text(), QStringLiteral("2026"));
    QVERIFY(form.Evaluated());
    QCOMPARE(personIds(form).size(), 4);
    // The grid's amount column must match the sum of the Wert rows per person in the liquidity
    // table, and the footer must match the total.
    checkPersonSums(form, VxLiquidityColumns::PersId,
                    {{TFrmVxPersLiquiditaet::AmountColumn, VxLiquidityColumns::Wert}});
    // Bernd: his income less his share of the assessment's tax.
    VxPersLQ &lq = *form.Liquidity();
    QStringList bernd;
    // Collects the group texts of person 2's liquidity rows, so a failure message lists the groups
    // that were found.
    for (int r = 0; r < lq.RecordCount(); ++r) {
        if (Var::toInt64(lq.RecordValue(r, lq.FieldIndex(VxLiquidityColumns::PersId))) == 2)
            bernd << lq.RecordValue(r, lq.FieldIndex(VxLiquidityColumns::Grp)).toString();
    }
    QVERIFY2(bernd.contains(VxLiquidityColumns::IncomeTaxText), qPrintable(bernd.join(u',')));
    // Person 2's only yearly amount is 12,000, so whatever the rows sum beyond that is the tax
    // share. For example, a row sum of 11,000 gives a tax of -1,000, which passes the check below.
    const Money tax =
        rowSum(lq, VxLiquidityColumns::PersId, 2, VxLiquidityColumns::Wert) - Money::fromInt(12000);
    QVERIFY(tax < Money());
    // Dora's expense makes her total negative.
    QVERIFY2(personRows(*form.Grid()).contains(QStringLiteral("Anders, Dora|-2.400,00")),
             qPrintable(personRows(*form.Grid()).join(u';')));

    // The print: caption, currency, year; no widths anywhere; a block per person.
    const QDomElement root = printRoot(form);
    QCOMPARE(root.firstChildElement("CAPTION").text(), QStringLiteral("Liquidität"));
    QCOMPARE(root.firstChildElement("WHRG").text(), QStringLiteral("Währung: EUR"));
    QCOMPARE(root.firstChildElement("JAHR").text(), QStringLiteral("Jahr: 2026"));
    // The liquidity print carries no BREITE elements, while the preview print below carries them.
    QCOMPARE(root.elementsByTagName("BREITE").size(), 0);
    const QDomElement body = root.firstChildElement("BODY");
    QCOMPARE(body.elementsByTagName("FUSSZEILE").size() > 0, true);
    // The person level of the liquidity print has only two column heads: the person and the single
    // total.
    QCOMPARE(heads(body.firstChildElement("EINTRAG")), QStringList({"Person", "Gesamt"}));

    // A currency the table does not have: no result, no print.
    form.Prepare(1, 99, allRelations());
    QVERIFY(!form.Evaluated());
    QVERIFY(form.Persons()->IsEmpty());
    QString xml;
    form.GetPrintXml(xml);
    QVERIFY(xml.isEmpty());
}

void TestPersonEvaluationForms::previewAndForecast()
{
    QFETCH(QString, dbKind);
    FormsHousehold db(dbKind);
    const CFixedClock clock(QDate(2026, 6, 15));
    TFrmVxPersLQVorschau preview;
    preview.Prepare(1, 1, allRelations());
    QCOMPARE(personIds(preview).size(), 4);
    QList<std::pair<QString, QString>> sums;
    // The preview has ten year columns. Amount column n of the grid corresponds to Wert column n
    // of the liquidity table, for n from 1 to 10.
    for (int n = 1; n <= 10; ++n)
        sums.append(
            {QStringLiteral("VxPersonAmount%1").arg(n), QStringLiteral("VxPersLQWert%1").arg(n)});
    checkPersonSums(preview, VxLiquidityColumns::PersId, sums);
    // Column 0 is the person, so column 1 is the first year. The preview starts the year after the
    // clock's 2026, and its last column at level 1 is 2036, ten years later.
    QCOMPARE(preview.Grid()->Level(0).columns[1].caption, QStringLiteral("2027"));
    QCOMPARE(preview.Grid()->Level(1).columns.last().caption, QStringLiteral("2036"));
    QDomElement root = printRoot(preview);
    QCOMPARE(root.firstChildElement("CAPTION").text(), QStringLiteral("Liquiditätsvorschau"));
    QVERIFY(root.firstChildElement("JAHR").isNull());
    QVERIFY(root.elementsByTagName("BREITE").size() > 0);
    // Eleven heads: the person and the ten years.
    QCOMPARE(heads(root.firstChildElement("BODY").firstChildElement("EINTRAG")).size(), 11);

    // The forecast: Anna's assets, Bernd without any.
    TFrmVxPersVermPrognose forecast;
    // Only the mate box is set, so the forecast covers persons 1 and 2.
    RPersAuswRelations relations;
    relations.IncludeMate = true;
    forecast.Prepare(1, 1, relations);
    QCOMPARE(personIds(forecast), QList<int>({1, 2}));
    sums.clear();
    for (int n = 1; n <= 10; ++n)
        sums.append(
            {QStringLiteral("VxPersonAmount%1").arg(n), VxPersVermPrognose::AmountColumn(n)});
    checkPersonSums(forecast, VxPersVermPrognose::PersId, sums);
    // Unlike the preview, the forecast's first year is the clock's own year.
    QCOMPARE(forecast.Grid()->Level(0).columns[1].caption, QStringLiteral("2026"));
    root = printRoot(forecast);
    QCOMPARE(root.firstChildElement("CAPTION").text(), QStringLiteral("Vermögensvorschau"));
    const QDomElement body = root.firstChildElement("BODY");
    // The person level: name, the extra empty cell, ten years; in the header, every row and
    // the footer.
    QStringList personHead = heads(body.firstChildElement("EINTRAG"));
    QCOMPARE(personHead.size(), 12);
    QCOMPARE(personHead.value(1), QString());
    QCOMPARE(personHead.value(2), QStringLiteral("2026"));
    QStringList names;
    // Takes the first WERT of each EINTRAG's data row, which is the person's name, in the order
    // the blocks are printed.
    for (QDomElement block = body.firstChildElement("EINTRAG"); !block.isNull();
         block = block.nextSiblingElement("EINTRAG")) {
        const QDomElement row = block.firstChildElement("DATEN");
        names << row.firstChildElement("WERT").firstChildElement("INHALT").text();
    }
    QCOMPARE(names, QStringList({"Anders, Anna", "Anders, Bernd"}));
    const QDomElement bernd = body.lastChildElement("EINTRAG").firstChildElement("DATEN");
    // Person 2 has no assets, so the last block has no GROUP0 element. Its row still carries all
    // twelve cells, and the first year cell shows 0,00.
    QVERIFY(bernd.firstChildElement("GROUP0").isNull());
    QCOMPARE(bernd.elementsByTagName("WERT").size(), 12);
    QCOMPARE(bernd.elementsByTagName("WERT").at(2).toElement().firstChildElement("INHALT").text(),
             QStringLiteral("0,00"));
    // The footer carries the same twelve cells as the person level.
    QCOMPARE(body.firstChildElement("FUSSZEILE").elementsByTagName("WERT").size(), 12);
}

void TestPersonEvaluationForms::yearCaptionsAcrossNewYear()
{
    FormsHousehold db(VxTestDatabases::SQLite);
    // Not const, so Set can move the date across the new year between the two runs.
    CFixedClock clock(QDate(2026, 12, 31));
    TFrmVxPersVermPrognose forecast;
    TFrmVxPersLQVorschau preview;
    // Each call runs Prepare again, so the captions follow the clock at the time of the call
    // rather than the time the form was built.
    const auto first = [](TFrmVxPersAuswFrame &form) {
        form.Prepare(1, 1, RPersAuswRelations{});
        return form.Grid()->Level(0).columns[1].caption;
    };
    QCOMPARE(first(forecast), QStringLiteral("2026"));
    QCOMPARE(first(preview), QStringLiteral("2027"));
    clock.Set(QDate(2027, 1, 1));
    QCOMPARE(first(forecast), QStringLiteral("2027"));
    QCOMPARE(first(preview), QStringLiteral("2028"));
    // After the move, the preview runs from 2028, so column 10 holds 2028 + 9 = 2037.
    QCOMPARE(preview.Grid()->Level(0).columns[10].caption, QStringLiteral("2037"));
}

void TestPersonEvaluationForms::personAndCurrencyChanges()
{
    FormsHousehold db(VxTestDatabases::SQLite);
    const CFixedClock clock(QDate(2026, 6, 15));
    TFrmVxPersLiquiditaet form;
    form.txtJahr->setText(QStringLiteral("2026"));
    // With both boxes cleared and no further types, the result holds only the chosen person's
    // rows, which is why row 0 below is person 2.
    form.chkMate->setChecked(false);
    form.chkChilds->setChecked(false);
    // The person box moves the person table; before a run a currency change computes nothing.
    form.cboPerson->setCurrentIndex(form.cboPerson->findText(QStringLiteral("Anders, Bernd")));
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the form's
    // handler as a user choice would.
    emit form.cboPerson->activated(form.cboPerson->currentIndex());
    QCOMPARE(form.Persons()->GetId(), 2);
    const int usd = form.cboWhrg->findText(QStringLiteral("USD"));
    form.cboWhrgChange(usd);
    QVERIFY(!form.Evaluated());
    // Before the first run the liquidity table may be closed or empty; either state counts as
    // "nothing computed".
    QVERIFY(!form.Liquidity()->Active() || form.Liquidity()->RecordCount() == 0);
    form.cmdRefreshClick();
    QVERIFY(form.Evaluated());
    // 12,000 euros at 0.80 euros a dollar, less the tax share, in dollars.
    const Money inDollars =
        Var::toMoney(form.Grid()->RowValue(0, 0, QStringLiteral("VxPersonLQAmount")));
    // After a run the currency change runs again.
    form.cboWhrgChange(form.cboWhrg->findText(QStringLiteral("EUR")));
    const Money inEuros =
        Var::toMoney(form.Grid()->RowValue(0, 0, QStringLiteral("VxPersonLQAmount")));
    QVERIFY(inDollars != inEuros);
    QVERIFY(form.Evaluated());
    // A currency without rate: the message, the euro back in the box and the table, the result
    // as it was.
    QVERIFY_THROWS_EXCEPTION(VxError,
                             form.cboWhrgChange(form.cboWhrg->findText(QStringLiteral("CHF"))));
    QCOMPARE(form.cboWhrg->currentText(), QStringLiteral("EUR"));
    QCOMPARE(form.CurrencyCode(), QStringLiteral("EUR"));
    QCOMPARE(Var::toMoney(form.Grid()->RowValue(0, 0, QStringLiteral("VxPersonLQAmount"))),
             inEuros);
    // Another person empties the result.
    form.Persons()->Stmt()->SetLiteral(QStringLiteral("Val_VxPersonId"), 1);
    form.Persons()->Reopen();
    QVERIFY(!form.Evaluated());
    QCOMPARE(form.Grid()->Root()->children.size(), size_t(0));
    QCOMPARE(form.Liquidity()->RecordCount(), 0);
    QCOMPARE(form.cboPerson->currentText(), QStringLiteral("Anders, Anna"));

    // The further types: a cancelled dialog keeps the choice.
    form.SetFurtherRelationTypes(QVariantList{5});
    VxModalDriver driver;
    // When the relation type dialog opens modally, the handler clicks its "Abbruch" button.
    // driver.done() then confirms that the dialog was met and handled.
    driver.add("TFrmVxBezTypAuswahl", [](QWidget *w) {
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("Abbruch"))
                b->click();
    });
    form.cmdOthersChooseClick();
    QVERIFY(driver.done());
    // The cancel leaves the earlier choice of type 5 in place.
    QVERIFY(Var::equals(form.FurtherRelationTypes(), Variant(QVariantList{5})));
}

void TestPersonEvaluationForms::lookupFilterLink()
{
    QFETCH(QString, dbKind);
    FormsHousehold db(dbKind);
    const CFixedClock clock(QDate(2026, 6, 15));
    // The chooser restricts the lookup list to its person and reopens the form's table.
    TFrmVxPersAuswertungen chooser;
    // The chooser's person table must be open before Locate can move it to person 3.
    chooser.PersonTable()->Reopen();
    chooser.PersonTable()->Locate(QStringLiteral("VxPersonId"), 3);
    // The chooser creates the forecast form itself, so the form's tables come with the chooser's
    // link on the lookup list.
    chooser.ShowEvaluation(TFrmVxPersVermPrognose::FormClass);
    auto *form = qobject_cast<TFrmVxPersVermPrognose *>(chooser.GetVisibleEvaluationForm());
    QVERIFY(form);
    QCOMPARE(form->Persons()->RecordCount(), 1);
    QCOMPARE(form->Persons()->GetId(), 3);
    QCOMPARE(form->cboPerson->count(), 1);
    // Opened without conditions of its own, the person table walks the lookup list's persons.
    form->Persons()->ClearConditions();
    form->Persons()->Reopen();
    QCOMPARE(form->Persons()->RecordCount(), 1);
    // The SQL text differs between database kinds, so it is compared with the golden file only for
    // SQLite. ReplaceParams inlines the parameter values first, and the comparison starts at the
    // EXISTS clause.
    if (dbKind == VxTestDatabases::SQLite) {
        QString text = form->Persons()->Stmt()->GetSQL();
        CStmt::ReplaceParams(form->Persons()->Stmt()->GetParams(), text);
        const QString difference =
            VxGoldenDifference(text.mid(text.indexOf(QStringLiteral("WHERE  EXISTS"))),
                               QFINDTESTDATA("data/person-lookup-link.sql"));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
    // Another person of the chooser: the kept link follows the lookup list.
    chooser.PersonTable()->Locate(QStringLiteral("VxPersonId"), 2);
    QCOMPARE(form->Persons()->GetId(), 2);
    form->Persons()->ClearConditions();
    form->Persons()->Reopen();
    QCOMPARE(form->Persons()->RecordCount(), 1);
    QCOMPARE(form->Persons()->GetId(), 2);
    // The filter gone: the link stays as it was.
    form->LookupPersons()->ClearConditions();
    form->LookupPersons()->Reopen();
    // With its filter cleared, the lookup list holds all four persons, but the person table keeps
    // person 2 only.
    QCOMPARE(form->cboPerson->count(), 4);
    form->Persons()->Reopen();
    QCOMPARE(form->Persons()->RecordCount(), 1);
    QCOMPARE(form->Persons()->GetId(), 2);
}

void TestPersonEvaluationForms::yearBox()
{
    FormsHousehold db(VxTestDatabases::SQLite);
    TFrmVxPersLiquiditaet form;
    // txtJahrKeyPress is static and decides one character at a time: digits and backspace pass,
    // while letters, minus and space are refused.
    const QList<std::pair<QChar, bool>> keys{{u'0', true},  {u'9', true},  {u'\b', true},
                                             {u'a', false}, {u'-', false}, {u' ', false}};
    for (const auto &[key, passes] : keys)
        QCOMPARE(TFrmVxPersLiquiditaet::txtJahrKeyPress(key), passes);
    // Only the digits of "2x0a2-6" reach the box, which leaves "2026".
    QTest::keyClicks(form.txtJahr, QStringLiteral("2x0a2-6"));
    QCOMPARE(form.txtJahr->text(), QStringLiteral("2026"));
    QTest::keyClick(form.txtJahr, Qt::Key_Backspace);
    QCOMPARE(form.txtJahr->text(), QStringLiteral("202"));
    QGuiApplication::clipboard()->setText(QStringLiteral("19ab"));
    form.txtJahr->paste();
    // A paste with any refused character is dropped as a whole, so "19" is not taken from "19ab"
    // either. A clean "7" is appended to give 2027.
    QCOMPARE(form.txtJahr->text(), QStringLiteral("202"));
    QGuiApplication::clipboard()->setText(QStringLiteral("7"));
    form.txtJahr->paste();
    QCOMPARE(form.txtJahr->text(), QStringLiteral("2027"));

    // A search keeps the year and puts it back when cancelled; an empty box stays empty.
    form.Persons()->InitQuery();
    QVERIFY(form.Persons()->QueryMode());
    QCOMPARE(form.txtJahr->text(), QString());
    QString xml;
    form.GetPrintXml(xml);
    QVERIFY(xml.isEmpty());
    form.Persons()->CancelQuery();
    // Cancelling the search puts back the year that was kept when the search started.
    QCOMPARE(form.txtJahr->text(), QStringLiteral("2027"));
    form.txtJahr->clear();
    form.Persons()->InitQuery();
    form.Persons()->CancelQuery();
    // An empty year is kept as empty, not replaced by the current year, when the search is
    // cancelled.
    QCOMPARE(form.txtJahr->text(), QString());

    // The start button with a person and no year says what is missing; with a year it runs.
    const int anna = form.cboPerson->findText(QStringLiteral("Anders, Anna"));
    QVERIFY(anna >= 0);
    form.cboPerson->setCurrentIndex(anna);
    // As above, activated is emitted by hand so that the form takes person 1 as if chosen by the
    // user.
    emit form.cboPerson->activated(anna);
    QVERIFY(form.PersonsUsable());
    {
        // Answers the message box with Ok and records its text. QTRY_COMPARE waits until the box
        // has been shown.
        VxMessageBoxAnswer answer(QMessageBox::Ok);
        QTest::mouseClick(form.cmdRefresh, Qt::LeftButton);
        QTRY_COMPARE(answer.text(), TFrmVxPersLiquiditaet::NoYearText);
    }
    QVERIFY(!form.Evaluated());
    // No clock is fixed in this slot, so the run uses the year typed here rather than the current
    // year.
    QTest::keyClicks(form.txtJahr, QStringLiteral("2026"));
    QTest::mouseClick(form.cmdRefresh, Qt::LeftButton);
    QVERIFY(form.Evaluated());
}

void TestPersonEvaluationForms::charts()
{
    FormsHousehold db(VxTestDatabases::SQLite);
    const CFixedClock clock(QDate(2026, 6, 15));
    TFrmVxPersLQVorschau preview;
    RPersAuswRelations relations;
    relations.IncludeMate = true;
    relations.IncludeChilds = true;
    // Currency 2 is the one named USD in the chart title. The mate and child boxes give persons 1,
    // 2 and 3.
    preview.Prepare(1, 2, relations);
    VxChartWorkbook book(QStringLiteral("Liquiditaetsvorschau"));
    preview.FillChartSheet(book);
    QTemporaryDir dir;
    preview.BuildChart(book, QString());
    // Row 1 of the sheet holds the years in columns 2 to 11, and column 12 is empty, so the sheet
    // holds ten years and no more.
    QCOMPARE(book.Value(1, 2).toInt(), 2027);
    QCOMPARE(book.Value(1, 11).toInt(), 2036);
    QVERIFY(book.Value(1, 12).toString().isEmpty());
    QStringList names;
    for (int row = 2; row <= 4; ++row)
        names << book.Value(row, 1).toString();
    QCOMPARE(names, QStringList({"Anders, Anna", "Anders, Bernd", "Anders, Clara"}));
    QVERIFY(book.Value(5, 1).toString().isEmpty());
    // Sheet row r holds grid row r - 2, so sheet row 3 column 2 is grid row 1's first amount.
    QCOMPARE(Var::toMoney(book.Value(3, 2)),
             Var::toMoney(preview.Grid()->RowValue(0, 1, QStringLiteral("VxPersonAmount1"))));
    // The source A2:K4: three series over the ten years.
    const VxChartData data = book.ChartData(1);
    QCOMPARE(data.series.size(), 3);
    QCOMPARE(data.series[2].name, QStringLiteral("Anders, Clara"));
    QCOMPARE(data.categories.value(0), QStringLiteral("2027"));
    QCOMPARE(data.categories.size(), 10);
    QCOMPARE(data.title, QStringLiteral("Liquiditätsvorschau (alle Beträge in USD)"));

    // Folder pictures: one JPEG named base + ".jpg".
    Variant files;
    const QString base = dir.filePath(QStringLiteral("P1_Grph"));
    preview.ExportGraphics(base, files);
    // ExportGraphics appends ".jpg" to the given base and returns the written path in files. The
    // directory listing shows that only that one file is written.
    QCOMPARE(files.toString(), base + QStringLiteral(".jpg"));
    QVERIFY(QFileInfo(files.toString()).size() > 0);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"P1_Grph.jpg"});
    // Before a run (a folder page whose currency is gone): an empty chart, no error.
    TFrmVxPersVermPrognose empty;
    // A forecast form that was never prepared still writes a non-empty picture instead of failing.
    empty.ExportGraphics(dir.filePath(QStringLiteral("P2_Grph")), files);
    QVERIFY(QFileInfo(files.toString()).size() > 0);
    // The button shows the chart window.
    QVERIFY(preview.cmdShowGraph->isEnabled());
    preview.cmdShowGraphClick();
    QVERIFY(preview.ChartWindow() && preview.ChartWindow()->isVisible());
    // The chart window is deleted here so it does not outlive the preview form.
    delete preview.ChartWindow();
}

void TestPersonEvaluationForms::assetOpener()
{
    FormsHousehold db(VxTestDatabases::SQLite);
    const CFixedClock clock(QDate(2026, 6, 15));
    // Registers the other asset form under the class name the opener looks up. The scope guard
    // removes the registration whenever the slot returns, including an early return after a failed
    // check.
    RegisterFormClass(QStringLiteral("TFrmVxPersSonstAnlage"),
                      [](QWidget *owner) -> TFrmBase * { return new OtherAssetForm(owner); });
    const auto unregister =
        qScopeGuard([] { UnregisterFormClass(QStringLiteral("TFrmVxPersSonstAnlage")); });
    TFrmVxPersVermPrognose form;
    form.Prepare(1, 1, RPersAuswRelations{});
    // With no row selected the button stays disabled.
    QVERIFY(!form.cmdShowInv->isEnabled());
    // The other asset's row (contract 18), below its two group rows.
    const CGridNode *asset = nullptr;
    // A std::function is needed so the lambda can call itself. It walks the whole tree and keeps
    // the level-1 data node whose Desc is "Oldtimer".
    std::function<void(const CGridNode &)> find = [&](const CGridNode &node) {
        for (const auto &child : node.children) {
            if (child->kind == CGridNodeKind::Data && child->level == 1 &&
                form.Grid()->RowValue(1, child->row, VxPersVermPrognose::Desc).toString() ==
                    QLatin1String("Oldtimer"))
                asset = child.get();
            find(*child);
        }
    };
    find(*form.Grid()->Root());
    QVERIFY(asset);
    // Neither the asset's group row nor a person row enables the button; only the asset row itself
    // does.
    form.grdVermProgBeforeFocusNode(asset->parent);
    QVERIFY(!form.cmdShowInv->isEnabled());
    form.grdVermProgBeforeFocusNode(form.Grid()->Root()->children[0].get());
    QVERIFY(!form.cmdShowInv->isEnabled());
    form.GridView()->SelectNode(asset);
    QVERIFY(form.cmdShowInv->isEnabled());
    form.cmdShowInvClick();
    QCOMPARE(form.ChildForms().size(), 1);
    auto *opened = static_cast<OtherAssetForm *>(form.ChildForms().first());
    QCOMPARE(opened->persons->RecordCount(), 1);
    QCOMPARE(opened->persons->GetId(), 1);
    QCOMPARE(opened->contracts->RecordCount(), 1);
    // The opened form is positioned on person 1 and on the asset's contract 18.
    QCOMPARE(opened->contracts->FieldByName(QStringLiteral("VxPersSonstAnlId")).AsInteger(), 18);
    delete opened;
    // Without the right to view the asset's form: the message, nothing opens.
    SetRightsProvider(std::make_unique<FormsTestRights>(0));
    {
        VxMessageBoxAnswer answer(QMessageBox::Ok);
        QVERIFY_THROWS_EXCEPTION(VxAbort, form.cmdShowInvClick());
        QCOMPARE(answer.text(), TFrmBase::NoRightText);
        QCOMPARE(form.ChildForms().size(), 0);
    }
    SetRightsProvider(std::make_unique<FormsTestRights>(AuthRight::All));
    // Not registered: nothing opens (the program's message).
    UnregisterFormClass(QStringLiteral("TFrmVxPersSonstAnlage"));
    {
        VxMessageBoxAnswer answer(QMessageBox::Ok);
        // The message box answer is set up because the click without a registered class shows a
        // message.
        form.cmdShowInvClick();
        QCOMPARE(form.ChildForms().size(), 0);
    }
    // A form that is no asset form is closed again.
    RegisterFormClass(QStringLiteral("TFrmVxPersSonstAnlage"),
                      [](QWidget *owner) -> TFrmBase * { return new PlainForm(owner); });
    // Reset because alive is shared by every PlainForm instance.
    PlainForm::alive = 0;
    form.cmdShowInvClick();
    // Posted deferred deletions are delivered here, so the closed form is actually destroyed
    // before the child count and alive are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(form.ChildForms().size(), 0);
    QCOMPARE(PlainForm::alive, 0);
    // No type row: nothing.
    QVERIFY(db.exec({"DELETE FROM VxBeteiligungsArt WHERE VxBetTypId = 5"}));
    form.cmdShowInvClick();
    QCOMPARE(form.ChildForms().size(), 0);
}

void TestPersonEvaluationForms::printedThroughFop()
{
    FormsHousehold db(VxTestDatabases::SQLite);
    const CFixedClock clock(QDate(2026, 6, 15));
    // The slot is skipped where no XSL-FO processor is installed, since the PDF cannot be produced
    // without one.
    if (CPrintRunner::FindXslFoProcessor().isEmpty())
        QSKIP("no XSL-FO processor");
    // The print sheets are kept for the whole loop, which prints all three forms.
    const SourcePrintSheets sheets;
    QTemporaryDir dir;
    const QStringList classes{TFrmVxPersLiquiditaet::FormClass, TFrmVxPersLQVorschau::FormClass,
                              TFrmVxPersVermPrognose::FormClass};
    for (const QString &name : classes) {
        auto *form = qobject_cast<TFrmVxPersAuswBasis *>(
            CreateFormByClassName(name, nullptr, CFormStyle::Normal));
        QVERIFY2(form, qPrintable(name));
        // The unique_ptr owns the form created by class name, so it is deleted after each pass of
        // the loop.
        const std::unique_ptr<TFrmBase> owned(form);
        form->hide();
        const QString base = dir.filePath(name);
        Variant charts;
        // Prints person 1 in currency 1 with all relations to base + ".pdf", and returns in charts
        // the picture it wrote, if any.
        TFrmVxPersAuswBasis::PrintEvaluationToPdf(form, 1, 1, charts, base, allRelations());
        QVERIFY2(QFileInfo(base + QStringLiteral(".pdf")).size() > 0, qPrintable(name));
        // No intermediate XML file may be left next to the PDF.
        QVERIFY(!QFile::exists(base + QStringLiteral(".xml")));
        if (name == TFrmVxPersLiquiditaet::FormClass) {
            // Liquidity has no chart. The preview and the forecast each write base + "_Grph.jpg".
            QVERIFY(Var::isNullOrEmpty(charts));
        } else {
            QCOMPARE(charts.toString(), base + QStringLiteral("_Grph.jpg"));
            QVERIFY(QFile::exists(charts.toString()));
        }
    }
}

// The forecast printed from its form: a loan of 172.494,44 and an asset of 1.172.494,44 in every
// year column. In 9 points the amounts were wider than the asset level's columns and ran into
// each other ("-172.494,44-172.494,44..."); every amount must stand apart, as its own word,
// at least a point clear of the next word.
void TestPersonEvaluationForms::forecastPrintKeepsAmountsApart()
{
    if (CPrintRunner::FindXslFoProcessor().isEmpty())
        QSKIP("no XSL-FO processor");
    // pdftotext is needed to read the word positions back from the PDF, so the slot is skipped
    // without it.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext not installed");
    FormsHousehold db(VxTestDatabases::SQLite);
    const CFixedClock clock(QDate(2026, 6, 15));
    // 215.618,05 dollars left at 0.80: 172.494,44.
    QVERIFY(db.exec({"INSERT INTO VxPersKreditUmsatz (VxPersKrUmsatzId, VxPersKrUmsatzKrId, "
                     "VxPersKrUmsatzDatum, VxPersKrUmsatzRate, VxPersKrUmsatzZins, "
                     "VxPersKrUmsatzTilgung, VxPersKrUmsatzSoTi, VxPersKrUmsatzRest, "
                     "VxPersKrUmsatzStErg) VALUES (1701, 17, '2024-06-30', 600, 100, 500, 0, "
                     "215618.05, -100)",
                     "UPDATE VxPersSonstAnlage SET VxPersSonstAnlWert = 1172494.44 WHERE "
                     "VxPersSonstAnlId = 18"}));
    const SourcePrintSheets sheets;
    QList<QUrl> opened;
    // Instead of opening a viewer, the opener records the URL of the printed file and reports it
    // as shown. The guard puts the default opener back when the slot returns.
    CPrintRunner::SetOpener([&opened](const QUrl &url, const CPrintRunner::Shown &shown) {
        opened << url;
        shown(true);
    });
    const auto reset = qScopeGuard([] { CPrintRunner::SetOpener(nullptr); });
    TFrmVxPersVermPrognose form;
    form.show();
    form.Prepare(1, 1, RPersAuswRelations{});
    PrintForm(&form);
    QCOMPARE(opened.size(), 1);

    QTemporaryDir dir;
    const QString boxes = dir.filePath(QStringLiteral("words.html"));
    QProcess tool;
    // With -bbox, pdftotext writes each word with its box (xMin, yMin, xMax, yMax) as HTML into
    // words.html.
    tool.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-bbox"), opened.first().toLocalFile(), boxes});
    QVERIFY(tool.waitForFinished(30000));
    QFile file(boxes);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    // Per page and line (the words' top), the words from left to right.
    QMap<std::pair<int, int>, QList<std::tuple<double, double, QString>>> lines;
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re"));
    // Text before the first "<page " is the file's head, which is why the loop starts at index 1.
    const QStringList pages = html.split(QStringLiteral("<page "));
    for (qsizetype page = 1; page < pages.size(); ++page) {
        for (auto it = word.globalMatch(pages[page]); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            lines[{int(page), qRound(m.captured(2).toDouble())}].append(
                {m.captured(1).toDouble(), m.captured(3).toDouble(), m.captured(4)});
        }
    }
    int loanAmounts = 0;
    int assetAmounts = 0;
    for (auto &line : lines) {
        // Tuples sort by their left edge first, which puts each line's words in order from left to
        // right.
        std::sort(line.begin(), line.end());
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QString &text = std::get<2>(line[i]);
            // Two amounts in one word have run together.
            QVERIFY2(!QRegularExpression(QStringLiteral(R"(,\d\d-?\d)")).match(text).hasMatch(),
                     qPrintable(text));
            // Each word's right edge plus one point must not pass the next word's left edge on the
            // same line.
            if (i + 1 < line.size())
                QVERIFY2(std::get<1>(line[i]) + 1.0 <= std::get<0>(line[i + 1]),
                         qPrintable(text + QStringLiteral(" | ") + std::get<2>(line[i + 1])));
            if (text == QStringLiteral("-172.494,44"))
                ++loanAmounts;
            if (text == QStringLiteral("1.172.494,44"))
                ++assetAmounts;
        }
    }
    // Ten of each means the loan and the asset amount each appear once per year column, each as a
    // whole word.
    QCOMPARE(loanAmounts, 10);
    QCOMPARE(assetAmounts, 10);
}

// The moc output included after this line supplies the meta-object code for the Q_OBJECT test
// class declared in this .cpp.
VX_APPLICATION_TEST_MAIN(TestPersonEvaluationForms)
#include "tst_personevaluationforms.moc"
