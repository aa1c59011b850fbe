#pragma once

#include "evaluations/forms/TFrmVxPersAuswBasis.h"

#include <QHash>

#include <optional>

class CDbEdit;
class QCheckBox;
class QComboBox;
class QPushButton;
class VxPerson;
class VxPersRentenberechnung;
struct RPersRenteZhlg;

// "Rentenlücke berechnen": the pension gap of a customer worked out step by step in the one row
// of the calculation (VxPersRentenberechnung), whose fields the edits show: the income at
// retirement, the current assets and the assets at retirement, and the gap or surplus with the
// monthly saving that closes a gap. Each step button runs one step with the options of the
// three check boxes; the two "..." buttons show the payment plans of the savings and the payout
// phase. The person table (search and browse only) chooses the customer: another customer
// drops what was typed and loads the customer's defaults. As a page of an evaluation folder the
// parameters 1 to 8 fill the row before Prepare runs the gap.
class TFrmVxPersRentenluecke : public TFrmVxPersAuswBasis
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersRentenluecke");
    static inline const QString Caption = QStringLiteral("Rentenlücke berechnen");
    static inline const QString PrintCaption = QStringLiteral("Altersvorsorgeberechnung");

    // The options the steps are run with.
    struct Options
    {
        bool withAssets = false;
        bool useKindRates = false;
        bool excludePensions = false;
    };

    explicit TFrmVxPersRentenluecke(QWidget *owner = nullptr);
    ~TFrmVxPersRentenluecke() override;

    VxPerson *Persons() const { return m_persons; }
    VxPerson *LookupPersons() const { return m_lookup; }
    CDbTable *Currencies() const { return m_currencies; }
    VxPersRentenberechnung *Calculation() const { return m_calc; }
    // The field of a parameter id (1 to 8); empty for any other id.
    static QString ParameterField(int parameterId);
    // What the check boxes ask of the steps now.
    Options StepOptions() const;

    QComboBox *cboPerson = nullptr;
    CDbEdit *txtBeginn = nullptr;
    CDbEdit *txtEnde = nullptr;
    CDbEdit *txtEinkommenAkt = nullptr;
    CDbEdit *txtEinkommenStgrg = nullptr;
    CDbEdit *txtEinkommen = nullptr;
    CDbEdit *txtVermoegen = nullptr;
    CDbEdit *txtVerzinsung = nullptr;
    CDbEdit *txtVermoegenEintrittRente = nullptr;
    CDbEdit *txtRente = nullptr;
    CDbEdit *txtRenteStgrg = nullptr;
    CDbEdit *txtVerzinsungRente = nullptr;
    CDbEdit *txtLuecke = nullptr;
    CDbEdit *txtLueckeMtl = nullptr;
    CDbEdit *txtWhrgEinkommen = nullptr;
    CDbEdit *txtWhrgVermoegen = nullptr;
    QPushButton *cmdEinkommen = nullptr;
    QPushButton *cmdVermoegen = nullptr;
    QPushButton *cmdVermoegenEintritt = nullptr;
    QPushButton *cmdRenteLuecke = nullptr;
    QPushButton *cmdZahlungsplanVorher = nullptr;
    QPushButton *cmdZahlungsplanNachher = nullptr;
    QCheckBox *chkFinanzanlagen = nullptr;
    QCheckBox *chkZinsParameter = nullptr;
    QCheckBox *chkRentenAusschliessen = nullptr;

    // --- handlers ---
    void cmdEinkommenClick();
    void cmdVermoegenClick();
    void cmdVermoegenEintrittClick();
    void cmdRenteLueckeClick();
    // The rules between the check boxes and the rate edits.
    void chkFinanzanlagenClick();
    void chkZinsParameterClick();
    void cmdZahlungsplanVorherClick();
    void cmdZahlungsplanNachherClick();

    // --- what hosts call ---
    CDbTable *GetPersonTable() override;
    void SetParameter(int parameterId, const Variant &value) override;
    void GetParameterDefault(int personId, int parameterId, Variant &value) override;
    bool CanEvaluate() override;
    void Prepare(int personId, int currencyId, const RPersAuswRelations &relations) override;

    // --- overrides of the form ---
    void BeforeOpen(CClientDataSet &dataSet) override;
    void AfterOpen(CClientDataSet &dataSet) override;
    void AfterScroll(CClientDataSet &dataSet) override;
    void GetPrintXml(QString &xml) override;
    // The sheet of the calculation (.xlsx); nothing without person, row or currency.
    void Export(const QString &fileName) override;

private:
    // The calculation's fields by column, and the currency's code.
    struct Figures
    {
        QHash<QString, Variant> values;
        QString currency;
        Money Value(const QString &column) const;
        QDate Date(const QString &column) const;
    };

    // The step with the hour-glass, in the current currency.
    void RunStep(const std::function<void()> &step);
    Figures CurrentFigures() const;
    // What the print and the sheet show: the figures of the last completed gap, else the row.
    Figures PrintedFigures() const;
    void ShowPaymentPlan(const RPersRenteZhlg &phase, CDbTable *plan);
    void UpdateRateEdits();
    void FillPersonBox();
    bool Printable() const;

    VxPerson *m_persons = nullptr;
    VxPerson *m_lookup = nullptr;
    CDbTable *m_currencies = nullptr;
    VxPersRentenberechnung *m_calc = nullptr;
    // The rates of the two phases as the user typed them (or a folder set them), kept aside
    // while the rates come from the forecast parameters: the steps then write the rates they
    // used into the fields, and unticking puts these back.
    struct TypedRates
    {
        Variant savings = Var::null();
        Variant payout = Var::null();
    };
    std::optional<TypedRates> m_typedRates;
    // Off while Prepare reopens the person table: what was set for the folder page stays.
    bool m_cancelOnPersonChange = true;
    // The figures the last completed gap of the shown person worked with and left. A step run
    // afterwards (the current assets once more) changes the row, and the print showed its new
    // figure beside a gap worked out without it; the print keeps to the calculation.
    std::optional<Figures> m_calculated;
};
