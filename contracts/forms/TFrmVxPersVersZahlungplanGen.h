#pragma once

#include "TFrmModalDialog.h"

class CDbCheckBox;
class CDbEdit;
class CDbLookupComboBox;
class CDbTable;

// "Auszahlungsplan generieren": asks for the values of a payout plan in a one-row in-memory
// table that its caller hands over (SetPayoutTable): first and last date, interval, amount,
// taxable amount and the half-income flag. The caller shows it with Execute over the disabled
// main window until "Übernehmen" (1) or "Abbruch" (2); the close box counts as "Abbruch" and
// leaves freeing the dialog to the caller.
class TFrmVxPersVersZahlungplanGen : public TFrmModalDialog
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersVersZahlungplanGen");
    // The columns of the table the dialog edits.
    static inline const QString DatumVon = QStringLiteral("DatumVon");
    static inline const QString DatumBis = QStringLiteral("DatumBis");
    static inline const QString Intervall = QStringLiteral("Intervall");
    static inline const QString Betrag = QStringLiteral("Betrag");
    static inline const QString Steuerbetrag = QStringLiteral("Steuerbetrag");
    static inline const QString Halbeinkuenfte = QStringLiteral("Halbeinkuenfte");

    explicit TFrmVxPersVersZahlungplanGen(QWidget *owner = nullptr);
    ~TFrmVxPersVersZahlungplanGen() override;

    // An in-memory table with the dialog's columns, created and not yet holding a row.
    static std::unique_ptr<CDbTable> CreatePayoutTable();

    void SetPayoutTable(CDbTable *table);
    CDbTable *IntervalTable() const { return m_intervals; }

    CDataSource *srcIntervall = nullptr;
    CDataSource *srcPersVersZahlungsplan = nullptr;
    CDbEdit *txtDatumVon = nullptr;
    CDbEdit *txtDatumBis = nullptr;
    CDbLookupComboBox *cboIntervall = nullptr;
    CDbEdit *txtBetrag = nullptr;
    CDbEdit *txtSteuerbetrag = nullptr;
    CDbCheckBox *chkHalbeinkuenfte = nullptr;

protected:
    QWidget *FirstControl() const override;

private:
    CDbTable *m_intervals = nullptr;
};
