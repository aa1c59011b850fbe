#pragma once

#include "Money.h"
#include "evaluations/forms/TFrmVxPersAuswFrame.h"

#include <QHash>
#include <QPair>

#include <memory>
#include <vector>

class CStmt;
class QDomElement;
class VxDisplayCurrency;
class VxPersAbsicherung;

// "Absicherung": the cover of insured risks of a person and the related persons. Per person
// the loan balance and the recurring yearly income and expenses, below it every insured risk
// the persons' contracts cover with the total cover in money and in percent, and below each
// risk the single contracts' cover rows. A contract counts for its beneficiary when it has
// one, else for its holder. The chart workbook "Absicherung" sets the loan balance and the
// expenses against the covers of death, disability and accident in four charts.
class TFrmVxPersAbsicherung : public TFrmVxPersAuswFrame
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersAbsicherung");
    static inline const QString Caption = QStringLiteral("Absicherung");
    static inline const QString ChartName = QStringLiteral("Absicherung");
    static inline const QString ContractFormClass = QStringLiteral("TFrmVxPersVersicherung");

    // The calculated columns of the grid person table and of the risk totals.
    static inline const QString KreditStand = QStringLiteral("VxPersKreditStand");
    static inline const QString EinnahmenLfd = QStringLiteral("VxPersEinnahmenLfd");
    static inline const QString AusgabenLfd = QStringLiteral("VxPersAusgabenLfd");
    static inline const QString RisikoGes = QStringLiteral("VxVersRisikoGes");
    static inline const QString RisikoGesPrz = QStringLiteral("VxVersRisikoGesPrz");
    // The person a risk row of the totals belongs to, its interval's name, and the contract
    // its rows are restricted by.
    static inline const QString RisikoPersId = QStringLiteral("VxVersRisikoPersId");
    static inline const QString RisikoIntervallBez = QStringLiteral("VxVersRiskoIntervallBez");
    static inline const QString RisikoPersVersId = QStringLiteral("VxVersRisikoPersVersId");
    // The alias of the contracts in the risk totals' statement.
    static inline const QString ContractAlias = QStringLiteral("VxPersVersicherung");

    explicit TFrmVxPersAbsicherung(QWidget *owner = nullptr);
    ~TFrmVxPersAbsicherung() override;

    VxPersAbsicherung *Cover() const { return m_cover; }
    CDbTable *RiskTotals() const { return m_riskTotals; }
    // The contracts the last run restricted the risk totals to; 0 first.
    const QVariantList &ContractList() const { return m_contracts; }
    int PersonLevel() const { return m_personLevel; }
    int RiskLevel() const { return m_riskLevel; }
    int ContractLevel() const { return m_contractLevel; }

    QPushButton *cmdShowChart = nullptr;
    QPushButton *cmdShowInv = nullptr;

    // Per contract the person it counts for: its beneficiary, without one its holder.
    static std::unique_ptr<CStmt> BuildContractPersonStatement();
    // The risk totals' table: every insured risk of every person with a counting contract of a
    // kind linked to the risk and at least one risk row (field definitions only).
    static std::unique_ptr<CDbTable> CreateRiskTable();

    void grdPersAbsicherungBeforeFocusNode(const CGridNode *node);
    void cmdShowInvClick();
    void cmdShowChartClick();

    void ExportGraphics(const QString &baseName, Variant &files) override;
    void GetPrintXml(QString &xml) override;
    void CalcFields(CClientDataSet &dataSet) override;

    // The four charts: shown, or with exportOnly written to base + "1.jpg" .. "4.jpg".
    void RunExcel(bool exportOnly, const QString &baseName);
    // Row 3 on: per person the name, the loan balance and expenses with reversed sign, the
    // income, and the covers of risks 1, 2, 4 and 5 by their interval.
    void FillWorksheet(VxChartWorkbook &book) const;
    void BuildCharts(VxChartWorkbook &book, const QString &baseName) const;

protected:
    void EvaluatePerson(int personId, bool first) override;
    void ForgetPerson() override;
    void EvaluationFilled() override;
    QVariantList EvaluationSort() const override;
    void LoadGrid() override;

private:
    struct PersonValues
    {
        qint64 id = 0;
        Money loans;
        Money income;
        Money expenses;
    };

    // The person's loan balance and recurring income and expenses of this year, in the
    // display currency; computed once per run.
    const PersonValues &ValuesOf(qint64 personId);
    // The contracts that count for the persons, 0 first.
    static QVariantList CountingContracts(const QVariantList &persons);
    void ComputeRiskTotals();
    void WritePrintNodes(const CGridNode &node, const QDomElement &parent) const;
    QString GetLevelPrefix(int level) const;

    VxPersAbsicherung *m_cover = nullptr;
    CDbTable *m_riskTotals = nullptr;
    std::unique_ptr<VxPerson> m_valuePerson;
    std::unique_ptr<VxDisplayCurrency> m_valueCurrency;
    // Sorted by person id.
    std::vector<PersonValues> m_personValues;
    // Per person and risk: the sum of the amounts and of the percentages.
    QHash<QPair<qint64, qint64>, QPair<Money, Money>> m_riskSums;
    QVariantList m_contracts;
    int m_personLevel = -1;
    int m_riskLevel = -1;
    int m_contractLevel = -1;
};
