#pragma once

// A fresh database with the framework's, the users' and the persons module's tables and seed
// rows (and the integration module's, for the template list), the persons module's table
// classes and forms registered, and a logged-in employee
// (user 7, "Muster, Max") with every right. Fixture rows: persons, banks and users as a test
// writes them with exec.
//
//   PersonFormFixture app(dbKind);

#include "PersonsFormsFixture.h"
#include "TFrmVxMain.h"
#include "integration/IntegrationSchema.h"
#include "persons/AssessmentSchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxPersAdr.h"
#include "persons/VxPersBez.h"
#include "persons/VxPersNotiz.h"
#include "persons/VxPerson.h"
#include "persons/forms/TFrmVxPerson.h"

#include <QAction>
#include <QTest>

inline QList<CDbSchema> personFormSchemas()
{
    return {PersonsDbSchema(), FollowUpDbSchema(), AssessmentDbSchema(), IntegrationDbSchema()};
}

class PersonFormFixture : public PersonsFormsFixture
{
public:
    explicit PersonFormFixture(const QString &kind, bool employee = true,
                               int rights = AuthRight::All)
        : PersonsFormsFixture(kind, employee, rights, personFormSchemas())
    {
        RegisterPersonTableClasses();
        RegisterPersAdrTableClasses();
        RegisterPersBezTableClasses();
        RegisterPersNotizTableClasses();
        RegisterFollowUpTableClasses();
    }

    // Sets the global value of a parameter.
    bool setParam(const QString &name, const QString &value)
    {
        return exec({QStringLiteral("UPDATE VxParam SET VxParamWert = '%1' WHERE VxParamName = "
                                    "'%2' AND VxParamMitarbId IS NULL")
                         .arg(value, name)});
    }

    // A person with name, first name and adviser (0: none).
    bool addPerson(int id, const QString &name, const QString &firstName, int adviser = 0)
    {
        return exec(
            {QStringLiteral("INSERT INTO VxPerson (VxPersonId, VxPersonName, "
                            "VxPersonVorname, VxPersonMitarbId) VALUES (%1, '%2', '%3', %4)")
                 .arg(id)
                 .arg(name, firstName,
                      adviser > 0 ? QString::number(adviser) : QStringLiteral("NULL"))});
    }

    // The number of rows a query counts (-1 on error).
    int count(const QString &sql)
    {
        QSqlQuery q(db());
        if (!q.exec(sql) || !q.next())
            return -1;
        return q.value(0).toInt();
    }
};

// The main window with the person form opened from its menu, listing the one person
// "Schulz, Bernd" (and what the statements given make of it).
inline TFrmVxPerson *openPersonForm(PersonFormFixture &app, TFrmVxMain *main,
                                    const QStringList &before = {})
{
    if (!app.exec(QStringList{"INSERT INTO VxPerson (VxPersonId, VxPersonName, VxPersonVorname) "
                              "VALUES (1, 'Schulz', 'Bernd')"} +
                  before))
        return nullptr;
    main->SetCloseConfirmation(false);
    main->FormCreate();
    main->show();
    main->activateWindow();
    if (!QTest::qWaitForWindowActive(main))
        return nullptr;
    main->actMenuItemsExecute(main->findChild<QAction *>(QStringLiteral("mnuPerson")));
    auto *form = qobject_cast<TFrmVxPerson *>(main->ActiveChild());
    if (form && !QTest::qWaitFor([form] { return form->PersonTable()->RecordCount() > 0; }))
        return nullptr;
    return form;
}
