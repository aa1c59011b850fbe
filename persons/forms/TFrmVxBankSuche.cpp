/*
 * The bank search form: the VxBank table with all columns, five search-by-example edits and a
 * seven-column result grid. It also offers a modal picker that returns the chosen bank's id and
 * bank code. Show-all only changes the table statement's conditions, which the next search reads.
 */
#include "persons/forms/TFrmVxBankSuche.h"

#include "CDbGrid.h"
#include "persons/PersonsSchema.h"
#include "sql/CStmt.h"

using namespace PersonsSchema;

TFrmVxBankSuche::TFrmVxBankSuche(QWidget *owner)
    : TFrmVxSuchenBase(owner, QStringLiteral("FrmVxBankSuche"), QStringLiteral("Bank suchen"),
                       QStringLiteral(" Übersicht / Suchergebnis"))
{
    resize(640, 460);
    m_bank = CDbTable::CreateForTable(PersonsSchema::BankTable, true, true);
    m_bank->SelectAllColumns();
    m_bank->LoadFieldDefs();
    SetSearchTable(m_bank.get());

    // Each edit is bound to the bank column it searches in.
    AddSearchEdit("txtBLZ", QStringLiteral("BLZ:"), BankBLZ);
    AddSearchEdit("txtBankname", QStringLiteral("Bankname:"), BankBez);
    AddSearchEdit("txtPLZ", QStringLiteral("PLZ:"), BankPLZ);
    AddSearchEdit("txtOrt", QStringLiteral("Ort:"), BankOrt);
    AddSearchEdit("txtStrPostfach", QStringLiteral("Strasse/Postfach:"), BankStrPostfach);

    grdUebersicht->ClearColumns();
    grdUebersicht->AddColumn(BankBLZ, QStringLiteral("BLZ"));
    grdUebersicht->AddColumn(BankBez, QStringLiteral("Bankname"));
    grdUebersicht->AddColumn(BankStrPostfach, QStringLiteral("Strasse/Postfach"));
    grdUebersicht->AddColumn(BankPLZ, QStringLiteral("PLZ"));
    grdUebersicht->AddColumn(BankOrt, QStringLiteral("Ort"));
    grdUebersicht->AddColumn(BankTel, QStringLiteral("Telefon"));
    grdUebersicht->AddColumn(BankFax, QStringLiteral("Fax"));
    FinishLayout();
}

TFrmVxBankSuche::~TFrmVxBankSuche()
{
    // The search source lets go of the table before m_bank, a member, is destroyed with the form.
    srcSuche->SetDataSet(nullptr);
}

void TFrmVxBankSuche::SetShowAllBanks(bool showAll)
{
    // Nothing happens when the value is unchanged. Since m_showAll starts true,
    // SetShowAllBanks(true) on a new form leaves the statement as it was created.
    if (m_showAll == showAll || !m_bank)
        return;
    m_showAll = showAll;
    CStmt &stmt = *m_bank->Stmt();
    if (showAll) {
        stmt.ClearConditions(true);
    } else {
        // Without show-all the statement gets "BLZ IS NOT NULL", joined by AND to any conditions
        // already there. With show-all, the conditions are cleared instead.
        if (stmt.HasConditions())
            stmt.AddCondition(QString(), QString(), QString(), StmtCondKind::And, true);
        stmt.AddCondition(BankBLZ, QString(), QString(), StmtCondKind::IsNotNull, true);
    }
}

std::optional<VxBankChoice> TFrmVxBankSuche::PickBank(bool showAllBanks)
{
    std::unique_ptr<TFrmVxBankSuche> picker(new TFrmVxBankSuche(nullptr));
    picker->SetShowAllBanks(showAllBanks);
    picker->PrepareAsPicker();
    const int result = picker->ExecutePicker();
    std::optional<VxBankChoice> chosen;
    // A cancelled picker, or one accepted with no current row, gives an empty optional. The form
    // is destroyed on return through the unique_ptr.
    if (result == Accepted && picker->HasCurrentRow())
        chosen = VxBankChoice{int(picker->BankTable()->FieldByName(BankId).AsInteger()),
                              picker->BankTable()->FieldByName(BankBLZ).AsString()};
    return chosen;
}
