#pragma once

#include "TFrmBase.h"

#include <QDate>

#include <memory>

class BsUser;
class CDbEdit;
class CDbGrid;
class CDbLookupComboBox;
class CDbMemo;
class CDbTable;
class CSideBar;
struct CSideBarItem;
class QLabel;
class QPushButton;
class QTabWidget;
class VxBenutzerWVL;
class VxPerson;

// "Wiedervorlagen": edits follow-ups and shows the open and the done occurrences of the loaded
// follow-ups in two lists, in which an occurrence is marked done or open again. The form shows
// only follow-ups that are unassigned or assigned to an active employee or to the current user
// (with PrmRestrictToUser for an employee: to that employee), and of the persons its person list
// selects. The user list holds the same users.
//
// Callers restrict the person list (data source "srcPerson"), add fixed conditions on the
// contract to the follow-up table ("srcBenutzerWVL") and set the presets of new follow-ups as
// the properties "BetTyp", "BetId", "PresetText" and "PresetSubject"; the main window opens the
// due follow-ups through OpenDueFollowUps.
class TFrmVxBenutzerWVL : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxBenutzerWVL");
    static inline const QString PersonRestriction = QStringLiteral("Stmt_VxPerson");
    static inline const QString UserRestriction = QStringLiteral("Stmt_BsUser");
    // "Erledigt" on a date the follow-up no longer has as stored (%1: the date).
    static inline const QString DateNoLongerDueText =
        QStringLiteral("Der Termin am %1 gehört nicht mehr zu dieser Wiedervorlage: Ein anderer "
                       "Benutzer hat sie inzwischen geändert oder gelöscht. Es wurde nichts "
                       "gespeichert. Bitte laden Sie die Wiedervorlagen neu.");

    explicit TFrmVxBenutzerWVL(QWidget *owner = nullptr);
    ~TFrmVxBenutzerWVL() override;

    VxBenutzerWVL *FollowUpTable() const { return m_wvl.get(); }
    VxPerson *PersonList() const { return m_persons.get(); }
    BsUser *UserList() const { return m_users.get(); }
    CDbTable *OpenList() const;
    CDbTable *DoneList() const;

    // The window of the next loading of the lists: from inclusive, to exclusive; invalid
    // dates: not given.
    void SetDateWindow(const QDate &from, const QDate &to);
    QDate WindowFrom() const { return m_windowFrom; }
    QDate WindowTo() const { return m_windowTo; }

    // The due follow-ups at start: those starting up to today + days, for an employee only the
    // own and the unassigned ones; the lists hold their occurrences up to and including that
    // day. True when any is due.
    bool OpenDueFollowUps(int days);

    CDataSource *srcBenutzerWVL = nullptr;
    CDataSource *srcPerson = nullptr;
    CDataSource *srcUser = nullptr;
    CDataSource *srcWVLArt = nullptr;
    CDataSource *srcIntervall = nullptr;
    CDataSource *srcPrio = nullptr;
    CDataSource *srcWVLOffen = nullptr;
    CDataSource *srcWVLErledigt = nullptr;
    CDbLookupComboBox *cboUser = nullptr;
    CDbLookupComboBox *cboPerson = nullptr;
    CDbLookupComboBox *cboPrio = nullptr;
    CDbLookupComboBox *cboArt = nullptr;
    CDbLookupComboBox *cboIntervall = nullptr;
    CDbEdit *edtDatumVon = nullptr;
    QLabel *lblDatumBis = nullptr;
    CDbEdit *edtDatumBis = nullptr;
    CDbEdit *edtBetreff = nullptr;
    CDbMemo *memText = nullptr;
    QTabWidget *pgcWvlUebersicht = nullptr;
    CDbGrid *grdWVLOffen = nullptr;
    CDbGrid *grdWVLErledigt = nullptr;
    QPushButton *cmdWVLOffenInErledigt = nullptr;
    QPushButton *cmdWVLErledigtZurueck = nullptr;
    CSideBar *sbrLinks = nullptr;

    void pgcWvlUebersichtChange();
    void cmdWVLOffenInErledigtClick();
    void cmdWVLErledigtZurueckClick();
    void sbrLinksItemClick(const CSideBarItem &item);
    void srcBenutzerWVLDataChange();
    void SyncToListRow(CDbTable *list);
    void MoveListRow(CDbTable *source, CDbTable *target);
    static QString GetKindName(int kindId);

    void AfterCancel(CClientDataSet &dataSet) override;
    void AfterInsert(CClientDataSet &dataSet) override;
    void AfterOpen(CClientDataSet &dataSet) override;
    void AfterPost(CClientDataSet &dataSet) override;
    void AfterScroll(CClientDataSet &dataSet) override;
    void AfterDelete(CClientDataSet &dataSet) override;
    void BeforeDelete(CClientDataSet &dataSet) override;
    void BeforeOpen(CClientDataSet &dataSet) override;
    void BeforePost(CClientDataSet &dataSet) override;
    void InitQuery(CDbTable &table) override;
    void PostQuery(CDbTable &table) override;
    void CancelQuery(CDbTable &table) override;
    void GetPrintXml(QString &xml) override;

private:
    void BuildLayout();
    void BindLists(bool bind);
    CDbTable *ActiveList() const;
    bool LocateFollowUp(int id);
    void ReadListsAgain();

    std::unique_ptr<VxBenutzerWVL> m_wvl;
    std::unique_ptr<BsUser> m_users;
    std::unique_ptr<VxPerson> m_persons;
    std::unique_ptr<CDbTable> m_kinds;
    std::unique_ptr<CDbTable> m_intervals;
    std::unique_ptr<CDbTable> m_prios;
    bool m_windowFromQuery = false;
    QDate m_windowFrom;
    QDate m_windowTo;
    bool m_postingInsert = false;
    bool m_syncing = false;
    // The follow-ups whose delete is under way (BeforeDelete), their dates still listed.
    QList<qint64> m_deleting;
};
