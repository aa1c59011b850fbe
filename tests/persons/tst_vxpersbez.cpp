#include "PersonsTestDatabase.h"
#include "VxErrorText.h"
#include "persons/VxPersBez.h"

#include <QTest>

namespace {

const QString PersonTable = QStringLiteral("VxPerson");
const QString PersonId = QStringLiteral("VxPersonId");
const QString BezTable = QStringLiteral("VxPersBez");
const QString BezId = QStringLiteral("VxPersBezId");
const QString BezPersId1 = QStringLiteral("VxPersBezPersId1");
const QString BezPersId2 = QStringLiteral("VxPersBezPersId2");
const QString BezTyp1 = QStringLiteral("VxPersBezTyp1");
const QString BezTyp2 = QStringLiteral("VxPersBezTyp2");

// Roles of the fixture (ids of VxBezTyp rows; the relation table reads them as plain ids).
constexpr int Spouse = 1;
constexpr int Parent = 3;
constexpr int Child = 2;

constexpr int Anna = 1;
constexpr int Bernd = 2;
constexpr int Clara = 3;

// A person table as the person form has it, with the relations as its detail.
struct RelationsOfPerson
{
    std::unique_ptr<CDbTable> persons;
    VxPersBez *relations = nullptr;

    RelationsOfPerson()
    {
        persons = CDbTable::CreateForTable(PersonTable);
        persons->SelectAllColumns();
        relations = dynamic_cast<VxPersBez *>(
            persons->AddRelatedTable(BezTable, BezPersId1, PersonId, BezTable));
        persons->Reopen();
    }

    bool show(int personId) { return persons->Locate(PersonId, personId) && relations->Active(); }

    // The rows as the person sees them: "own id|related id|own role|related role", sorted.
    QStringList rows() const
    {
        QStringList list;
        for (int row = 0; row < relations->RecordCount(); ++row) {
            QStringList values;
            for (const QString &column : {BezPersId1, BezPersId2, BezTyp1, BezTyp2})
                values << relations->RecordValue(row, relations->FieldIndex(column)).toString();
            list << values.join(u'|');
        }
        list.sort();
        return list;
    }

    void add(int ownRole, int related, int relatedRole)
    {
        relations->Append();
        relations->SetPersonId(persons->FieldByName(PersonId).AsInteger());
        relations->SetRoleId(ownRole);
        relations->SetRelatedPersonId(related);
        relations->SetRelatedRoleId(relatedRole);
        relations->Post();
    }
};

} // namespace

// Relations between persons: read from both sides through the union of stored and mirrored
// rows, written through the stored-row table.
class TestVxPersBez : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_db.reset(); }

    void bothSides_data() { VxTestDatabases::addRows(); }
    void bothSides();
    void editAndDeleteFromEitherSide_data() { VxTestDatabases::addRows(); }
    void editAndDeleteFromEitherSide();
    void storedRowFailureReachesCaller_data() { VxTestDatabases::addRows(); }
    void storedRowFailureReachesCaller();
    void storedRowNotCurrent_data() { VxTestDatabases::addRows(); }
    void storedRowNotCurrent();
    void transaction_data() { VxTestDatabases::addRows(); }
    void transaction();

private:
    void open(const QString &dbKind);
    QStringList stored() const;

    std::unique_ptr<PersonsTestDatabase> m_db;
};

void TestVxPersBez::open(const QString &dbKind)
{
    m_db = std::make_unique<PersonsTestDatabase>(dbKind);
    RegisterPersBezTableClasses();
    QVERIFY(m_db->exec({"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname, "
                        "VxPersonGebTag, VxPersonAnsprache) VALUES "
                        "(1, 'Albers', 'Anna', '1970-03-01', 1)",
                        "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname, "
                        "VxPersonGebTag, VxPersonAnsprache) VALUES "
                        "(2, 'Albers', 'Bernd', '1968-11-20', 1)",
                        "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname, "
                        "VxPersonGebTag, VxPersonAnsprache) VALUES "
                        "(3, 'Albers', 'Clara', '2004-02-29', 1)",
                        "INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname, "
                        "VxPersonAnsprache) VALUES (4, 'Ohne', 'Beziehung', 1)"}));
}

// The stored rows as "id|person 1|person 2|role 1|role 2", by id.
QStringList TestVxPersBez::stored() const
{
    QStringList list;
    QSqlQuery query(m_db->db());
    query.exec("SELECT VxPersBezId, VxPersBezPersId1, VxPersBezPersId2, VxPersBezTyp1, "
               "VxPersBezTyp2 FROM VxPersBez ORDER BY VxPersBezId");
    while (query.next())
        list << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(query.value(0).toInt())
                    .arg(query.value(1).toInt())
                    .arg(query.value(2).toInt())
                    .arg(query.value(3).toInt())
                    .arg(query.value(4).toInt());
    return list;
}

void TestVxPersBez::bothSides()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    RelationsOfPerson view;
    QVERIFY(view.relations);

    // Anna enters her husband and her daughter; Bernd's side of the marriage is the mirror.
    QVERIFY(view.show(Anna));
    view.add(Spouse, Bernd, Spouse);
    view.add(Parent, Clara, Child);
    const QStringList afterAnna = stored();
    QCOMPARE(afterAnna.size(), 2);
    QVERIFY(afterAnna[0].endsWith(QStringLiteral("|1|2|1|1")));
    QVERIFY(afterAnna[1].endsWith(QStringLiteral("|1|3|3|2")));
    QCOMPARE(view.rows(), QStringList({"1|2|1|1", "1|3|3|2"}));
    // The person reaches both halves of the union, on the column each half reads.
    const QString select = view.relations->Stmt()->GetSelectSQL().simplified();
    QVERIFY2(select.contains(QStringLiteral("FROM VxPersBez t1a WHERE t1a.VxPersBezPersId1 = 1")),
             qPrintable(select));
    QVERIFY2(select.contains(QStringLiteral("FROM VxPersBez t1b WHERE t1b.VxPersBezPersId2 = 1")),
             qPrintable(select));
    QVERIFY2(select.contains(QStringLiteral("UNION")), qPrintable(select));

    // Clara sees her mother with the roles swapped, under the same relation id.
    QVERIFY(view.show(Clara));
    QCOMPARE(view.rows(), QStringList({"3|1|2|3"}));
    QCOMPARE(view.relations->GetRelatedPersonId(), Anna);
    QCOMPARE(view.relations->GetRelatedRoleId(), Parent);
    QCOMPARE(QString::number(view.relations->GetId()), afterAnna[1].section(u'|', 0, 0));

    // Bernd enters his daughter from his side: stored with Bernd as person 1.
    QVERIFY(view.show(Bernd));
    QCOMPARE(view.rows(), QStringList({"2|1|1|1"}));
    view.add(Parent, Clara, Child);
    QVERIFY(stored().last().endsWith(QStringLiteral("|2|3|3|2")));
    QVERIFY(view.show(Clara));
    QCOMPARE(view.rows(), QStringList({"3|1|2|3", "3|2|2|3"}));

    // The related person's name and birth date, as the person object gives them.
    QVERIFY(view.relations->Locate(BezPersId2, Bernd));
    std::unique_ptr<CDbTable> bernd = CreateDbTableByClassName(PersonTable);
    if (!bernd)
        bernd = CDbTable::CreateForTable(PersonTable);
    bernd->Reopen();
    QVERIFY(bernd->Locate(PersonId, Bernd));
    if (const CField *name = bernd->FindField(QStringLiteral("VxPersonConcatedName")))
        QCOMPARE(view.relations->FieldByName(QStringLiteral("Pers2Bez")).AsString(),
                 name->AsString());
    QCOMPARE(view.relations->FieldByName(QStringLiteral("Pers2BezGebDat")).AsDate(),
             QDate(1968, 11, 20));

    // All columns and a fixed condition on the related role, as the person's spouses are
    // read, reach the mirrored half: Bernd's spouse is found though Anna stored the marriage.
    QVERIFY(view.show(Bernd));
    CStmt &stmt = *view.relations->Stmt();
    view.relations->SelectAllColumns();
    QVERIFY(stmt.FindAttribute(BezTyp2));
    stmt.SetLiteral(QStringLiteral("Val_Spouse"), Spouse);
    stmt.AddCondition(BezTyp2, QStringLiteral("="), QStringLiteral("Val_Spouse"),
                      StmtCondKind::Compare, true);
    view.relations->Reopen();
    QCOMPARE(view.rows(), QStringList({"2|1|1|1"}));

    // A person without relations: the stored-row table holds nothing.
    QVERIFY(view.show(4));
    QCOMPARE(view.relations->RecordCount(), 0);
    QVERIFY(view.relations->WriteTable()->Active());
    QCOMPARE(view.relations->WriteTable()->RecordCount(), 0);
}

void TestVxPersBez::editAndDeleteFromEitherSide()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    RelationsOfPerson view;
    QVERIFY(view.show(Anna));
    view.add(Spouse, Bernd, Spouse);
    view.add(Parent, Clara, Child);

    // Clara corrects the relation from her side: the stored row takes her orientation.
    QVERIFY(view.show(Clara));
    view.relations->Edit();
    view.relations->SetRoleId(5);
    view.relations->Post();
    QVERIFY(stored().last().endsWith(QStringLiteral("|3|1|5|3")));
    QVERIFY(view.show(Anna));
    QCOMPARE(view.rows(), QStringList({"1|2|1|1", "1|3|3|5"}));

    // Bernd deletes the marriage Anna entered: gone for both.
    QVERIFY(view.show(Bernd));
    QCOMPARE(view.relations->RecordCount(), 1);
    view.relations->Delete();
    QCOMPARE(view.relations->RecordCount(), 0);
    QCOMPARE(stored().size(), 1);
    QVERIFY(view.show(Anna));
    QCOMPARE(view.rows(), QStringList({"1|3|3|5"}));

    // And Anna deletes the one Clara rewrote.
    view.relations->Delete();
    QVERIFY(stored().isEmpty());
    QVERIFY(view.show(Clara));
    QCOMPARE(view.relations->RecordCount(), 0);
}

// A failing write of the stored row (here a unique index of the fixture on the pair of
// persons) reaches the caller; the relation stays in its edit with the values entered, and a
// second attempt with corrected values succeeds.
void TestVxPersBez::storedRowFailureReachesCaller()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    QVERIFY(m_db->exec({"CREATE UNIQUE INDEX VxPersBez_TestPair ON VxPersBez "
                        "(VxPersBezPersId1, VxPersBezPersId2)"}));
    RelationsOfPerson view;
    QVERIFY(view.show(Anna));
    view.add(Spouse, Bernd, Spouse);

    view.relations->Append();
    view.relations->SetPersonId(Anna);
    view.relations->SetRoleId(Parent);
    view.relations->SetRelatedPersonId(Bernd);
    view.relations->SetRelatedRoleId(Child);
    QVERIFY(!VxErrorText([&] { view.relations->Post(); }).isEmpty());
    QCOMPARE(view.relations->State(), CDataSetState::Insert);
    QCOMPARE(view.relations->GetRelatedPersonId(), Bernd);
    QCOMPARE(stored().size(), 1);
    QVERIFY(!view.relations->WriteTable()->IsEditing());

    view.relations->SetRelatedPersonId(Clara);
    view.relations->Post();
    QCOMPARE(stored().size(), 2);

    // An edit that runs into the index keeps its values too, and the stored row its old ones.
    view.relations->Edit();
    view.relations->SetRelatedPersonId(Bernd);
    QVERIFY(!VxErrorText([&] { view.relations->Post(); }).isEmpty());
    QCOMPARE(view.relations->State(), CDataSetState::Edit);
    QVERIFY(stored().last().endsWith(QStringLiteral("|1|3|3|2")));
    view.relations->Cancel();
}

// The stored-row table only follows the current relation while the details refresh. An edit
// or delete of a relation whose stored row is not loaded there finds it by its id; one deleted
// meanwhile by another user is reported, not dropped.
void TestVxPersBez::storedRowNotCurrent()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    RelationsOfPerson view;
    QVERIFY(view.show(Anna));
    view.add(Spouse, Bernd, Spouse);
    view.add(Parent, Clara, Child);
    view.relations->Reopen();

    view.relations->SetRefreshDetailsEnabled(false);
    QVERIFY(view.relations->Locate(BezPersId2, Clara));
    view.relations->Edit();
    view.relations->SetRelatedRoleId(7);
    view.relations->Post();
    QVERIFY(stored().last().endsWith(QStringLiteral("|1|3|3|7")));

    QVERIFY(view.relations->Locate(BezPersId2, Bernd));
    view.relations->Delete();
    QCOMPARE(stored().size(), 1);
    view.relations->SetRefreshDetailsEnabled(true);

    // Another user deletes the remaining stored row meanwhile.
    QVERIFY(view.relations->Locate(BezPersId2, Clara));
    QVERIFY(m_db->exec({"DELETE FROM VxPersBez"}));
    view.relations->Edit();
    view.relations->SetRelatedRoleId(8);
    const QString message = VxErrorText([&] { view.relations->Post(); });
    QVERIFY2(message.contains(QStringLiteral("anderen Benutzer")), qPrintable(message));
    QCOMPARE(view.relations->State(), CDataSetState::Edit);
    view.relations->Cancel();
    QVERIFY(view.relations->Locate(BezPersId2, Clara));
    QVERIFY(!VxErrorText([&] { view.relations->Delete(); }).isEmpty());
    QVERIFY(stored().isEmpty());
}

// Inside a transaction the stored rows of all loaded relations are held and written with the
// commit; a rollback leaves them untouched.
void TestVxPersBez::transaction()
{
    QFETCH(QString, dbKind);
    open(dbKind);
    RelationsOfPerson view;
    QVERIFY(view.show(Anna));
    view.add(Spouse, Bernd, Spouse);
    view.add(Parent, Clara, Child);
    const QStringList before = stored();

    view.relations->StartTransaction();
    QCOMPARE(view.relations->WriteTable()->RecordCount(), 2);
    QVERIFY(!view.relations->RefreshDetailsEnabled());
    for (int related : {Bernd, Clara}) {
        QVERIFY(view.relations->Locate(BezPersId2, related));
        view.relations->Edit();
        view.relations->SetRoleId(9);
        view.relations->Post();
    }
    view.relations->Append();
    view.relations->SetPersonId(Anna);
    view.relations->SetRoleId(9);
    view.relations->SetRelatedPersonId(4);
    view.relations->SetRelatedRoleId(9);
    view.relations->Post();
    QCOMPARE(stored(), before);
    view.relations->RollbackTransaction();
    QCOMPARE(stored(), before);
    QCOMPARE(view.rows(), QStringList({"1|2|1|1", "1|3|3|2"}));
    QVERIFY(view.relations->RefreshDetailsEnabled());

    view.relations->StartTransaction();
    for (int related : {Bernd, Clara}) {
        QVERIFY(view.relations->Locate(BezPersId2, related));
        view.relations->Edit();
        view.relations->SetRoleId(9);
        view.relations->Post();
    }
    QVERIFY(view.relations->Locate(BezPersId2, Bernd));
    view.relations->Delete();
    QCOMPARE(stored(), before);
    view.relations->CommitTransaction();
    const QStringList after = stored();
    QCOMPARE(after.size(), 1);
    QVERIFY(after[0].endsWith(QStringLiteral("|1|3|9|2")));
    QVERIFY(view.show(Clara));
    QCOMPARE(view.rows(), QStringList({"3|1|2|9"}));

    // Joined to the person's transaction, as the person form does: written with its commit.
    QVERIFY(view.show(Anna));
    view.persons->StartTransaction();
    view.persons->AddToTransaction(view.relations);
    QVERIFY(view.relations->InTransaction());
    view.relations->Edit();
    view.relations->SetRelatedRoleId(4);
    view.relations->Post();
    view.persons->Edit();
    view.persons->FieldByName(QStringLiteral("VxPersonVorname")).SetValue(QStringLiteral("Anne"));
    view.persons->Post();
    QVERIFY(stored()[0].endsWith(QStringLiteral("|1|3|9|2")));
    view.persons->CommitTransaction();
    QVERIFY(!view.relations->InTransaction());
    QVERIFY(view.relations->RefreshDetailsEnabled());
    QVERIFY(stored()[0].endsWith(QStringLiteral("|1|3|9|4")));
    QCOMPARE(view.relations->WriteTable()->RecordCount(), 1);
    QCOMPARE(view.relations->WriteTable()->FieldByName(BezId).AsInteger(), view.relations->GetId());
}

QTEST_GUILESS_MAIN(TestVxPersBez)
#include "tst_vxpersbez.moc"
