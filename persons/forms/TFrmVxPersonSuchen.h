#pragma once

#include "persons/forms/TFrmVxSuchenBase.h"

#include <memory>
#include <optional>

class BsUser;
class CDbLookupComboBox;

// "Person suchen": the persons with their standard address, searched by example. The person
// table is a plain table object on VxPerson (alias "t1") joined to the standard addresses as
// the derived table "t2"; a person without standard address is listed with empty address
// columns. The adviser list holds the active employees. With the parameter PrmRestrictToUser
// an employee finds only the own persons and those without adviser, and is the only adviser
// listed.
class TFrmVxPersonSuchen : public TFrmVxSuchenBase
{
    Q_OBJECT
public:
    explicit TFrmVxPersonSuchen(QWidget *owner = nullptr);
    ~TFrmVxPersonSuchen() override;

    // The picker: the chosen person's VxPersonId, nothing when the user cancelled or accepted
    // without a current row.
    static std::optional<int> PickPerson();

    CDbTable *PersonTable() const { return m_person.get(); }
    BsUser *UserTable() const { return m_users.get(); }

    CDataSource *srcUser = nullptr;
    CDbLookupComboBox *cboSachbearbeiter = nullptr;

private:
    std::unique_ptr<CDbTable> m_person;
    std::unique_ptr<BsUser> m_users;
};
