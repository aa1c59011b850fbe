#pragma once

#include "TFrmModalDialog.h"

class CDataSource;
class CDbGrid;
class CDbTable;
class QLineEdit;
struct RPersRenteZhlg;

// "Rentenberechnung - Zahlungsplan": one phase of the pension gap, its six figures above and its
// payment plan below, read only. The pension-gap form creates it, shows it with Execute and
// frees it; it has no buttons, so the close box ends it (as "Abbruch").
class TFrmVxPersRentenlueckeZahlungsplan : public TFrmModalDialog
{
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("Rentenberechnung - Zahlungsplan ");

    explicit TFrmVxPersRentenlueckeZahlungsplan(QWidget *owner = nullptr);
    ~TFrmVxPersRentenlueckeZahlungsplan() override;

    // Shows the phase's summary and its plan, from the plan's first row. The plan stays the
    // caller's.
    void SetData(const RPersRenteZhlg &phase, CDbTable *plan);

    // Money rounded to cents and rates to four places, halves to the even neighbour, in German
    // notation ("1.234,56", "2,5000").
    static QString MoneyText(double value);
    static QString RateText(double value);

    QLineEdit *txtDatumVon = nullptr;
    QLineEdit *txtDatumBis = nullptr;
    QLineEdit *txtKapitalEinsatz = nullptr;
    QLineEdit *txtZinssatz = nullptr;
    QLineEdit *txtZinsen = nullptr;
    QLineEdit *txtKapitalNeu = nullptr;
    CDbGrid *grdZahlungsplan = nullptr;

private:
    CDataSource *m_planSource = nullptr;
};
