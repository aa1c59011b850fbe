#pragma once

#include "evaluations/forms/TFrmVxPersAuswFrame.h"

#include <memory>

class QDomElement;
class VxPersSA;

// "Selbstauskunft": the self-disclosure of a person and the related persons: per person the
// income and expenses of the current year and the assets and contracts that count today, in a
// display currency. The print starts each person with a block of personal data. It evaluates
// only through its own controls (no Prepare for evaluation folders).
class TFrmVxPersSA : public TFrmVxPersAuswFrame
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersSA");
    static inline const QString Caption = QStringLiteral("Selbstauskunft");

    explicit TFrmVxPersSA(QWidget *owner = nullptr);
    ~TFrmVxPersSA() override;

    VxPersSA *Data() const { return m_data.get(); }
    QPushButton *cmdShowInv = nullptr;

    void grdPersSABeforeFocusNode(const CGridNode *node);
    void cmdShowInvClick();
    void cmdRefreshClick() override;
    // The frame's Prepare is not used: the form evaluates only through its controls.
    void Prepare(int personId, int currencyId, const RPersAuswRelations &relations) override;
    void GetPrintXml(QString &xml) override;

protected:
    void EvaluatePerson(int personId, bool first) override;
    void ForgetPerson() override;
    QVariantList EvaluationSort() const override;
    void LoadGrid() override;

private:
    void WritePrintNodes(const CGridNode &node, const QString &prefix,
                         const QDomElement &parent) const;
    // The PERSON element with the personal data; null when there is no such person.
    QDomElement WritePersonBlock(const CGridNode &node, const QDomElement &parent) const;

    std::unique_ptr<VxPersSA> m_data;
    int m_lqLevel = -1;
    int m_assetLevel = -1;
};
