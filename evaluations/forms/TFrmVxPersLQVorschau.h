#pragma once

#include "evaluations/forms/TFrmVxPersAuswTenYears.h"

class VxPersLQVorschau;

// "Liquiditätsvorschau": per person the yearly balance of income and expenses of the next ten
// calendar years and, below each person, a row per income/expense group, grouped by kind.
class TFrmVxPersLQVorschau : public TFrmVxPersAuswTenYears
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersLQVorschau");
    static inline const QString Caption = QStringLiteral("Liquiditätsvorschau");

    explicit TFrmVxPersLQVorschau(QWidget *owner = nullptr);
    ~TFrmVxPersLQVorschau() override;

    VxPersLQVorschau *Preview() const { return m_preview; }
    void RunPreview() { RunEvaluation(); }
    int FirstYear() const override;

protected:
    void EvaluatePerson(int personId, bool first) override;
    void ForgetPerson() override;
    QVariantList EvaluationSort() const override;

private:
    VxPersLQVorschau *m_preview = nullptr;
};
