#pragma once

#include "evaluations/forms/TFrmVxPersAuswTenYears.h"

class VxPersVermPrognose;

// "Vermögensvorschau": the ten-year asset forecast of a person and the related persons: a row
// per person with the yearly totals, below it a row per asset grouped by asset-type group and
// asset type. "Anlage anzeigen" opens the asset of the row.
class TFrmVxPersVermPrognose : public TFrmVxPersAuswTenYears
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersVermPrognose");
    static inline const QString Caption = QStringLiteral("Vermögensvorschau");

    explicit TFrmVxPersVermPrognose(QWidget *owner = nullptr);
    ~TFrmVxPersVermPrognose() override;

    VxPersVermPrognose *Forecast() const { return m_forecast; }
    QPushButton *cmdShowInv = nullptr;

    void RunForecast() { RunEvaluation(); }
    int FirstYear() const override;

    void grdVermProgBeforeFocusNode(const CGridNode *node);
    void cmdShowInvClick();

protected:
    void EvaluatePerson(int personId, bool first) override;
    void ForgetPerson() override;
    QVariantList EvaluationSort() const override;

private:
    VxPersVermPrognose *m_forecast = nullptr;
};
