#pragma once

#include "Money.h"
#include "persons/VxDomainSupport.h"
#include "table/CDbTable.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <memory>

class VxBenutzerWVL;

// The customer record (table VxPerson): one row per private person or company. It is the
// master of the person's sub-tables, computes the display names, keeps the birthday follow-up
// of the person and its adviser, keeps the income-tax assessments consistent when a person is
// deleted or archived, and sums the person's loans and yearly recurring income and expenses.
//
// With the parameter PrmRestrictToUser on, an employee sees only the persons whose adviser
// they are and those without adviser: a fixed condition, so it survives ClearConditions.
// A caller adding conditions adds " AND " first when the statement has conditions already.
//
// Deleting: the rows that go with a person are deleted by the database (see PersonsSchema);
// a person with accounts or notes is refused with a German message.
class VxPerson : public CDbTable
{
public:
    // Calculated columns.
    static inline const QString ConcatedName = QStringLiteral("VxPersonConcatedName");
    static inline const QString ConcatedNameReverse = QStringLiteral("VxPersonConcatedNameReverse");
    static inline const QString AnredeTitel = QStringLiteral("VxPersonAnredeTitel");
    static inline const QString NameFirma = QStringLiteral("VxPersonNameFirma");
    static inline const QString IstPerson = QStringLiteral("VxPersonIstPerson");

    static inline const QString DeleteRefusedText =
        QStringLiteral("Die Person „%1“ kann nicht gelöscht werden, solange zu ihr noch Konten "
                       "oder Notizen gespeichert sind. Bitte löschen Sie zuerst die Konten "
                       "(mit ihren Verträgen) und die Notizen.");

    // The classes whose yearly cash flows GetRecurringIncome and GetRecurringExpenses sum,
    // in this order.
    static const QStringList &RecurringAssetClasses();

    explicit VxPerson(QObject *parent = nullptr);
    ~VxPerson() override;

    // Sub-tables, related on the person's key; created on first call and kept. A sub-table
    // whose class is not registered is a plain table object on its table.
    CDbTable *GetAddresses();
    CDbTable *GetCommunications();
    CDbTable *GetIdentDocuments();
    CDbTable *GetBankAccounts();
    CDbTable *GetOrderCharacteristics();
    // The relations seen from this person (both stored sides). Without the relation class a
    // read-only table object over the same union.
    CDbTable *GetRelations();
    CDbTable *GetExtraData();
    // The loan accounts (class VxPersKreditKto); none while that class is not registered.
    CDbTable *GetLoanAccounts();
    // The relations in which the other person has the spouse (PrmBezTypEhe) or child
    // (PrmBezTypKind) role, from either stored side; read-only, reopened on every call.
    CDbTable *GetSpouseRelations();
    CDbTable *GetChildRelations();

    CDbTable *GetTitleLookup();
    CDbTable *GetSalutationLookup();
    CDbTable *GetFamilyStatusLookup();
    CDbTable *GetPropertyRegimeLookup();
    // The birthday follow-ups (kind 1) of the person and its adviser; reopened on every call.
    VxBenutzerWVL *GetBirthdayFollowUps();
    // Where birthdays are follow-ups (PrmGebTagIstWVL), the birthday follow-ups and their done
    // dates follow the current person from now on, as its other sub-tables do: read with the
    // person it shows, not first at its first edit and save. Only where statements cost round
    // trips (CDriverInfo::StatementsCostRoundTrips): elsewhere the read would only slow down
    // every person shown that is not changed.
    void FollowBirthdayFollowUps();
    // The assessments in which the person takes part; filled by the delete.
    CDbTable *GetTaxAssessments();

    // The display name ("Dr. Muster, Anna") of the person as this user may see it; empty for
    // an id <= 0, an unknown id and a person outside the user's persons.
    static QString GetNameById(int personId);
    // The calculated name (VxPersonConcatedName) of a title text, last and first name.
    static QString ConcatName(const QString &title, const QString &last, const QString &first);
    // The text of a title (VxTitel) by its id, as the calculated names use it; empty for none.
    QString TitleText(int titleId);
    // The texts of titles and salutations, which the calculated names need, are read once for
    // this table and `other` (a window's person tables), by whichever needs them first.
    void ShareLookupTexts(VxPerson &other);
    // The texts taken from lists of titles and salutations read already (a window's look-up
    // lists) instead of reading them.
    void TakeLookupTexts(const CDbTable &titles, const CDbTable &salutations);
    // The latest date on or before today with the birth date's month and day, counting only
    // years in which that day exists; invalid without a birth date.
    static QDate LastBirthday(const QDate &birthDate, const QDate &today);
    QDate GetLastBirthday() const;

    // The sum of the current values of the loans on the person's loan accounts (negative).
    Money GetLoanBalance();
    // The planned cash flows of the year over the income (expense) groups that count for the
    // cover analysis, summed over the person's contracts of every asset kind.
    Money GetRecurringIncome(int year);
    Money GetRecurringExpenses(int year);
    // Both, the contracts read once for the two.
    struct RecurringSums
    {
        Money income;
        Money expenses;
    };
    RecurringSums GetRecurringSums(int year);

    int GetId() const;
    int GetSalutationId() const;
    int GetTitleId() const;
    int GetTypeId() const;
    int GetPriorityId() const;
    int GetAdviserId() const;
    int GetFamilyStatusId() const;
    int GetPropertyRegimeId() const;
    int GetCountryId() const;
    QString GetName() const;
    QString GetFirstName() const;
    QDate GetBirthDate() const;
    QString GetProfession() const;
    QString GetBirthPlace() const;
    QString GetBirthName() const;
    QString GetHobbies() const;
    QString GetNotes() const;
    QDate GetFirstContact() const;
    QDate GetLastContact() const;
    QString GetCorrespondenceFolder() const;
    int GetWordConfigId() const;
    int GetAnsprache() const;
    QString GetCustomerNumber() const;

    void SetId(int id);
    void SetSalutationId(int id);
    void SetTypeId(int id);
    void SetAdviserId(int id); // 0: none
    void SetName(const QString &name);
    void SetFirstName(const QString &name);
    void SetBirthDate(const QDate &date);
    void SetProfession(const QString &text);
    void SetNotes(const QString &text);
    void SetCorrespondenceFolder(const QString &folder);
    void SetAnsprache(int value);

protected:
    void AfterDeleteHook() override;
    void AfterEditHook() override;
    void AfterInsertHook() override;
    void AfterPostHook() override;
    void BeforeCancelHook() override;
    void BeforeDeleteHook() override;
    void BeforePostHook() override;
    void OnPostErrorHook(const VxError &error, CDataAction &action) override;
    void OnCalcFieldsHook() override;
    // By the calculated name: worked out once per person from the stored columns (the person
    // lists of all persons), not through the calculated fields of every row.
    void ArrangeRowsBy(const Variant &fields, bool descending) override;
    void DoBeforeArchivChange() override;
    void DoTransactionStarted() override;
    void DoTransactionCommited() override;
    void DoTransactionCanceled() override;

private:
    CDbTable *subTable(CDbTable *&slot, const QString &className, const QString &personColumn,
                       const QString &tableName);
    CDbTable *lookup(std::unique_ptr<CDbTable> &slot, const QString &table, const QString &key,
                     const QString &masterColumn);
    CDbTable *relationsOfRole(std::unique_ptr<CDbTable> &slot, const QString &parameter);
    struct Names
    {
        QString concated;
        QString reverse;
        QString salutationTitle;
    };
    // The calculated texts of the current values (also of a row being posted).
    Names names();
    // The title and salutation texts by id, read once per table object.
    void loadLookupTexts();
    void createBirthdayFollowUps();
    void writeBirthdayFollowUp();
    void writeBirthdayRow(CDbTable &followUps, bool isNew, int adviser, const QDate &birth,
                          const QDate &last);
    void checkDeletable();
    // The sums of the year over the groups of the kinds (1 income, 2 expenses), by kind.
    QHash<int, Money> recurringSums(const QList<int> &kinds, int year);

    bool m_birthdayFollowUps = false;  // PrmGebTagIstWVL at construction
    VxForeignKeyCleanup m_foreignKeys; // a deleted person's mappings to outside sources
    CDbTable *m_addresses = nullptr;   // owned as related tables
    CDbTable *m_communications = nullptr;
    CDbTable *m_identDocuments = nullptr;
    CDbTable *m_bankAccounts = nullptr;
    CDbTable *m_orderCharacteristics = nullptr;
    CDbTable *m_relations = nullptr;
    CDbTable *m_extraData = nullptr;
    CDbTable *m_loanAccounts = nullptr;
    std::unique_ptr<CDbTable> m_ownRelations; // when the relation class is missing
    std::unique_ptr<CDbTable> m_spouses;
    std::unique_ptr<CDbTable> m_children;
    std::unique_ptr<CDbTable> m_titles;
    std::unique_ptr<CDbTable> m_salutations;
    std::unique_ptr<CDbTable> m_familyStatus;
    std::unique_ptr<CDbTable> m_propertyRegimes;
    std::unique_ptr<VxBenutzerWVL> m_birthdays;
    std::unique_ptr<CDbTable> m_assessments;
    // Texts of titles and salutations by id, read when the table opens: the calculated names
    // of every row (grids calculate rows other than the current one) without a query each.
    struct LookupTexts
    {
        QHash<int, QString> titles;
        QHash<int, QString> salutations;
        bool loaded = false;
    };
    std::shared_ptr<LookupTexts> m_texts = std::make_shared<LookupTexts>();
};

// Builds the statement of a relation table: the stored rows of VxPersBez and their mirror
// images (persons and roles swapped) as the derived table "t1" ("t1a" and "t1b"), so that the
// person's condition on VxPersBezPersId1 finds the relations stored from either side.
void BuildPersonRelationUnion(CStmt &stmt);

// Registers VxPerson and the person's sub-table classes of this module, in the order
// VxPerson, VxPersAdr, VxPersKomm, VxPersIdent, VxPersKto, VxPersOrdMrkml, VxPersSonst (the
// relation class VxPersBez registers itself between them and is reached by name).
void RegisterPersonTableClasses();
