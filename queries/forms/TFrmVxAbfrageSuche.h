#pragma once

#include "TFrmModalDialog.h"

#include <memory>
#include <vector>

class CDataSource;
class CDbTable;
class QLabel;
class VxAbfrageRsltCond;
class VxAbfrageRsltMgr;

// "Bedingungen": asks the operators and values of a saved query's comparisons before it runs.
// One row per comparison and per link of the result manager's condition tree, in tree order,
// the rows of a bracket group indented by 5 pixels more; a comparison row has its operator
// (codes 1 to 9: "=" ... "NOT NULL") and its value, typed or picked from the attribute's value
// lookup, bound to the search table's "Op_" + n and "Fld_" + n. "Übernehmen" posts the search
// table's row, anything else cancels it; the result manager reads it when running.
class TFrmVxAbfrageSuche : public TFrmModalDialog
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 532;
    static constexpr int RowHeight = 26;

    TFrmVxAbfrageSuche(QWidget *owner, VxAbfrageRsltMgr *result);
    ~TFrmVxAbfrageSuche() override;

    // 60 + 26 per comparison and link row.
    int ClientHeight() const { return 60 + RowHeight * m_rows; }
    int RowCount() const { return m_rows; }
    CDbTable *OperatorTable() const { return m_operators; }
    // The panel holding the rows at their places.
    QWidget *RowPanel() const { return m_panel; }
    // The lookup list of a comparison ("src_" + n), none without lookup.
    CDataSource *LookupSource(int number) const;

    // After the wait: the search table's row is posted with "Übernehmen" (Accepted) and
    // cancelled with any other result.
    void Finish(int result);

private:
    void addRows(const VxAbfrageRsltCond &node, int indent, int &top);
    void addComparison(const VxAbfrageRsltCond &node, int top);

    VxAbfrageRsltMgr *m_result;
    CDbTable *m_operators = nullptr;
    CDataSource *m_searchSource = nullptr;
    CDataSource *m_operatorSource = nullptr;
    QWidget *m_panel = nullptr;
    std::vector<std::unique_ptr<CDbTable>> m_lookups;
    int m_rows = 0;
};
