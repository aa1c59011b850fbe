#pragma once

// A fresh database with the framework's, the persons module's and the assessment's tables and
// seed rows, the application manager connected to it and the assessment classes registered.

#include "../persons/PersonsTestDatabase.h"
#include "evaluations/EStSchema.h"
#include "evaluations/VxEStVeranlagung.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <tuple>

class EStTestDatabase : public PersonsTestDatabase
{
public:
    // Schemas of the test's own tables come after the assessment's.
    explicit EStTestDatabase(const QString &kind, const QList<CDbSchema> &testSchemas = {})
        : PersonsTestDatabase(kind, 7, QList<CDbSchema>{EStAssessmentDbSchema()} + testSchemas)
    {
        RegisterEStAssessmentTableClasses();
    }

    // Persons 1 to n.
    bool addPersonsUpTo(int n)
    {
        QList<int> ids;
        for (int id = 1; id <= n; ++id)
            ids << id;
        return addPersons(ids);
    }

    // An assessment row as the asset base writes it (no template unless given), with one link
    // per person; link keys are id * 10 + 1, + 2, ...
    bool addAssessment(int id, int year, const QList<int> &persons, int templateId = 0,
                       bool changed = false, double children = 0)
    {
        QStringList statements{
            QStringLiteral(
                "INSERT INTO VxEStVeranlagung (VxEStVeranlagungId, VxEStVeranlagungJahr, "
                "VxEStVeranlagungTmplId, VxEStVeranlagungAnzKinder, "
                "VxEStVeranlagungVPGekuerzt, VxEStVeranlagungAutoBerech, "
                "VxEStVeranlagungGeaendert) VALUES (%1, %2, %3, %4, 0, 1, %5)")
                .arg(id)
                .arg(year)
                .arg(templateId > 0 ? QString::number(templateId) : QStringLiteral("NULL"))
                .arg(children)
                .arg(changed ? 1 : 0)};
        for (int i = 0; i < persons.size(); ++i)
            statements << QStringLiteral("INSERT INTO VxPersEStVeranlagung (VxPersEStVeranlId, "
                                         "VxPersEStVeranlVeranlId, VxPersEStVeranlPersId) "
                                         "VALUES (%1, %2, %3)")
                              .arg(id * 10 + i + 1)
                              .arg(id)
                              .arg(persons[i]);
        return exec(statements);
    }

    // Replaces the seeded templates by one (null texts for empty ones).
    bool setTemplates(const QList<std::tuple<int, int, int, QString, QString>> &templates)
    {
        QStringList statements{QStringLiteral("DELETE FROM VxEStVeranlagungTmpl")};
        const auto text = [](const QString &t) {
            return t.isNull() ? QStringLiteral("NULL")
                              : u'\'' + QString(t).replace(u'\'', QStringLiteral("''")) + u'\'';
        };
        for (const auto &[id, from, to, positions, structure] : templates)
            statements << QStringLiteral("INSERT INTO VxEStVeranlagungTmpl (VxEStVeranlTmplId, "
                                         "VxEStVeranlTmplVon, VxEStVeranlTmplBis, "
                                         "VxEStVeranlTmplPos, VxEStVeranlTmplStruct) "
                                         "VALUES (%1, %2, %3, %4, %5)")
                              .arg(id)
                              .arg(from)
                              .arg(to > 0 ? QString::number(to) : QStringLiteral("NULL"))
                              .arg(text(positions), text(structure));
        return exec(statements);
    }

    // The rows of a query, each row's columns joined by ",".
    QStringList rows(const QString &sql) const
    {
        QStringList result;
        QSqlQuery query(db());
        if (!query.exec(sql))
            return {QStringLiteral("error: ") + sql};
        while (query.next()) {
            QStringList columns;
            for (int i = 0; i < query.record().count(); ++i) {
                // Numbers as numbers: the databases write decimals with different scales.
                bool number = false;
                const double value = query.value(i).toString().toDouble(&number);
                columns << (query.isNull(i) ? QStringLiteral("null")
                            : number        ? QString::number(value)
                                            : query.value(i).toString());
            }
            result << columns.join(u',');
        }
        return result;
    }
};
