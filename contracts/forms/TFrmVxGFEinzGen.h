#pragma once

#include "TFrmBase.h"

#include <memory>

class CDbEdit;
class CDbLookupComboBox;
class CDbTable;
class QPushButton;

// "Einzahlungsraten generieren": asks for the instalments of a fund's payment plan in a one-row
// in-memory table that its caller hands over (SetPaymentTable): first date, interval, number of
// instalments and the percentage of each. The caller shows it with Execute over the disabled
// main window until "Übernehmen" (1) or "Abbruch" (2); the close box counts as "Abbruch" and
// leaves freeing the dialog to the caller.
class TFrmVxGFEinzGen : public TFrmBase
{
    Q_OBJECT
public:
    enum Result : int { None = 0, Accepted = 1, Cancelled = 2 };

    // The columns of the table the dialog edits.
    static inline const QString DatumAb = QStringLiteral("DatumAb");
    static inline const QString Intervall = QStringLiteral("Intervall");
    static inline const QString Wert = QStringLiteral("Wert");
    static inline const QString AnzRaten = QStringLiteral("AnzRaten");

    explicit TFrmVxGFEinzGen(QWidget *owner = nullptr);
    ~TFrmVxGFEinzGen() override;

    // An in-memory table with the dialog's columns, created and not yet holding a row.
    static std::unique_ptr<CDbTable> CreatePaymentTable();

    void SetPaymentTable(CDbTable *table);
    CDbTable *IntervalTable() const { return m_intervals; }
    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int result);
    // Shows the dialog over the disabled main window until the result is 1 or 2 and gives it;
    // the main window is enabled and in front again whatever ends the wait.
    int Execute();

    CDataSource *srcIntervall = nullptr;
    CDataSource *srcEinzahlungen = nullptr;
    CDbEdit *txtDatumAb = nullptr;
    CDbLookupComboBox *cboIntervall = nullptr;
    CDbEdit *txtAnzRaten = nullptr;
    CDbEdit *txtWert = nullptr;
    QPushButton *cmdUebernehmen = nullptr;
    QPushButton *cmdAbbruch = nullptr;

signals:
    void modalResultChanged(int result);

protected:
    void FormClose(QCloseEvent *event) override;

private:
    CDbTable *m_intervals = nullptr;
    int m_modalResult = None;
};
