#include "../../persons/forms/PersonsFormsFixture.h"
#include "../QueriesTestDatabase.h"
#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbToolButton.h"
#include "QueryDefinitionSteps.h"
#include "VxApplicationTestMain.h"
#include "VxDetailRowSteps.h"
#include "VxFormFixture.h"
#include "VxModalDriver.h"
#include "queries/QueriesSchema.h"
#include "queries/VxAbfrage.h"
#include "queries/VxObjAbfrage.h"
#include "queries/VxXMLAbfrageMgr.h"
#include "queries/forms/QueriesForms.h"
#include "queries/forms/TFrmVxAbfrageDef.h"
#include "queries/forms/TFrmVxAbfrageDefAuswahl.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

using namespace QueriesSchema;
using namespace VxAbfrageEditColumns;

namespace {

// The queries form's part: it opens the definition form as its child and hears how it closed.
class QueryDefCaller : public TFrmBase
{
public:
    QList<int> Reasons;

protected:
    void ChildFormClosed(TFrmBase *child, int reason) override
    {
        TFrmBase::ChildFormClosed(child, reason);
        Reasons << reason;
    }
};

// Attributes "Ort" (column Ort) and "Anzahl" (COUNT ( column Name )); conditions
// "Ort AND ( Ort )".
const QString Definition = QStringLiteral(
    "<QUERY><ATTRIBUTES>"
    "<ATTRIBUTE><ID>1</ID><NAME>Ort</NAME><SORTNR>0</SORTNR><ITEMS><ITEM><ID>1</ID>"
    "<ITEMGRP>1</ITEMGRP><TYPE>0</TYPE><VALUE>Ort</VALUE></ITEM></ITEMS></ATTRIBUTE>"
    "<ATTRIBUTE><ID>2</ID><NAME>Anzahl</NAME><SORTNR>1</SORTNR><ITEMS>"
    "<ITEM><ID>1</ID><ITEMGRP>0</ITEMGRP><TYPE>13</TYPE><VALUE>COUNT</VALUE></ITEM>"
    "<ITEM><ID>2</ID><ITEMGRP>3</ITEMGRP><TYPE>7</TYPE><VALUE>(</VALUE></ITEM>"
    "<ITEM><ID>3</ID><ITEMGRP>1</ITEMGRP><TYPE>0</TYPE><VALUE>Name</VALUE></ITEM>"
    "<ITEM><ID>4</ID><ITEMGRP>3</ITEMGRP><TYPE>8</TYPE><VALUE>)</VALUE></ITEM>"
    "</ITEMS></ATTRIBUTE></ATTRIBUTES><CONDITIONS>"
    "<CONDITION><ID>1</ID><ITEMTYPE>0</ITEMTYPE><TYPE>0</TYPE><VALUE>1</VALUE></CONDITION>"
    "<CONDITION><ID>2</ID><ITEMTYPE>2</ITEMTYPE><TYPE>3</TYPE><VALUE>3</VALUE></CONDITION>"
    "<CONDITION><ID>3</ID><ITEMTYPE>1</ITEMTYPE><TYPE>1</TYPE><VALUE>1</VALUE></CONDITION>"
    "<CONDITION><ID>4</ID><ITEMTYPE>0</ITEMTYPE><TYPE>0</TYPE><VALUE>1</VALUE></CONDITION>"
    "<CONDITION><ID>5</ID><ITEMTYPE>1</ITEMTYPE><TYPE>2</TYPE><VALUE>2</VALUE></CONDITION>"
    "</CONDITIONS></QUERY>");

// The same attributes without conditions.
const QString DefinitionWithoutConditions =
    QString(Definition)
        .replace(QRegularExpression(QStringLiteral("<CONDITIONS>.*</CONDITIONS>")),
                 QStringLiteral("<CONDITIONS></CONDITIONS>"));

QStringList attributeNames(const VxXMLAbfrageMgr &model)
{
    QStringList names;
    for (const auto &attribute : model.Attributes().Items())
        names << attribute->Name;
    return names;
}

} // namespace

// The definition form on both databases: what it shows, the query row's transaction that
// commits or restores the whole edit, the rules for data base and embedding, and the value
// choosers.
class TestFrmVxAbfrageDef : public QObject
{
    Q_OBJECT

private slots:
    void init() { QApplication::setActiveWindow(nullptr); }
    void cleanup()
    {
        // A test that ended inside the definition closes the form as "Abbruch" would.
        if (m_queries && m_queries->IsEditing())
            m_queries->Cancel();
        delete m_caller.data();
        m_queries.reset();
        m_db.reset();
    }

    void showsTheQueryReadOnlyUntilEdited_data() { VxTestDatabases::addRows(); }
    void showsTheQueryReadOnlyUntilEdited();
    void postCommitsAndCloses_data() { VxTestDatabases::addRows(); }
    void postCommitsAndCloses();
    void cancelRestoresAndCloses_data() { VxTestDatabases::addRows(); }
    void cancelRestoresAndCloses();
    void dataBaseAndEmbeddingRules_data() { VxTestDatabases::addRows(); }
    void dataBaseAndEmbeddingRules();
    void itemChoosers();
    void conditionChoosers();
    void newRowsAreCurrentAndKeepWhatIsTyped_data() { VxTestDatabases::addRows(); }
    void newRowsAreCurrentAndKeepWhatIsTyped();
    void attributeWithoutItemsRefusedOnSave_data();
    void attributeWithoutItemsRefusedOnSave();
    void rowsEnteredOneAfterTheOther_data();
    void rowsEnteredOneAfterTheOther();
    void refusedRowStays_data();
    void refusedRowStays();
    void columnItemWithoutColumnRefusedOnSave_data() { VxTestDatabases::addRows(); }
    void columnItemWithoutColumnRefusedOnSave();
    void refusedNameSaysTheRule();

private:
    TFrmVxAbfrageDef *open(const QString &kind, const QString &definition = Definition)
    {
        m_db = std::make_unique<PersonsFormsFixture>(kind, true, AuthRight::All,
                                                     QList<CDbSchema>{QueriesDbSchema()});
        RegisterQueriesTableClasses();
        RegisterQueriesForms();
        QueriesTestDatabase::installDataBase(*m_db);
        QSqlQuery q(m_db->db());
        q.prepare(QStringLiteral("INSERT INTO VxAbfrage (VxAbfrageId, VxAbfrageGrpId, "
                                 "VxAbfrageName, VxAbfrageViewId, VxAbfrageDaten, "
                                 "VxAbfrageBenutzer, VxAbfrageEingebettet, VxAbfrageAttrPrimaer) "
                                 "VALUES (1, 1, 'Kunden nach Ort', 1, ?, 1, 1, 'PersonId')"));
        q.addBindValue(definition);
        if (!q.exec())
            qFatal("query row not written");
        m_queries = std::make_unique<VxAbfrage>();
        m_queries->Reopen();
        m_caller = new QueryDefCaller;
        // The queries form opens it by its class name.
        auto *form = qobject_cast<TFrmVxAbfrageDef *>(
            m_caller->OpenFormByClassName(TFrmVxAbfrageDef::FormClass));
        if (!form)
            qFatal("definition form not opened");
        form->SetQuery(m_queries.get());
        return form;
    }
    void showForm(TFrmVxAbfrageDef *form)
    {
        form->show();
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form))
            qFatal("definition form not shown");
    }
    // The data tool bar's save refused with the message: the definition stays in edit, the
    // form open and the stored definition as it was.
    void saveRefused(CDbToolButton &save, const QString &message, const QString &before)
    {
        VxMessageBoxAnswer refused(QMessageBox::Ok);
        QTest::mouseClick(&save, Qt::LeftButton);
        QTRY_VERIFY(refused.shown());
        QCOMPARE(refused.texts(), QStringList{message});
        QVERIFY(m_queries->IsEditing());
        QVERIFY(m_caller->Reasons.isEmpty());
        QCOMPARE(stored(), before);
    }
    QString stored() const
    {
        return m_db->value(QStringLiteral("SELECT VxAbfrageDaten FROM VxAbfrage")).toString();
    }

    std::unique_ptr<PersonsFormsFixture> m_db;
    std::unique_ptr<VxAbfrage> m_queries;
    QPointer<QueryDefCaller> m_caller;
};

void TestFrmVxAbfrageDef::showsTheQueryReadOnlyUntilEdited()
{
    QFETCH(QString, dbKind);
    TFrmVxAbfrageDef *form = open(dbKind);
    QCOMPARE(form->windowTitle(), QStringLiteral("Abfrage definieren"));
    QVERIFY(!form->CanPrint());
    QVERIFY(!form->CanExport());
    QVERIFY(!form->edtBezeichnung->isEnabled());
    QCOMPARE(form->edtBezeichnung->text(), QStringLiteral("Kunden nach Ort"));
    QCOMPARE(form->cboDatenbasis->currentText(), QStringLiteral("Kunden"));
    QVERIFY(form->chkEinbetten->isChecked());
    QVERIFY(form->cboSchluessel->isEnabled());
    // The key list: the view's columns.
    QStringList fields;
    CDbTable *keys = form->KeyAttributeList();
    for (keys->First(); !keys->Eof(); keys->Next())
        fields << keys->FieldByName(TFrmVxAbfrageDefAuswahl::DescColumn).AsString();
    QCOMPARE(fields, (QStringList{"PersonId", "Name", "Ort", "BenutzerId"}));

    // The grids show the model through its tables, with the yes/no texts of the flags.
    VxObjAbfrageAttrs *attributes = m_queries->Manager().Attributes().Table();
    QCOMPARE(form->srcAttributes->DataSet(), attributes);
    QCOMPARE(attributes->RecordCount(), 2);
    QVERIFY(!attributes->FieldByName(QStringLiteral("AttrSummaryDesc")).AsString().isEmpty());
    QCOMPARE(form->srcAttrDefs->DataSet()->RecordCount(), 1);
    attributes->Next();
    QCOMPARE(form->srcAttrDefs->DataSet()->RecordCount(), 4);
    QCOMPARE(form->srcConditions->DataSet()->RecordCount(), 5);
    for (CDbGrid *grid : {form->grdAttribute, form->grdAttrDefs, form->grdBedingungen})
        QVERIFY(grid->ReadOnly());

    m_queries->Edit();
    for (CDbGrid *grid : {form->grdAttribute, form->grdAttrDefs, form->grdBedingungen})
        QVERIFY(!grid->ReadOnly());
    // "Wert / Feldname" is picked for a column and typed for a value.
    VxObjAbfrageAttrDefs *items = m_queries->Manager().Attributes().GetCurrentAttrDefs();
    items->First();
    QVERIFY(form->grdAttrDefs->ColumnReadOnly(TFrmVxAbfrageDef::ColDefValue));
    items->Append();
    items->FieldByName(DefGrpType).SetValue(4);
    QVERIFY(!form->grdAttrDefs->ColumnReadOnly(TFrmVxAbfrageDef::ColDefValue));
    items->Cancel();
    // "Wert auswählen" is open only on a condition whose attribute has a lookup.
    auto *conditions = m_queries->Manager().Conditions().Table();
    conditions->First();
    QVERIFY(!form->grdBedingungen->ColumnReadOnly(TFrmVxAbfrageDef::ColCondSelect));
    conditions->Next();
    QVERIFY(form->grdBedingungen->ColumnReadOnly(TFrmVxAbfrageDef::ColCondSelect));
    m_queries->Cancel();
}

void TestFrmVxAbfrageDef::postCommitsAndCloses()
{
    QFETCH(QString, dbKind);
    QPointer<TFrmVxAbfrageDef> form = open(dbKind);
    m_queries->Edit();
    QVERIFY(m_queries->InTransaction());
    VxObjAbfrageAttrs *attributes = m_queries->Manager().Attributes().Table();
    attributes->Append();
    attributes->FieldByName(AttrName).SetValue(QStringLiteral("Straße"));
    VxObjAbfrageAttrDefs *items = m_queries->Manager().Attributes().GetCurrentAttrDefs();
    items->Append();
    items->FieldByName(DefGrpType).SetValue(1);
    items->FieldByName(DefType).SetValue(0);
    items->FieldByName(DefValue).SetValue(QStringLiteral("Name"));
    // Both left in edit state: saving the query row takes them along.
    m_queries->Post();
    QCOMPARE(m_caller->Reasons, QList<int>{1});
    QTRY_VERIFY(!form || !form->isVisible());
    QVERIFY(!m_queries->InTransaction());
    QVERIFY2(stored().contains(QStringLiteral("<NAME>Straße</NAME>")), qPrintable(stored()));
    QCOMPARE(attributeNames(m_queries->Manager()),
             (QStringList{"Ort", "Anzahl", QStringLiteral("Straße")}));
    // The tables are left as the tree form expects them: without the form's columns.
    for (const char *column : {"AttrOnlyCondDesc", "AttrSummaryDesc"})
        QVERIFY(!attributes->FindField(QString::fromLatin1(column)));
    QVERIFY(
        !m_queries->Manager().Conditions().Table()->FindField(QStringLiteral("CondValueSelDesc")));
    QCOMPARE(attributes->RecordCount(), 3);
}

void TestFrmVxAbfrageDef::cancelRestoresAndCloses()
{
    QFETCH(QString, dbKind);
    QPointer<TFrmVxAbfrageDef> form = open(dbKind);
    const QString before = stored();
    m_queries->Edit();
    VxObjAbfrageAttrs *attributes = m_queries->Manager().Attributes().Table();
    attributes->First();
    attributes->Delete(); // "Ort" with its conditions
    QCOMPARE(m_queries->Manager().Conditions().Count(), 0);
    VxObjAbfrageAttrDefs *items = m_queries->Manager().Attributes().GetCurrentAttrDefs();
    items->Last();
    items->Delete();
    m_queries->Cancel();
    QCOMPARE(m_caller->Reasons, QList<int>{0});
    QTRY_VERIFY(!form || !form->isVisible());
    QCOMPARE(stored(), before);
    const VxXMLAbfrageMgr &model = m_queries->Manager();
    QCOMPARE(attributeNames(model), (QStringList{"Ort", "Anzahl"}));
    QCOMPARE(model.Attributes().At(1)->ItemCount(), 4);
    QCOMPARE(model.Conditions().Count(), 5);
    QCOMPARE(model.Attributes().Table()->RecordCount(), 2);
    QCOMPARE(model.Conditions().Table()->RecordCount(), 5);
    QVERIFY(!attributes->FindField(QStringLiteral("AttrOnlyCondDesc")));
}

void TestFrmVxAbfrageDef::dataBaseAndEmbeddingRules()
{
    QFETCH(QString, dbKind);
    TFrmVxAbfrageDef *form = open(dbKind);
    m_queries->Edit();
    // Switching the embedding clears the key attribute and the key combo follows the box.
    m_queries->SetEmbedded(0);
    QVERIFY(m_queries->FieldByName(AbfrageAttrPrimaer).IsNull());
    QVERIFY(!form->cboSchluessel->isEnabled());
    m_queries->FieldByName(AbfrageAttrPrimaer).SetValue(QStringLiteral("Name"));
    m_queries->SetEmbedded(1);
    QVERIFY(m_queries->FieldByName(AbfrageAttrPrimaer).IsNull());
    QVERIFY(form->cboSchluessel->isEnabled());

    // Another data base starts the definition afresh.
    m_queries->SetViewId(2);
    QCOMPARE(m_queries->GetEmbedded(), 0);
    QCOMPARE(m_queries->Manager().Attributes().Count(), 0);
    QCOMPARE(m_queries->Manager().Conditions().Count(), 0);
    QCOMPARE(m_queries->Manager().Conditions().Table()->RecordCount(), 0);
    // Without a data base nothing can be edited.
    m_queries->SetViewId(Var::null());
    QVERIFY(form->grdAttribute->ReadOnly());
    m_queries->SetViewId(1);
    QVERIFY(!form->grdAttribute->ReadOnly());
    m_queries->Post();
    QCOMPARE(m_caller->Reasons, QList<int>{1});
    QVERIFY(!stored().contains(QStringLiteral("<ATTRIBUTE>")));
}

void TestFrmVxAbfrageDef::itemChoosers()
{
    TFrmVxAbfrageDef *form = open(VxTestDatabases::SQLite);
    m_queries->Edit();
    VxObjAbfrageAttrs *attributes = m_queries->Manager().Attributes().Table();
    attributes->Append();
    attributes->FieldByName(AttrName).SetValue(QStringLiteral("Summe"));
    attributes->Post();
    VxObjAbfrageAttrDefs *items = m_queries->Manager().Attributes().GetCurrentAttrDefs();
    QCOMPARE(form->srcAttrDefs->DataSet(), items);
    QCOMPARE(items->RecordCount(), 0);

    // Nothing chosen: the appended row stays without group.
    VxModalDriver driver;
    QStringList offered;
    answerChooser(driver, offered, QString());
    form->ItemGroupButtonClick();
    QVERIFY(driver.done());
    QCOMPARE(offered, (QStringList{"Aggregat", "Datenbankfeld", "Klammer", "Wert"}));
    QVERIFY(items->FieldByName(DefGrpType).IsNull());

    // Datenbankfeld: kind column, no value yet; the value chooser lists the view's fields and
    // opens at the clicked cell.
    offered.clear();
    answerChooser(driver, offered, QStringLiteral("Datenbankfeld"));
    form->ItemGroupButtonClick();
    QCOMPARE(items->FieldByName(DefType).AsInteger(), 0);
    QVERIFY(items->FieldByName(DefValue).IsNull());
    offered.clear();
    QPoint at;
    answerChooser(driver, offered, QStringLiteral("Ort"), &at);
    form->grdAttrDefs->setCurrentIndex(
        form->grdAttrDefs->model()->index(0, TFrmVxAbfrageDef::ColDefValue));
    QVERIFY(form->grdAttrDefs->ClickEditButton());
    QVERIFY(driver.done());
    QCOMPARE(offered, (QStringList{"BenutzerId", "Name", "Ort", "PersonId"}));
    QCOMPARE(at, form->grdAttrDefs->EditButtonCellRect().topLeft());
    QCOMPARE(items->FieldByName(DefValue).AsString(), QStringLiteral("Ort"));
    items->Post();

    // After the column the groups that may follow; the aggregate offers its functions by text.
    items->Append();
    offered.clear();
    answerChooser(driver, offered, QString());
    form->ItemGroupButtonClick();
    QCOMPARE(offered, QStringList{"Operator"});
    items->Cancel();
    items->First();
    items->Edit();
    items->FieldByName(DefGrpType).SetValue(0);
    offered.clear();
    answerChooser(driver, offered, QStringLiteral("SUM"));
    form->ItemValueButtonClick();
    QCOMPARE(offered, (QStringList{"AVG", "COUNT", "MAX", "MIN", "SUM"}));
    QCOMPARE(items->FieldByName(DefType).AsInteger(), 10);
    QCOMPARE(items->FieldByName(DefValue).AsString(), QStringLiteral("SUM"));
    items->Post();
    QCOMPARE(m_queries->Manager().Attributes().FindByNumber(3)->Items()[0]->Kind, 10);
    QVERIFY(driver.done());
    m_queries->Cancel();
}

void TestFrmVxAbfrageDef::conditionChoosers()
{
    TFrmVxAbfrageDef *form = open(VxTestDatabases::SQLite);
    m_queries->Edit();
    VxObjAbfrageConds *conditions = m_queries->Manager().Conditions().Table();
    conditions->Last();
    conditions->Append();
    VxModalDriver driver;
    QStringList offered;
    answerChooser(driver, offered, QStringLiteral("Verknüpfung"));
    form->ConditionTypeButtonClick();
    QCOMPARE(offered, QStringList{"Verknüpfung"});
    offered.clear();
    answerChooser(driver, offered, QStringLiteral("OR"));
    form->ConditionValueButtonClick();
    QCOMPARE(offered, (QStringList{"AND", "OR"}));
    QCOMPARE(conditions->FieldByName(CondValue).AsInteger(), 4);
    conditions->Post();

    // An attribute item: the attributes without aggregate are offered.
    conditions->Append();
    offered.clear();
    answerChooser(driver, offered, QStringLiteral("Attribut"));
    form->ConditionTypeButtonClick();
    QCOMPARE(offered, (QStringList{"Attribut", "Klammer"}));
    QCOMPARE(conditions->FieldByName(CondType).AsInteger(), 0);
    offered.clear();
    answerChooser(driver, offered, QStringLiteral("Ort"));
    form->ConditionValueButtonClick();
    QCOMPARE(offered, QStringList{"Ort"});
    QCOMPARE(conditions->FieldByName(CondValueDesc).AsString(), QStringLiteral("Ort"));
    conditions->FieldByName(CondValueSel).SetValue(1);
    conditions->Post();
    QVERIFY(driver.done());
    const VxXMLAbfrageCond *last = m_queries->Manager().Conditions().Items().back().get();
    QCOMPARE(std::tuple(last->ItemType, last->Kind, last->Value, last->Select),
             std::tuple(0, 0, 1, 1));
    m_queries->Post();
    QVERIFY(stored().contains(QStringLiteral("<SELECT>1</SELECT>")));
}

void TestFrmVxAbfrageDef::newRowsAreCurrentAndKeepWhatIsTyped()
{
    QFETCH(QString, dbKind);
    TFrmVxAbfrageDef *form = open(dbKind);
    showForm(form);
    m_queries->Edit(); // "Definieren"
    VxObjAbfrageAttrs *attributes = m_queries->Manager().Attributes().Table();
    CDbGrid *grid = form->grdAttribute;

    // "Neu" on "Ort": the new row is the last one, where it is kept, and the highlighted one.
    VxClickGridCell(grid, 0, TFrmVxAbfrageDef::ColAttrName);
    QTest::keyClick(grid, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(attributes->State(), CDataSetState::Insert);
    QCOMPARE(attributes->InsertRow(), 2);
    QCOMPARE(grid->currentIndex().row(), 2);
    // The name typed goes into it, the item picked for it stays with it.
    typeInto(grid, 2, TFrmVxAbfrageDef::ColAttrName, QStringLiteral("Strasse"));
    addColumnItem(form, QStringLiteral("Name"));
    QCOMPARE(attributes->FieldByName(AttrName).AsString(), QStringLiteral("Strasse"));

    // Kept by leaving the row (Ctrl+S would save the whole definition, as the tool bar's save
    // does); "Neu" again, then the user types into "Anzahl" instead: the untouched new row
    // goes, and every key reaches "Anzahl".
    VxClickGridCell(grid, 0, TFrmVxAbfrageDef::ColAttrName);
    QCOMPARE(attributes->State(), CDataSetState::Browse);
    QCOMPARE(attributes->RecordCount(), 3);
    QTest::keyClick(grid, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(grid->currentIndex().row(), 3);
    typeInto(grid, 1, TFrmVxAbfrageDef::ColAttrDesc, QStringLiteral("Zahl"));
    QCOMPARE(attributes->RecordCount(), 3);
    QCOMPARE(grid->GridModel()->SourceRow(grid->currentIndex().row()), attributes->RecNo() - 1);
    QCOMPARE(attributes->FieldByName(AttrName).AsString(), QStringLiteral("Anzahl"));
    QCOMPARE(attributes->FieldByName(AttrDesc).AsString(), QStringLiteral("Zahl"));

    // Saved by the data tool bar's button: each item under its attribute.
    QWidget bar;
    CDbToolButton save(cDbPost, form->CurrentSource(), &bar);
    QTest::mouseClick(&save, Qt::LeftButton);
    QCOMPARE(m_caller->Reasons, QList<int>{1});
    VxXMLAbfrageMgr stored;
    stored.LoadXml(this->stored());
    QStringList lines;
    for (const auto &attribute : stored.Attributes().Items()) {
        QStringList items;
        for (const auto &item : attribute->Items())
            items << item->Value.toString();
        lines << attribute->Name + u'/' + attribute->Description + u':' + items.join(u' ');
    }
    QCOMPARE(lines, (QStringList{"Ort/:Ort", "Anzahl/Zahl:COUNT ( Name )", "Strasse/:Name"}));
}

void TestFrmVxAbfrageDef::attributeWithoutItemsRefusedOnSave_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("closeBox"); // the form's close box instead of "Abbruch"
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::addRow("%s, Abbruch", qPrintable(kind)) << kind << false;
        QTest::addRow("%s, close box", qPrintable(kind)) << kind << true;
    }
}

void TestFrmVxAbfrageDef::attributeWithoutItemsRefusedOnSave()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, closeBox);
    QPointer<TFrmVxAbfrageDef> form = open(dbKind);
    showForm(form);
    const QString before = stored();
    m_queries->Edit();
    // A new attribute with a name but no item.
    VxClickGridCell(form->grdAttribute, 0, TFrmVxAbfrageDef::ColAttrName);
    QTest::keyClick(form->grdAttribute, Qt::Key_N, Qt::ControlModifier);
    typeInto(form->grdAttribute, 2, TFrmVxAbfrageDef::ColAttrName, QStringLiteral("Leer"));
    // The data tool bar's buttons.
    QWidget bar;
    CDbToolButton save(cDbPost, form->CurrentSource(), &bar);
    CDbToolButton cancel(cDbCancel, form->CurrentSource(), &bar);
    saveRefused(save, VxXMLAbfrageAttrs::EmptyAttributeText.arg(QStringLiteral("Leer")), before);
    if (QTest::currentTestFailed())
        return;

    // "Abbruch" or the close box, and "Nein" to saving: the edit goes without a further word.
    VxMessageBoxAnswer question(QMessageBox::No);
    if (closeBox)
        form->close();
    else
        QTest::mouseClick(&cancel, Qt::LeftButton);
    QTRY_COMPARE(m_caller->Reasons, QList<int>{0});
    QTest::qWait(50);
    QCOMPARE(question.count(), 1);
    QCOMPARE(stored(), before);
    QCOMPARE(attributeNames(m_queries->Manager()), (QStringList{"Ort", "Anzahl"}));
}

namespace {

int countOf(const QString &text, const QString &tag)
{
    return int(text.count(u'<' + tag + u'>'));
}

} // namespace

void TestFrmVxAbfrageDef::rowsEnteredOneAfterTheOther_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("grid");
    for (const QString &kind : VxTestDatabases::availableKinds())
        for (const char *grid : {"Attribute", "Elemente", "Bedingungen"})
            QTest::addRow("%s, %s", qPrintable(kind), grid) << kind << QString::fromLatin1(grid);
}

// Attributes, the items of a new attribute and conditions, each entered one after the other
// into their grid while the query is being defined: every row left is kept in the definition,
// and Ctrl+S stores the query once, with all of them.
void TestFrmVxAbfrageDef::rowsEnteredOneAfterTheOther()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, grid);
    QPointer<TFrmVxAbfrageDef> form = open(dbKind, DefinitionWithoutConditions);
    showForm(form);
    VxStartEditing(form, form->CurrentSource());

    std::function<void(int)> fill;
    CDbGrid *rows = nullptr;
    QString tag;
    QStringList expected; // the new attributes, their items or the conditions as stored
    if (grid == "Attribute") {
        rows = form->grdAttribute;
        tag = QStringLiteral("ATTRIBUTE");
        const QStringList names{"Name", "Nummer", "Benutzer"};
        const QStringList columns{"Name", "PersonId", "BenutzerId"};
        fill = [form, names, columns](int n) {
            VxTypeIntoCell(form->grdAttribute, TFrmVxAbfrageDef::ColAttrName, names[n]);
            addColumnItem(form, columns[n]);
            VxClickGridCell(form->grdAttribute, form->grdAttribute->currentIndex().row(),
                            TFrmVxAbfrageDef::ColAttrName);
        };
        expected = QStringList{"Ort:Ort", "Anzahl:COUNT ( Name )", "Name:Name", "Nummer:PersonId",
                               "Benutzer:BenutzerId"};
    } else if (grid == "Elemente") {
        // A new attribute, started by Down on the last one.
        VxClickGridCell(form->grdAttribute, 1, TFrmVxAbfrageDef::ColAttrName);
        QTest::keyClick(form->grdAttribute, Qt::Key_Down);
        QCOMPARE(m_queries->Manager().Attributes().Table()->State(), CDataSetState::Insert);
        VxTypeIntoCell(form->grdAttribute, TFrmVxAbfrageDef::ColAttrName,
                       QStringLiteral("Klammer"));
        rows = form->grdAttrDefs;
        tag = QStringLiteral("ITEM");
        const QList<QStringList> picks{
            {"Klammer", "("}, {"Datenbankfeld", "Name"}, {"Klammer", ")"}};
        fill = [rows, picks](int n) {
            pickInCell(rows, TFrmVxAbfrageDef::ColDefGroup, picks[n][0]);
            pickInCell(rows, TFrmVxAbfrageDef::ColDefValue, picks[n][1]);
        };
        expected = QStringList{"Ort:Ort", "Anzahl:COUNT ( Name )", "Klammer:( Name )"};
    } else {
        rows = form->grdBedingungen;
        tag = QStringLiteral("CONDITION");
        const QList<QStringList> picks{{"Klammer", "("}, {"Attribut", "Ort"}, {"Klammer", ")"}};
        fill = [rows, picks](int n) {
            pickInCell(rows, TFrmVxAbfrageDef::ColCondGroup, picks[n][0]);
            pickInCell(rows, TFrmVxAbfrageDef::ColCondValue, picks[n][1]);
        };
    }
    VxEnterDetailRows(rows, fill, [this, tag] { return countOf(stored(), tag); });
    if (QTest::currentTestFailed())
        return;

    // Stored once, and the form closed.
    QCOMPARE(m_caller->Reasons, QList<int>{1});
    QTRY_VERIFY(!form || !form->isVisible());
    VxXMLAbfrageMgr model;
    model.LoadXml(stored());
    QStringList attributes;
    for (const auto &attribute : model.Attributes().Items()) {
        QStringList items;
        for (const auto &item : attribute->Items())
            items << item->Value.toString();
        attributes << attribute->Name + u':' + items.join(u' ');
    }
    if (expected.isEmpty())
        expected = QStringList{"Ort:Ort", "Anzahl:COUNT ( Name )"};
    QCOMPARE(attributes, expected);
    // "( Ort )": brackets (item type 1, open 1, close 2) around the comparison of attribute 1.
    QStringList conditions;
    for (const auto &condition : model.Conditions().Items())
        conditions << QStringLiteral("%1/%2%3").arg(
            QString::number(condition->ItemType), QString::number(condition->Kind),
            condition->ItemType == 0 ? u'/' + QString::number(condition->Value) : QString());
    const QStringList bracketedOrt{"1/1", "0/0/1", "1/2"};
    QCOMPARE(conditions, grid == "Bedingungen" ? bracketedOrt : QStringList());
}

void TestFrmVxAbfrageDef::refusedRowStays_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("message");
    QTest::newRow("Attribute") << "Attribute"
                               << "Das Feld 'Attributname' muss einen Wert haben.";
    QTest::newRow("Elemente") << "Elemente"
                              << "Das Feld 'Wert / Feldname' muss einen Wert haben.";
    QTest::newRow("Bedingungen") << "Bedingungen"
                                 << "Das Feld 'Attribut / Wert' muss einen Wert haben.";
}

// A new row that lacks what it must hold is refused with its message when Down leaves it, and
// stays pending where it is.
void TestFrmVxAbfrageDef::refusedRowStays()
{
    QFETCH(QString, grid);
    QFETCH(QString, message);
    QPointer<TFrmVxAbfrageDef> form = open(VxTestDatabases::SQLite);
    const QString before = stored();
    showForm(form);
    VxStartEditing(form, form->CurrentSource());
    if (grid == "Attribute") {
        VxRefusedDetailRowStays(
            form->grdAttribute,
            [&] {
                VxTypeIntoCell(form->grdAttribute, TFrmVxAbfrageDef::ColAttrDesc,
                               QStringLiteral("Nur Anzeige"));
            },
            message);
    } else if (grid == "Elemente") {
        // An operator without its kind after the column "Ort".
        VxRefusedDetailRowStays(
            form->grdAttrDefs,
            [&] {
                pickInCell(form->grdAttrDefs, TFrmVxAbfrageDef::ColDefGroup,
                           QStringLiteral("Operator"));
            },
            message);
    } else {
        // A link without its kind after the closing bracket.
        VxRefusedDetailRowStays(
            form->grdBedingungen,
            [&] {
                pickInCell(form->grdBedingungen, TFrmVxAbfrageDef::ColCondGroup,
                           QStringLiteral("Verknüpfung"));
            },
            message);
    }
    QVERIFY(m_queries->IsEditing());
    QCOMPARE(stored(), before);
}

// A "Datenbankfeld" whose field was never chosen is refused on saving, naming its attribute;
// before, it was saved and the run failed with a message naming neither attribute nor query.
void TestFrmVxAbfrageDef::columnItemWithoutColumnRefusedOnSave()
{
    QFETCH(QString, dbKind);
    QPointer<TFrmVxAbfrageDef> form = open(dbKind);
    showForm(form);
    const QString before = stored();
    m_queries->Edit();
    VxClickGridCell(form->grdAttribute, 0, TFrmVxAbfrageDef::ColAttrName);
    QTest::keyClick(form->grdAttribute, Qt::Key_N, Qt::ControlModifier);
    typeInto(form->grdAttribute, 2, TFrmVxAbfrageDef::ColAttrName, QStringLiteral("Feld"));
    // "Neu" in the items, the group "Datenbankfeld", and the field chooser closed unanswered.
    addColumnItem(form, QString());
    CDbGrid *items = form->grdAttrDefs;
    const int row = items->currentIndex().row();
    QWidget bar;
    CDbToolButton save(cDbPost, form->CurrentSource(), &bar);
    saveRefused(save, VxXMLAbfrageAttrs::ColumnMissingText.arg(QStringLiteral("Feld")), before);
    if (QTest::currentTestFailed())
        return;

    // The field chosen afterwards: saved.
    VxModalDriver driver;
    QStringList offered;
    answerChooser(driver, offered, QStringLiteral("Ort"));
    VxClickGridCell(items, row, TFrmVxAbfrageDef::ColDefValue);
    QTest::keyClick(items, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(driver.done());
    QCoreApplication::processEvents();
    form->window()->activateWindow();
    VxMessageBoxAnswer none(QMessageBox::Ok);
    QTest::mouseClick(&save, Qt::LeftButton);
    QTRY_COMPARE(m_caller->Reasons, QList<int>{1});
    QVERIFY2(!none.shown(), qPrintable(none.texts().join(u'|')));
    VxXMLAbfrageMgr saved;
    saved.LoadXml(stored());
    QCOMPARE(attributeNames(saved), (QStringList{"Ort", "Anzahl", "Feld"}));
}

// A name no statement takes is refused as typed, and the message says what a name may hold.
void TestFrmVxAbfrageDef::refusedNameSaysTheRule()
{
    QPointer<TFrmVxAbfrageDef> form = open(VxTestDatabases::SQLite);
    showForm(form);
    m_queries->Edit();
    VxClickGridCell(form->grdAttribute, 0, TFrmVxAbfrageDef::ColAttrName);
    QTest::keyClick(form->grdAttribute, Qt::Key_N, Qt::ControlModifier);
    VxMessageBoxAnswer refused(QMessageBox::Ok);
    typeInto(form->grdAttribute, 2, TFrmVxAbfrageDef::ColAttrName, QStringLiteral("Ohne Wert"));
    QTRY_VERIFY(refused.shown());
    QCOMPARE(refused.texts().value(0),
             QStringLiteral("Der Name „Ohne Wert“ ist in einer Abfrage nicht zulässig: Er beginnt "
                            "mit einem Buchstaben oder „_“, danach folgen nur Buchstaben, "
                            "Ziffern und „_“."));
    m_queries->Cancel();
}

VX_APPLICATION_TEST_MAIN(TestFrmVxAbfrageDef)
#include "tst_tfrmvxabfragedef.moc"
