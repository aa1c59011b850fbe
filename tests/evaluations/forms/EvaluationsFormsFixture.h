#pragma once

// A fresh database with the persons forms' fixture (employee 7, rights from a fake provider)
// and the evaluation forms registered.
//
//   EvaluationsFormsFixture app(dbKind);

#include "../../persons/forms/PersonsFormsFixture.h"
#include "evaluations/forms/EvaluationsForms.h"
#include "persons/FollowUpSchema.h"
#include "persons/PersonsSchema.h"
#include "persons/VxBenutzerWVL.h"
#include "persons/VxPerson.h"

class EvaluationsFormsFixture : public PersonsFormsFixture
{
public:
    explicit EvaluationsFormsFixture(const QString &kind, bool employee = true,
                                     int rights = AuthRight::All,
                                     const QList<CDbSchema> &extra = {})
        : PersonsFormsFixture(kind, employee, rights,
                              QList<CDbSchema>{PersonsDbSchema(), FollowUpDbSchema()} + extra)
    {
        RegisterPersonTableClasses();
        RegisterFollowUpTableClasses();
        RegisterEvaluationsForms();
    }

    // The parameter's value for every user (empty text: not set).
    bool setParam(const QString &name, const QString &value)
    {
        return exec({QStringLiteral("UPDATE VxParam SET VxParamWert = '%1' WHERE VxParamName = "
                                    "'%2'")
                         .arg(value, name)});
    }
};
