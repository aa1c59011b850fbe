#pragma once

#include "evaluations/forms/TFrmVxPersAuswFrame.h"

class QDomElement;
class VxPersVerm;

// "Vermögen": the asset composition of a person and the related persons: every asset and
// contract that counts as an asset with its current value in the display currency and its share
// of the total, in one list grouped by one column at most (the risk class to start with). The
// grouping decides the sort, the print's groups and the chart of the shares per group.
class TFrmVxPersVermoegen : public TFrmVxPersAuswFrame
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxPersVermoegen");
    static inline const QString Caption = QStringLiteral("Vermögen");
    static inline const QString ChartName = QStringLiteral("Vermoegensstruktur");
    // Why a second grouping column is refused (%1 the grouped column's caption).
    static inline const QString OneGroupingText = QStringLiteral(
        "Die Vermögensaufstellung wird nach einer Spalte gruppiert, zurzeit nach „%1“. Heben Sie "
        "diese Gruppierung zuerst auf, um nach einer anderen Spalte zu gruppieren.");
    // The parameter of an evaluation folder naming the grouping column by its caption.
    static constexpr int GroupingParameter = 9;

    explicit TFrmVxPersVermoegen(QWidget *owner = nullptr);
    ~TFrmVxPersVermoegen() override;

    // The values of the grouping parameter an evaluation folder may choose.
    static Variant ParameterChoices();

    VxPersVerm *Composition() const { return m_composition; }
    QPushButton *cmdShowGraph = nullptr;
    QPushButton *cmdShowInv = nullptr;

    // The grid column of the field.
    int ColumnOf(const QString &fieldName) const;
    // The one grouping column; -1 without grouping.
    int GroupingColumn() const;

    void grdVxPersVermoegenChangeNode(const CGridNode *node);
    // Whether the grid may be grouped by a further column: only while it has none.
    // Allows a grouping column only while none is grouped; a refusal tells the user why.
    bool grdVxPersVermoegenAddGroupColumn(int column);
    void cmdShowInvClick();
    void cmdShowGraphClick();
    void cmdRefreshClick() override;

    void SetParameter(int parameterId, const Variant &value) override;
    void ExportGraphics(const QString &baseName, Variant &files) override;
    void GetPrintXml(QString &xml) override;

    // The chart of the shares per group: shown, or with exportOnly only written to
    // base + ".jpg". Nothing without grouping column.
    void RunExcel(bool exportOnly, const QString &baseName);
    void FillWorksheet(VxChartWorkbook &book) const;
    void BuildChart(VxChartWorkbook &book, const QString &baseName) const;

protected:
    void EvaluatePerson(int personId, bool first) override;
    void ForgetPerson() override;
    QVariantList EvaluationSort() const override;
    void LoadGrid() override;

private:
    void WritePrintNode(const CGridNode *node, bool firstRow, const QDomElement &parent,
                        int total) const;

    VxPersVerm *m_composition = nullptr;
};
