/*
 * Tests the asset base form through two test subclasses over a fixture database of persons and
 * contracts. Most tests call open, which builds the fixture, registers the form classes the link
 * actions look up, and shows a TstAssetForm as a child of the main window. The unit tests build a
 * TstUnitForm on their own to check the master–detail editing unit and the contract restriction by
 * the person list. TstAssetForm's static switches are shared by all tests, so init resets them
 * before each test and cleanup deletes the forms, unregisters the classes and drops the fixture.
 * Data-driven tests repeat their rows for every available database kind.
 */
#include "AssetFormTestKit.h"
#include "CDbGrid.h"
#include "CSideBar.h"
#include "VxApplicationTestMain.h"
#include "VxFormFixture.h"
#include "assets/forms/TFrmVxPersBeteiligungProv.h"

#include <QTest>

// A contract form with one detail table and a grid on it: the contracts of the persons in its
// person list (no relation between the two), each contract with its TstKtoVertrag rows.
class TstUnitForm : public TFrmVxPersAssetBasis
{
public:
    // Builds persons, contracts and their details, then their sources and the grid, before handing
    // them to the base form. The unit calls need the tables and sources to exist, and the master
    // is set before its detail is added.
    explicit TstUnitForm(QWidget *owner = nullptr) : TFrmVxPersAssetBasis(owner)
    {
        persons = plainTable(QStringLiteral("VxPerson"), this);
        contracts = plainTable(AssetTest::Vertrag, this);
        // Sorted by id so that contractsFollowThePersonList can compare the contract ids as an
        // ordered list such as {1, 2, 3}.
        contracts->Stmt()->AddSort(AssetTest::VertragId);
        details = plainTable(AssetTest::KtoVertrag, this);
        // A detail row belongs to the contract whose VertragId equals its KtoVertragKtoId. The
        // editing test checks that an appended detail receives the master's key through this
        // relation.
        contracts->AddRelation(details, AssetTest::KtoVertragKtoId, AssetTest::VertragId,
                               QStringLiteral("Details"));
        srcPerson = namedSource(persons, "srcPerson", this);
        srcVertrag = namedSource(contracts, "srcVertrag", this);
        srcDetail = namedSource(details, "srcDetail", this);
        // The grid sits in the content area and shows the detail source. Its ReadOnly state is
        // what detailGridsWritableOnlyWhileEdited watches.
        grid = new CDbGrid(ContentArea());
        grid->SetDataSource(srcDetail);
        // The contract source is the form's main source; the person and detail sources are only
        // attached.
        SetDataSource(srcVertrag);
        AttachDataSource(srcPerson);
        AttachDataSource(srcDetail);
        SetUnitMaster(contracts, srcVertrag);
        // Passing the grid makes it part of the unit, so its writability follows the master's edit
        // state.
        AddUnitDetail(details, nullptr, AssetTest::KtoVertragKtoId, AssetTest::VertragId, grid);
        // Restricts the contracts to the persons in the person list through the contracts' person
        // id column. contractsFollowThePersonList checks that this adds exactly one EXISTS to the
        // contracts' SQL.
        LinkContractsToPersonList(contracts, AssetTest::VertragPersId);
    }
    // Supplies the base form with the person table, the field names and the asset type that it
    // reads back through these overrides.
    CClientDataSet *GetPersonDataSet() override { return persons; }
    void GetPersonIdFieldName(QString &name) override { name = AssetTest::VertragPersId; }
    void GetContractIdFieldName(QString &name) override { name = AssetTest::VertragId; }
    int GetAssetTypeId() override { return AssetTest::VertragTyp; }

    CDbTable *persons = nullptr;
    CDbTable *contracts = nullptr;
    CDbTable *details = nullptr;
    CDataSource *srcPerson = nullptr;
    CDataSource *srcVertrag = nullptr;
    CDataSource *srcDetail = nullptr;
    CDbGrid *grid = nullptr;
};

// The asset base form: the side bar's items and actions, the links to person, follow-ups,
// documents and commissions restricted to the contract, and the letter request through the
// main window's generator seam.
class TestFrmVxPersAssetBasis : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sideBarItems_data();
    void sideBarItems();
    void linkOpensTargetRestricted_data();
    void linkOpensTargetRestricted();
    void linkMessages_data();
    void linkMessages();
    void personActionOpensThePerson();
    void documentsWithoutFormSayNotAvailable();
    void letterRequestReachesTheGenerator_data();
    void letterRequestReachesTheGenerator();
    void letterFieldValueOrder();
    void requestFromNoFormGetsDefaultHandling();
    void editingUnitSavesOrDiscardsAsOne_data();
    void editingUnitSavesOrDiscardsAsOne();
    void detailGridsWritableOnlyWhileEdited();
    void contractsFollowThePersonList_data();
    void contractsFollowThePersonList();

private:
    TstAssetForm *open(const QString &dbKind, int personId = 1);

    // m_main and m_form are guarded pointers, so cleanup deletes only what still lives. A form
    // created as the main window's child is gone with the main window, which leaves m_form null.
    std::unique_ptr<AssetFormsTestFixture> m_app;
    QPointer<TFrmVxMain> m_main;
    QPointer<TstAssetForm> m_form;
};

void TestFrmVxPersAssetBasis::init()
{
    // These flags are static on TstAssetForm, so a value set by one test would carry over into the
    // next.
    TstAssetForm::offersLetters = false;
    TstAssetForm::offersCommissions = false;
    TstAssetForm::letterGroups.clear();
    TstAssetForm::personClass = false;
}

void TestFrmVxPersAssetBasis::cleanup()
{
    // The main window is deleted first. A form that was its child is already gone then, so only a
    // standalone form is deleted on the next line.
    delete m_main.data();
    delete m_form.data();
    // Unregistering every class that a test may have registered lets the next test register its
    // own factory again, including the documents form that only linkOpensTargetRestricted adds.
    for (const QString &name :
         {QStringLiteral("TstAssetForm"), QStringLiteral("TFrmVxPerson"),
          QStringLiteral("TFrmVxBenutzerWVL"), QStringLiteral("TFrmVxPersBeteiligungDok")})
        UnregisterFormClass(name);
    // The fixture is dropped last, after the forms have been deleted.
    m_app.reset();
}

// The main window with the test form as its child, on person 1's contracts 1 and 2 (and
// person 2's contract 3).
TstAssetForm *TestFrmVxPersAssetBasis::open(const QString &dbKind, int personId)
{
    // Contracts are written as (contract id, person id, number): person 1 has contracts 1 and 2,
    // and person 2 has contract 3. If any write fails, the whole run stops, since no test can work
    // without them.
    m_app = std::make_unique<AssetFormsTestFixture>(dbKind);
    if (!m_app->addContract(1, 1, QStringLiteral("V-1")) ||
        !m_app->addContract(2, 1, QStringLiteral("V-2")) ||
        !m_app->addContract(3, 2, QStringLiteral("V-3")))
        qFatal("contracts not written");
    // CreateChildByClassName and the link actions create forms by these class names. The follow-up
    // class is a TstLinkForm on table VxBenutzerWVL, and the documents class is left unregistered
    // here.
    RegisterFormClass<TstAssetForm>(QStringLiteral("TstAssetForm"));
    RegisterFormClass<TstPersonForm>(QStringLiteral("TFrmVxPerson"));
    RegisterFormClass(QStringLiteral("TFrmVxBenutzerWVL"), [](QWidget *owner) -> TFrmBase * {
        return new TstLinkForm(owner, QStringLiteral("VxBenutzerWVL"));
    });
    m_main = new TFrmVxMain;
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    m_main->show();
    // The cast relies on the factory registered for "TstAssetForm" above.
    m_form = static_cast<TstAssetForm *>(m_main->CreateChildByClassName("TstAssetForm"));
    // Rights are applied before ShowForm.
    m_form->SetRightsApplied(true);
    m_form->ShowForm();
    m_form->showPerson(personId);
    return m_form;
}

// The actions are the expected action ids of the side bar items, in order: 0 person, 1 follow-up,
// 2 documents, 3 commissions, 4 letter. Each id also indexes the captions list. The letter item
// appears only when letters are offered and a generator exists, so "letters without generator"
// keeps {0, 1, 2}, while commissions do not depend on the generator.
void TestFrmVxPersAssetBasis::sideBarItems_data()
{
    QTest::addColumn<bool>("letters");
    QTest::addColumn<bool>("commissions");
    QTest::addColumn<bool>("generator");
    QTest::addColumn<QList<int>>("actions");
    QTest::newRow("neither: three items") << false << false << true << QList<int>{0, 1, 2};
    QTest::newRow("commissions without generator: fourth runs commissions")
        << true << true << false << QList<int>{0, 1, 2, 3};
    QTest::newRow("letters without commissions") << true << false << true << QList<int>{0, 1, 2, 4};
    QTest::newRow("letters without generator") << true << false << false << QList<int>{0, 1, 2};
    QTest::newRow("all five") << true << true << true << QList<int>{0, 1, 2, 3, 4};
}

void TestFrmVxPersAssetBasis::sideBarItems()
{
    QFETCH(bool, letters);
    QFETCH(bool, commissions);
    QFETCH(bool, generator);
    QFETCH(QList<int>, actions);
    TstAssetForm::offersLetters = letters;
    TstAssetForm::offersCommissions = commissions;
    // A standalone form without the main window. The flags are set before it is constructed,
    // because the items are checked right after show.
    m_app = std::make_unique<AssetFormsTestFixture>(VxTestDatabases::SQLite);
    // The letter generator exists only for rows that ask for it.
    auto captured = generator ? captureLetters() : nullptr;
    m_form = new TstAssetForm;
    m_form->show();
    const QList<CSideBarItem> items = m_form->sbrLinks->Items();
    QCOMPARE(m_form->sbrLinks->GroupCaption(0), QStringLiteral("Links"));
    QCOMPARE(items.size(), actions.size());
    const QStringList captions{QStringLiteral("Person"),
                               QStringLiteral("Wiedervorlage erzeugen/bearbeiten"),
                               QStringLiteral("Dokumente"), QStringLiteral("Provisionen"),
                               QStringLiteral("Anschreiben / Dokument erzeugen")};
    for (int i = 0; i < items.size(); ++i) {
        // An item's data is its action id, and its caption is looked up through that id.
        QCOMPARE(items.at(i).data.toInt(), actions.at(i));
        QCOMPARE(items.at(i).caption, captions.at(actions.at(i)));
        // The translation through the removal list agrees with the item's own action.
        QCOMPARE(m_form->ActionOfIndex(i), actions.at(i));
    }
}

// Each database kind is tried with each link that opens a restricted target: 1 follow-ups, 2
// documents, 3 commissions.
void TestFrmVxPersAssetBasis::linkOpensTargetRestricted_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<int>("action");
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::newRow(qPrintable(kind + QStringLiteral(": follow-ups"))) << kind << 1;
        QTest::newRow(qPrintable(kind + QStringLiteral(": documents"))) << kind << 2;
        QTest::newRow(qPrintable(kind + QStringLiteral(": commissions"))) << kind << 3;
    }
}

// Contract 2 of person 1: the target shows person 1 and only the rows of (90, 2).
void TestFrmVxPersAssetBasis::linkOpensTargetRestricted()
{
    QFETCH(QString, dbKind);
    QFETCH(int, action);
    // Turned on so that action 3 is available.
    TstAssetForm::offersCommissions = true;
    TstAssetForm *form = open(dbKind);
    // The documents form is registered only in this test, which is why
    // documentsWithoutFormSayNotAvailable finds none.
    RegisterFormClass(QStringLiteral("TFrmVxPersBeteiligungDok"), [](QWidget *owner) -> TFrmBase * {
        return new TstLinkForm(owner, QStringLiteral("TstBetDok"));
    });
    // Each target table gets three rows, and only the first belongs to contract (90, 2) of person
    // 1. The others differ in contract id, in type (91), or, for commissions, in person (2). The
    // target must therefore show exactly the row with id 1.
    QVERIFY(m_app->exec(
        {"INSERT INTO VxBenutzerWVL (VxBenutzerWVLId, VxBenutzerWVLPersId, VxBenutzerWVLBetTyp, "
         "VxBenutzerWVLBetId, VxBenutzerWVLBetreff, VxBenutzerWVLDatumVon) VALUES "
         "(1, 1, 90, 2, 'a', '2024-01-01'), (2, 1, 90, 1, 'b', '2024-01-01'), "
         "(3, 1, 91, 2, 'c', '2024-01-01')",
         "INSERT INTO TstBetDok (TstBetDokId, VxPersBetDokBetTyp, VxPersBetDokBetId) VALUES "
         "(1, 90, 2), (2, 90, 1), (3, 91, 2)",
         "INSERT INTO VxPersBeteiligungProv (VxPersBetProvId, VxPersBetProvPersId, "
         "VxPersBetProvBetTyp, VxPersBetProvBetId, VxPersBetProvBez, VxPersBetProvBetrag, "
         "VxPersBetProvEingang) VALUES (1, 1, 90, 2, 'a', 0, 0), (2, 1, 90, 1, 'b', 0, 0), "
         "(3, 2, 90, 2, 'c', 0, 0)"}));
    // Makes contract 2 current, so the link is opened for it and not for contract 1.
    QVERIFY(form->contracts->Locate(AssetTest::VertragId, 2));
    form->RunLinkAction(action);
    TFrmBase *target = form->ChildForms().value(0);
    QVERIFY(target);
    QCOMPARE(target->property("BetTyp").toInt(), 90);
    QCOMPARE(target->property("BetId").toInt(), 2);
    auto *persons =
        qobject_cast<CDbTable *>(target->findChild<CDataSource *>("srcPerson")->DataSet());
    QCOMPARE(persons->RecordCount(), 1);
    QCOMPARE(persons->FieldByName("VxPersonId").AsInteger(), 1);
    // The target's main data set holds a single row, and its first field is that row's id, 1.
    CClientDataSet *main = target->CurrentSource()->DataSet();
    QCOMPARE(main->RecordCount(), 1);
    QCOMPARE(main->Field(0)->AsInteger(), 1);
    // Only the commission form exposes the asset type, the contract id and the form that opened
    // it.
    if (auto *commissions = qobject_cast<TFrmVxPersBeteiligungProv *>(target)) {
        QCOMPARE(commissions->AssetType(), 90);
        QCOMPARE(commissions->ContractId(), 2);
        QCOMPARE(commissions->ProposalForm(), form);
    }
}

void TestFrmVxPersAssetBasis::linkMessages_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("message");
    // The "edit" situation opens person 1 and puts the contract in edit mode. The "empty"
    // situation opens person 3, who has no contracts in open's data.
    QTest::newRow("follow-up in edit mode") << "edit" << 1 << TFrmVxPersAssetBasis::EditModeText;
    QTest::newRow("commissions without contract")
        << "empty" << 3 << TFrmVxPersAssetBasis::ContractMissingText;
    QTest::newRow("person without contract")
        << "empty" << 0 << TFrmVxPersAssetBasis::PersonMissingText;
}

void TestFrmVxPersAssetBasis::linkMessages()
{
    QFETCH(QString, situation);
    QFETCH(int, action);
    QFETCH(QString, message);
    TstAssetForm *form = open(VxTestDatabases::SQLite, situation == "empty" ? 3 : 1);
    if (situation == "edit")
        form->contracts->Edit();
    // Answers the expected message box with OK and records its text and icon.
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    form->RunLinkAction(action);
    QCOMPARE(ok.text(), message);
    QCOMPARE(ok.icon(), QMessageBox::Information);
    // No message case opens a target form.
    QVERIFY(form->ChildForms().isEmpty());
}

void TestFrmVxPersAssetBasis::personActionOpensThePerson()
{
    // Person 2 is opened, so the person form must show person 2 and only that person.
    TstAssetForm *form = open(VxTestDatabases::SQLite, 2);
    form->RunLinkAction(TFrmVxPersAssetBasis::ActPerson);
    auto *person = dynamic_cast<TstPersonForm *>(form->ChildForms().value(0));
    QVERIFY(person);
    QCOMPARE(person->persons->RecordCount(), 1);
    QCOMPARE(person->persons->FieldByName("VxPersonId").AsInteger(), 2);

    // Inside the container the person action is the container's command "1".
    auto *container = new TstLinkForm(nullptr, QStringLiteral("VxPerson"));
    // With a caller of the container class, the person action is sent to the caller as a command
    // instead of opening a form.
    container->SetClassName(TFrmVxPersAssetBasis::ContainerFormClass);
    form->SetCallerForm(container);
    form->RunLinkAction(TFrmVxPersAssetBasis::ActPerson);
    QCOMPARE(container->commands, QStringList{QStringLiteral("1")});
    form->SetCallerForm(nullptr);
    delete container;
}

void TestFrmVxPersAssetBasis::documentsWithoutFormSayNotAvailable()
{
    // open registers no class for the documents form, so the documents action has nothing to
    // create.
    TstAssetForm *form = open(VxTestDatabases::SQLite);
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    form->RunLinkAction(TFrmVxPersAssetBasis::ActDocuments);
    QCOMPARE(ok.text(), FormNotAvailableText);
    QVERIFY(form->ChildForms().isEmpty());
}

void TestFrmVxPersAssetBasis::letterRequestReachesTheGenerator_data()
{
    // An empty groups list means all groups, which the request carries as a null value rather than
    // an empty list. concatedName switches personClass on and expects the title to use the
    // VxPersonConcatedName column.
    QTest::addColumn<QList<int>>("groups");
    QTest::addColumn<bool>("concatedName");
    QTest::newRow("all groups, plain person") << QList<int>{} << false;
    QTest::newRow("securities groups") << QList<int>{4, 16} << false;
    QTest::newRow("person class with its name column") << QList<int>{4} << true;
}

void TestFrmVxPersAssetBasis::letterRequestReachesTheGenerator()
{
    QFETCH(QList<int>, groups);
    QFETCH(bool, concatedName);
    TstAssetForm::offersLetters = true;
    TstAssetForm::letterGroups = groups;
    TstAssetForm::personClass = concatedName;
    TstAssetForm *form = open(VxTestDatabases::SQLite);
    auto captured = captureLetters();
    // Builds the side bar again now that the generator is captured, since the letter item exists
    // only with a generator (see sideBarItems).
    form->FormCreate();
    QCOMPARE(form->sbrLinks->Items().constLast().data.toInt(),
             int(TFrmVxPersAssetBasis::ActLetter));
    const QString concated =
        concatedName ? form->persons->FieldByName("VxPersonConcatedName").AsString() : QString();
    QVERIFY(!concatedName || !concated.isEmpty());
    // Clicks the last item of group 0, which the check above proves is the letter item.
    form->sbrLinks->ClickItem(0, form->sbrLinks->ItemCount(0) - 1);
    QCOMPARE(captured->size(), 1);
    const CapturedLetter &letter = captured->constFirst();
    QCOMPARE(letter.form.data(), form);
    QCOMPARE(letter.request.groupId, 0);
    QCOMPARE(letter.request.templateId, 0);
    QCOMPARE(letter.request.title, concatedName ? QStringLiteral("Anschreiben für ") + concated
                                                : QStringLiteral("Anschreiben für Anna Anders"));
    if (groups.isEmpty()) {
        QVERIFY(letter.request.allowedGroups.isNull());
    } else {
        QVariantList expected;
        for (int id : groups)
            expected << id;
        QCOMPARE(letter.request.allowedGroups.toList(), expected);
    }
    // The callback asks the form while it lives.
    Variant value;
    // Asked for the contract number, the callback answers from contract 1, which is current.
    letter.request.valueCallback(QStringLiteral("TstVertragNr"), value);
    QCOMPARE(value.toString(), QStringLiteral("V-1"));

    // Without a person row there is no title.
    form->showPerson(99);
    form->RequestLetter();
    QCOMPARE(captured->size(), 2);
    QVERIFY(captured->at(1).request.title.isEmpty());
}

void TestFrmVxPersAssetBasis::letterFieldValueOrder()
{
    // Lookups go to the person first, then to the current contract, and give Null when neither has
    // the field.
    TstAssetForm *form = open(VxTestDatabases::SQLite);
    Variant value;
    // The person's field first.
    form->GetLetterFieldValue(QStringLiteral("VxPersonName"), value);
    QCOMPARE(value.toString(), QStringLiteral("Anders"));
    // Then the contract's.
    form->GetLetterFieldValue(QStringLiteral("TstVertragBez"), value);
    QCOMPARE(value.toString(), QStringLiteral("Vertrag V-1"));
    // Else Null.
    value = QStringLiteral("x");
    form->GetLetterFieldValue(QStringLiteral("Unbekannt"), value);
    QVERIFY(value.isNull());
    // A person without a row gives way to the contract.
    form->persons->Close();
    form->GetLetterFieldValue(QStringLiteral("TstVertragNr"), value);
    QCOMPARE(value.toString(), QStringLiteral("V-1"));
}

void TestFrmVxPersAssetBasis::requestFromNoFormGetsDefaultHandling()
{
    open(VxTestDatabases::SQLite);
    auto captured = captureLetters();
    // The event is sent to the main window with no form attached, and the generator must not
    // receive it.
    CExecWordEvent event(nullptr, VxFrmNotifyExecWrd{});
    event.ignore();
    QCoreApplication::sendEvent(m_main, &event);
    QVERIFY(captured->isEmpty());
}

void TestFrmVxPersAssetBasis::editingUnitSavesOrDiscardsAsOne_data()
{
    QTest::addColumn<QString>("dbKind");
    QTest::addColumn<bool>("insert");
    QTest::addColumn<bool>("post");
    // Each database kind is tried with the four cases: a new or an edited contract, then posted or
    // cancelled.
    for (const QString &kind : VxTestDatabases::availableKinds()) {
        QTest::newRow(qPrintable(kind + ": new contract posted")) << kind << true << true;
        QTest::newRow(qPrintable(kind + ": new contract cancelled")) << kind << true << false;
        QTest::newRow(qPrintable(kind + ": contract edited, posted")) << kind << false << true;
        QTest::newRow(qPrintable(kind + ": contract edited, cancelled")) << kind << false << false;
    }
}

// A detail row, left pending or posted into the cache, is written with the master's post and
// carries the master's key; a cancel leaves nothing behind and the detail grid shows the rows
// of the contract shown again.
void TestFrmVxPersAssetBasis::editingUnitSavesOrDiscardsAsOne()
{
    QFETCH(QString, dbKind);
    QFETCH(bool, insert);
    QFETCH(bool, post);
    m_app = std::make_unique<AssetFormsTestFixture>(dbKind);
    QVERIFY(m_app->addContract(1, 1, QStringLiteral("V-1")));
    // Detail row 1 belongs to contract 1, so an edited contract 1 already has one detail before
    // the test adds two.
    QVERIFY(m_app->exec({"INSERT INTO TstKtoVertrag (TstKtoVertragId, TstKtoVertragKtoId) "
                         "VALUES (1, 1)"}));
    auto *form = new TstUnitForm;
    // The form is owned by the unique_ptr below, not by cleanup.
    m_form = nullptr;
    std::unique_ptr<TstUnitForm> owner(form);
    form->show();
    // Restricting the persons to person 1 limits the linked contracts to contract 1, as the count
    // below confirms.
    TFrmVxPersAssetBasis::RestrictAndReopen(form->persons, QStringLiteral("VxPersonId"), 1);
    form->contracts->Reopen();
    QCOMPARE(form->contracts->RecordCount(), 1);
    const int contractId = insert ? 10 : 1;
    if (insert) {
        form->contracts->Append();
        form->contracts->FieldByName(AssetTest::VertragId).SetValue(10);
        form->contracts->FieldByName(AssetTest::VertragPersId).SetValue(1);
    } else {
        form->contracts->Edit();
        form->contracts->FieldByName(AssetTest::VertragBez).SetValue(QStringLiteral("neu"));
    }
    // Starting to edit or insert the master opens a transaction on the detail table as well.
    QVERIFY(form->contracts->InTransaction());
    QVERIFY(form->details->InTransaction());
    for (int id : {20, 21}) {
        form->details->Append();
        form->details->FieldByName(AssetTest::KtoVertragId).SetValue(id);
        QCOMPARE(form->details->FieldByName(AssetTest::KtoVertragKtoId).AsInteger(), contractId);
        if (id == 20)
            form->details->Post(); // cached; the second stays pending
    }
    const QString newRows =
        QStringLiteral("SELECT COUNT(*) FROM TstKtoVertrag WHERE TstKtoVertragId IN (20, 21)");
    // Neither detail row reaches the database before the master is posted: neither row 20, already
    // posted to the cache, nor row 21, still pending.
    QCOMPARE(m_app->value(newRows).toInt(), 0);
    if (post)
        form->contracts->Post();
    else
        form->contracts->Cancel();
    QVERIFY(!form->contracts->InTransaction());
    QVERIFY(!form->details->InTransaction());
    QCOMPARE(m_app->value(newRows).toInt(), post ? 2 : 0);
    QCOMPARE(m_app
                 ->value(QStringLiteral("SELECT COUNT(*) FROM TstKtoVertrag WHERE "
                                        "TstKtoVertragKtoId = %1")
                             .arg(contractId))
                 .toInt(),
             post ? (insert ? 2 : 3) : (insert ? 0 : 1));
    // A second contract exists only after a new one is posted.
    QCOMPARE(m_app->value("SELECT COUNT(*) FROM TstVertrag").toInt(), post && insert ? 2 : 1);
    // The grid shows the rows of the contract now current.
    const int shown = form->contracts->FieldByName(AssetTest::VertragId).AsInteger();
    QCOMPARE(form->details->RecordCount(),
             m_app
                 ->value(QStringLiteral("SELECT COUNT(*) FROM TstKtoVertrag WHERE "
                                        "TstKtoVertragKtoId = %1")
                             .arg(shown))
                 .toInt());
}

void TestFrmVxPersAssetBasis::detailGridsWritableOnlyWhileEdited()
{
    m_app = std::make_unique<AssetFormsTestFixture>(VxTestDatabases::SQLite);
    QVERIFY(m_app->addContract(1, 1, QStringLiteral("V-1")));
    std::unique_ptr<TstUnitForm> form(new TstUnitForm);
    form->show();
    TFrmVxPersAssetBasis::RestrictAndReopen(form->persons, QStringLiteral("VxPersonId"), 1);
    form->contracts->Reopen();
    // Writable means the grid is editable, the detail source edits automatically, and the form
    // reports the unit as editable.
    const auto writable = [&form] {
        return !form->grid->ReadOnly() && form->srcDetail->AutoEdit() && form->UnitEditable();
    };
    QVERIFY(form->grid->ReadOnly());
    QVERIFY(!form->srcDetail->AutoEdit());
    form->contracts->Edit();
    QVERIFY(writable());
    form->contracts->Cancel();
    QVERIFY(form->grid->ReadOnly());
    form->contracts->Insert();
    QVERIFY(writable());
    form->contracts->Cancel();
    // Query mode does not count as editing: the grid stays read-only and no transaction is opened.
    form->contracts->InitQuery();
    QVERIFY(form->contracts->QueryMode());
    QVERIFY(form->grid->ReadOnly());
    QVERIFY(!form->contracts->InTransaction());
    form->contracts->CancelQuery();
    QVERIFY(form->grid->ReadOnly());
}

void TestFrmVxPersAssetBasis::contractsFollowThePersonList_data()
{
    // Adds one row per available database kind under the dbKind column.
    VxTestDatabases::addRows();
}

// The person list decides: restricted to person 2 only its contract, to person 1 its two; a list
// without conditions leaves the last restriction, and an opener clearing the contracts'
// conditions does not lift it.
void TestFrmVxPersAssetBasis::contractsFollowThePersonList()
{
    QFETCH(QString, dbKind);
    m_app = std::make_unique<AssetFormsTestFixture>(dbKind);
    QVERIFY(m_app->addContract(1, 1, QStringLiteral("V-1")));
    QVERIFY(m_app->addContract(2, 1, QStringLiteral("V-2")));
    QVERIFY(m_app->addContract(3, 2, QStringLiteral("V-3")));
    std::unique_ptr<TstUnitForm> form(new TstUnitForm);
    const auto ids = [&form] {
        QList<int> list;
        CDbTable &c = *form->contracts;
        for (c.First(); !c.Eof(); c.Next())
            list << c.FieldByName(AssetTest::VertragId).AsInteger();
        return list;
    };
    // Without a restricted person list nothing is restricted yet.
    form->contracts->Reopen();
    QCOMPARE(ids(), (QList<int>{1, 2, 3}));
    QVERIFY(!form->contracts->Stmt()->FindAttribute(TFrmVxPersAssetBasis::PersonStmtName));

    form->ShowPersonContracts(2);
    form->contracts->Reopen();
    QCOMPARE(ids(), (QList<int>{3}));
    const QString sql = form->contracts->Stmt()->GetSelectSQL();
    QVERIFY2(sql.contains(QStringLiteral("EXISTS")), qPrintable(sql));
    QCOMPARE(sql.count(QStringLiteral("EXISTS")), 1);

    // Switching to person 1 replaces the restriction instead of adding a second one, so there is
    // still exactly one EXISTS.
    form->ShowPersonContracts(1);
    form->contracts->Reopen();
    QCOMPARE(ids(), (QList<int>{1, 2}));
    QCOMPARE(form->contracts->Stmt()->GetSelectSQL().count(QStringLiteral("EXISTS")), 1);

    // Clearing the person list's own conditions does not widen the contracts, which stay at person
    // 1's two.
    form->persons->Stmt()->ClearConditions(false);
    form->persons->Reopen();
    form->contracts->Reopen();
    QCOMPARE(ids(), (QList<int>{1, 2}));

    // A picker's opener: person 1's contract 2 alone.
    form->ShowPersonContracts(1, 2);
    QCOMPARE(ids(), (QList<int>{2}));
}

VX_APPLICATION_TEST_MAIN(TestFrmVxPersAssetBasis)

#include "tst_tfrmvxpersassetbasis.moc"
