#pragma once

#include "TFrmBase.h"
#include "Variant.h"
#include "persons/VxDomainSupport.h"

#include <QHash>
#include <QStringList>

#include <memory>

class BsUser;
class CDbEdit;
class CDbGrid;
class CDbLookupComboBox;
class CDbMemo;
class CDbTable;
class CField;
class CSideBar;
struct CSideBarItem;
struct OutgoingMail;
class QCheckBox;
class QDomElement;
class QGroupBox;
class QPushButton;
class QTabWidget;
class VxPersBez;
class VxPersKto;
class VxPersOrdMrkml;
class VxPersSonst;
class VxPerson;
class VxSonstTyp;

// "Person": the adviser's customer with all sub-tables. The overview page lists the persons
// found; the detail page shows the header (with the standard address and communication entry
// joined in), eight tabs over the sub-tables and, on the left, room for the side bar of links
// and actions.
//
// A person is edited together with its sub-tables in one transaction: it starts when the
// person's insert or edit begins (the sub-tables join it), is committed after the person's
// post and rolled back when the person's edit is cancelled. The sub-table grids are writable
// only meanwhile. Typing an address or communication value into the header writes it through
// into the standard row (a new standard row when there is none).
//
// Keys: Ctrl+Tab and Ctrl+Shift+Tab change the tab; F4 opens the picker of the current
// "Bank" or "Verknüpfte Person" cell (Ctrl+Return too); in "verfügbare Merkmale" Return
// assigns the characteristic (">"), in "zugeteilte Merkmale" Delete removes it ("<"); F4 on
// "Korrespondenz-Verz.:" chooses the folder; Delete clears a drop-down list.
class TFrmVxPerson : public TFrmBase
{
    Q_OBJECT
public:
    // The side bar's actions, carried as item data.
    enum LinkAction : int {
        ActPartner = 0,
        ActNotes,
        ActFollowUps,
        ActDocuments,
        ActAssets,
        ActEvaluations,
        ActExport,
        ActLetter,
        ActMail,
        ActContacts,
    };
    static inline const QString BusyText =
        QStringLiteral("Um diese Aktion ausführen zu können, darf \r\ndie aktuelle Person nicht "
                       "im Bearbeitungsmodus sein");
    static inline const QString ChoosePersonText =
        QStringLiteral("Bitte wählen Sie eine Person aus");
    static inline const QString CopyPartnerQuestion =
        QStringLiteral("Sollen Standardadresse und -kommunikationsdaten des Partners übernommen "
                       "werden?\r\nHINWEIS: Es werden nur bereits gespeicherte Daten übernommen.");
    static inline const QString FileMailQuestion = QStringLiteral(
        "Wollen Sie für das/die eMail einen Eintrag in der Kontakthistorie erzeugen?");

    explicit TFrmVxPerson(QWidget *owner = nullptr);
    ~TFrmVxPerson() override;

    // Restricts the person table to one person (Val_VxPersonId) and reopens it.
    void OpenPerson(int personId);

    VxPerson *PersonTable() const { return m_person; }
    CDbTable *Addresses() const { return m_adr; }
    CDbTable *Communications() const { return m_komm; }
    CDbTable *IdentDocuments() const { return m_ident; }
    VxPersKto *Accounts() const { return m_kto; }
    VxPersOrdMrkml *Characteristics() const { return m_ordMrkml; }
    CDbTable *AvailableCharacteristics() const { return m_available; }
    VxPersBez *Relations() const { return m_bez; }
    VxSonstTyp *ExtraDataTypes() const { return m_sonstTyp.get(); }
    VxPersSonst *ExtraData() const { return m_sonst; }
    CDbTable *ExtraDataValues() const { return m_values.get(); }
    CDbTable *BankList() const { return m_banks.get(); }
    CDbTable *TemplateList() const { return m_templates.get(); }
    BsUser *AdviserList() const { return m_advisers.get(); }
    bool ExtraDataLoaded() const { return m_extraDataLoaded; }
    bool RestrictToUser() const { return m_restrictToUser; }
    bool ShowContractDocuments() const { return m_showContractDocuments; }
    int SpouseRelationKind() const { return m_spouseRelationKind; }
    // The person table is in insert or edit state and not searching.
    bool PersonEditable() const;

    // Opens the follow-up form on the current person's follow-ups (its person list restricted
    // to the person); none without a saved current person.
    TFrmBase *OpenFollowUps();

    // The handlers.
    void cmdMrkmlHinzuClick();
    void cmdMrkmlEntfClick();
    void grdVerknuepfungenEditButtonClick();
    void grdPersKtoEditButtonClick();
    void cmdVerzWaehlenClick();
    void srcSonstTypDataChange();
    void srcPersonStateChange();
    void srcPersonDataChange(CField &field);
    void SetJoinedFieldsReadOnly(bool readOnly);
    void RefreshJoinedFields();
    void ReadParameters();

    int PartnerOfPersonId() const { return m_partnerOfPersonId; }
    void SetPartnerOfPersonId(int personId) { m_partnerOfPersonId = personId; }

    // --- side bar, links and actions ---
    // Builds the items of "Links" and "Aktionen" (the letter item only with a letter
    // generator, the e-mail item only with a sending program, the contact comparison only
    // with contact folders and a comparison registered).
    void BuildSideBar();
    void sbrPersonLinksItemClick(const CSideBarItem &item);
    // Runs a side-bar action (LinkAction); errors pass to the caller.
    void RunLinkAction(int action);
    void RequestLetter();
    void GetLetterFieldValue(const QString &fieldName, Variant &value);
    void CopyPartnerContactData();
    // "eMail schreiben": opens the compose window for the chosen address.
    void WriteMail();
    // The compose window `composer` of this form sent `mail`: offers the contact-history note.
    void MailSent(const QObject *composer, const OutgoingMail &mail);
    // The compose windows opened from this form, with their person.
    const QList<VxPersOleServerRef> &MailItems() const { return m_mailItems; }
    // "Abgleich mit Kontakten".
    void SyncWithOutlook();

    // --- data sources ---
    CDataSource *srcPerson = nullptr;
    CDataSource *srcLegitimation = nullptr;
    CDataSource *srcPersAdr = nullptr;
    CDataSource *srcPersKomm = nullptr;
    CDataSource *srcPersKonto = nullptr;
    CDataSource *srcPersOrdMrkml = nullptr;
    CDataSource *srcOrdMrkml = nullptr;
    CDataSource *srcPersBez = nullptr;
    CDataSource *srcSonstTyp = nullptr;
    CDataSource *srcPersSonst = nullptr;

    // --- header ---
    CSideBar *sbrPersonLinks = nullptr;
    QWidget *pnlPerson = nullptr;
    CDbLookupComboBox *cboTyp = nullptr;
    CDbLookupComboBox *cboSachbearbeiter = nullptr;
    CDbEdit *txtKdNummer = nullptr;
    CDbLookupComboBox *cboAnrede = nullptr;
    CDbLookupComboBox *cboTitel = nullptr;
    CDbEdit *txtName = nullptr;
    CDbEdit *txtGeburtsname = nullptr;
    CDbEdit *txtVorname = nullptr;
    CDbEdit *txtGeburtsdatum = nullptr;
    CDbEdit *txtGeburtsort = nullptr;
    CDbEdit *txtBeruf = nullptr;
    CDbLookupComboBox *cboNationalitaet = nullptr;
    QCheckBox *chkPersAnsprache = nullptr;
    CDbEdit *txtStrasse = nullptr;
    CDbEdit *txtPLZ = nullptr;
    CDbEdit *txtOrt = nullptr;
    CDbLookupComboBox *cboLand = nullptr;
    CDbEdit *txtTelefon = nullptr;
    CDbEdit *txtMobil = nullptr;
    CDbEdit *txtTelefax = nullptr;
    CDbEdit *txteMail = nullptr;
    CDbEdit *txtURL = nullptr;

    // --- tabs ---
    QTabWidget *pgcPersonDetails = nullptr;
    CDbLookupComboBox *cboFamStand = nullptr;
    CDbLookupComboBox *cboGueterstand = nullptr;
    CDbEdit *txtHochzeitstag = nullptr;
    CDbLookupComboBox *cboVorlagendefinition = nullptr;
    CDbLookupComboBox *cboQuelle = nullptr;
    CDbEdit *txtInfoSonst = nullptr;
    CDbMemo *memNotizen = nullptr;
    CDbEdit *txtKundeSeit = nullptr;
    CDbEdit *txtLetzterKontakt = nullptr;
    CDbLookupComboBox *cboPrioritaet = nullptr;
    CDbEdit *txtKorrespondenz = nullptr;
    QPushButton *cmdVerzWaehlen = nullptr;
    CDbEdit *txtHobbies = nullptr;
    CDbGrid *grdLegitimation = nullptr;
    CDbGrid *grdPersAdr = nullptr;
    CDbGrid *grdPersKomm = nullptr;
    CDbGrid *grdPersKto = nullptr;
    CDbGrid *grdOrdMrkml = nullptr;
    CDbGrid *grdPersOrdMrkml = nullptr;
    QPushButton *cmdMrkmlHinzu = nullptr;
    QPushButton *cmdMrkmlEntf = nullptr;
    CDbGrid *grdVerknuepfungen = nullptr;
    CDbGrid *grdSonstTyp = nullptr;
    QGroupBox *grpDaten = nullptr;
    CDbGrid *grdPersSonst = nullptr;

    // --- virtual operations ---
    void AfterCancel(CClientDataSet &dataSet) override;
    void AfterEdit(CClientDataSet &dataSet) override;
    void AfterInsert(CClientDataSet &dataSet) override;
    void AfterOpen(CClientDataSet &dataSet) override;
    void AfterPost(CClientDataSet &dataSet) override;
    void AfterScroll(CClientDataSet &dataSet) override;
    void BeforeDelete(CClientDataSet &dataSet) override;
    void BeforeEdit(CClientDataSet &dataSet) override;
    void BeforeInsert(CClientDataSet &dataSet) override;
    void BeforePost(CClientDataSet &dataSet) override;
    void FormCommand(TFrmBase *sender, const QString &command) override;
    void ChildFormClosed(TFrmBase *child, int reason) override;
    void GetPrintXml(QString &xml) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void FormShow() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool PersonBusy() const;
    bool PersonThere() const;
    void OpenPersonLink(const QString &className);
    void OpenPartner();
    void OpenExport();
    void CopyPartnerRow(CDbTable &from, CDbTable &to, const QString &stdColumn,
                        const QStringList &columns, const QStringList &keptWhenNull);
    void AddPrintSections(QDomElement &entry);
    void CreateLookupTables();
    void CreatePersonTable();
    std::unique_ptr<CDbTable> CreateList(const QString &table, const QString &sortColumn);
    void BuildLayout();
    QWidget *BuildHeader();
    QWidget *BuildDetailsTab();
    CDbGrid *NewGrid(QWidget *parent, const char *name, CDataSource *source);
    void HookJoinedFields();
    void FocusCell(CDbGrid *grid, int column);
    static QHash<QString, QString> ReadExtraValues(const QString &xml);
    void WriteThrough(CDbTable &table, const QString &flagColumn, CField &field);
    void RefreshJoinedFrom(CDbTable &table, const QString &flagColumn, const QStringList &columns);
    // After a save: the header holds the standard address and phone as the save's read found
    // them stored; "Adressen" or "Kommunikation" is read again where its standard row shows
    // otherwise (another adviser's change beside the save).
    void ReadStandardRowsAgainWhereChanged();
    void SetJoinedValue(const QString &column, const Variant &value);
    void LastContactCommand(TFrmBase *sender);
    void NextTab(int step);
    CDataSource *ListSource(CDbTable *table, const char *name);
    // A person field's edit and lookup combo (Delete clears it) on `parent`.
    CDbEdit *PersonEdit(QWidget *parent, const char *name, const QString &field);
    CDbLookupComboBox *PersonCombo(QWidget *parent, const char *name, const QString &field,
                                   CDbTable *list, const char *listName, const QString &key,
                                   const QString &shown);

    VxPerson *m_person = nullptr;
    CDbTable *m_adr = nullptr;
    CDbTable *m_komm = nullptr;
    CDbTable *m_ident = nullptr;
    VxPersKto *m_kto = nullptr;
    VxPersOrdMrkml *m_ordMrkml = nullptr;
    CDbTable *m_available = nullptr;
    VxPersBez *m_bez = nullptr;
    VxPersSonst *m_sonst = nullptr;
    std::unique_ptr<CDbTable> m_personTypes;
    std::unique_ptr<BsUser> m_advisers;
    std::unique_ptr<CDbTable> m_salutations;
    std::unique_ptr<CDbTable> m_countries;
    std::unique_ptr<CDbTable> m_propertyRegimes;
    std::unique_ptr<CDbTable> m_titles;
    std::unique_ptr<CDbTable> m_familyStatus;
    std::unique_ptr<CDbTable> m_priorities;
    std::unique_ptr<CDbTable> m_documentKinds;
    std::unique_ptr<CDbTable> m_communicationKinds;
    std::unique_ptr<CDbTable> m_addressKinds;
    std::unique_ptr<CDbTable> m_yesNo;
    std::unique_ptr<CDbTable> m_banks;
    std::unique_ptr<CDbTable> m_relationKinds;
    std::unique_ptr<VxSonstTyp> m_sonstTyp;
    std::unique_ptr<CDbTable> m_values;
    std::unique_ptr<CDbTable> m_templates;
    std::unique_ptr<CDbTable> m_sources;
    std::unique_ptr<VxPerson> m_personHolder;

    QList<VxPersOleServerRef> m_mailItems;
    bool m_extraDataLoaded = false;
    bool m_restrictToUser = false;
    bool m_showContractDocuments = false;
    int m_spouseRelationKind = -1;
    int m_partnerOfPersonId = 0;
    bool m_writingThrough = false;
    bool m_initialLoadPending = true;
    bool m_initialLoadScheduled = false;
    bool m_reloadingValues = false;
    bool m_insertingPerson = false;
    int m_valuesTypeId = 0;  // the type whose columns the value table has
    QString m_valuesColumns; // and that type's column list then
};
