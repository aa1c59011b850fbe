#pragma once

#include "TFrmBase.h"
#include "queries/VxAbfrage.h"

#include <QPointer>

class CDbCheckBox;
class CDbEdit;
class CDbGrid;
class CDbLookupComboBox;
class CDbTable;
class VxObjAbfrageAttrDefs;
class VxObjAbfrageAttrs;
class VxObjAbfrageConds;

// "Abfrage definieren": edits one saved query of a query table that the caller lends it (the
// queries form): its data base, the embedding with its key attribute, the attributes with
// their items and the condition items, through the editing tables of the query's model.
//
// The whole edit is one cached transaction of the query row, which the attribute and the
// condition table join: it starts when the row goes into edit state; saving the row commits it
// and closes the form through its caller with reason 1, cancelling rolls it back (the model's
// lists return to what they were) and closes it with reason 0. Either way the editing tables
// are left without this form's lookup columns, as the caller expects them.
//
// Values are picked through the grids' edit buttons in "Wert auswählen"
// (TFrmVxAbfrageDefAuswahl), which opens at the clicked cell.
class TFrmVxAbfrageDef : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxAbfrageDef");
    // The grids' columns.
    enum AttributeColumn { ColAttrNr, ColAttrName, ColAttrDesc, ColAttrOnlyCond, ColAttrSummary };
    enum ItemColumn { ColDefGroup, ColDefValue };
    enum ConditionColumn { ColCondGroup, ColCondValue, ColCondSelect };

    explicit TFrmVxAbfrageDef(QWidget *owner = nullptr);
    ~TFrmVxAbfrageDef() override;

    // Connects the form to a query table; nothing when it is the one connected.
    void SetQuery(VxAbfrage *query);
    VxAbfrage *Query() const { return m_query.data(); }
    CDbTable *KeyAttributeList() const { return m_keyAttributes; }

    // The edit buttons: each puts the grid's current row into edit state (appending one to an
    // empty table) and runs the chooser of its column. Nothing while the grid is read-only.
    void ItemGroupButtonClick();
    void ItemValueButtonClick();
    void ConditionTypeButtonClick();
    void ConditionValueButtonClick();

    CDataSource *srcAbfrage = nullptr;
    CDataSource *srcViews = nullptr;
    CDataSource *srcKeyAttributes = nullptr;
    CDataSource *srcAttributes = nullptr;
    CDataSource *srcAttrDefs = nullptr;
    CDataSource *srcConditions = nullptr;
    CDbEdit *edtBezeichnung = nullptr;
    CDbLookupComboBox *cboDatenbasis = nullptr;
    CDbCheckBox *chkEinbetten = nullptr;
    CDbLookupComboBox *cboSchluessel = nullptr;
    CDbGrid *grdAttribute = nullptr;
    CDbGrid *grdAttrDefs = nullptr;
    CDbGrid *grdBedingungen = nullptr;

    void BeforeEdit(CClientDataSet &dataSet) override;
    void AfterEdit(CClientDataSet &dataSet) override;
    void AfterPost(CClientDataSet &dataSet) override;
    void AfterCancel(CClientDataSet &dataSet) override;
    void BeforePost(CClientDataSet &dataSet) override;
    void BeforeScroll(CClientDataSet &dataSet) override;
    void AfterScroll(CClientDataSet &dataSet) override;

protected:
    void FormClose(QCloseEvent *event) override;

private:
    VxObjAbfrageAttrs *attributeTable() const;
    VxObjAbfrageConds *conditionTable() const;
    VxObjAbfrageAttrDefs *itemTable() const;
    void fillKeyAttributes();
    void bindItemGrid();
    static void labelKindFields(CDbTable &table, const QString &group, const QString &kind,
                                int kindColumn, const CDbGrid *grid);
    void queryChanged();
    void updateGrids();
    void updateItemColumns();
    void updateConditionColumns();
    void deleteAllAttributes();
    void postPendingEdits();
    // After the query is stored: back to the calling form, when there is one.
    void finishStoredQuery();
    void restoreEditingTables();
    void closeThroughCaller(int reason);
    // Puts the table's current row into edit state, appending one to an empty table.
    static void editRow(CDbTable &table);
    // Shows the choices at the grid's current cell; the chosen row stays current in the list.
    bool runChooser(CDbGrid *grid, CDbTable &choices);

    QPointer<VxAbfrage> m_query;
    // Owned as children, freed after the controls that show them.
    CDbTable *m_views = nullptr;
    CDbTable *m_trueFalse = nullptr;
    CDbTable *m_keyAttributes = nullptr;
    int m_viewId = 0;
    int m_embedded = 0;
    bool m_connected = false; // the editing tables carry this form's lookup columns
    bool m_closing = false;
};
