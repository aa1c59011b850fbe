#pragma once

#include "evaluations/forms/TFrmVxPersAuswFrame.h"

class QLineEdit;
class VxPersLQ;

// "Liquidität": the income and expenses of one calendar year of a person and, on request, of
// partners, children and persons of further relation types: a row per person with the year's
// total ("Gesamt"), below it the person's liquidity rows grouped by income/expense kind, in the
// display currency. Prints the grid (with the year), exports it to a spreadsheet.
class TFrmVxPersLiquiditaet : public TFrmVxPersAuswFrame
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersLiquiditaet");
    static inline const QString Caption = QStringLiteral("Liquidität");
    static inline const QString AmountColumn = QStringLiteral("VxPersonLQAmount");
    static inline const QString NoYearText =
        QStringLiteral("Bitte geben Sie das Jahr ein, für das die Liquidität ermittelt wird.");

    explicit TFrmVxPersLiquiditaet(QWidget *owner = nullptr);
    ~TFrmVxPersLiquiditaet() override;

    VxPersLQ *Liquidity() const { return m_liquidity; }
    QLineEdit *txtJahr = nullptr;

    // Whether a typed character reaches the year box: digits and backspace only.
    static bool txtJahrKeyPress(QChar key);
    void Recalculate() { RunEvaluation(); }

    // Without a year the button says what is missing instead of doing nothing.
    void cmdRefreshClick() override;
    void GetPrintXml(QString &xml) override;
    void InitQuery(CDbTable &table) override;
    void CancelQuery(CDbTable &table) override;

protected:
    void EvaluatePerson(int personId, bool first) override;
    void ForgetPerson() override;
    bool CanRun() const override;
    QVariantList EvaluationSort() const override;
    void PrepareRun() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int Year() const;

    VxPersLQ *m_liquidity = nullptr;
    int m_savedYear = 0;
};
