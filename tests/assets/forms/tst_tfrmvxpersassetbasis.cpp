#include "AssetFormTestKit.h"
#include "CSideBar.h"
#include "VxFormFixture.h"
#include "assets/forms/TFrmVxPersBeteiligungProv.h"

#include <QTest>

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

private:
    TstAssetForm *open(const QString &dbKind, int personId = 1);

    std::unique_ptr<AssetFormsTestFixture> m_app;
    QPointer<TFrmVxMain> m_main;
    QPointer<TstAssetForm> m_form;
};

void TestFrmVxPersAssetBasis::init()
{
    TstAssetForm::offersLetters = false;
    TstAssetForm::offersCommissions = false;
    TstAssetForm::letterGroups.clear();
    TstAssetForm::personClass = false;
}

void TestFrmVxPersAssetBasis::cleanup()
{
    delete m_main.data();
    delete m_form.data();
    for (const QString &name :
         {QStringLiteral("TstAssetForm"), QStringLiteral("TFrmVxPerson"),
          QStringLiteral("TFrmVxBenutzerWVL"), QStringLiteral("TFrmVxPersBeteiligungDok")})
        UnregisterFormClass(name);
    m_app.reset();
}

// The main window with the test form as its child, on person 1's contracts 1 and 2 (and
// person 2's contract 3).
TstAssetForm *TestFrmVxPersAssetBasis::open(const QString &dbKind, int personId)
{
    m_app = std::make_unique<AssetFormsTestFixture>(dbKind);
    if (!m_app->addContract(1, 1, QStringLiteral("V-1")) ||
        !m_app->addContract(2, 1, QStringLiteral("V-2")) ||
        !m_app->addContract(3, 2, QStringLiteral("V-3")))
        qFatal("contracts not written");
    RegisterFormClass<TstAssetForm>(QStringLiteral("TstAssetForm"));
    RegisterFormClass<TstPersonForm>(QStringLiteral("TFrmVxPerson"));
    RegisterFormClass(QStringLiteral("TFrmVxBenutzerWVL"), [](QWidget *owner) -> TFrmBase * {
        return new TstLinkForm(owner, QStringLiteral("VxBenutzerWVL"));
    });
    m_main = new TFrmVxMain;
    m_main->SetCloseConfirmation(false);
    m_main->FormCreate();
    m_main->show();
    m_form = static_cast<TstAssetForm *>(m_main->CreateChildByClassName("TstAssetForm"));
    m_form->SetRightsApplied(true);
    m_form->ShowForm();
    m_form->showPerson(personId);
    return m_form;
}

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
    m_app = std::make_unique<AssetFormsTestFixture>(VxTestDatabases::SQLite);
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
        QCOMPARE(items.at(i).data.toInt(), actions.at(i));
        QCOMPARE(items.at(i).caption, captions.at(actions.at(i)));
        // The translation through the removal list agrees with the item's own action.
        QCOMPARE(m_form->ActionOfIndex(i), actions.at(i));
    }
}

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
    TstAssetForm::offersCommissions = true;
    TstAssetForm *form = open(dbKind);
    RegisterFormClass(QStringLiteral("TFrmVxPersBeteiligungDok"), [](QWidget *owner) -> TFrmBase * {
        return new TstLinkForm(owner, QStringLiteral("TstBetDok"));
    });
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
    CClientDataSet *main = target->CurrentSource()->DataSet();
    QCOMPARE(main->RecordCount(), 1);
    QCOMPARE(main->Field(0)->AsInteger(), 1);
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
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    form->RunLinkAction(action);
    QCOMPARE(ok.text(), message);
    QCOMPARE(ok.icon(), QMessageBox::Information);
    QVERIFY(form->ChildForms().isEmpty());
}

void TestFrmVxPersAssetBasis::personActionOpensThePerson()
{
    TstAssetForm *form = open(VxTestDatabases::SQLite, 2);
    form->RunLinkAction(TFrmVxPersAssetBasis::ActPerson);
    auto *person = dynamic_cast<TstPersonForm *>(form->ChildForms().value(0));
    QVERIFY(person);
    QCOMPARE(person->persons->RecordCount(), 1);
    QCOMPARE(person->persons->FieldByName("VxPersonId").AsInteger(), 2);

    // Inside the container the person action is the container's command "1".
    auto *container = new TstLinkForm(nullptr, QStringLiteral("VxPerson"));
    container->SetClassName(TFrmVxPersAssetBasis::ContainerFormClass);
    form->SetCallerForm(container);
    form->RunLinkAction(TFrmVxPersAssetBasis::ActPerson);
    QCOMPARE(container->commands, QStringList{QStringLiteral("1")});
    form->SetCallerForm(nullptr);
    delete container;
}

void TestFrmVxPersAssetBasis::documentsWithoutFormSayNotAvailable()
{
    TstAssetForm *form = open(VxTestDatabases::SQLite);
    VxMessageBoxAnswer ok(QMessageBox::Ok);
    form->RunLinkAction(TFrmVxPersAssetBasis::ActDocuments);
    QCOMPARE(ok.text(), FormNotAvailableText);
    QVERIFY(form->ChildForms().isEmpty());
}

void TestFrmVxPersAssetBasis::letterRequestReachesTheGenerator_data()
{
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
    form->FormCreate();
    QCOMPARE(form->sbrLinks->Items().constLast().data.toInt(),
             int(TFrmVxPersAssetBasis::ActLetter));
    const QString concated =
        concatedName ? form->persons->FieldByName("VxPersonConcatedName").AsString() : QString();
    QVERIFY(!concatedName || !concated.isEmpty());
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
    CExecWordEvent event(nullptr, VxFrmNotifyExecWrd{});
    event.ignore();
    QCoreApplication::sendEvent(m_main, &event);
    QVERIFY(captured->isEmpty());
}

QTEST_MAIN(TestFrmVxPersAssetBasis)

#include "tst_tfrmvxpersassetbasis.moc"
