// The self-disclosure form over the household: the grid of income, expenses and assets per
// person, the print with the block of personal data, and the asset button's states.

#include "../../persons/forms/PersonsFormsFixture.h"
#include "../HouseholdTestDatabase.h"
#include "CGroupedGrid.h"
#include "CGroupedGridView.h"
#include "Clock.h"
#include "VxApplicationTestMain.h"
#include "VxTestDatabases.h"
#include "evaluations/EStSchema.h"
#include "evaluations/VxEStVeranlagung.h"
#include "evaluations/forms/EvaluationsForms.h"
#include "evaluations/forms/TFrmVxPersSA.h"
#include "print/CPrintRunner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Anna (1) with her husband Bernd (2); Anna has a standard address and a standard phone and
// e-mail entry, Bernd none. Bernd earns 12,000 a year.
class DisclosureHousehold : public HouseholdTestDatabase
{
public:
    // Builds the household on the given database kind with the user and assessment schemas. It
    // registers the table classes and forms and grants all rights before any test constructs a
    // `TFrmVxPersSA`. Any failed write aborts the run, because every later check assumes the full
    // household.
    explicit DisclosureHousehold(const QString &kind)
        : HouseholdTestDatabase(kind, true, {UserDbSchema(), EStAssessmentDbSchema()})
    {
        RegisterEStAssessmentTableClasses();
        RegisterEvaluationsForms();
        SetRightsProvider(std::make_unique<FormsTestRights>(AuthRight::All));
        // The `&&` short-circuits, so the yearly amount is written only after all four statements
        // succeeded. Only Anna gets address and communication rows.
        const bool ok =
            exec({"UPDATE VxParam SET VxParamWert = '1' WHERE VxParamName = 'PrmBezTypEhe'",
                  "INSERT INTO VxPersBez VALUES (1, 1, 2, 1, 1)",
                  "INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrStrasse, "
                  "VxPersAdrPLZ, VxPersAdrOrt, VxPersAdrStd) VALUES (1, 1, 'Hauptstr. 1', "
                  "'12345', 'Musterstadt', 1)",
                  "INSERT INTO VxPersKomm (VxPersKommId, VxPersKommPersId, VxPersKommTelefon, "
                  "VxPersKommEMail, VxPersKommStd) VALUES (1, 1, '0123 456', 'anna@example.org', "
                  "1)"}) &&
            addYearly(30, 2, 1, 12000, 2020);
        if (!ok)
            qFatal("household of the self-disclosure not written");
    }
    // Removes the rights provider that the constructor installed, so it does not outlive this
    // household into the next test.
    ~DisclosureHousehold() { SetRightsProvider(nullptr); }
};

// The form evaluating Anna with her husband.
void runForAnna(TFrmVxPersSA &form)
{
    // With children off, only Anna and her husband are evaluated; the grid checks count exactly
    // two persons.
    form.chkChilds->setChecked(false);
    // If the name is missing, `findText` returns -1 and the combo box ends up with no current
    // person.
    form.cboPerson->setCurrentIndex(form.cboPerson->findText(QStringLiteral("Anders, Anna")));
    // `setCurrentIndex` does not emit `activated`, which Qt sends only on a user's choice, so the
    // signal is raised by hand to run the form's reaction to a picked person.
    emit form.cboPerson->activated(form.cboPerson->currentIndex());
    // The refresh is what evaluates; callers then expect `Evaluated()` to be true.
    form.cmdRefreshClick();
}

// Tag names of the direct child elements in document order, duplicates kept. For example, a BODY
// holding two persons gives {"PERSON", "PERSON"}, and a null parent gives an empty list.
QStringList childNames(const QDomElement &parent)
{
    QStringList names;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName();
    return names;
}

// Reads only the person's first ART, the personal-data block, and takes one text per PERSDATEN
// row. A row without the requested element contributes an empty string, so the list always has one
// entry per row.
QStringList personData(const QDomElement &person, const QString &element)
{
    QStringList list;
    const QDomElement art = person.firstChildElement(QStringLiteral("ART"));
    for (QDomElement e = art.firstChildElement(QStringLiteral("PERSDATEN")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("PERSDATEN")))
        list << e.firstChildElement(element).text();
    return list;
}

} // namespace

class TestSelfDisclosureForm : public QObject
{
    Q_OBJECT
private slots:
    // Supplies the `dbKind` column, so `gridAndPrint` runs once per test database kind; the other
    // two tests use SQLite only.
    void gridAndPrint_data() { VxTestDatabases::addRows(); }
    void gridAndPrint();
    void assetButtonStates();
    void printedThroughFop();
};

void TestSelfDisclosureForm::gridAndPrint()
{
    QFETCH(QString, dbKind);
    DisclosureHousehold db(dbKind);
    // Pins the date the code reads for as long as `clock` lives, so results do not depend on the
    // day of the run.
    const CFixedClock clock(QDate(2026, 6, 15));
    TFrmVxPersSA form;
    QString xml;
    // No person: no document; Prepare does not evaluate.
    form.GetPrintXml(xml);
    QVERIFY(xml.isEmpty());
    form.Prepare(1, 1, RPersAuswRelations{});
    QVERIFY(!form.Evaluated());

    runForAnna(form);
    QVERIFY(form.Evaluated());
    const CGroupedGrid &grid = *form.Grid();
    // One root child per evaluated person: Anna and Bernd.
    QCOMPARE(grid.Root()->children.size(), size_t(2));

    form.GetPrintXml(xml);
    QDomDocument doc;
    // `setContent` fails on malformed XML, so this also checks that the document is well-formed.
    QVERIFY(doc.setContent(xml));
    const QDomElement root = doc.documentElement();
    QCOMPARE(root.firstChildElement("CAPTION").text(), QStringLiteral("Selbstauskunft"));
    QCOMPARE(root.firstChildElement("WHRG").text(), QStringLiteral("Währung: EUR"));
    const QDomElement body = root.firstChildElement("BODY");
    QCOMPARE(childNames(body), (QStringList{"PERSON", "PERSON"}));
    const QDomElement anna = body.firstChildElement("PERSON");
    const QDomElement bernd = anna.nextSiblingElement("PERSON");
    QCOMPARE(anna.firstChildElement("ART").firstChildElement("ARTBEZ").text(),
             QStringLiteral("1. Personenbezogene Daten"));
    QCOMPARE(personData(anna, "BESCHREIBUNG"),
             (QStringList{"Name:", "Vorname:", "Geburtsdatum:", "Geburtsort:", "Straße:", "PLZ:",
                          "Ort:", "Telefon:", "eMail:", "Familienstand:", "Güterstand:"}));
    const QStringList annaValues = personData(anna, "ATTRWERT");
    // Index 3, the place of birth, is skipped. `mid(4, 5)` covers street to e-mail (indices 4 to
    // 8); marital and property status (9 and 10) are not compared.
    QCOMPARE(annaValues.mid(0, 3), (QStringList{"Anders", "Anna", "01.05.1970"}));
    QCOMPARE(annaValues.mid(4, 5),
             (QStringList{"Hauptstr. 1", "12345", "Musterstadt", "0123 456", "anna@example.org"}));
    // Without standard address or communication entry the labels stay with empty values.
    const QStringList berndValues = personData(bernd, "ATTRWERT");
    // Eleven values, matching the eleven labels, even though Bernd has no address or communication
    // row.
    QCOMPARE(berndValues.size(), 11);
    QCOMPARE(berndValues.mid(4, 5), QStringList(5, QString()));

    // Then the income/expense and the asset levels with their prefixes.
    QStringList arts;
    for (QDomElement art = anna.firstChildElement("ART"); !art.isNull();
         art = art.nextSiblingElement("ART"))
        arts << art.firstChildElement("ARTBEZ").text();
    QCOMPARE(arts, (QStringList{"1. Personenbezogene Daten", "2. Einkünfte / Ausgaben",
                                "3. Vermögen / Anlagen"}));
    // The second ART of a person is the income/expense level; Bernd's yearly 12,000 is what fills
    // a group there.
    const QDomElement berndLq = bernd.firstChildElement("ART").nextSiblingElement("ART");
    QVERIFY(childNames(berndLq).contains(QStringLiteral("LQ_GROUP0")));
    // The footer closes each innermost group, after its rows.
    const QDomElement lqGroup = berndLq.firstChildElement("LQ_GROUP0");
    QCOMPARE(childNames(lqGroup).last(), QStringLiteral("LQ_FUSSZEILE"));
    QVERIFY(!lqGroup.firstChildElement("LQ_GRPBEZ").text().isEmpty());
    QVERIFY(!lqGroup.firstChildElement("LQ_DATENKOPF").isNull());
    QVERIFY(!lqGroup.firstChildElement("LQ_DATEN").isNull());
    // The third and last ART is the asset level, with two group levels nested as ANL_GROUP0 and
    // ANL_GROUP1.
    const QDomElement annaAssets = anna.lastChildElement("ART");
    const QDomElement inner =
        annaAssets.firstChildElement("ANL_GROUP0").firstChildElement("ANL_GROUP1");
    QVERIFY(!inner.firstChildElement("ANL_GRPBEZ").isNull());
    // The data header of the asset rows has nine column elements.
    QCOMPARE(childNames(inner.firstChildElement("ANL_DATENKOPF")).size(), 9);
    QVERIFY(!inner.firstChildElement("ANL_DATEN").firstChildElement("ANL_WERT").isNull());
    QCOMPARE(childNames(inner).last(), QStringLiteral("ANL_FUSSZEILE"));
    // No element of the person level carries a prefix.
    QVERIFY(!xml.contains(QStringLiteral("P_")));

    // While the persons are searched there is no document; afterwards it is back.
    form.Persons()->InitQuery();
    QVERIFY(form.Persons()->QueryMode());
    form.GetPrintXml(xml);
    QVERIFY(xml.isEmpty());
    form.Persons()->CancelQuery();
    form.GetPrintXml(xml);
    QVERIFY(!xml.isEmpty());
}

// The asset button only on the asset level's data rows.
void TestSelfDisclosureForm::assetButtonStates()
{
    DisclosureHousehold db(VxTestDatabases::SQLite);
    const CFixedClock clock(QDate(2026, 6, 15));
    TFrmVxPersSA form;
    runForAnna(form);
    const CGridNode *person = form.Grid()->Root()->children.front().get();
    const CGridNode *lqLevel = nullptr;
    const CGridNode *assetLevel = nullptr;
    // Level 1 is taken as the income/expense level and any other level as the asset level; with
    // several other levels the last one wins.
    for (const auto &child : person->children) {
        if (child->kind == CGridNodeKind::Level)
            (child->level == 1 ? lqLevel : assetLevel) = child.get();
    }
    QVERIFY(lqLevel && assetLevel);
    // Income/expense rows sit one group below their level; asset rows sit two groups below,
    // matching the two ANL_GROUP levels of the print.
    const CGridNode *lqRow = lqLevel->children.front()->children.front().get();
    const CGridNode *group = assetLevel->children.front().get();
    const CGridNode *assetRow = group->children.front()->children.front().get();
    QCOMPARE(lqRow->kind, CGridNodeKind::Data);
    QCOMPARE(assetRow->kind, CGridNodeKind::Data);
    const QList<std::pair<const CGridNode *, bool>> cases{
        {person, false}, {lqRow, false}, {group, false}, {assetRow, true}, {nullptr, false}};
    for (const auto &[node, enabled] : cases) {
        // The before-focus handler is called directly, and the button state is read straight after
        // it.
        form.grdPersSABeforeFocusNode(node);
        QCOMPARE(form.cmdShowInv->isEnabled(), enabled);
    }
}

// The document through the form's style sheet.
void TestSelfDisclosureForm::printedThroughFop()
{
    DisclosureHousehold db(VxTestDatabases::SQLite);
    const CFixedClock clock(QDate(2026, 6, 15));
    // Without an XSL-FO processor on the machine, the test is skipped instead of failing.
    if (CPrintRunner::FindXslFoProcessor().isEmpty())
        QSKIP("no XSL-FO processor");
    TFrmVxPersSA form;
    runForAnna(form);
    QString xml;
    form.GetPrintXml(xml);
    // The temporary directory and both files in it are removed when `dir` goes out of scope.
    QTemporaryDir dir;
    const QString xmlFile = dir.filePath(QStringLiteral("sa.xml"));
    const QString pdfFile = dir.filePath(QStringLiteral("sa.pdf"));
    CPrintRunner::WritePrintDocument(xml, xmlFile);
    CPrintRunner::RunXslFo(xmlFile, QFINDTESTDATA("../../../print/xsl/TFrmVxPersSA.xsl"), pdfFile);
    // A missing PDF also has size 0, so this fails both when no file is written and when the file
    // is empty.
    QVERIFY(QFileInfo(pdfFile).size() > 0);
}

VX_APPLICATION_TEST_MAIN(TestSelfDisclosureForm)
#include "tst_selfdisclosureform.moc"
