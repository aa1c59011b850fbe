#pragma once

#include "assets/forms/TFrmVxPersAssetBasis.h"
#include "evaluations/forms/EStAssessmentPrint.h"

#include <QHash>

#include <functional>
#include <vector>

class CDbCheckBox;
class CDbEdit;
class CDbLookupComboBox;
class CDbToolButton;
class CGroupedGrid;
class CGroupedGridView;
class QAction;
class QLabel;
class QToolButton;
class VxEStVeranlagung;
class VxPersEStVeranlagung;
struct CGridNode;

// "Einkommensteuerveranlagung": the household assessments of a year with their persons, the
// positions as a tree (each person with its rows, then the household rows) and the results.
// Standalone it shows every assessment or, after a query naming a person, that person's; in
// the asset container (asset type 12) the assessments of the container's person. An assessment,
// its positions, person links and person positions are edited as one unit.
class TFrmVxPersEstVeranlagung : public TFrmVxPersAssetBasis
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersEstVeranlagung");
    static inline const QString PersonNameField = QStringLiteral("VxPersEStVeranlPersBez");
    static inline const QString PersonRestrictField = QStringLiteral("VxEStVeranlPersRestrict");
    static inline const QString AlreadyLinkedText =
        QStringLiteral("Die Person ist dieser Veranlagung bereits zugeordnet.");
    static inline const QString CopyHint =
        QStringLiteral("Kopieren von Benutzerwerten und  Einstellungen");
    static inline const QString UserValueFormClass =
        QStringLiteral("TFrmVxPersEStVeranlPosAendern");
    static inline const QString CopyFormClass = QStringLiteral("TFrmPersEStVeranlagungKopieren");
    // Grid levels.
    static inline const QString LevelPersons = QStringLiteral("Personen");
    static inline const QString LevelPersonRows = QStringLiteral("PersDaten");
    static inline const QString LevelHousehold = QStringLiteral("VeranlDaten");

    explicit TFrmVxPersEstVeranlagung(QWidget *owner = nullptr);
    ~TFrmVxPersEstVeranlagung() override;

    VxEStVeranlagung *AssessmentTable() const { return m_assessment; }
    VxPersEStVeranlagung *PersonLinks() const { return m_links; }
    CDbTable *PersonList() const { return m_persons; }
    CDbTable *HostPersons() const { return m_hostPersons; }
    // The grid, brought up to date with the structure tables first.
    CGroupedGrid *Grid();
    CGroupedGridView *GridView() const { return m_view; }
    // Inside the asset container.
    bool Hosted() const;
    bool RestrictedToPerson() const { return m_restrictedToPerson; }
    bool PartnerLinked() const { return m_partner; }

    CDataSource *srcPerson = nullptr;
    CDataSource *srcHostPerson = nullptr;
    CDataSource *srcEStVeranlagung = nullptr;
    CDataSource *srcEStPersVeranl = nullptr;
    CDataSource *srcEStVeranlStruct = nullptr;
    CDataSource *srcEStPersVeranlStruct = nullptr;

    CDbEdit *txtJahr = nullptr;
    CDbLookupComboBox *cboPerson = nullptr;
    CDbEdit *txtAnzKinder = nullptr;
    CDbCheckBox *chkVPGekuerzt = nullptr;
    CDbCheckBox *chkAutoBerech = nullptr;
    QToolButton *tbtnPersonHinzufuegen = nullptr;
    CDbToolButton *tbtnPersonLoeschen = nullptr;
    QToolButton *tbtnSteuerBerechnen = nullptr;
    QToolButton *tbtnWerteZuruecksetzen = nullptr;
    QToolButton *tbtnBenutzerwert = nullptr;
    QToolButton *tbtnKopieren = nullptr;
    QAction *mnuBenutzerwert = nullptr;
    CDbEdit *txtSteuer = nullptr;
    CDbEdit *txtSoli = nullptr;
    CDbEdit *txtDS = nullptr;
    CDbEdit *txtGS = nullptr;
    CDbCheckBox *chkKapPersSatz = nullptr;
    CDbCheckBox *chkKinderFB = nullptr;

    // --- the commands ---
    void tbtnPersonHinzufuegenClick();
    void tbtnSteuerBerechnenClick();
    void tbtnWerteZuruecksetzenClick();
    void tbtnBenutzerwertClick();
    void tbtnKopierenClick();

    // Stand-ins for tests. The change of a user value (by default the dialog
    // "Einkommensteuerwert ändern"): the structure table with its current row in edit, the name
    // and the value column; true when the user accepted ("Übernehmen").
    using UserValueEditor = std::function<bool(CDbTable &structure, const QString &nameField,
                                               const QString &valueField)>;
    // The copy command on the current assessment (by default the copy dialog, the progress
    // window and the copy loop).
    using CopyRunner = std::function<void(TFrmVxPersEstVeranlagung &form)>;
    static void SetUserValueEditor(UserValueEditor editor);
    static void SetCopyRunner(CopyRunner runner);

    // The grid as the print document's tree.
    std::vector<EStAssessmentPrint::Row> PrintRows();

    // --- answers to the asset base form ---
    CClientDataSet *GetPersonDataSet() override;
    void GetPersonIdFieldName(QString &name) override;
    void GetContractIdFieldName(QString &name) override;
    int GetAssetTypeId() override;
    CClientDataSet *GetContractDataSet() override;

    void GetPrintXml(QString &xml) override;
    void GetXslName(QString &name) override;

    void AfterInsert(CClientDataSet &dataSet) override;
    void CalcFields(CClientDataSet &dataSet) override;
    void AfterOpen(CClientDataSet &dataSet) override;
    void AfterScroll(CClientDataSet &dataSet) override;
    void BeforeScroll(CClientDataSet &dataSet) override;
    void BeforeOpen(CClientDataSet &dataSet) override;
    void InitQuery(CDbTable &table) override;
    void PostQuery(CDbTable &table) override;
    void CancelQuery(CDbTable &table) override;

protected:
    void FormShow() override;

private:
    void buildControls();
    void buildGrid();
    void updateState();
    void updateStructureButtons();
    void markGridDirty();
    void refreshGrid();
    void expandFirstNode();
    void bindPersonBox(bool toQuery);
    void attachPersonRestriction();
    // The person a new assessment or link gets: the host table when hosted or restricted to a
    // person, else the person list; none without a current row.
    CDbTable *newLinkPerson() const;
    int personIdOf(const CDbTable *persons) const;
    void linkSpouses(int personId);
    bool personLinkedElsewhere(int personId) const;
    // The calculation cursor set by OnBeforeCalc and not yet taken back.
    void resetCalcCursor();
    // The name of a person of the person list (VxPersonConcatedName); empty for another.
    QString personName(int personId);
    void guarded(QToolButton *button, void (TFrmVxPersEstVeranlagung::*handler)());

    VxEStVeranlagung *m_assessment = nullptr;
    VxPersEStVeranlagung *m_links = nullptr;
    CDbTable *m_persons = nullptr;
    CDbTable *m_hostPersons = nullptr;
    CGroupedGrid *m_grid = nullptr;
    CGroupedGridView *m_view = nullptr;
    QWidget *m_personPanel = nullptr;
    bool m_partner = false;
    bool m_restrictedToPerson = false;
    bool m_gridDirty = true;
    bool m_refreshQueued = false;
    bool m_calcCursor = false;
    bool m_expandPending = false;
    bool m_linksQuiet = false;         // the links' controls are off while the assessment scrolls
    QHash<int, QString> m_personNames; // of the person list, for the tree
    bool m_opened = false;             // the assessments were opened (by the form or by an opener)
    int m_linkPersonOverride = 0;
};
