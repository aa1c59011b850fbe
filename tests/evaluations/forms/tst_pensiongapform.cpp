// The pension-gap form over the household: the step buttons with the options of the check
// boxes, the messages of the calculation, the folder parameters, the print, the sheet and the
// payment-plan dialog.

#include "../../persons/forms/PersonsFormsFixture.h"
#include "../HouseholdTestDatabase.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CFormRegistry.h"
#include "Clock.h"
#include "SourcePrintSheets.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxModalDriver.h"
#include "VxSideBarSteps.h"
#include "VxTestDatabases.h"
#include "XlsxReader.h"
#include "assets/VxPersBankanlagen.h"
#include "assets/forms/AssetsForms.h"
#include "assets/forms/TFrmVxPersBankanlage.h"
#include "assets/forms/TFrmVxPersFinanzanlagen.h"
#include "assets/forms/TFrmVxPersSonstAnlage.h"
#include "contracts/forms/ContractsForms.h"
#include "contracts/forms/TFrmVxPersEASonstige.h"
#include "evaluations/EStSchema.h"
#include "evaluations/VxPersRentenberechnungen.h"
#include "evaluations/forms/EvaluationsForms.h"
#include "evaluations/forms/TFrmVxPersAuswertungen.h"
#include "evaluations/forms/TFrmVxPersRentenluecke.h"
#include "evaluations/forms/TFrmVxPersRentenlueckeZahlungsplan.h"
#include "persons/VxFieldAccess.h"
#include "print/CPrintRunner.h"
#include "support/AppFolders.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QGuiApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using Calc = VxPersRentenberechnung;
using Form = TFrmVxPersRentenluecke;
using Plan = TFrmVxPersRentenlueckeZahlungsplan;

namespace {

// Anna (1) with her standard address; the forecast rates of the loans and other assets set.
class GapHousehold : public HouseholdTestDatabase
{
public:
    // Without forecast rates as a new database: the two parameters empty. Without contracts
    // nobody holds anything yet.
    explicit GapHousehold(const QString &kind, int rights = AuthRight::All,
                          bool forecastRates = true, bool withContracts = true,
                          const QList<CDbSchema> &moreSchemas = {})
        : HouseholdTestDatabase(kind, withContracts, QList<CDbSchema>{UserDbSchema()} + moreSchemas)
    {
        RegisterEvaluationsForms();
        SetRightsProvider(std::make_unique<FormsTestRights>(rights));
        const bool ok =
            exec({"INSERT INTO VxPersAdr (VxPersAdrId, VxPersAdrPersId, VxPersAdrStrasse, "
                  "VxPersAdrPLZ, VxPersAdrOrt, VxPersAdrStd) VALUES (1, 1, 'Hauptstr. 1', "
                  "'12345', 'Musterstadt', 1)"}) &&
            setGlobal(QStringLiteral("PrmProgRateSonst"),
                      forecastRates ? QStringLiteral("4") : QString()) &&
            setGlobal(QStringLiteral("PrmProgRateKredit"),
                      forecastRates ? QStringLiteral("6") : QString());
        if (!ok)
            qFatal("household of the pension gap not written");
    }
    ~GapHousehold() { SetRightsProvider(nullptr); }
};

QDateTime morning()
{
    return QDateTime(QDate(2026, 12, 13), QTime(8, 0));
}

// The form showing the person, chosen in its box as a user would.
void choosePerson(Form &form, int person)
{
    const int index = form.cboPerson->findData(person);
    QVERIFY(index >= 0);
    form.cboPerson->setCurrentIndex(index);
    emit form.cboPerson->activated(index);
    QCOMPARE(form.Persons()->GetId(), person);
}

void type(CDbEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}

Money m(const char *text)
{
    return *Money::fromString(QString::fromLatin1(text));
}

QString text(const QDomElement &parent, const char *path)
{
    QDomElement e = parent;
    for (const QString &name : QString::fromLatin1(path).split(u'/'))
        e = e.firstChildElement(name);
    return e.text();
}

// Anna's salary of 3.000 gross, 2.000 net a month from 2020 without end and no increase, and
// her pension of 1.500 a month from 1 May 2037.
QStringList salaryAndPension()
{
    return {"INSERT INTO VxPersEASonst (VxPersEASonstId, VxPersEASonstPersId, VxPersEASonstGrpId, "
            "VxPersEASonstBez, VxPersEASonstBetrag, VxPersEASonstBetragNetto, "
            "VxPersEASonstBetragAnz, VxPersEASonstVeraenderung, VxPersEASonstVeraenderungNetto, "
            "VxPersEASonstVon) VALUES (16, 1, 1, 'Gehalt', 3000, 2000, 12, 0, 0, '2020-01-01')",
            "INSERT INTO VxPersEASonst (VxPersEASonstId, VxPersEASonstPersId, VxPersEASonstGrpId, "
            "VxPersEASonstBez, VxPersEASonstBetrag, VxPersEASonstBetragAnz, "
            "VxPersEASonstVeraenderung, VxPersEASonstVon) VALUES (19, 1, 7, 'Rente', 1500, 12, 0, "
            "'2037-05-01')"};
}

// "Auswertungen" shown on Anna and "Rentenlücke ermitteln" clicked: the page it shows.
void openGapPage(TFrmVxPersAuswertungen &chooser, Form *&form)
{
    form = nullptr;
    chooser.show();
    chooser.PersonTable()->Reopen();
    QVERIFY(chooser.PersonTable()->Locate(QStringLiteral("VxPersonId"), 1));
    VxClickSideBarCaption(chooser.sbrAusw, QStringLiteral("Rentenlücke ermitteln"));
    form = qobject_cast<Form *>(chooser.GetVisibleEvaluationForm());
}

} // namespace

class TestPensionGapForm : public QObject
{
    Q_OBJECT
private slots:
    void optionsPerButton_data();
    void optionsPerButton();
    void ratesBoxFromParameter();
    void messagesKeepTheInput();
    void typingUnderReadRightsAndPersonChange();
    void parametersDefaultsAndPrepare_data() { VxTestDatabases::addRows(); }
    void parametersDefaultsAndPrepare();
    void printDocument();
    void kindRatesShownAsUsed();
    void typedRatesComeBackWhenUnticked();
    void printKeepsToTheCalculation();
    void sheet_data();
    void sheet();
    void paymentPlanTexts_data();
    void paymentPlanTexts();
    void paymentPlanDialog();
    void chooserAndFolderPage();
    void openEndedSalaryIsTheNeed_data();
    void openEndedSalaryIsTheNeed();
    void contractsAsStoredAtEachStep_data();
    void contractsAsStoredAtEachStep();
};

// Each row sets the boxes, checks what they enable and runs the gap button; the row must hold
// what the calculation gives for the options the boxes stand for.
void TestPensionGapForm::optionsPerButton_data()
{
    QTest::addColumn<bool>("assets");
    QTest::addColumn<bool>("rates");
    QTest::addColumn<bool>("exclude");
    QTest::addColumn<bool>("wantRates");
    QTest::addColumn<bool>("wantExclude");
    QTest::newRow("all three") << true << true << true << true << true;
    QTest::newRow("typed rates") << true << false << true << false << true;
    QTest::newRow("pensions counted") << true << true << false << true << false;
    // Without the assets the other two are off and greyed, and the rates are typed.
    QTest::newRow("no assets") << false << true << true << false << false;
}

void TestPensionGapForm::optionsPerButton()
{
    QFETCH(bool, assets);
    QFETCH(bool, rates);
    QFETCH(bool, exclude);
    QFETCH(bool, wantRates);
    QFETCH(bool, wantExclude);
    GapHousehold db(VxTestDatabases::SQLite);
    const CFixedClock clock(morning());
    Form form;
    form.show();
    choosePerson(form, 1);
    form.chkZinsParameter->setChecked(rates);
    form.chkRentenAusschliessen->setChecked(exclude);
    form.chkFinanzanlagen->setChecked(assets);
    QCOMPARE(form.chkZinsParameter->isEnabled(), assets);
    QCOMPARE(form.chkRentenAusschliessen->isEnabled(), assets);
    QCOMPARE(form.txtVerzinsung->isEnabled(), !wantRates);
    QCOMPARE(form.txtVerzinsungRente->isEnabled(), !wantRates);
    const Form::Options options = form.StepOptions();
    QCOMPARE(options.withAssets, assets);
    QCOMPARE(options.useKindRates, wantRates);
    QCOMPARE(options.excludePensions, wantExclude);

    Calc direct;
    direct.SetPerson(1);
    // Typed rates only where the edits take them.
    if (!wantRates) {
        type(form.txtVerzinsung, QStringLiteral("3"));
        type(form.txtVerzinsungRente, QStringLiteral("2"));
        direct.SetValue(Calc::Verzinsung, Var::fromMoney(m("3")));
        direct.SetValue(Calc::VerzinsungRente, Var::fromMoney(m("2")));
    }
    VxMessageBoxAnswer answer(QMessageBox::Ok);
    QTest::mouseClick(form.cmdRenteLuecke, Qt::LeftButton);
    QVERIFY2(!answer.shown(), qPrintable(answer.text()));
    QVERIFY(!QGuiApplication::overrideCursor());

    direct.CalcPensionGap(assets, wantRates, wantExclude);
    Calc &shown = *form.Calculation();
    for (const QString &column :
         {Calc::Vermoegen, Calc::VermoegenEintrittRente, Calc::Verzinsung, Calc::VerzinsungRente,
          Calc::Einkommen, Calc::Luecke, Calc::LueckeMtl})
        QVERIFY2(shown.Value(column) == direct.Value(column),
                 qPrintable(column + u' ' + shown.Value(column).toString() + u' ' +
                            direct.Value(column).toString()));
    QVERIFY(shown.Value(Calc::Luecke) != Money());
    // Without assets the gap step leaves the current assets alone.
    if (!assets)
        QCOMPARE(shown.Value(Calc::Vermoegen), Money());

    // The other three buttons run their own step.
    QTest::mouseClick(form.cmdVermoegen, Qt::LeftButton);
    direct.CalcCurrentAssets();
    QCOMPARE(shown.Value(Calc::Vermoegen), direct.Value(Calc::Vermoegen));
    QTest::mouseClick(form.cmdVermoegenEintritt, Qt::LeftButton);
    direct.CalcAssetsAtRetirement(assets, wantRates);
    QCOMPARE(shown.Value(Calc::VermoegenEintrittRente), direct.Value(Calc::VermoegenEintrittRente));
    type(form.txtEinkommenStgrg, QStringLiteral("1,5"));
    QTest::mouseClick(form.cmdEinkommen, Qt::LeftButton);
    direct.SetValue(Calc::EinkommenStgrg, Var::fromMoney(m("1.5")));
    direct.CalcIncomeAtRetirement();
    QCOMPARE(shown.Value(Calc::Einkommen), direct.Value(Calc::Einkommen));
    QVERIFY(!answer.shown());
}

// The rates box starts as the user's parameter says, when it says something.
void TestPensionGapForm::ratesBoxFromParameter()
{
    GapHousehold db(VxTestDatabases::SQLite);
    const QList<std::pair<QString, bool>> cases{{QStringLiteral("0"), false},
                                                {QStringLiteral("1"), true},
                                                {QString(), true},
                                                {QStringLiteral("vielleicht"), true}};
    for (const auto &[value, checked] : cases) {
        QVERIFY(db.setGlobal(QStringLiteral("PrmVerzRenteProg"), value));
        Form form;
        QVERIFY2(form.chkZinsParameter->isChecked() == checked, qPrintable(value));
        QVERIFY(form.chkFinanzanlagen->isChecked());
        QVERIFY(form.chkRentenAusschliessen->isChecked());
        QCOMPARE(form.txtVerzinsung->isEnabled(), !checked);
        QCOMPARE(form.txtVerzinsungRente->isEnabled(), !checked);
    }
}

// The calculation's four messages reach the user one after the other; the cursor is back and
// what was typed stays in the row.
void TestPensionGapForm::messagesKeepTheInput()
{
    GapHousehold db(VxTestDatabases::SQLite);
    const CFixedClock clock(morning());
    Form form;
    form.show();
    choosePerson(form, 3); // Clara: dates from the view, no income, no pension
    form.chkFinanzanlagen->setChecked(false);
    struct Step
    {
        CDbEdit *edit;
        QString typed;
        QString message;
    };
    const QList<Step> steps{
        {nullptr, QString(), Calc::NoIncomeText},
        {form.txtEinkommenAkt, QStringLiteral("2000"), QString()},
        {form.txtBeginn, QString(), Calc::NoRetirementText},
        {form.txtBeginn, QStringLiteral("01.04.2057"), QString()},
        {form.txtEnde, QString(), Calc::NoPensionEndText},
        {form.txtEnde, QStringLiteral("01.04.2077"), Calc::NoPensionText},
        {form.txtRente, QStringLiteral("1800"), QString()},
    };
    for (const Step &step : steps) {
        if (step.edit)
            type(step.edit, step.typed);
        if (step.message.isEmpty() && step.edit != form.txtRente)
            continue;
        VxMessageBoxAnswer answer(QMessageBox::Ok);
        QTest::mouseClick(form.cmdRenteLuecke, Qt::LeftButton);
        QTRY_COMPARE(answer.count(), step.message.isEmpty() ? 0 : 1);
        QCOMPARE(answer.text(), step.message);
        QVERIFY(!QGuiApplication::overrideCursor());
    }
    const Calc &calc = *form.Calculation();
    QCOMPARE(calc.Value(Calc::EinkommenAkt), m("2000"));
    QCOMPARE(calc.Date(Calc::Beginn), QDate(2057, 4, 1));
    QCOMPARE(calc.Date(Calc::Ende), QDate(2077, 4, 1));
    QCOMPARE(calc.Value(Calc::Rente), m("1800"));
    QVERIFY(calc.Value(Calc::Luecke) != Money());
    QVERIFY(calc.CanCalculate());
}

// A user who may only read persons still works the calculation; the same person shown again
// keeps the input, another person drops it and brings that person's defaults.
void TestPensionGapForm::typingUnderReadRightsAndPersonChange()
{
    GapHousehold db(VxTestDatabases::SQLite, AuthRight::Read);
    const CFixedClock clock(morning());
    TFrmBase opener;
    auto *form = qobject_cast<Form *>(opener.OpenFormByClassName(Form::FormClass));
    QVERIFY(form);
    const auto close = qScopeGuard([form] { delete form; });
    QCOMPARE(int(form->RightFlags()), 24);
    choosePerson(*form, 1);
    QVERIFY(!form->Persons()->IsAllowed(DbTableAction::Edit));
    type(form->txtRente, QStringLiteral("1700"));
    QTest::keyClick(form->txtRente, Qt::Key_Return);
    const Calc &calc = *form->Calculation();
    QCOMPARE(calc.Value(Calc::Rente), m("1700"));

    form->Persons()->Reopen();
    QCOMPARE(calc.Value(Calc::Rente), m("1700"));
    QCOMPARE(calc.Date(Calc::Beginn), QDate(2037, 5, 1));
    choosePerson(*form, 3);
    QCOMPARE(calc.Value(Calc::Rente), Money());
    QCOMPARE(calc.Date(Calc::Beginn), QDate(2057, 4, 1));
    QCOMPARE(form->txtBeginn->text(), QStringLiteral("01.04.2057"));
    choosePerson(*form, 1);
    QCOMPARE(calc.Value(Calc::Rente), m("1500"));
}

void TestPensionGapForm::parametersDefaultsAndPrepare()
{
    QFETCH(QString, dbKind);
    GapHousehold db(dbKind);
    const CFixedClock clock(morning());
    {
        Form form;
        const QList<Variant> defaults{
            QDate(2037, 5, 1),      QDate(2057, 5, 1),         Var::fromMoney(m("2252.32")),
            Var::fromMoney(m("2")), Var::fromMoney(m("1500")), Var::fromMoney(m("1"))};
        for (int id = 1; id <= 8; ++id) {
            Variant value = QStringLiteral("unset");
            form.GetParameterDefault(1, id, value);
            if (id > 6)
                QVERIFY2(Var::isNullOrEmpty(value), qPrintable(QString::number(id)));
            else
                QVERIFY2(Var::equals(value, defaults[id - 1]),
                         qPrintable(QString::number(id) + u' ' + value.toString()));
        }
        Variant none = QStringLiteral("unset");
        form.GetParameterDefault(0, 3, none);
        QVERIFY(Var::isNullOrEmpty(none));
    }

    // A folder page: the parameters, then Prepare, which keeps them and runs the gap.
    Form form;
    const QList<Variant> values{QDate(2040, 1, 1),           QDate(2060, 1, 1),
                                Var::fromMoney(m("3100")),   Var::fromMoney(m("1.5")),
                                Var::fromMoney(m("1250.5")), Var::fromMoney(m("0.5")),
                                Var::fromMoney(m("3")),      Var::fromMoney(m("2.25"))};
    for (int id = 1; id <= 8; ++id)
        form.SetParameter(id, values[id - 1]);
    form.SetParameter(9, Var::fromMoney(m("99"))); // writes nothing
    QVERIFY(form.CanEvaluate());
    form.chkFinanzanlagen->setChecked(false);
    form.Prepare(1, 99, RPersAuswRelations{}); // no such currency: nothing
    QVERIFY(!form.Persons()->Active() || form.Persons()->IsEmpty());
    form.Prepare(1, 1, RPersAuswRelations{});
    QCOMPARE(form.Persons()->GetId(), 1);
    const Calc &calc = *form.Calculation();
    for (int id = 1; id <= 8; ++id)
        QVERIFY2(Var::equals(calc.FieldByName(Form::ParameterField(id)).Value(), values[id - 1]),
                 qPrintable(QString::number(id)));
    Calc direct;
    direct.SetPerson(1);
    for (int id = 1; id <= 8; ++id)
        direct.SetValue(Form::ParameterField(id), values[id - 1]);
    direct.CalcPensionGap(false, false, false);
    QCOMPARE(calc.Value(Calc::Luecke), direct.Value(Calc::Luecke));
    QCOMPARE(calc.Value(Calc::LueckeMtl), direct.Value(Calc::LueckeMtl));
    QCOMPARE(form.txtWhrgEinkommen->text(), QStringLiteral("EUR"));

    // Without an index currency every currency is there and the first one is used.
    QVERIFY(db.setGlobal(QStringLiteral("PrmIdxWhrg"), QString()));
    Form all;
    QCOMPARE(all.Currencies()->RecordCount(), 2);
    QCOMPARE(all.txtWhrgVermoegen->text(), QStringLiteral("EUR"));
}

void TestPensionGapForm::printDocument()
{
    GapHousehold db(VxTestDatabases::SQLite);
    const CFixedClock clock(morning());
    Form form;
    QString xml = QStringLiteral("old");
    form.GetPrintXml(xml);
    QVERIFY(xml.isEmpty()); // no person yet
    choosePerson(form, 1);
    form.SetParameter(3, Var::fromMoney(m("1234.5")));
    form.SetParameter(4, Var::fromMoney(m("2.5")));
    form.SetParameter(8, Var::fromMoney(m("-0.75")));
    form.GetPrintXml(xml);
    QDomDocument doc;
    QVERIFY(doc.setContent(xml));
    const QDomElement root = doc.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("DRUCK"));
    QCOMPARE(text(root, "CAPTION"), QStringLiteral("Altersvorsorgeberechnung"));
    const QDomElement person = root.firstChildElement("PERSON");
    QStringList personTexts;
    for (QDomElement e = person.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        personTexts << e.tagName() + u'=' + (e.tagName() == "DATEN" ? QString() : e.text());
    QCOMPARE(personTexts,
             (QStringList{"VORNAME=Anna", "NAME=Anders", "GEBURTSDATUM=01.05.1970",
                          "STRASSE=Hauptstr. 1", "PLZ=12345", "ORT=Musterstadt", "DATEN="}));
    const QDomElement data = person.firstChildElement("DATEN");
    QStringList order;
    for (QDomElement e = data.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        order << e.tagName();
    QCOMPARE(order, (QStringList{"BEGINN", "ENDE", "WHRG", "EINKOMMEN", "VERMOEGEN", "ERGEBNIS"}));
    QCOMPARE(text(data, "BEGINN/BEGINNBEZ"), QStringLiteral("Rentenbeginn"));
    QCOMPARE(text(data, "BEGINN/BEGINNWERT"), QStringLiteral("01.05.2037"));
    QCOMPARE(text(data, "ENDE/ENDEWERT"), QStringLiteral("01.05.2057"));
    QCOMPARE(text(data, "WHRG"), QStringLiteral("EUR"));
    QCOMPARE(text(data, "EINKOMMEN/BESCHREIBUNG"), QStringLiteral("Einkommen"));
    QCOMPARE(text(data, "EINKOMMEN/EINKAKT/BEZEICHNUNG"), QStringLiteral("Aktuell"));
    QCOMPARE(text(data, "EINKOMMEN/EINKAKT/WERT"), QStringLiteral("1234,50"));
    QCOMPARE(text(data, "EINKOMMEN/EINKSTGRG/WERT"), QStringLiteral("2,5000 %"));
    QCOMPARE(text(data, "EINKOMMEN/EINKEINTRITT/WERT"), QStringLiteral("2800,48"));
    QCOMPARE(text(data, "VERMOEGEN/VERMSTAND/WERT"), QStringLiteral("0,00"));
    QCOMPARE(text(data, "ERGEBNIS/ERGRENTE/WERT"), QStringLiteral("1500,00"));
    QCOMPARE(text(data, "ERGEBNIS/ERGVERZINSUNG/WERT"), QStringLiteral("-0,7500 %"));
    QCOMPARE(text(data, "ERGEBNIS/ERGLUECKE/BEZEICHNUNG"),
             QStringLiteral("Deckungslücke -/überschuß"));
    QCOMPARE(text(data, "ERGEBNIS/ERGLUECKEMTL/BEZEICHNUNG"),
             QStringLiteral("Mtl. bei o. g. Verzinsung (s. Verm.)"));

    // Rendered through the form's style sheet.
    if (CPrintRunner::FindXslFoProcessor().isEmpty())
        QSKIP("no XSL-FO processor");
    QTemporaryDir dir;
    const QString xmlFile = dir.filePath(QStringLiteral("gap.xml"));
    const QString pdfFile = dir.filePath(QStringLiteral("gap.pdf"));
    CPrintRunner::WritePrintDocument(xml, xmlFile);
    CPrintRunner::RunXslFo(xmlFile, QFINDTESTDATA("../../../print/xsl/TFrmVxPersRentenluecke.xsl"),
                           pdfFile);
    QVERIFY(QFileInfo(pdfFile).size() > 0);
}

// With the rates from the forecast parameters, which a new database leaves empty, and nothing
// to weigh (no assets), the savings phase grows nothing: the savings rate in the row is the one
// the monthly saving is worked out with, the 3 typed before the box was checked; the payout
// phase's rate is the kinds' mix, 0.
void TestPensionGapForm::kindRatesShownAsUsed()
{
    GapHousehold db(VxTestDatabases::SQLite, AuthRight::All, false);
    const CFixedClock clock(morning());
    Form form;
    form.show();
    choosePerson(form, 3); // Clara: no assets
    if (form.chkZinsParameter->isChecked())
        QTest::mouseClick(form.chkZinsParameter, Qt::LeftButton);
    QVERIFY(form.txtVerzinsung->isEnabled());
    type(form.txtVerzinsung, QStringLiteral("3"));
    type(form.txtEinkommenAkt, QStringLiteral("2000"));
    type(form.txtRente, QStringLiteral("1800"));
    QTest::mouseClick(form.chkZinsParameter, Qt::LeftButton);
    QVERIFY(form.chkZinsParameter->isChecked());
    QVERIFY(!form.txtVerzinsung->isEnabled());
    VxMessageBoxAnswer answer(QMessageBox::Ok);
    QTest::mouseClick(form.cmdRenteLuecke, Qt::LeftButton);
    QVERIFY2(!answer.shown(), qPrintable(answer.text()));
    QCOMPARE(form.txtVerzinsung->text(), QStringLiteral("3,0000"));
    QCOMPARE(form.txtVerzinsungRente->text(), QStringLiteral("0,0000"));
    QCOMPARE(form.Calculation()->PhaseBeforePension().Rate, 3.0);

    // The same gap with the rates typed and not from the parameters: the same saving.
    Calc direct;
    direct.SetPerson(3);
    direct.SetValue(Calc::EinkommenAkt, Var::fromMoney(m("2000")));
    direct.SetValue(Calc::Rente, Var::fromMoney(m("1800")));
    direct.SetValue(Calc::Verzinsung, Var::fromMoney(m("3")));
    direct.SetValue(Calc::VerzinsungRente, Var::fromMoney(Money()));
    direct.CalcPensionGap(true, false, true);
    const Calc &shown = *form.Calculation();
    QVERIFY(shown.Value(Calc::Luecke) < Money());
    QCOMPARE(shown.Value(Calc::Luecke), direct.Value(Calc::Luecke));
    QCOMPARE(shown.Value(Calc::LueckeMtl), direct.Value(Calc::LueckeMtl));
}

// Ticked, the rate fields show the rates used (0 with the forecast rates a new database leaves
// empty); unticked, the rates the user typed are back and the gap is worked out with them.
// Before, both fields stayed 0,0000 and the gap came out with 0 % without a word.
void TestPensionGapForm::typedRatesComeBackWhenUnticked()
{
    GapHousehold db(VxTestDatabases::SQLite, AuthRight::All, false);
    const CFixedClock clock(morning());
    Form form;
    form.show();
    choosePerson(form, 1);
    if (form.chkZinsParameter->isChecked())
        QTest::mouseClick(form.chkZinsParameter, Qt::LeftButton);
    type(form.txtVerzinsung, QStringLiteral("3"));
    type(form.txtVerzinsungRente, QStringLiteral("2"));
    QTest::mouseClick(form.chkZinsParameter, Qt::LeftButton);
    QVERIFY(form.chkZinsParameter->isChecked());
    VxMessageBoxAnswer answer(QMessageBox::Ok);
    QTest::mouseClick(form.cmdRenteLuecke, Qt::LeftButton);
    QVERIFY2(!answer.shown(), qPrintable(answer.text()));
    const Calc &shown = *form.Calculation();
    QCOMPARE(form.txtVerzinsung->text(), QStringLiteral("0,0000"));
    QCOMPARE(form.txtVerzinsungRente->text(), QStringLiteral("0,0000"));
    const Money withParameters = shown.Value(Calc::Luecke);

    QTest::mouseClick(form.chkZinsParameter, Qt::LeftButton);
    QVERIFY(form.txtVerzinsung->isEnabled());
    QCOMPARE(form.txtVerzinsung->text(), QStringLiteral("3,0000"));
    QCOMPARE(form.txtVerzinsungRente->text(), QStringLiteral("2,0000"));
    QTest::mouseClick(form.cmdRenteLuecke, Qt::LeftButton);
    QVERIFY2(!answer.shown(), qPrintable(answer.text()));

    Calc direct;
    direct.SetPerson(1);
    direct.SetValue(Calc::Verzinsung, Var::fromMoney(m("3")));
    direct.SetValue(Calc::VerzinsungRente, Var::fromMoney(m("2")));
    direct.CalcPensionGap(true, false, true);
    QCOMPARE(shown.Value(Calc::Luecke), direct.Value(Calc::Luecke));
    QCOMPARE(shown.Value(Calc::LueckeMtl), direct.Value(Calc::LueckeMtl));
    QVERIFY(shown.Value(Calc::Luecke) != withParameters);
    QCOMPARE(form.txtVerzinsung->text(), QStringLiteral("3,0000"));

    // Ticked and unticked again without a step between: still the typed rates.
    QTest::mouseClick(form.chkZinsParameter, Qt::LeftButton);
    QTest::mouseClick(form.chkZinsParameter, Qt::LeftButton);
    QCOMPARE(form.txtVerzinsung->text(), QStringLiteral("3,0000"));
    QCOMPARE(form.txtVerzinsungRente->text(), QStringLiteral("2,0000"));
}

// A step run after the gap changes the row; the print and the sheet show the figures the gap
// was worked out with until the gap is worked out again. Before, the print put the new assets
// at retirement beside the old gap.
void TestPensionGapForm::printKeepsToTheCalculation()
{
    GapHousehold db(VxTestDatabases::SQLite);
    const CFixedClock clock(morning());
    Form form;
    form.show();
    choosePerson(form, 1);
    QTest::mouseClick(form.chkFinanzanlagen, Qt::LeftButton);
    QVERIFY(!form.chkFinanzanlagen->isChecked());
    type(form.txtVerzinsung, QStringLiteral("2"));
    type(form.txtVerzinsungRente, QStringLiteral("1"));
    type(form.txtVermoegen, QStringLiteral("100000"));
    QTest::mouseClick(form.cmdVermoegenEintritt, Qt::LeftButton);
    QTest::mouseClick(form.cmdRenteLuecke, Qt::LeftButton);
    const Calc &calc = *form.Calculation();
    const auto printed = [&form] {
        QString xml;
        form.GetPrintXml(xml);
        QDomDocument doc;
        doc.setContent(xml);
        const QDomElement data =
            doc.documentElement().firstChildElement("PERSON").firstChildElement("DATEN");
        return QStringList{text(data, "VERMOEGEN/VERMSTAND/WERT"),
                           text(data, "VERMOEGEN/VERMEINTRITT/WERT"),
                           text(data, "ERGEBNIS/ERGLUECKE/WERT")};
    };
    const auto plain = [](Money amount) { return amount.toString(2).replace(u'.', u','); };
    const QStringList first{QStringLiteral("100000,00"),
                            plain(calc.Value(Calc::VermoegenEintrittRente)),
                            plain(calc.Value(Calc::Luecke))};
    QCOMPARE(printed(), first);

    // Twice the assets at retirement, the gap not worked out again.
    type(form.txtVermoegen, QStringLiteral("200000"));
    QTest::mouseClick(form.cmdVermoegenEintritt, Qt::LeftButton);
    QVERIFY(plain(calc.Value(Calc::VermoegenEintrittRente)) != first.value(1));
    QCOMPARE(printed(), first);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("luecke.xlsx"));
    form.Export(file);
    const XlsxReader xlsx(file);
    QVERIFY2(xlsx.ok(), qPrintable(xlsx.problems().join(QLatin1Char('\n'))));
    QCOMPARE(xlsx.cell("B16").text.toDouble(), 100000.0);

    // The gap again: the new figures throughout.
    QTest::mouseClick(form.cmdRenteLuecke, Qt::LeftButton);
    QCOMPARE(printed(), (QStringList{QStringLiteral("200000,00"),
                                     plain(calc.Value(Calc::VermoegenEintrittRente)),
                                     plain(calc.Value(Calc::Luecke))}));
    QVERIFY(printed().value(2) != first.value(2));
}

void TestPensionGapForm::sheet_data()
{
    QTest::addColumn<QString>("parameter");
    QTest::newRow("English formats") << "0";
    QTest::newRow("German formats") << "1";
}

// The cells of rows 1 to 26; in both notations the file holds its own format codes.
void TestPensionGapForm::sheet()
{
    QFETCH(QString, parameter);
    GapHousehold db(VxTestDatabases::SQLite);
    const CFixedClock clock(morning());
    QVERIFY(db.setGlobal(QStringLiteral("PrmXlsFormatDeutsch"), parameter));
    Form form;
    QCOMPARE(form.GermanXlsFormat(), parameter == "1");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("gap.xlsx"));
    form.Export(file);
    QVERIFY(!QFile::exists(file)); // no person: no sheet
    choosePerson(form, 1);
    form.SetParameter(3, Var::fromMoney(m("1234.5")));
    form.SetParameter(4, Var::fromMoney(m("2.5")));
    form.Export(file);
    XlsxReader xlsx(file);
    QVERIFY2(xlsx.ok(), qPrintable(xlsx.problems().join(u'\n')));
    const QStringList heads{"Vorname", "Name", "Geburtsdatum", "Straße", "PLZ", "Ort"};
    const QStringList values{"Anna", "Anders", "01.05.1970", "Hauptstr. 1", "12345", "Musterstadt"};
    for (int c = 0; c < 6; ++c) {
        const QString column(QChar(char16_t(u'A' + c)));
        QCOMPARE(xlsx.cell(column + u'1').text, heads[c]);
        QCOMPARE(xlsx.cell(column + u'1').fill, QStringLiteral("FFC0C0C0"));
        QCOMPARE(xlsx.cell(column + u'2').text, values[c]);
        QVERIFY(!xlsx.cell(column + u'2').number);
    }
    QCOMPARE(xlsx.cell("A4").text, QStringLiteral("Rentenbeginn"));
    QCOMPARE(xlsx.cell("B4").text, QStringLiteral("01.05.2037"));
    QCOMPARE(xlsx.cell("B5").text, QStringLiteral("01.05.2057"));
    QCOMPARE(xlsx.cell("B7").text, QStringLiteral("EUR"));
    for (const char *bold : {"A8", "A14", "A20"})
        QVERIFY2(xlsx.cell(bold).bold, bold);
    QCOMPARE(xlsx.cell("A8").text, QStringLiteral("Einkommen"));
    QCOMPARE(xlsx.cell("A14").text, QStringLiteral("Vermögen"));
    QCOMPARE(xlsx.cell("A20").text, QStringLiteral("Ergebnis"));
    const XlsxCell income = xlsx.cell("B10");
    QVERIFY(income.number);
    QCOMPARE(income.text.toDouble(), 1234.5);
    QCOMPARE(income.format, QStringLiteral("#,##0.00"));
    const XlsxCell growth = xlsx.cell("B11");
    QVERIFY(growth.number);
    QCOMPARE(growth.text, QStringLiteral("0.025"));
    QCOMPARE(growth.format, QStringLiteral("#,##0.0000 %"));
    QCOMPARE(xlsx.cell("A24").text, QStringLiteral("Verzinsung d. Vermögens"));
    QCOMPARE(xlsx.cell("B24").format, QStringLiteral("#,##0.0000 %"));
    QCOMPARE(xlsx.cell("A26").text, QStringLiteral("Mtl. bei o. g. Verzinsung (s. Verm.)"));
    QCOMPARE(xlsx.cell("B22").text.toDouble(), 1500.0);
    QCOMPARE(xlsx.cell("B26").format, QStringLiteral("#,##0.00"));
    for (const char *empty : {"A3", "A6", "A7", "A9", "B8", "A27"})
        QVERIFY2(!xlsx.cell(empty).exists, empty);
}

void TestPensionGapForm::paymentPlanTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("rate");
    // Halves go to the even neighbour, judged on the decimal text.
    QTest::newRow("half down to even") << 1234.565 << "1.234,56"
                                       << "1234,5650";
    QTest::newRow("half up to even") << 1234.575 << "1.234,58"
                                     << "1234,5750";
    QTest::newRow("2.675 is a half") << -2.675 << "-2,68"
                                     << "-2,6750";
    QTest::newRow("rate half down") << 2.50005 << "2,50"
                                    << "2,5000";
    QTest::newRow("rate half up") << 2.50015 << "2,50"
                                  << "2,5002";
    QTest::newRow("above the half") << 0.12501 << "0,13"
                                    << "0,1250";
    QTest::newRow("zero") << 0.0 << "0,00"
                          << "0,0000";
}

void TestPensionGapForm::paymentPlanTexts()
{
    QFETCH(double, value);
    QFETCH(QString, money);
    QFETCH(QString, rate);
    QCOMPARE(Plan::MoneyText(value), money);
    QCOMPARE(Plan::RateText(value), rate);
}

// The payout phase's plan in the dialog from the form's button; the close box gives "Abbruch"
// and a close without result is refused.
void TestPensionGapForm::paymentPlanDialog()
{
    GapHousehold db(VxTestDatabases::SQLite);
    const CFixedClock clock(morning());
    Form form;
    form.show();
    choosePerson(form, 1);
    form.cmdRenteLueckeClick();
    const RPersRenteZhlg phase = form.Calculation()->PhaseAfterPension();
    CDbTable &plan = *form.Calculation()->GetCapitalAfterPension();
    QVERIFY(plan.RecordCount() > 2);
    plan.Last();
    VxModalDriver driver;
    QStringList seen;
    driver.add("TFrmVxPersRentenlueckeZahlungsplan", [&](QWidget *window) {
        auto *dialog = static_cast<Plan *>(window);
        seen << dialog->windowTitle() << dialog->txtDatumVon->text() << dialog->txtDatumBis->text()
             << dialog->txtKapitalEinsatz->text() << dialog->txtZinssatz->text()
             << dialog->txtZinsen->text() << dialog->txtKapitalNeu->text();
        QStringList titles;
        for (int c = 0; c < dialog->grdZahlungsplan->ColumnCount(); ++c)
            titles << dialog->grdZahlungsplan->model()->headerData(c, Qt::Horizontal).toString();
        seen << titles.join(u'|') << QString::number(plan.RecNo());
        dialog->close();
    });
    QTest::mouseClick(form.cmdZahlungsplanNachher, Qt::LeftButton);
    QVERIFY(driver.done());
    QCOMPARE(seen, (QStringList{Plan::Caption, "01.05.2037", "01.05.2057",
                                Plan::MoneyText(phase.CapAvg), Plan::RateText(phase.Rate),
                                Plan::MoneyText(phase.Interest), Plan::MoneyText(phase.Cap),
                                "Datum|Bezeichnung|Betrag|Zinssatz|Zins", "1"}));

    // Escape ends the dialog, wherever the focus is.
    driver.add("TFrmVxPersRentenlueckeZahlungsplan", [](QWidget *window) {
        auto *dialog = static_cast<Plan *>(window);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        dialog->grdZahlungsplan->setFocus();
        QTest::keyClick(dialog->grdZahlungsplan, Qt::Key_Escape);
    });
    QTest::mouseClick(form.cmdZahlungsplanVorher, Qt::LeftButton);
    QVERIFY(driver.done());
    QVERIFY(!QApplication::activeModalWidget());

    QPointer<Plan> dialog = new Plan;
    dialog->show();
    QVERIFY(!dialog->close());
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->ModalResult(), int(TFrmModalDialog::Cancelled));
    QVERIFY(dialog->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);
}

// Registered for the menu and the chooser; a hidden folder page prints through its style
// sheet.
void TestPensionGapForm::chooserAndFolderPage()
{
    GapHousehold db(VxTestDatabases::SQLite);
    const CFixedClock clock(morning());
    TFrmVxPersAuswertungen chooser;
    chooser.PersonTable()->Reopen();
    chooser.PersonTable()->Locate(QStringLiteral("VxPersonId"), 3);
    chooser.ShowEvaluation(Form::FormClass);
    auto *shown = qobject_cast<Form *>(chooser.GetVisibleEvaluationForm());
    QVERIFY(shown);
    QCOMPARE(shown->Persons()->RecordCount(), 1);
    QCOMPARE(shown->Persons()->GetId(), 3);
    QCOMPARE(shown->Calculation()->Person(), 3);
    QCOMPARE(shown->cboPerson->count(), 1);

    if (CPrintRunner::FindXslFoProcessor().isEmpty())
        QSKIP("no XSL-FO processor");
    const SourcePrintSheets sheets;
    auto *form = qobject_cast<TFrmVxPersAuswBasis *>(
        CreateFormByClassName(Form::FormClass, nullptr, CFormStyle::Normal));
    QVERIFY(form);
    const std::unique_ptr<TFrmBase> owned(form);
    form->hide();
    QVERIFY(!form->CanEvaluate());
    Variant value;
    form->GetParameterDefault(1, 5, value);
    QVERIFY(form->CanEvaluate());
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("P1"));
    Variant charts = QStringLiteral("kept");
    TFrmVxPersAuswBasis::PrintEvaluationToPdf(form, 1, 1, charts, base, RPersAuswRelations{});
    QVERIFY(QFileInfo(base + QStringLiteral(".pdf")).size() > 0);
    QVERIFY(!QFile::exists(base + QStringLiteral(".xml")));
    QVERIFY(Var::isNullOrEmpty(charts));
}

// A salary entered without "Gültig bis", as a user enters one, is the need of the pension
// phase and is not paid beside the pension. Anna alone: her salary of 3.000 gross (2.000 net)
// a month from 2020 without end, her pension of 1.500 a month from her retirement on
// 1 May 2037, an other asset worth 25.000, no forecast rates (0 %). Worked by hand, on
// 13 December 2026:
//   income now and at retirement 2.000 net a month (no increase), pension 1.500;
//   assets now and at retirement 25.000 (nothing grows);
//   pension phase 1 May 2037 .. 1 May 2057, 240 months: pensions 240 x 1.500 = 360.000, the
//   need 240 x -2.000 = -480.000, with the capital 25.000: a gap of -95.000, saved over the
//   124 whole months to retirement without interest: -766,13 a month.
// The salary used to be paid on as well, 36.000 gross on each 1 January 2038 .. 2057: a
// surplus of 625.000. A side job of 500 a month dated from 2030 to the end of 2039 (no net
// amount, so no need) still counts: its 1 January 2038 and 2039 bring 12.000.
void TestPensionGapForm::openEndedSalaryIsTheNeed_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("sideJob");
    QTest::addColumn<QString>("gap");
    QTest::addColumn<QString>("monthly");
    QTest::addColumn<QStringList>("otherIncome"); // the plan's flows of other income
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::newRow(qPrintable(QStringLiteral("salary without end, ") + kind))
            << kind << false << "-95.000,00"
            << "-766,13" << QStringList{};
        QTest::newRow(qPrintable(QStringLiteral("with a dated side job, ") + kind))
            << kind << true << "-83.000,00"
            << "-669,35" << QStringList{"2038-01-01 6000.00", "2039-01-01 6000.00"};
    }
}

void TestPensionGapForm::openEndedSalaryIsTheNeed()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, sideJob);
    QFETCH(QString, gap);
    QFETCH(QString, monthly);
    QFETCH(QStringList, otherIncome);
    GapHousehold db(dbKind, AuthRight::All, false, false);
    QStringList rows = salaryAndPension();
    rows << "INSERT INTO VxPersSonstAnlage (VxPersSonstAnlId, VxPersSonstAnlPersId, "
            "VxPersSonstAnlBez, VxPersSonstAnlWert) VALUES (18, 1, 'Oldtimer', 25000)";
    if (sideJob)
        rows << "INSERT INTO VxPersEASonst (VxPersEASonstId, VxPersEASonstPersId, "
                "VxPersEASonstGrpId, VxPersEASonstBez, VxPersEASonstBetrag, "
                "VxPersEASonstBetragAnz, VxPersEASonstVeraenderung, VxPersEASonstVon, "
                "VxPersEASonstBis) VALUES (21, 1, 2, 'Nebentätigkeit', 500, 12, 0, "
                "'2030-01-01', '2039-12-31')";
    QVERIFY(db.exec(rows));
    const CFixedClock clock(morning());

    // "Auswertungen" on Anna, "Rentenlücke ermitteln", each step's "Berechnen" in turn with
    // the boxes as they come.
    TFrmVxPersAuswertungen chooser;
    Form *form = nullptr;
    openGapPage(chooser, form);
    QVERIFY(form);
    QVERIFY(form->chkFinanzanlagen->isChecked());
    QVERIFY(form->chkRentenAusschliessen->isChecked());
    QCOMPARE(form->txtEinkommenAkt->text(), QStringLiteral("2.000,00"));
    QCOMPARE(form->txtRente->text(), QStringLiteral("1.500,00"));
    VxMessageBoxAnswer answer(QMessageBox::Ok);
    for (QPushButton *step : {form->cmdEinkommen, form->cmdVermoegen, form->cmdVermoegenEintritt,
                              form->cmdRenteLuecke}) {
        QCOMPARE(step->text(), QStringLiteral("Berechnen"));
        QTest::mouseClick(step, Qt::LeftButton);
    }
    QVERIFY2(!answer.shown(), qPrintable(answer.text()));
    QCOMPARE(form->txtEinkommen->text(), QStringLiteral("2.000,00"));
    QCOMPARE(form->txtVermoegenEintrittRente->text(), QStringLiteral("25.000,00"));
    QCOMPARE(form->txtLuecke->text(), gap);
    QCOMPARE(form->txtLueckeMtl->text(), monthly);

    // The payment plan: the pensions and the need month by month, the capital, and of other
    // income only the dated side job.
    CDbTable &plan = *form->Calculation()->GetCapitalAfterPension();
    QStringList flows;
    int pensions = 0;
    int needs = 0;
    for (plan.First(); !plan.Eof(); plan.Next()) {
        const QString kind = FieldText(plan, Calc::PlanBetDesc);
        if (FieldInt(plan, Calc::PlanBetTyp) == 10)
            flows << FieldDate(plan, Calc::PlanDatum).toString(Qt::ISODate) + u' ' +
                         FieldMoney(plan, Calc::PlanBetrag).toString(2);
        pensions += kind == QStringLiteral("Rente") ? 1 : 0;
        needs += kind == QStringLiteral("Bedarf") ? 1 : 0;
    }
    QCOMPARE(flows, otherIncome);
    QCOMPARE(pensions, 240);
    QCOMPARE(needs, 240);
}

// Anna with a salary of 2.000 net a month without end (no increase), her pension of 1.500 from
// 1 May 2037 and a savings plan of 200 a month from January 2027 to its maturity at the end of
// 2028: 24 instalments, nothing saved yet. No rate anywhere ("Zinssätze aus den Parametern"
// unticked, the savings rate empty), so by hand:
//   assets now 0, at retirement 24 x 200 = 4.800;
//   pension phase 1 May 2037 .. 1 May 2057, 240 months: 360.000 pension, 480.000 need, with the
//   capital a gap of -115.200, saved over the 124 whole months to retirement: -929,03 a month.
// "Auswertungen" shows the gap, every step worked out; then "Finanzanlagen" is opened beside it
// and a contract deleted, changed or added there and saved; back on the pension-gap page every
// "Berechnen" again. The steps kept counting the contracts as loaded when the person was
// chosen: the deleted plan's 24 instalments stayed, a new contract was missing.
//   deleted:       capital 0, gap -120.000, -967,74 a month;
//   raised to 300: capital 24 x 300 = 7.200, gap -112.800, -909,68;
//   a possession worth 25.000 added: now 25.000, capital 29.800, gap -90.200, -727,42;
//   a side job of 500 a month from 2030 to the end of 2039 added: its 1 January 2038 and 2039
//   pay 6.000 each in the pension phase, gap -103.200, -832,26.
// The income the row holds stays as it was loaded.
void TestPensionGapForm::contractsAsStoredAtEachStep_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("atRetirement");
    QTest::addColumn<QString>("gap");
    QTest::addColumn<QString>("monthly");
    QTest::addColumn<int>("instalments");     // the savings plan's rows in the payment plan
    QTest::addColumn<QStringList>("payouts"); // the plan's flows of other income
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        const auto row = [&kind](const char *change) -> QTestData & {
            return QTest::newRow(qPrintable(QString::fromLatin1(change) + u' ' + kind))
                   << kind << QString::fromLatin1(change);
        };
        row("plan deleted") << "0,00"
                            << "0,00"
                            << "-120.000,00"
                            << "-967,74" << 0 << QStringList{};
        row("plan raised") << "0,00"
                           << "7.200,00"
                           << "-112.800,00"
                           << "-909,68" << 24 << QStringList{};
        row("possession added") << "25.000,00"
                                << "29.800,00"
                                << "-90.200,00"
                                << "-727,42" << 24 << QStringList{};
        row("side job added") << "0,00"
                              << "4.800,00"
                              << "-103.200,00"
                              << "-832,26" << 24
                              << QStringList{"2038-01-01 6000.00", "2039-01-01 6000.00"};
    }
}

void TestPensionGapForm::contractsAsStoredAtEachStep()
{
    QFETCH(QString, dbKind);
    QFETCH(QString, change);
    QFETCH(QString, current);
    QFETCH(QString, atRetirement);
    QFETCH(QString, gap);
    QFETCH(QString, monthly);
    QFETCH(int, instalments);
    QFETCH(QStringList, payouts);
    // The income-tax positions for the other income's form.
    GapHousehold db(dbKind, AuthRight::All, false, false, {EStAssessmentDbSchema()});
    RegisterAssetsForms();
    RegisterContractsForms();
    QVERIFY(db.exec(
        salaryAndPension() +
        QStringList{
            "INSERT INTO VxPersKto (VxPersKtoId, VxPersKtoPersId, VxPersKtoTypId, VxPersKtoFremd, "
            "VxPersKtoEroeffnung, VxPersKtoNr) VALUES (110, 1, 3, 0, '2026-11-01', 'K-110')",
            "INSERT INTO VxPersBankanlage (VxPersBankAnlId, VxPersBankAnlKtoId, VxPersBankAnlArt, "
            "VxPersBankAnlWhrg, VxPersBankAnlFaellig, VxPersBankAnlGenUmsaetze, "
            "VxPersBankAnlSparbetrag, VxPersBankAnlSparIntervall, VxPersBankAnlSpardatum, "
            "VxPersBankAnlSparTag) VALUES (12, 110, 4, 1, '2028-12-31', 0, 200, 2, '2027-01-01', "
            "1)"}));
    const CFixedClock clock(morning());

    // "Auswertungen" on Anna, "Rentenlücke ermitteln", the rates typed (none), every step.
    TFrmVxPersAuswertungen chooser;
    Form *form = nullptr;
    openGapPage(chooser, form);
    QVERIFY(form);
    if (form->chkZinsParameter->isChecked()) {
        form->chkZinsParameter->setFocus();
        QTest::keyClick(form->chkZinsParameter, Qt::Key_Space);
    }
    QVERIFY(!form->chkZinsParameter->isChecked());
    QCOMPARE(form->txtVerzinsung->text(), QString());
    const auto computeEveryStep = [form] {
        VxMessageBoxAnswer answer(QMessageBox::Ok);
        for (QPushButton *step : {form->cmdEinkommen, form->cmdVermoegen,
                                  form->cmdVermoegenEintritt, form->cmdRenteLuecke})
            QTest::mouseClick(step, Qt::LeftButton);
        QVERIFY2(!answer.shown(), qPrintable(answer.text()));
    };
    // The savings plan's rows in the payment plan, and the other income's in the pension phase.
    const auto planned = [](CDbTable &plan, int kind) {
        QStringList flows;
        for (plan.First(); !plan.Eof(); plan.Next())
            if (FieldInt(plan, Calc::PlanBetTyp) == kind)
                flows << FieldDate(plan, Calc::PlanDatum).toString(Qt::ISODate) + u' ' +
                             FieldMoney(plan, Calc::PlanBetrag).toString(2);
        return flows;
    };
    Calc &calc = *form->Calculation();
    computeEveryStep();
    QCOMPARE(form->txtEinkommenAkt->text(), QStringLiteral("2.000,00"));
    QCOMPARE(form->txtEinkommen->text(), QStringLiteral("2.000,00"));
    QCOMPARE(form->txtVermoegen->text(), QStringLiteral("0,00"));
    QCOMPARE(form->txtVermoegenEintrittRente->text(), QStringLiteral("4.800,00"));
    QCOMPARE(form->txtLuecke->text(), QStringLiteral("-115.200,00"));
    QCOMPARE(form->txtLueckeMtl->text(), QStringLiteral("-929,03"));
    const QStringList savings = planned(*calc.GetCapitalBeforePension(), 4);
    QCOMPARE(savings.size(), 24);
    QCOMPARE(savings.first(), QStringLiteral("2027-01-01 200.00"));
    QCOMPARE(savings.last(), QStringLiteral("2028-12-01 200.00"));

    // "Finanzanlagen" opened beside it on Anna; the change entered and saved there.
    QPointer<TFrmVxPersFinanzanlagen> container = new TFrmVxPersFinanzanlagen;
    const auto closeContainer = qScopeGuard([&container] { delete container.data(); });
    container->SetRightsApplied(true);
    container->show();
    container->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(container));
    container->PersonTable()->Reopen();
    QVERIFY(container->PersonTable()->Locate(QStringLiteral("VxPersonId"), 1));
    const auto press = [&container](const QString &text) {
        for (CDbToolButton *button : container->ActionButtons())
            if (button->text() == text) {
                QVERIFY2(button->isEnabled(), qPrintable(text));
                button->click();
                return;
            }
        QFAIL(qPrintable(text));
    };
    const auto typeInto = [](QWidget *control, const QString &text) {
        control->setFocus();
        if (auto *edit = qobject_cast<CDbEdit *>(control))
            edit->selectAll();
        QTest::keyClicks(control, text);
    };
    VxMessageBoxAnswer answer({QMessageBox::Yes, QMessageBox::Ok});
    if (change == QStringLiteral("plan deleted") || change == QStringLiteral("plan raised")) {
        VxClickSideBarCaption(container->sbrAssets, QStringLiteral("Bankanlagen"));
        auto *deposits = qobject_cast<TFrmVxPersBankanlage *>(container->VisibleForm());
        QVERIFY(deposits);
        QCOMPARE(deposits->DepositTable()->GetId(), 12);
        if (change == QStringLiteral("plan deleted")) {
            press(QStringLiteral("Löschen"));
            QCOMPARE(answer.texts().size(), 1); // "Datensatz löschen?" answered with yes
            QCOMPARE(db.value("SELECT COUNT(*) FROM VxPersBankanlage").toInt(), 0);
        } else {
            press(QStringLiteral("Ändern"));
            typeInto(deposits->txtSparbetrag, QStringLiteral("300"));
            press(QStringLiteral("Speichern"));
            QCOMPARE(answer.texts(), QStringList());
            QCOMPARE(Var::toMoney(db.value("SELECT VxPersBankAnlSparbetrag FROM VxPersBankanlage")),
                     m("300"));
        }
    } else if (change == QStringLiteral("possession added")) {
        VxClickSideBarCaption(container->sbrAssets, QStringLiteral("Sonstige Anlagen"));
        auto *possessions = qobject_cast<TFrmVxPersSonstAnlage *>(container->VisibleForm());
        QVERIFY(possessions);
        press(QStringLiteral("Neu"));
        typeInto(possessions->txtBez, QStringLiteral("Oldtimer"));
        typeInto(possessions->txtWert, QStringLiteral("25000"));
        press(QStringLiteral("Speichern"));
        QCOMPARE(answer.texts(), QStringList());
        QCOMPARE(db.value("SELECT COUNT(*) FROM VxPersSonstAnlage").toInt(), 1);
    } else {
        VxClickSideBarCaption(container->sbrAssets,
                              QStringLiteral("Sonstige Einnahmen / Ausgaben"));
        auto *income = qobject_cast<TFrmVxPersEASonstige *>(container->VisibleForm());
        QVERIFY(income);
        press(QStringLiteral("Neu"));
        typeInto(income->txtBez, QStringLiteral("Nebenjob"));
        income->cboGruppe->setFocus();
        QTest::keyClick(income->cboGruppe, Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(income->cboGruppe->view()->isVisible());
        // Home, then down to the group, Return.
        QAbstractItemView *groups = income->cboGruppe->view();
        QTest::keyClick(groups, Qt::Key_Home);
        for (int step = 0;
             step < income->cboGruppe->count() &&
             groups->currentIndex().data() != QStringLiteral("Einkünfte aus selbständiger Arbeit");
             ++step)
            QTest::keyClick(groups, Qt::Key_Down);
        QTest::keyClick(groups, Qt::Key_Return);
        QTRY_VERIFY(!income->cboGruppe->view()->isVisible());
        QCOMPARE(income->cboGruppe->currentText(),
                 QStringLiteral("Einkünfte aus selbständiger Arbeit"));
        typeInto(income->txtVon, QStringLiteral("01.01.2030"));
        typeInto(income->txtBis, QStringLiteral("31.12.2039"));
        typeInto(income->txtBetrag, QStringLiteral("500"));
        typeInto(income->txtBetragAnz, QStringLiteral("12"));
        press(QStringLiteral("Speichern"));
        // Saved without a tax position: the form says so, once.
        QCOMPARE(answer.texts(), QStringList{TFrmVxPersEASonstige::TaxPositionMissingText.arg(
                                     QStringLiteral("Nebenjob"))});
        QCOMPARE(db.value("SELECT COUNT(*) FROM VxPersEASonst").toInt(), 3);
    }

    // Back on the pension-gap page: every "Berechnen" again counts the contracts as stored.
    chooser.activateWindow();
    computeEveryStep();
    QCOMPARE(form->txtEinkommenAkt->text(), QStringLiteral("2.000,00"));
    QCOMPARE(form->txtEinkommen->text(), QStringLiteral("2.000,00"));
    QCOMPARE(form->txtVermoegen->text(), current);
    QCOMPARE(form->txtVermoegenEintrittRente->text(), atRetirement);
    QCOMPARE(form->txtLuecke->text(), gap);
    QCOMPARE(form->txtLueckeMtl->text(), monthly);
    QCOMPARE(planned(*calc.GetCapitalBeforePension(), 4).size(), instalments);
    QCOMPARE(planned(*calc.GetCapitalAfterPension(), 10), payouts);
}

VX_APPLICATION_TEST_MAIN(TestPensionGapForm)
#include "tst_pensiongapform.moc"
