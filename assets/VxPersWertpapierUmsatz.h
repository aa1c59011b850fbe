#pragma once

#include "Money.h"
#include "assets/VxSecuritiesCalc.h"
#include "persons/VxDomainSupport.h"
#include "table/CDbTable.h"

#include <QDate>
#include <QHash>

#include <memory>
#include <optional>
#include <vector>

class VxPersWertpapier;

// The dated transactions of a securities holding (table VxPersWertpapierUmsatz): purchases,
// savings instalments, sales, income. Each row carries its units and amount and, kept up to
// date here, the units held and the value of the holding after it (running units and value).
//
// Entering units computes the amount from the security's price of the date and the holding's
// front-end load, entering an amount the units (VxSecuritiesCalc::FieldChanged: each value the
// rules assign runs the rules of that field again, only when it really changed, until nothing
// changes). A row entered or changed by the user becomes user-defined when posted; its post
// re-posts the following rows of the holding, generated ones and user-defined ones whose
// running figures were the ones worked out for them before the change
// (VxSecuritiesCalc::WorkedOutRows), up to the first row whose running units the user typed,
// which stays as it is, as do the rows after it. Deleting a row re-posts the rows after it; a
// row moved to a later date re-posts from its old place, itself at the new one among the rows
// unless the user typed its running figures in the edit.
//
// The previous row of a row is read inside a cached transaction from the snapshot taken at the
// start of the edit or insert: the loaded rows as the table holds them, shared with the table's
// own copy, which a post updates in place (copied only while a snapshot still shares it).
// Outside a transaction it is read from the database. Rows are ordered by (date, key).
//
// Tax values are kept only on kinds 2, 4, 6 and 7: refused when entered, cleared on post.
class VxPersWertpapierUmsatz : public CDbTable
{
public:
    using Rows = std::vector<VxSecuritiesCalc::Record>;

    explicit VxPersWertpapierUmsatz(QObject *parent = nullptr);
    ~VxPersWertpapierUmsatz() override;

    // The holding: the master when this table is a detail of a VxPersWertpapier, else an own
    // related holding (created on first use).
    VxPersWertpapier *GetHolding();

    // Runs the field rules for that column as if it had been entered (the fund import sets
    // the fields and then calls this); nothing for an empty name.
    void RecalcFromField(const QString &fieldName);
    // Re-posts the rows of the holding after (date, ownKey) up to the first row whose running
    // units the user typed. Nothing while the table is edited, in query mode or recalculating.
    void RecalcFollowingTransactions(int ownKey, int holdingId, const QDate &date);
    // The walk over the sorted table (holding the holding's rows before the row as well) from
    // the row after (date, ownKey).
    void RecalcRows(VxPersWertpapierUmsatz &table, int ownKey, const QDate &date);

    Money CalcRunningUnits(const QDate &date);
    Money CalcRunningValue(const QDate &date);
    Money GetPreviousRunningUnits(const QDate &date);
    Money GetPreviousRunningValue(const QDate &date);

    // Position the table on the previous or next row of (date, ownKey) (VxSecuritiesCalc);
    // false when there is none.
    static bool FindPrevious(CDbTable &table, int ownKey, const QDate &date);
    static bool FindNext(CDbTable &table, int ownKey, const QDate &date);
    // Restricts the table to the holding's rows of the latest date before (date, ownKey) in
    // (date, key) order, the own row left out (dates bound as dates).
    static void BuildPreviousQuery(CDbTable &table, int ownKey, int holdingId, const QDate &date);

    // The loaded rows, sorted by (date, key), as one shared copy.
    std::shared_ptr<const Rows> LoadedRows();
    // The snapshot of the edit or insert under way (empty outside one).
    std::shared_ptr<const Rows> Snapshot() const { return m_snapshot; }

    bool MarkUserChanges() const { return m_markUserChanges; }
    void SetMarkUserChanges(bool on) { m_markUserChanges = on; }
    // On: posting a row re-posts the following generated rows of the holding as after a
    // change by the user, also when the row is not user-defined (the fund import, which sets
    // it for each row it writes and switches it off again). Off by default.
    bool RecalcFollowing() const { return m_recalcFollowing; }
    void SetRecalcFollowing(bool on) { m_recalcFollowing = on; }
    bool Recalculating() const { return m_recalculating; }

    // The prices of a date are read once while the cache is on (a recalculation or a run of
    // the savings plan): switched on and off by the caller, emptied both times.
    void SetPriceCache(bool on);

    int GetId() const;
    int GetHoldingId() const;
    QDate GetDate() const;
    Money GetUnits() const;
    Money GetAmount() const;
    Money GetRunningUnits() const;
    Money GetRunningValue() const;
    bool GetUserDefined() const;
    int GetKind() const;
    Money GetTaxValue() const;
    void SetId(int id);
    void SetHoldingId(int holdingId);
    void SetDate(const QDate &date);
    void SetUnits(Money units);
    void SetAmount(Money amount);
    void SetRunningUnits(Money units);
    void SetRunningValue(Money value);
    void SetUserDefined(bool on);
    void SetKind(int kind);
    void SetTaxValue(Money value);
    void SetSavingsInstalment(bool on);
    void SetImported(bool on);

protected:
    void AfterCloseHook() override;
    void AfterDeleteHook() override;
    void AfterInsertHook() override;
    void AfterOpenHook() override;
    void AfterPostHook() override;
    void AfterCancelHook() override;
    void BeforeDeleteHook() override;
    void BeforeEditHook() override;
    void BeforeInsertHook() override;
    void BeforePostHook() override;
    void FieldValidateHook(CField &field) override;
    void FieldChangedHook(CField &field) override;
    void DoTransactionStarted() override;
    void DoTransactionCommited() override;
    void DoTransactionCanceled() override;

private:
    class Access;
    friend class Access;

    // The row a post or delete changed, as it was before (none for a new row): the rows as they
    // were tell which running figures were worked out.
    struct Change
    {
        std::optional<VxSecuritiesCalc::Record> before;
        // Its running figures were worked out by its edit, not typed: re-posted where a walk
        // meets it.
        bool reworked = false;
    };
    void recalcAfter(const Change &change, int ownKey, int holdingId, const QDate &date);

    VxSecuritiesCalc::Prices pricesAt(const QDate &date);
    Money load();
    // The previous row's running units and value, read once per edit and date.
    std::pair<Money, Money> previousRunning(const QDate &date);
    void takeSnapshot();
    void invalidateCopy();
    void updateCopyAfterPost();
    VxSecuritiesCalc::Record currentRecord() const;

    VxPersWertpapier *m_holding = nullptr; // owned as related table
    bool m_markUserChanges = true;
    bool m_recalcFollowing = false;
    bool m_recalculating = false;
    int m_recalcHolding = 0; // of the RecalcFollowingTransactions running
    QDate m_deletedDate;
    int m_deletedHolding = 0;
    int m_deletedId = 0;
    std::optional<VxSecuritiesCalc::Record> m_deletedBefore;
    // The row being edited as it was at the start of the edit; none while a row is inserted.
    std::optional<VxSecuritiesCalc::Record> m_editedBefore;
    bool m_runningTyped = false;      // running units or value, by the user in the current edit
    const Change *m_change = nullptr; // of the re-posting under way; nullptr: none known
    VxForeignKeyCleanup m_foreignKeys;

    std::shared_ptr<Rows> m_rows; // the loaded rows, sorted; null: read anew
    std::shared_ptr<const Rows> m_snapshot;
    int m_depth = 0; // of the field rules running on the current row

    // While following rows are re-posted their tax years are collected and marked once each
    // at the end of the walk.
    bool m_collectYears = false;
    QList<int> m_collectedYears;
    void markCollectedYears();

    bool m_priceCacheOn = false;
    QHash<QDate, VxSecuritiesCalc::Prices> m_prices;
    QHash<QDate, std::pair<Money, Money>> m_previous; // of the current edit
};

void RegisterSecuritiesTransactionTableClass();
