#pragma once

#include "evaluations/forms/TFrmVxPersAuswBasis.h"
#include "evaluations/forms/VxFolderGeneration.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class CDataSource;
class CDbGrid;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QLineEdit;
class QPushButton;
class VxPerson;

// "Auswertungsmappe generieren": generates an evaluation folder for a customer. The user picks
// the person, the related persons to include, the folder, the display currency and the target
// file, and may adjust the parameters of the folder's evaluations per person and page before
// the run (VxFolderGeneration) writes the PDF.
//
// The person table, its lookup list and link, the currency box and the related persons are
// those of the evaluation frame (TFrmVxPersAuswFrame's shared pieces). The form is no
// evaluation itself: it overrides neither Prepare nor ExportGraphics.
//
// Parameter rows: one per person, evaluation page and parameter of the page's kind, with the
// default the kind's form gives. The forms asked for defaults are kept in a cache by class name
// until the rows are rebuilt or the form closes; the forms that print during a run are
// separate, short-lived instances.
class TFrmVxPersAuswMappeGen : public TFrmVxPersAuswBasis
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersAuswMappeGen");
    static inline const QString Caption = QStringLiteral("Auswertungsmappe generieren");
    static inline const QString InvalidValueText =
        QStringLiteral("Der eingegebene Wert ist ungültig!");

    // The columns of the page-parameter table.
    static inline const QString PrmKey = QStringLiteral("VxPersAuswGenPrmKey");
    static inline const QString PrmPerson = QStringLiteral("VxPersAuswGenPrmPerson");
    static inline const QString PrmPersId = QStringLiteral("VxPersAuswGenPrmPersId");
    static inline const QString PrmSeite = QStringLiteral("VxPersAuswGenPrmSeite");
    static inline const QString PrmSeiteNr = QStringLiteral("VxPersAuswGenPrmSeiteNr");
    static inline const QString PrmSeiteTyp = QStringLiteral("VxPersAuswGenPrmSeiteTyp");
    static inline const QString PrmSeiteWert = QStringLiteral("VxPersAuswGenPrmSeiteWert");
    static inline const QString PrmId = QStringLiteral("VxPersAuswGenPrmId");
    static inline const QString PrmBez = QStringLiteral("VxPersAuswGenPrmBez");
    static inline const QString PrmWert = QStringLiteral("VxPersAuswGenPrmWert");
    static inline const QString PrmTyp = QStringLiteral("VxPersAuswGenPrmTyp");
    static inline const QString PrmAuswahl = QStringLiteral("VxPersAuswGenPrmAuswahl");

    explicit TFrmVxPersAuswMappeGen(QWidget *owner = nullptr);
    ~TFrmVxPersAuswMappeGen() override;

    VxPerson *Persons() const { return m_persons; }
    CDbTable *Currencies() const { return m_currencies; }
    CDbTable *Folders() const { return m_folders; }
    CDbTable *Pages() const { return m_pages; }
    CClientDataSet *Parameters() const { return m_params; }
    int CachedForms() const { return int(m_formCache.size()); }

    QComboBox *cboPerson = nullptr;
    QComboBox *cboWhrg = nullptr;
    QComboBox *cboMappe = nullptr;
    QPushButton *cmdShowMappeDef = nullptr;
    QLineEdit *txtDateiName = nullptr;
    QPushButton *cmdDateiAuswahl = nullptr;
    QFileDialog *dlgDateiSuche = nullptr;
    QCheckBox *chkMate = nullptr;
    QCheckBox *chkChilds = nullptr;
    QPushButton *cmdOthersChoose = nullptr;
    CDbGrid *grdVxPersAuswMappeGen = nullptr;
    QPushButton *cmdUebernehmen = nullptr;

    // --- what hosts call ---
    CDbTable *GetPersonTable() override;

    // --- own operations ---
    void CreateParameterTable();
    void FillParameters();
    int GetMinPageNumber();
    int GetMaxPageNumber();
    void UpdateControls();
    // The person, then (each once) partners, children and persons of the further relation
    // types; Null without person.
    Variant GetRelatedPersons();
    void GetParameterDefaultFor(int kindId, int personId, Variant &value, int parameterId);
    void ClearFormCache();
    // Lets the user pick one of the choices (an array or a single value) as the current row's
    // value; nothing for Null.
    void ChooseValue(const Variant &choices);
    // The outermost parent of the form (the form itself when it is not embedded).
    QWidget *GetTopParent();

    // The name chosen in the file dialog: ".pdf" appended unless it ends with ".pdf" in any
    // letter case.
    static QString FolderFileName(const QString &chosen);

    // --- handlers ---
    void cboWhrgChange(int index);
    void cboMappeChange(int index);
    void cmdOthersChooseClick();
    void cmdDateiAuswahlClick();
    void cmdShowMappeDefClick();
    void grdVxPersAuswMappeGenPrmWertEditButtonClick();
    // The generation (VxFolderGeneration) with the form's persons, folder and parameters.
    void cmdUebernehmenClick();

    // What the run does through others; tests replace parts.
    VxFolderRunSeams &RunSeams() { return m_runSeams; }
    // The value picker; tests replace it. Gets the values, answers the chosen one or none.
    using ValuePicker = std::function<std::optional<QString>(const QStringList &values)>;
    void SetValuePicker(ValuePicker picker) { m_valuePicker = std::move(picker); }

    // --- overrides of the form ---
    void AfterOpen(CClientDataSet &dataSet) override;
    void AfterScroll(CClientDataSet &dataSet) override;
    void BeforeOpen(CClientDataSet &dataSet) override;
    void ChildFormClosed(TFrmBase *child, int reason) override;

private:
    std::pair<int, int> pageNumberRange() const;
    // The rows of FillParameters, before the grid shows them.
    void FillParameterRows();
    void FillPersonBox();
    void FillFolderBox();
    void ReloadPages();
    void ReloadFolders();
    bool PersonsUsable() const;
    // GetParameterDefaultFor with the kind's class name at hand.
    void ParameterDefault(const QString &className, int personId, Variant &value, int parameterId);
    void CheckParameterValue(CField &field);
    VxFolderRunInput CollectRunInput();
    std::optional<QString> PickValue(const QStringList &values);

    VxPerson *m_persons = nullptr;
    VxPerson *m_lookup = nullptr;
    CDbTable *m_currencies = nullptr;
    CDbTable *m_folders = nullptr;
    CDbTable *m_pages = nullptr;
    CClientDataSet *m_params = nullptr;
    CDataSource *srcPerson = nullptr;
    CDataSource *srcMappe = nullptr;
    CDataSource *srcPersAuswGenPrm = nullptr;
    QHash<QString, TFrmVxPersAuswBasis *> m_formCache;
    bool m_ratesFromForecast = false;
    bool m_quiet = false;
    bool m_destroying = false;
    Variant m_relationTypes;
    QPointer<TFrmBase> m_definitionForm;
    VxFolderRunSeams m_runSeams;
    ValuePicker m_valuePicker;
};
