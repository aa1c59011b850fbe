#pragma once

#include "TFrmModalDialog.h"

#include <memory>

class CDbEdit;
class CDbLookupComboBox;
class CDbTable;

// "Einzahlungsraten generieren": asks for the instalments of a fund's payment plan in a one-row
// in-memory table that its caller hands over (SetPaymentTable): first date, interval, number of
// instalments and the percentage of each. The caller shows it with Execute over the disabled
// main window until "Übernehmen" (1) or "Abbruch" (2); the close box counts as "Abbruch" and
// leaves freeing the dialog to the caller.
class TFrmVxGFEinzGen : public TFrmModalDialog
{
    Q_OBJECT
public:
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

    CDataSource *srcIntervall = nullptr;
    CDataSource *srcEinzahlungen = nullptr;
    CDbEdit *txtDatumAb = nullptr;
    CDbLookupComboBox *cboIntervall = nullptr;
    CDbEdit *txtAnzRaten = nullptr;
    CDbEdit *txtWert = nullptr;

protected:
    QWidget *FirstControl() const override;

private:
    CDbTable *m_intervals = nullptr;
};
