#pragma once

#include "table/CDbTable.h"

#include <QDate>
#include <QList>

#include <optional>

class VxPerson;

// A person's identity documents (table VxPersIdent). With the parameter PrmWVLAusweisEnde on,
// every saved change of a document keeps one follow-up of kind 5 (expiry) for the person's
// adviser, due PrmWVAusweisDays days before the end of validity; inside a transaction the
// follow-ups are written with its unit (in its server transaction, before the COMMIT), and
// dropped with a rollback.
//
// The follow-up of a document is the one due on the date its end of validity gave when it was
// last written: a changed end of validity moves it to the new date (or deletes it when the
// document no longer ends or has expired), and deleting the document deletes it.
class VxPersIdent : public CDbTable
{
public:
    static inline const QString Subject = QStringLiteral("Ausweis - Gültigkeitsablauf");

    explicit VxPersIdent(QObject *parent = nullptr);
    ~VxPersIdent() override;

    // The person of the documents: the master when that is a VxPerson, else a related one.
    CDbTable *GetPerson();
    CDbTable *GetDocumentKind();

    // Writes or updates the expiry follow-up of the current row. previousValidUntil: the end
    // of validity the row had when its follow-up was last written (none for a new row): the
    // follow-up due then is moved.
    void WriteExpiryFollowUp(const std::optional<QDate> &previousValidUntil = std::nullopt);

    int GetId() const;
    QString GetNumber() const;
    QString GetAuthority() const;
    QDate GetIssueDate() const;
    QString GetIssuePlace() const;
    QDate GetValidUntil() const;
    int GetPersonId() const;
    void SetId(int id);
    void SetKind(int kind);
    void SetPersonId(int personId);

    void StartTransaction() override;
    void RollbackTransaction() override;

protected:
    void DoBeforeServerCommit() override;
    void DoTransactionCommited() override;
    void AfterInsertHook() override;
    void AfterPostHook() override;
    void BeforePostHook() override;
    void BeforeDeleteHook() override;
    void AfterDeleteHook() override;

private:
    struct Pending
    {
        int id = 0;
        std::optional<QDate> previousValidUntil; // as stored before the transaction
    };
    struct Deleted
    {
        int personId = 0;
        QDate validUntil;
        int adviser = 0;
    };

    int adviserOfPerson();
    void deleteFollowUp(int personId, const QDate &validUntil, int adviser);
    void writePending();

    bool m_expiryFollowUps = false; // PrmWVLAusweisEnde at construction
    int m_leadDays = 0;             // PrmWVAusweisDays at construction
    bool m_modified = false;
    std::optional<QDate> m_previousValidUntil; // of the row being posted
    QList<Pending> m_pending;
    QList<Deleted> m_pendingDeletes;
    std::optional<Deleted> m_deleting;
    CDbTable *m_person = nullptr; // owned as related table (or the master)
    CDbTable *m_kind = nullptr;   // owned as related table
};

void RegisterPersIdentTableClasses();
