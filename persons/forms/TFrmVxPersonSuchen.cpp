/*
 * Builds the person search: a person table aliased t1 with the standard address joined and sorted
 * by name and first name, and a list of active employees for the adviser combo box. The base
 * class's srcSuche data source carries the person table to the combo box, the search edits and the
 * result grid. The field definitions are loaded only once the statement is complete, and the form
 * is handed to the base class only after that. PickPerson runs a standalone instance as a modal
 * picker and reads the person id from its current row.
 */
#include "persons/forms/TFrmVxPersonSuchen.h"

#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "app/CAppManager.h"
#include "persons/PersonsSchema.h"
#include "persons/VxParam.h"
#include "persons/forms/PersonJoins.h"
#include "sql/CStmt.h"
#include "users/BsUser.h"

#include <QFormLayout>

using namespace PersonsSchema;

namespace {

const QString SearchUserConcatedName = QStringLiteral("BsUserConcatedName");

} // namespace

TFrmVxPersonSuchen::TFrmVxPersonSuchen(QWidget *owner)
    : TFrmVxSuchenBase(owner, QStringLiteral("FrmVxPersonSuchen"), QStringLiteral("Person suchen"),
                       QStringLiteral(" Übersicht"))
{
    // PrepareAsPicker fixes the dialog at its current size, so this size is also the picker's
    // fixed size.
    resize(560, 480);

    // The person table: every column but large objects, with the standard address.
    m_person = std::make_unique<CDbTable>();
    m_person->SetTableAlias(QStringLiteral("t1"));
    m_person->InitForTable(PersonsSchema::PersonTable, true, true);
    m_person->SelectAllColumns(false);
    CStmt &stmt = *m_person->Stmt();
    // The alias passed here must match the one set on the person table above.
    JoinStandardAddress(stmt, QStringLiteral("t1"), false);
    stmt.AddSort(PersonName);
    stmt.AddSort(PersonVorname);

    // The advisers: active employees.
    m_users = std::make_unique<BsUser>();
    CStmt &users = *m_users->Stmt();
    users.SetLiteral(QStringLiteral("Val_BsUserEmployee"), 1);
    users.SetLiteral(QStringLiteral("Val_BsUserActive"), 1);
    // The conditions name the literals set above as their values; the empty condition of kind And
    // joins the employee and active tests.
    users.AddCondition(QStringLiteral("BsUserEmployee"), QStringLiteral("="),
                       QStringLiteral("Val_BsUserEmployee"));
    users.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
    users.AddCondition(QStringLiteral("BsUserActive"), QStringLiteral("="),
                       QStringLiteral("Val_BsUserActive"));

    CAppCurrentUser *user = GetAppManager()->GetUser();
    // Without a current user the id is 0, which the test below rejects.
    const int userId = user ? user->UserId() : 0;
    // The restriction applies only to a logged-in employee with a positive id; a missing or
    // unreadable parameter value counts as false.
    if (user && userId > 0 && user->UserEmployee() != 0 &&
        ParamValueToBool(GetParamValue(QStringLiteral("PrmRestrictToUser"), userId))
            .value_or(false)) {
        users.SetLiteral(QStringLiteral("Val_BsUserId"), userId);
        // A third condition narrows the adviser list to this user, and the same id narrows the
        // person statement.
        users.AddCondition(QString(), QString(), QString(), StmtCondKind::And);
        users.AddCondition(QStringLiteral("BsUserId"), QStringLiteral("="),
                           QStringLiteral("Val_BsUserId"));
        RestrictPersonsToUser(stmt, userId);
    }
    // The user list is opened only after all its conditions, including the optional restriction,
    // are in place.
    m_users->Reopen();
    m_users->SortBy(SearchUserConcatedName);
    m_person->LoadFieldDefs();

    SetSearchTable(m_person.get());
    srcUser = new CDataSource(m_users.get(), this);
    srcUser->setObjectName(QStringLiteral("srcUser"));

    cboSachbearbeiter = new CDbLookupComboBox(this);
    cboSachbearbeiter->setObjectName(QStringLiteral("cboSachbearbeiter"));
    // The combo box edits the person's adviser column, takes its choices from srcUser keyed by
    // BsUserId, and clears to null on Delete.
    cboSachbearbeiter->SetDataSource(srcSuche);
    cboSachbearbeiter->SetDataField(PersonMitarbId);
    cboSachbearbeiter->SetListSource(srcUser);
    cboSachbearbeiter->SetKeyField(QStringLiteral("BsUserId"));
    cboSachbearbeiter->SetListField(SearchUserConcatedName);
    cboSachbearbeiter->SetNullValueKey(QKeySequence(Qt::Key_Delete));
    SearchFields()->addRow(QStringLiteral("Sachbearbeiter:"), cboSachbearbeiter);
    AddSearchEdit("txtName", QStringLiteral("Name:"), PersonName);
    AddSearchEdit("txtVorname", QStringLiteral("Vorname:"), PersonVorname);
    AddSearchEdit("txtKdNummer", QStringLiteral("Kundennummer:"), PersonKdNummer);
    AddSearchEdit("txtGeburtsdatum", QStringLiteral("Geburtsdatum:"), PersonGebTag);
    AddSearchEdit("txtStrasse", QStringLiteral("Strasse:"), PersAdrStrasse);
    AddSearchEdit("txtPLZ", QStringLiteral("PLZ:"), PersAdrPLZ);
    AddSearchEdit("txtOrt", QStringLiteral("Ort:"), PersAdrOrt);

    // The default grid columns are replaced by this fixed set and order.
    grdUebersicht->ClearColumns();
    grdUebersicht->AddColumn(PersonName, QStringLiteral("Name"));
    grdUebersicht->AddColumn(PersonVorname, QStringLiteral("Vorname"));
    grdUebersicht->AddColumn(PersonKdNummer, QStringLiteral("Kundennummer"));
    grdUebersicht->AddColumn(PersonGebTag, QStringLiteral("Geburtsdatum"));
    grdUebersicht->AddColumn(PersAdrPLZ, QStringLiteral("PLZ"));
    grdUebersicht->AddColumn(PersAdrOrt, QStringLiteral("Ort"));
    grdUebersicht->AddColumn(PersAdrStrasse, QStringLiteral("Strasse"));
    // FinishLayout builds the tab order and installs key filters over the controls that exist now,
    // so every control must be added before it.
    FinishLayout();
}

TFrmVxPersonSuchen::~TFrmVxPersonSuchen()
{
    // The controls let go of the tables before they are freed.
    srcSuche->SetDataSet(nullptr);
    srcUser->SetDataSet(nullptr);
}

std::optional<int> TFrmVxPersonSuchen::PickPerson()
{
    // With no owner the form is a normal window, not an MDI child; the unique_ptr frees it once
    // the picker returns.
    std::unique_ptr<TFrmVxPersonSuchen> picker(new TFrmVxPersonSuchen(nullptr));
    picker->PrepareAsPicker();
    const int result = picker->ExecutePicker();
    std::optional<int> chosen;
    // Accepted with no usable row, such as an empty result or a table still in query mode, gives
    // an empty optional.
    if (result == Accepted && picker->HasCurrentRow())
        chosen = picker->PersonTable()->FieldByName(PersonId).AsInteger();
    return chosen;
}
