#pragma once

// What the tests of contracts saved in the financial-assets container share: the container opened
// on a kind, its action buttons, the input typed as the adviser types it, the new contracts of
// both kinds and where each kind keeps what the tests read back.

#include "CDbCheckBox.h"
#include "CDbLookupComboBox.h"
#include "CDbToolButton.h"
#include "CSideBar.h"
#include "assets/BuildingSocietySchema.h"
#include "assets/DepositsSchema.h"
#include "assets/forms/TFrmVxPersBSV.h"
#include "assets/forms/TFrmVxPersBankanlage.h"
#include "assets/forms/TFrmVxPersFinanzanlagen.h"

#include <QPointer>
#include <QTest>

// Fills the form's controls in the order given, each "name=value" as the user does it: text
// typed into an edit, a check box toggled by the space key ("x"), a list stepped down to the
// entry. False when a control is missing or a list lacks the entry.
inline bool typeSteps(QWidget &form, const QStringList &steps)
{
    for (const QString &step : steps) {
        const QString name = step.section(u'=', 0, 0);
        const QString value = step.section(u'=', 1);
        auto *control = form.findChild<QWidget *>(name);
        if (!control)
            return false;
        control->setFocus();
        if (auto *box = qobject_cast<CDbLookupComboBox *>(control)) {
            for (int i = 0; i < 10 && box->currentText() != value; ++i)
                QTest::keyClick(box, Qt::Key_Down);
            if (box->currentText() != value)
                return false;
        } else if (qobject_cast<CDbCheckBox *>(control)) {
            QTest::keyClick(control, Qt::Key_Space);
        } else {
            QTest::keyClicks(control, value);
        }
    }
    return true;
}

// The financial-assets container on the person, the kind chosen by a click on the side bar; the
// container goes into `holder`. nullptr when the person is not found.
inline TFrmVxPersKtoAnlage *openKindInContainer(QPointer<TFrmBase> &holder,
                                                const QString &formClass, int personId)
{
    auto *container = new TFrmVxPersFinanzanlagen;
    holder = container;
    container->SetRightsApplied(true);
    container->show();
    container->PersonTable()->Reopen();
    if (!container->PersonTable()->Locate(QStringLiteral("VxPersonId"), personId))
        return nullptr;
    const QList<TFrmVxPersFinanzanlagen::Kind> &kinds = TFrmVxPersFinanzanlagen::Kinds();
    for (int i = 0; i < kinds.size(); ++i)
        if (kinds[i].formClass == formClass)
            container->sbrAssets->ClickItem(0, i);
    return qobject_cast<TFrmVxPersKtoAnlage *>(container->VisibleForm());
}

// The container's action button with the text.
inline CDbToolButton *containerButton(TFrmBase *form, const QString &text)
{
    if (auto *container = qobject_cast<TFrmVxPersFinanzanlagen *>(form))
        for (CDbToolButton *button : container->ActionButtons())
            if (button->text() == text)
                return button;
    return nullptr;
}

// Where a contract kind keeps what the tests below read: its table, key, account and next
// savings date columns, and its transactions with their contract column.
struct StoredContractColumns
{
    QString table, key, account, nextSavings, transactions, owner;
};

inline StoredContractColumns storedContractColumns(const QString &formClass)
{
    if (formClass == TFrmVxPersBSV::FormClass)
        return {QStringLiteral("VxPersBSV"),       QStringLiteral("VxPersBSVId"),
                BuildingSocietySchema::KtoId,      BuildingSocietySchema::Spardatum,
                QStringLiteral("VxPersBSVUmsatz"), BuildingSocietySchema::UmsatzBSVId};
    return {QStringLiteral("VxPersBankanlage"),
            QStringLiteral("VxPersBankAnlId"),
            DepositsSchema::AnlKtoId,
            DepositsSchema::AnlSpardatum,
            QStringLiteral("VxPersBankanlageUmsatz"),
            DepositsSchema::UmsatzAnlId};
}

// A new contract of each kind as the adviser types it: its form and the steps.
struct NewContract
{
    const char *name;
    QString formClass;
    QStringList steps;
};

inline QList<NewContract> newContracts()
{
    const QStringList savings{QStringLiteral("txtSpardatum=01.01.2025"),
                              QStringLiteral("txtSparbetrag=10"),
                              QStringLiteral("cboSparIntervall=monatlich")};
    return {
        {"building society", TFrmVxPersBSV::FormClass,
         QStringList{QStringLiteral("txtKtoNr=BSV-NEU"), QStringLiteral("txtEroeffnung=01.01.2025"),
                     QStringLiteral("txtHabensatz=3"), QStringLiteral("chkGenZins=x"),
                     QStringLiteral("chkGenSparumsaetze=x")} +
             savings},
        {"deposit", TFrmVxPersBankanlage::FormClass,
         QStringList{QStringLiteral("txtKtoNr=TG-NEU"), QStringLiteral("txtEroeffnung=01.01.2025"),
                     QStringLiteral("chkGenUmsaetze=x")} +
             savings}};
}

// The columns "formClass" and "steps" and a row for each kind of new contract.
inline void addNewContractRows()
{
    QTest::addColumn<QString>("formClass");
    QTest::addColumn<QStringList>("steps");
    for (const NewContract &contract : newContracts())
        QTest::newRow(contract.name) << contract.formClass << contract.steps;
}
