/*
 * Builds the chooser's list of choices as a table with a hidden integer Type and a visible Desc
 * text column, which AddChoice fills one row at a time.
 */
#include "queries/forms/TFrmVxAbfrageDefAuswahl.h"

#include "table/CDbTable.h"

TFrmVxAbfrageDefAuswahl::TFrmVxAbfrageDefAuswahl(QWidget *parent) : TFrmVxParamAuswahl(parent)
{
    setObjectName(QStringLiteral("FrmVxAbfrageDefAuswahl"));
    setFixedSize(270, 180);
}

std::unique_ptr<CDbTable> TFrmVxAbfrageDefAuswahl::NewChoiceList()
{
    auto list = std::make_unique<CDbTable>();
    list->AddColumn(TypeColumn, CFieldType::Integer);
    list->AddColumn(DescColumn, CFieldType::Text, 50);
    list->CreateDataSetFromColumns();
    list->FieldByName(TypeColumn).SetVisible(false);
    list->FieldByName(DescColumn).SetDisplayLabel(QStringLiteral("Bezeichnung"));
    return list;
}

void TFrmVxAbfrageDefAuswahl::AddChoice(CDbTable &list, int type, const QString &text)
{
    // Values go in by position, so the type must come first to match the column order that
    // NewChoiceList creates.
    list.AppendRawRow({type, text});
}
