#pragma once

#include "ErrorBoundary.h"
#include "TFrmBase.h"

#include <QStringList>

#include <memory>
#include <vector>

class CCaptionPanel;
class CDbGrid;
class CDbTable;
class CSideBar;
struct CSideBarItem;

// "Stammdaten": the one editor of the lookup tables. Every row of VxStammdatenConfig is an item
// of the side bar; choosing one builds a table object over the table its XML definition names
// (VxMasterDataDefinition), with its lookup columns and captions, in an editable grid that the
// main window's data tool bar drives. New rows take their key from the counter named after
// the table.
//
// The names in a definition are data: they pass the catalogue checks of CheckDataTableName
// before anything is built, so a definition cannot open the users, rights or definitions
// themselves. A definition that does not load says so, naming the definition, and leaves the
// grid empty.
class TFrmVxStammdatenConfig : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString LoadFailedText =
        QStringLiteral("Die Stammdatendefinition „%1“ kann nicht geladen werden: %2");

    explicit TFrmVxStammdatenConfig(QWidget *owner = nullptr);
    ~TFrmVxStammdatenConfig() override;

    CDbTable *DefinitionsTable() const { return m_definitions.get(); }
    // The table of the chosen definition; none while no definition is loaded.
    CDbTable *DataTable() const { return m_data.get(); }
    CDbTable *LookupTable(int index) const;
    int LookupTableCount() const { return int(m_lookups.size()); }
    const QString &KeyColumn() const { return m_keyColumn; }

    CSideBar *sbrSdConfig = nullptr;
    CCaptionPanel *pnlTabelle = nullptr;
    CDbGrid *grdUebersicht = nullptr;

    // Frees the table shown and builds the one the definition describes. Raises VxError (the
    // grid stays unbound) for a definition that does not load or names what it may not.
    void LoadDefinition(const QString &xml);
    void sbrSdConfigItemClick(const CSideBarItem &item);
    void grdUebersichtTitleClick(int column);

    void AfterOpen(CClientDataSet &dataSet) override;
    void BeforePost(CClientDataSet &dataSet) override;

private:
    void ChooseItem(const CSideBarItem &item, ErrorDisplay display);
    void ReleaseData();

    std::unique_ptr<CDbTable> m_definitions;
    // Declared before the data table, so that the data table, which refers to them, goes first.
    std::vector<std::unique_ptr<CDbTable>> m_lookups;
    std::unique_ptr<CDbTable> m_data;
    CDataSource *m_srcData = nullptr;
    QString m_keyColumn;
    QVariant m_shownItem; // data of the side-bar item whose table is shown
    // "grid field;caption" per captioned column, in the order of the definition.
    QStringList m_captions;
};
