// The income-tax assessment inside the person's "Finanzanlagen" as an adviser works there: the
// salary and a rented flat are entered in their own pages of the same container, then the
// assessment of the year is computed from what they stored.

#include "CDbEdit.h"
#include "CDbLookupComboBox.h"
#include "CDbToolButton.h"
#include "CGroupedGrid.h"
#include "EStContractsFixture.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "VxTestDatabases.h"
#include "assets/forms/TFrmVxPersFinanzanlagen.h"
#include "contracts/forms/TFrmVxPersEASonstige.h"
#include "contracts/forms/TFrmVxPersImmobilie.h"
#include "evaluations/forms/TFrmVxPersEstVeranlagung.h"

#include <QAbstractItemView>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

// The text of a position row under the person in the assessment's tree.
QString shownPersonPosition(TFrmVxPersEstVeranlagung *form, const QString &name)
{
    CGroupedGrid *grid = form->Grid();
    const std::function<QString(const CGridNode &)> find = [&](const CGridNode &node) {
        for (const auto &child : node.children) {
            if (child->kind == CGridNodeKind::Data &&
                grid->Level(child->level).name == TFrmVxPersEstVeranlagung::LevelPersonRows &&
                grid->DisplayText(*child, 0).endsWith(name))
                return grid->DisplayText(*child, 1);
            const QString below = find(*child);
            if (!below.isNull())
                return below;
        }
        return QString();
    };
    return find(*grid->Root());
}

void typeText(QWidget *control, const QString &text)
{
    control->setFocus();
    QTest::keyClicks(control, text);
}

// Alt+Down opens the list, Home and Down walk to the entry, Return takes it.
void chooseEntry(QComboBox *list, const QString &text)
{
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
    QTRY_VERIFY(list->view()->isVisible());
    QTest::keyClick(list->view(), Qt::Key_Home);
    for (int step = 0; step < list->count() && list->view()->currentIndex().data() != text; ++step)
        QTest::keyClick(list->view(), Qt::Key_Down);
    QCOMPARE(list->view()->currentIndex().data().toString(), text);
    QTest::keyClick(list->view(), Qt::Key_Return);
    QTRY_VERIFY(!list->view()->isVisible());
}

} // namespace

class TestEStAssessmentContainer : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void computedFromContractsSavedInTheContainer_data() { VxTestDatabases::addRows(); }
    void computedFromContractsSavedInTheContainer();

private:
    std::unique_ptr<EStContractsFixture> m_app;
    QPointer<TFrmVxPersFinanzanlagen> m_container;
};

void TestEStAssessmentContainer::cleanup()
{
    delete m_container.data();
    m_app.reset();
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

// Anna's first flat (rent 9.600 a year) is entered in the container with its years generated
// before the first save (the button did nothing for a new object while the list was empty, so
// no year, no rent), then her salary with its group only: the save says that it does not reach
// the assessment without a tax position, and the assessment of 2026, computed in the same
// container, shows the rent and no wages. With the position chosen and saved, the next computation
// takes the wages as well.
void TestEStAssessmentContainer::computedFromContractsSavedInTheContainer()
{
    QFETCH(QString, dbKind);
    m_app = std::make_unique<EStContractsFixture>(dbKind);
    m_container = new TFrmVxPersFinanzanlagen;
    m_container->SetRightsApplied(true);
    m_container->show();
    m_container->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_container));
    m_container->PersonTable()->Reopen();
    QVERIFY(m_container->PersonTable()->Locate(QStringLiteral("VxPersonId"), 1));
    const auto press = [this](const QString &text) {
        for (CDbToolButton *button : m_container->ActionButtons())
            if (button->text() == text) {
                QVERIFY2(button->isEnabled(), qPrintable(text));
                button->click();
                return;
            }
        QFAIL(qPrintable(text));
    };

    // Her first flat: "Neu", its name, the rent of 9.600 a year from 2020 to 2030, its years
    // generated, "Speichern".
    m_container->ShowKind(TFrmVxPersImmobilie::FormClass);
    auto *estate = qobject_cast<TFrmVxPersImmobilie *>(m_container->VisibleForm());
    QVERIFY(estate);
    QCOMPARE(estate->ObjectTable()->RecordCount(), 0);
    press(QStringLiteral("Neu"));
    QCOMPARE(estate->ObjectTable()->State(), CDataSetState::Insert);
    typeText(estate->txtBez, QStringLiteral("Wohnung"));
    for (int tab = 0; tab < estate->pgcImmo->count(); ++tab)
        if (estate->pgcImmo->tabText(tab) == QStringLiteral("Einnahmen/Ausgaben"))
            estate->pgcImmo->setCurrentIndex(tab);
    VxImmoEAParam *params = estate->ParamTable();
    params->Append();
    params->FieldByName(RealEstateSchema::ParamVon).SetValue(2020);
    params->FieldByName(RealEstateSchema::ParamBis).SetValue(2030);
    params->FieldByName(RealEstateSchema::ParamArt).SetValue(1);
    params->FieldByName(RealEstateSchema::ParamWert).SetValue(9600);
    params->FieldByName(RealEstateSchema::ParamStgrg).SetValue(0);
    {
        VxMessageBoxAnswer answer(QMessageBox::Ok);
        estate->cmdImmoEAAkt->click();
        QCOMPARE(estate->YearTable()->RecordCount(), 11);
        press(QStringLiteral("Speichern"));
        QCOMPARE(answer.texts(), QStringList());
    }
    QCOMPARE(estate->ObjectTable()->State(), CDataSetState::Browse);
    QCOMPARE(m_app
                 ->value("SELECT COUNT(*) FROM VxImmoEinnahmeAusgabe e JOIN VxPersImmobilie s ON "
                         "s.VxPersImmoImmoId = e.VxImmoEAImmoId WHERE s.VxPersImmoPersId = 1 AND "
                         "s.VxPersImmoAnteil = 100 AND e.VxImmoEAMiete = 9600")
                 .toInt(),
             11);

    // The salary: 5.000 twelve times a year from 2020, its group chosen and nothing else.
    m_container->ShowKind(TFrmVxPersEASonstige::FormClass);
    auto *income = qobject_cast<TFrmVxPersEASonstige *>(m_container->VisibleForm());
    QVERIFY(income);
    press(QStringLiteral("Neu"));
    QCOMPARE(income->RowTable()->State(), CDataSetState::Insert);
    typeText(income->txtBez, QStringLiteral("Gehalt"));
    chooseEntry(income->cboGruppe, QStringLiteral("Einkünfte aus nichtselbständiger Arbeit"));
    typeText(income->txtVon, QStringLiteral("01.01.2020"));
    typeText(income->txtBetrag, QStringLiteral("5000"));
    income->txtBetragAnz->setFocus();
    income->txtBetragAnz->selectAll();
    QTest::keyClicks(income->txtBetragAnz, QStringLiteral("12"));
    QCOMPARE(income->cboEStPos->currentText(), QString());
    {
        VxMessageBoxAnswer answer(QMessageBox::Ok);
        press(QStringLiteral("Speichern"));
        QCOMPARE(answer.texts(), QStringList{TFrmVxPersEASonstige::TaxPositionMissingText.arg(
                                     QStringLiteral("Gehalt"))});
    }
    QCOMPARE(income->RowTable()->State(), CDataSetState::Browse);
    const auto storedPosition = [this] {
        return m_app
            ->value(QStringLiteral("SELECT VxPersEASonstEStPosId FROM VxPersEASonst WHERE "
                                   "VxPersEASonstBez = 'Gehalt'"))
            .toInt();
    };
    // No position is no position: NULL, not '' or 0.
    const auto positionStoredEmpty = [this] {
        return m_app
                   ->value(QStringLiteral("SELECT COUNT(*) FROM VxPersEASonst WHERE "
                                          "VxPersEASonstBez = 'Gehalt' AND "
                                          "VxPersEASonstEStPosId IS NULL"))
                   .toInt() == 1;
    };
    QVERIFY(positionStoredEmpty());

    // The assessment of 2026: "Ändern", "Steuer berechnen", "Speichern".
    m_container->ShowKind(TFrmVxPersEstVeranlagung::FormClass);
    auto *form = qobject_cast<TFrmVxPersEstVeranlagung *>(m_container->VisibleForm());
    QVERIFY(form);
    VxEStVeranlagung *assessment = form->AssessmentTable();
    const auto compute = [&] {
        QVERIFY(assessment->Locate(EStSchema::VeranlJahr, 2026));
        press(QStringLiteral("Ändern"));
        VxMessageBoxAnswer answer(QMessageBox::Ok);
        form->tbtnSteuerBerechnen->click();
        press(QStringLiteral("Speichern"));
        QCOMPARE(answer.texts(), QStringList());
        QCOMPARE(assessment->State(), CDataSetState::Browse);
    };
    const QString wages = QStringLiteral("Bruttoarbeitslohn");
    const QString rent = QStringLiteral("Einkünfte aus Vermietung und Verpachtung");
    compute();
    QCOMPARE(shownPersonPosition(form, wages), QStringLiteral("0,00"));
    QCOMPARE(shownPersonPosition(form, rent), QStringLiteral("9.600,00"));

    // The position chosen for the salary and saved, without a word.
    m_container->ShowKind(TFrmVxPersEASonstige::FormClass);
    QVERIFY(income->RowTable()->Locate(OtherIncomeSchema::Bez, QStringLiteral("Gehalt")));
    press(QStringLiteral("Ändern"));
    chooseEntry(income->cboEStPos, wages);
    {
        VxMessageBoxAnswer answer(QMessageBox::Ok);
        press(QStringLiteral("Speichern"));
        QCOMPARE(answer.texts(), QStringList());
    }
    QCOMPARE(storedPosition(), 4);

    m_container->ShowKind(TFrmVxPersEstVeranlagung::FormClass);
    compute();
    QCOMPARE(shownPersonPosition(form, wages), QStringLiteral("60.000,00"));
    QCOMPARE(shownPersonPosition(form, rent), QStringLiteral("9.600,00"));
    const Money tax = assessment->GetTax();
    QVERIFY(tax > Money());
    QCOMPARE(Var::toMoney(m_app->value(
                 QStringLiteral("SELECT VxEStVeranlagungSteuer FROM VxEStVeranlagung WHERE "
                                "VxEStVeranlagungJahr = 2026"))),
             tax);

    // The position cleared again with Entf: the note once more, and NULL stored.
    m_container->ShowKind(TFrmVxPersEASonstige::FormClass);
    QVERIFY(income->RowTable()->Locate(OtherIncomeSchema::Bez, QStringLiteral("Gehalt")));
    press(QStringLiteral("Ändern"));
    income->cboEStPos->setFocus();
    QTest::keyClick(income->cboEStPos, Qt::Key_Delete);
    QCOMPARE(income->cboEStPos->currentText(), QString());
    {
        VxMessageBoxAnswer answer(QMessageBox::Ok);
        press(QStringLiteral("Speichern"));
        QCOMPARE(answer.texts(), QStringList{TFrmVxPersEASonstige::TaxPositionMissingText.arg(
                                     QStringLiteral("Gehalt"))});
    }
    QVERIFY(positionStoredEmpty());
}

VX_APPLICATION_TEST_MAIN(TestEStAssessmentContainer)
#include "tst_estassessmentcontainer.moc"
