#pragma once

#include "Money.h"

#include <QDate>
#include <QList>
#include <QString>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class CDbTable;
class VxPersEASonst;
class VxPersRentenberechnung;
class VxPerson;
class VxPersonAsset;

// The data of one person for the planner's values: the person's row, income and expense rows,
// pension calculation, asset tables and children, each created on the first value that needs
// it and then kept for the run, so that a template run reads each once. Nothing is created for
// a person id of 0 or below.
//
// Amounts are monthly values of a year (income and expense groups of VxEASonstGruppe), each
// rounded once to cents. Texts of numbers are the shortest German notation (decimal comma, no
// grouping); dates "dd.MM.yyyy".
class VxSstFPIniFunc
{
public:
    explicit VxSstFPIniFunc(int personId);
    ~VxSstFPIniFunc();
    VxSstFPIniFunc(const VxSstFPIniFunc &) = delete;
    VxSstFPIniFunc &operator=(const VxSstFPIniFunc &) = delete;

    int PersonId() const { return m_personId; }

    // The person's row; none when there is none.
    VxPerson *Person();
    VxPersEASonst *IncomeRows();
    VxPersRentenberechnung *Pension();

    // The sum over the asset tables of the group's flows in the year / 12. A year below 1
    // stands for the year after retirement; a year before the current one gives 0. Computed
    // once per group and year: the rows do not change during a run.
    Money GetGroupValuePerMonth(int groupId, int year);
    // The loan payments of the owner-occupied real-estate shares in the year / 12, positive;
    // computed once per year.
    Money GetHomeLoanPerMonth(int year);
    // The year after the retirement date of the pension calculation; 0 without a date.
    int RetirementFollowingYear();

    // Value texts; the empty text where the object read from is missing.
    QString GrossIncomePerYear();
    QString GrossIncomePerMonth();
    QString NetIncomePerMonth();
    QString IncomeProgression();
    QString PensionPerMonth();
    QString IncomeOnEnterPension();
    QString CapitalOnEnterPension();
    QString ProfessionGroup();
    QString RetirementGroupValue(const QList<int> &groupIds);
    QString ChildrenIni();
    QString ChildrenXml();
    QString LiquiditySection();
    // Appends this person's incomes to the XML fragment as "EINKUNFT<k>" under "EINKUENFTE".
    QString AppendIncomeXml(const QString &document, const QString &assignment, int &counter);

    struct Child
    {
        QString name;
        QDate birthDate;
    };
    // Every child relation in order: the related person's name and birth date.
    const QList<Child> &Children();

private:
    const std::vector<VxPersonAsset *> &Assets();
    QString pensionCell(const QString &column);
    double grossSum();

    int m_personId;
    std::unique_ptr<VxPerson> m_person;
    bool m_personRead = false;
    std::unique_ptr<VxPersEASonst> m_incomeRows;
    std::unique_ptr<VxPersRentenberechnung> m_pension;
    std::vector<std::unique_ptr<CDbTable>> m_assetTables;
    std::vector<VxPersonAsset *> m_assets;
    bool m_assetsCreated = false;
    std::map<std::pair<int, int>, Money> m_groupValues; // (group, year)
    std::map<int, Money> m_homeLoans;                   // by year
    QList<Child> m_children;
    bool m_childrenRead = false;
    // Income and expense groups: id, kind and name in key order.
    struct Group
    {
        int id;
        int kind;
        QString name;
    };
    const QList<Group> &Groups();
    QList<Group> m_groups;
    bool m_groupsRead = false;
};

// The planner's INI section [Liquiditätsplanung].
inline const QString PlannerLiquiditySection = QStringLiteral("Liquiditätsplanung");
