#pragma once

// The fixture of the tests of the deposit, building-society and other-asset forms: each form
// opened on its own in the main window or in the financial-assets container, on a fixture
// holding the person's contracts of its kind, and the clean-up that brings a stopped server back.
//
//   class TestX : public QObject, private AssetKindFormsFixture
//   {
//       Q_OBJECT
//   private slots:
//       void cleanup() { closeForms(); }
//       ...
//   };

#include "ContainerSaveTestKit.h"
#include "KindFormsTestKit.h"
#include "TFrmVxMain.h"
#include "VxOwnMariaDbServer.h"
#include "VxScopedEnv.h"
#include "assets/forms/TFrmVxPersBSV.h"
#include "assets/forms/TFrmVxPersBankanlage.h"
#include "assets/forms/TFrmVxPersSonstAnlage.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSqlQuery>

#include <memory>

class AssetKindFormsFixture
{
protected:
    TFrmVxPersBankanlage *openDeposits(const QString &dbKind, int personId = 1);
    TFrmVxPersBSV *openBSV(const QString &dbKind, int personId = 1);
    TFrmVxPersSonstAnlage *openOtherAssets(const QString &dbKind, int personId = 1);
    // The fixture with a row of every kind for persons 1 and 2.
    void writeAllKinds(const QString &dbKind);
    // The stored rows of a building-society contract by date: date, amount, balance, interest
    // flag.
    QStringList bsvRows(int contractId) const;
    // The key of the contract on the account with the number.
    int bsvContractOf(const QString &accountNumber) const;
    // The financial-assets container on the person, the kind chosen by a click on the side bar;
    // nullptr when the person is not found.
    TFrmVxPersKtoAnlage *openInContainer(const QString &formClass, int personId);
    // The container's action button with the text.
    CDbToolButton *containerAction(const QString &text) const;
    // The test's cleanup(): the windows closed, a stopped server started again, the fixture gone.
    void closeForms();
    // The values of the column in the table's rows, in their order.
    static QList<int> columnValues(CClientDataSet &table, const QString &column);
    template <typename Form>
    Form *openForm(const QString &dbKind, const QString &formClass, int personId);

    std::unique_ptr<VxOwnMariaDbServer> m_server; // for the rows that stop a server
    std::unique_ptr<VxScopedEnv> m_serverEnv;     // m_app on m_server
    std::unique_ptr<KindFormsFixture> m_app;
    QPointer<TFrmVxMain> m_main;
    QPointer<TFrmBase> m_form;
};

inline void AssetKindFormsFixture::closeForms()
{
    TFrmVxPersKtoAnlage::SetBankPicker({});
    delete m_main.data();
    delete m_form.data();
    // A row that failed while its server was stopped: the fixture drops its database there.
    if (m_server && !m_server->running())
        m_server->start();
    m_app.reset();
    m_serverEnv.reset();
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

inline QList<int> AssetKindFormsFixture::columnValues(CClientDataSet &table, const QString &column)
{
    QList<int> values;
    if (table.IsEmpty())
        return values;
    const CBookmark mark = table.GetBookmark();
    for (table.First(); !table.Eof(); table.Next())
        values << int(table.FieldByName(column).AsInteger());
    table.GotoBookmark(mark);
    return values;
}

template <typename Form>
inline Form *AssetKindFormsFixture::openForm(const QString &dbKind, const QString &formClass,
                                             int personId)
{
    m_main = new TFrmVxMain;
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    m_main->show();
    auto *form = qobject_cast<Form *>(m_main->CreateChildByClassName(formClass));
    if (!form)
        qFatal("form not created");
    m_form = form;
    form->SetRightsApplied(true);
    form->ShowForm();
    form->ShowPersonContracts(personId);
    return form;
}

// Person 1: account 101 with deposit 1 (due 2030-06-30, rate 11 from 2020, row 21 in 2021) and
// account 102 with deposit 2 (due 2031-12-31); account 103 of person 1 has no deposit; person 2
// has account 104 with deposit 4.
inline TFrmVxPersBankanlage *AssetKindFormsFixture::openDeposits(const QString &dbKind,
                                                                 int personId)
{
    m_app = std::make_unique<KindFormsFixture>(dbKind);
    if (!m_app->addDeposit(101, 1, 1, QStringLiteral("2030-06-30")) ||
        !m_app->addDeposit(102, 2, 1, QStringLiteral("2031-12-31")) ||
        !m_app->addAccount(103, 1, 3) ||
        !m_app->addDeposit(104, 4, 2, QStringLiteral("2030-06-30")) ||
        !m_app->addDepositRate(11, 1, QStringLiteral("2020-01-01"), QStringLiteral("1.5")) ||
        !m_app->addDepositRow(21, 1, QStringLiteral("2021-05-01"), QStringLiteral("500")))
        qFatal("deposits not written");
    auto *form = openForm<TFrmVxPersBankanlage>(dbKind, TFrmVxPersBankanlage::FormClass, personId);
    form->DepositAccountTable()->Reopen();
    return form;
}

inline QStringList AssetKindFormsFixture::bsvRows(int contractId) const
{
    QStringList rows;
    QSqlQuery query(m_app->db());
    query.exec(
        QStringLiteral("SELECT VxPersBSVUmsatzDatum, VxPersBSVUmsatzBetrag, VxPersBSVUmsatzStand, "
                       "VxPersBSVUmsatzIstZins FROM VxPersBSVUmsatz WHERE VxPersBSVUmsatzBSVId = "
                       "%1 ORDER BY VxPersBSVUmsatzDatum, VxPersBSVUmsatzIstZins")
            .arg(contractId));
    while (query.next())
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(query.value(0).toDate().toString(Qt::ISODate),
                         Var::toMoney(query.value(1)).toString(),
                         Var::toMoney(query.value(2)).toString(), query.value(3).toString());
    return rows;
}

inline int AssetKindFormsFixture::bsvContractOf(const QString &accountNumber) const
{
    return m_app
        ->value(QStringLiteral("SELECT b.VxPersBSVId FROM VxPersBSV b JOIN VxPersKto k ON "
                               "k.VxPersKtoId = b.VxPersBSVKtoId WHERE k.VxPersKtoNr = '%1'")
                    .arg(accountNumber))
        .toInt();
}

inline TFrmVxPersKtoAnlage *AssetKindFormsFixture::openInContainer(const QString &formClass,
                                                                   int personId)
{
    return openKindInContainer(m_form, formClass, personId);
}

inline CDbToolButton *AssetKindFormsFixture::containerAction(const QString &text) const
{
    return containerButton(m_form.data(), text);
}

// Person 1: account 201 with contract 1 (allocated 2027-03-01, EUR) and account 202 with
// contract 2 (allocated 2029-01-01, USD, loan 301 "Baudarlehen"); person 2: account 203 with
// contract 3. Loans of person 1: 301 "Baudarlehen", 302 "Autokredit"; of person 2: 303.
inline TFrmVxPersBSV *AssetKindFormsFixture::openBSV(const QString &dbKind, int personId)
{
    m_app = std::make_unique<KindFormsFixture>(dbKind);
    if (!m_app->addLoan(301, 301, 1, QStringLiteral("Baudarlehen")) ||
        !m_app->addLoan(302, 302, 1, QStringLiteral("Autokredit")) ||
        !m_app->addLoan(303, 303, 2, QStringLiteral("Fremdkredit")) ||
        !m_app->addBSV(201, 1, 1, QStringLiteral("2027-03-01")) ||
        !m_app->addBSV(202, 2, 1, QStringLiteral("2029-01-01"), 2, QStringLiteral("301")) ||
        !m_app->addBSV(203, 3, 2, QStringLiteral("2027-03-01")) ||
        !m_app->exec({"INSERT INTO VxWhrgKurs (VxWhrgKursId, VxWhrgKursWhrgId, VxWhrgKursDatum, "
                      "VxWhrgKursInIndex) VALUES (1, 2, '2020-01-01', 0.5)"}))
        qFatal("contracts not written");
    auto *form = openForm<TFrmVxPersBSV>(dbKind, TFrmVxPersBSV::FormClass, personId);
    form->ContractAccountTable()->Reopen();
    return form;
}

inline void AssetKindFormsFixture::writeAllKinds(const QString &dbKind)
{
    m_app = std::make_unique<KindFormsFixture>(dbKind);
    if (!m_app->addDeposit(101, 1, 1, QStringLiteral("2030-06-30")) ||
        !m_app->addDeposit(104, 4, 2, QStringLiteral("2030-06-30")) ||
        !m_app->addBSV(201, 1, 1, QStringLiteral("2027-03-01")) ||
        !m_app->addBSV(203, 3, 2, QStringLiteral("2027-03-01")) ||
        !m_app->exec({"INSERT INTO VxPersSonstAnlage (VxPersSonstAnlId, VxPersSonstAnlPersId, "
                      "VxPersSonstAnlBez, VxPersSonstAnlWert) VALUES (1, 1, 'Gemälde', 5000), "
                      "(2, 1, 'Uhr', 800), (3, 2, 'Oldtimer', 20000)"}))
        qFatal("assets not written");
}

inline TFrmVxPersSonstAnlage *AssetKindFormsFixture::openOtherAssets(const QString &dbKind,
                                                                     int personId)
{
    writeAllKinds(dbKind);
    auto *form =
        openForm<TFrmVxPersSonstAnlage>(dbKind, TFrmVxPersSonstAnlage::FormClass, personId);
    form->AssetTable()->Reopen();
    return form;
}
