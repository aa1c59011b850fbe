#pragma once

// What the tests of the asset base form, the container and the commission form share:
//  - AssetFormsTestFixture: the assets forms' database plus the contract table TstVertrag
//    (asset type 90) and persons 1 "Anders, Anna" and 2 "Brandt, Bernd";
//  - TstAssetForm: a small asset form over TstVertrag with a person table ("srcPerson"),
//    whose offers are switchable;
//  - TstLinkForm: a linked form with "srcPerson" and a main table, registered under the class
//    names the side bar opens;
//  - CapturingLetterGenerator: records the letter requests that reach the main window.

#include "../../persons/forms/PersonsFormsFixture.h"
#include "../AssetTestKinds.h"
#include "CExecWordEvent.h"
#include "CFormRegistry.h"
#include "TFrmVxMain.h"
#include "assets/AssetsSchema.h"
#include "assets/SecuritiesSchema.h"
#include "assets/VxPersBetProvisionen.h"
#include "assets/VxWertpapiere.h"
#include "assets/forms/AssetsForms.h"
#include "assets/forms/TFrmVxPersAssetBasis.h"
#include "integration/IntegrationSchema.h"
#include "persons/AssessmentSchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxPerson.h"
#include "sql/CStmt.h"

#include <QLineEdit>
#include <QVBoxLayout>

inline CDbSchema linkTestSchema()
{
    CDbSchema schema(QStringLiteral("TstLinks"), 1);
    schema.AddTable(QStringLiteral("TstBetDok"))
        .Column({QStringLiteral("TstBetDokId"), CDbType::Integer(), true})
        .Column({QStringLiteral("VxPersBetDokBetTyp"), CDbType::Integer()})
        .Column({QStringLiteral("VxPersBetDokBetId"), CDbType::Integer()})
        .PrimaryKey({QStringLiteral("TstBetDokId")});
    return schema;
}

class AssetFormsTestFixture : public PersonsFormsFixture
{
public:
    explicit AssetFormsTestFixture(const QString &kind, int rights = AuthRight::All)
        : PersonsFormsFixture(kind, true, rights,
                              {PersonsDbSchema(), FollowUpDbSchema(), AssessmentDbSchema(),
                               AssetsDbSchema(), SecuritiesDbSchema(), IntegrationDbSchema(),
                               AssetTest::Schema(), linkTestSchema()})
    {
        RegisterPersonTableClasses();
        RegisterFollowUpTableClasses();
        RegisterSecuritiesTableClasses();
        RegisterCommissionTableClasses();
        AssetTest::RegisterKinds();
        RegisterAssetsForms();
        if (!exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
                   "(1, 'Anders', 'Anna')",
                   "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) VALUES "
                   "(2, 'Brandt', 'Bernd')"}))
            qFatal("persons not written");
    }
    ~AssetFormsTestFixture()
    {
        for (const QString &name : {AssetTest::Vertrag, AssetTest::KtoVertrag, AssetTest::Konto})
            UnregisterDbTableClass(name);
        TFrmVxMain::SetLetterGenerator({});
    }

    bool addContract(int id, int personId, const QString &number, double amount = 1000)
    {
        return exec({QStringLiteral("INSERT INTO TstVertrag (TstVertragId, TstVertragPersId, "
                                    "TstVertragNr, TstVertragBez, TstVertragBeginn, "
                                    "TstVertragBetrag) VALUES (%1, %2, '%3', 'Vertrag %3', "
                                    "'2024-01-01', %4)")
                         .arg(id)
                         .arg(personId)
                         .arg(number)
                         .arg(amount)});
    }
};

// A table object over a whole table, owned by the parent (not opened).
inline CDbTable *plainTable(const QString &name, QObject *parent)
{
    CDbTable *table = CDbTable::CreateForTable(name, false, false).release();
    table->setParent(parent);
    table->SelectAllColumns(false);
    return table;
}

inline CDataSource *namedSource(CClientDataSet *dataSet, const char *name, QObject *owner)
{
    auto *source = new CDataSource(dataSet, owner);
    source->setObjectName(QString::fromLatin1(name));
    return source;
}

// An asset form over TstVertrag; the person table shows the contract's person.
class TstAssetForm : public TFrmVxPersAssetBasis
{
public:
    static inline bool offersLetters = false;
    static inline bool offersCommissions = false;
    static inline Money proposalBase;
    static inline double proposalRate = 0.0;
    static inline QList<int> letterGroups;
    // The person table of the person class (with its name column) instead of a plain one.
    static inline bool personClass = false;

    explicit TstAssetForm(QWidget *owner = nullptr) : TFrmVxPersAssetBasis(owner)
    {
        if (personClass) {
            persons = CreateDbTableByClassName(QStringLiteral("VxPerson")).release();
            persons->setParent(this);
        } else {
            persons = plainTable(QStringLiteral("VxPerson"), this);
        }
        contracts = plainTable(AssetTest::Vertrag, this);
        contracts->Stmt()->AddSort(AssetTest::VertragId);
        // The contracts follow their person, as in the kinds' forms.
        persons->AddRelation(contracts, AssetTest::VertragPersId, QStringLiteral("VxPersonId"),
                             QStringLiteral("Vertraege"));
        srcPers = namedSource(persons, "srcPers", this);
        srcVertrag = namedSource(contracts, "srcVertrag", this);
        auto *layout = new QVBoxLayout(ContentArea());
        field = new QLineEdit(ContentArea());
        field->setObjectName(QStringLiteral("edtField"));
        layout->addWidget(field);
        SetDataSource(srcVertrag);
        AttachDataSource(srcPers);
    }

    // Contracts of the person, and the person.
    void showPerson(int personId)
    {
        for (auto [table, column] : {std::pair{persons, QStringLiteral("VxPersonId")},
                                     std::pair{contracts, AssetTest::VertragPersId}}) {
            table->Stmt()->ClearConditions(false);
            table->Stmt()->SetLiteral(QStringLiteral("Val_P"), personId);
            table->Stmt()->AddCondition(column, QStringLiteral("="), QStringLiteral("Val_P"));
            table->Reopen();
        }
    }

    bool OffersLetters() override { return offersLetters; }
    bool OffersCommissions() override { return offersCommissions; }
    void GetLetterObjectTypes(Variant &groups) override
    {
        if (letterGroups.isEmpty()) {
            groups = Variant();
            return;
        }
        QVariantList list;
        for (int id : letterGroups)
            list << id;
        groups = Variant(list);
    }
    void GetCommissionProposal(int, int, Money &base, double &rate) override
    {
        base = proposalBase;
        rate = proposalRate;
    }
    CClientDataSet *GetPersonDataSet() override { return persons; }
    void GetPersonIdFieldName(QString &name) override { name = AssetTest::VertragPersId; }
    void GetContractIdFieldName(QString &name) override { name = AssetTest::VertragId; }
    int GetAssetTypeId() override { return AssetTest::VertragTyp; }

    CDbTable *persons = nullptr;
    CDbTable *contracts = nullptr;
    CDataSource *srcPers = nullptr;
    CDataSource *srcVertrag = nullptr;
    QLineEdit *field = nullptr;
};

// A form that a link opens: its person table "srcPerson" and its main table (the current
// source), both restricted by the link. It records the form commands it receives.
class TstLinkForm : public TFrmBase
{
public:
    TstLinkForm(QWidget *owner, const QString &mainTable) : TFrmBase(owner)
    {
        persons = plainTable(QStringLiteral("VxPerson"), this);
        main = plainTable(mainTable, this);
        srcPerson = namedSource(persons, "srcPerson", this);
        srcMain = namedSource(main, "srcMain", this);
        SetDataSource(srcMain);
        AttachDataSource(srcPerson);
    }
    void FormCommand(TFrmBase *sender, const QString &command) override
    {
        TFrmBase::FormCommand(sender, command);
        commands << command;
    }

    CDbTable *persons = nullptr;
    CDbTable *main = nullptr;
    CDataSource *srcPerson = nullptr;
    CDataSource *srcMain = nullptr;
    QStringList commands;
};

// The person form as the links need it: its current source is the VxPerson table.
class TstPersonForm : public TFrmBase
{
public:
    explicit TstPersonForm(QWidget *owner = nullptr) : TFrmBase(owner)
    {
        persons = plainTable(QStringLiteral("VxPerson"), this);
        persons->Reopen();
        SetDataSource(namedSource(persons, "srcPerson", this));
    }
    CDbTable *persons = nullptr;
};

struct CapturedLetter
{
    QPointer<TFrmBase> form;
    VxFrmNotifyExecWrd request;
};

// Registers a generator that keeps every request.
inline std::shared_ptr<QList<CapturedLetter>> captureLetters()
{
    auto captured = std::make_shared<QList<CapturedLetter>>();
    TFrmVxMain::SetLetterGenerator([captured](TFrmBase *form, const VxFrmNotifyExecWrd &request) {
        captured->append({form, request});
    });
    return captured;
}
