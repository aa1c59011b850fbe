// planexport: the values of the financial-planning program's INI and XML files for one customer
// and the customer's spouse or partner. The frame (libraries/frame) gives it VxExportInit,
// VxExportFinish and VxExportLastError.
#include "VxSstFPIniFunc.h"
#include "libraries/frame/VxExportFrame.h"

#include "CField.h"
#include "persons/PersonsSchema.h"
#include "persons/VxParam.h"
#include "persons/VxPerson.h"
#include "support/AppFolders.h"
#include "support/CIniManager.h"

namespace {

// The customer's data provider and, when the customer has a spouse relation, the spouse's.
class PlanExportData : public VxExportLibraryData
{
public:
    // Created on every init for the run's person; getters still check it, because DataAs yields
    // null when the run holds no PlanExportData.
    std::unique_ptr<VxSstFPIniFunc> customer;
    // Set only when the customer's first spouse relation names an id above 0; while it is null,
    // every spouse getter returns 0 and leaves the buffer untouched.
    std::unique_ptr<VxSstFPIniFunc> spouse;
};

using ProviderValue = std::function<QString(VxSstFPIniFunc &provider, const QString &arg)>;

// The getter frame for one provider: 0 and the buffer untouched without it.
int providerValue(char *buffer, const char *arg, bool ofSpouse, const ProviderValue &compute)
{
    // GetRunValue already returns 0 without a run. Returning nullopt here, when the data is
    // missing or the chosen provider is null, makes GetValue return 0 without writing anything,
    // unlike an empty text, which writes a lone zero byte.
    return VxExportFrame::GetRunValue(
        buffer, arg, [&](VxExportRun &run, const QString &argument) -> std::optional<QString> {
            auto *data = run.DataAs<PlanExportData>();
            VxSstFPIniFunc *provider =
                !data ? nullptr : (ofSpouse ? data->spouse.get() : data->customer.get());
            if (!provider)
                return std::nullopt;
            return compute(*provider, argument);
        });
}

// Adapts a member getter with no argument to the frame; the caller's arg is ignored.
// VxSStFPIniGetProfGrp, for example, ends in customer->ProfessionGroup().
int customerValue(char *buffer, const char *arg, QString (VxSstFPIniFunc::*value)())
{
    return providerValue(buffer, arg, false,
                         [value](VxSstFPIniFunc &p, const QString &) { return (p.*value)(); });
}

// Same as customerValue, but it reads the spouse's provider, so it gives 0 for a customer without
// a spouse relation.
int spouseValue(char *buffer, const char *arg, QString (VxSstFPIniFunc::*value)())
{
    return providerValue(buffer, arg, true,
                         [value](VxSstFPIniFunc &p, const QString &) { return (p.*value)(); });
}

// Sums the monthly values of the listed groups for the year after retirement begins. The list is
// taken by reference from the caller's temporary, which lives until providerValue returns, and
// that is after the lambda's only use.
int retirementGroups(char *buffer, const char *arg, bool ofSpouse, const QList<int> &groups)
{
    return providerValue(buffer, arg, ofSpouse, [&groups](VxSstFPIniFunc &p, const QString &) {
        return p.RetirementGroupValue(groups);
    });
}

// One section of the planner's INI file (PrmFPIniPfad of the calling user) as INI text; the
// bare section name when the parameter is not set.
QString assignSection(const VxExportRun &run, const QString &arg)
{
    QString section = arg;
    // Drops the first and last character when the argument starts with a bracket, so "[Kunde]"
    // becomes "Kunde".
    if (section.startsWith(u'['))
        section = section.mid(1, section.size() - 2);
    // The INI path is a parameter read for the calling user's id, not for the customer.
    const Variant param = GetParamValue(QStringLiteral("PrmFPIniPfad"), run.UserId());
    if (!ParamValueIsSet(param))
        return section;
    CIniManager ini(ResolvePathPlaceholders(param.toString()));
    // Stops at the first entry of the section; a file without it leaves found false.
    bool found = false;
    for (int i = 0; i < ini.Count() && !found; ++i)
        found = ini.Entry(i).section == section;
    // An empty text is still a value: the frame writes a lone zero byte and returns 0.
    if (!found)
        return QString();
    QString text;
    // Joined with CRLF after every line, so the text ends in a line break.
    for (const QString &line : ini.SaveToStrings(section))
        text += line + QStringLiteral("\r\n");
    return text;
}

} // namespace

// The run starter calls this once, after the connection is open. The customer's provider is always
// made; a spouse provider needs a person row with at least one spouse relation.
std::unique_ptr<VxExportLibraryData> VxCreateExportLibraryData(VxExportRun &run)
{
    auto data = std::make_unique<PlanExportData>();
    data->customer = std::make_unique<VxSstFPIniFunc>(run.PersonId());
    if (VxPerson *person = data->customer->Person()) {
        CDbTable *spouses = person->GetSpouseRelations();
        // Only the first spouse relation is used; any further rows are ignored.
        spouses->First();
        if (!spouses->Eof()) {
            // PersBezPersId2 holds the related person's id; 0 or below leaves spouse null.
            const int spouseId =
                int(spouses->FieldByName(PersonsSchema::PersBezPersId2).AsInteger());
            if (spouseId > 0)
                data->spouse = std::make_unique<VxSstFPIniFunc>(spouseId);
        }
    }
    return data;
}

VX_EXPORT_FUNCTION int VxSStFPXmlGetIncomeAll(char *buffer, const char *arg)
{
    // One counter is passed through both calls, so the spouse's entries carry on the numbering.
    // With two customer incomes and one spouse income, the entries are EINKUNFT0 to EINKUNFT2 and
    // ANZAHLEINKUENFTE is 3. The spouse's entries are added into the customer's document.
    return VxExportFrame::GetRunValue(
        buffer, arg, [](VxExportRun &run, const QString &) -> std::optional<QString> {
            auto *data = run.DataAs<PlanExportData>();
            if (!data || !data->customer)
                return std::nullopt;
            int counter = 0;
            QString xml =
                data->customer->AppendIncomeXml(QString(), QStringLiteral("Kunde"), counter);
            if (data->spouse)
                xml = data->spouse->AppendIncomeXml(xml, QStringLiteral("Ehepartner"), counter);
            return xml;
        });
}

VX_EXPORT_FUNCTION int VxSStFPXmlGetChilds(char *buffer, const char *arg)
{
    return customerValue(buffer, arg, &VxSstFPIniFunc::ChildrenXml);
}

VX_EXPORT_FUNCTION int VxSStFPIniGetProfGrpEP(char *buffer, const char *arg)
{
    return spouseValue(buffer, arg, &VxSstFPIniFunc::ProfessionGroup);
}

VX_EXPORT_FUNCTION int VxSStFPIniGetProfGrp(char *buffer, const char *arg)
{
    return customerValue(buffer, arg, &VxSstFPIniFunc::ProfessionGroup);
}

VX_EXPORT_FUNCTION int VxSStFPIniGetGrossIncomePerYEP(char *buffer, const char *arg)
{
    return spouseValue(buffer, arg, &VxSstFPIniFunc::GrossIncomePerYear);
}

VX_EXPORT_FUNCTION int VxSStFPIniGetNetIncomePerMEP(char *buffer, const char *arg)
{
    return spouseValue(buffer, arg, &VxSstFPIniFunc::NetIncomePerMonth);
}

VX_EXPORT_FUNCTION int VxSStFPIniGetIncomeNSelbstEP(char *buffer, const char *arg)
{
    return retirementGroups(buffer, arg, true, {1});
}

VX_EXPORT_FUNCTION int VxSStFPIniGetIncomeLWGewerbeEP(char *buffer, const char *arg)
{
    // Both groups are summed into one value, each taken for the year after retirement begins.
    return retirementGroups(buffer, arg, true, {4, 3});
}

VX_EXPORT_FUNCTION int VxSStFPIniGetIncomeKapEP(char *buffer, const char *arg)
{
    return retirementGroups(buffer, arg, true, {5});
}

VX_EXPORT_FUNCTION int VxSStFPIniGetIncomeVVEP(char *buffer, const char *arg)
{
    return retirementGroups(buffer, arg, true, {6});
}

VX_EXPORT_FUNCTION int VxSStFPIniGetPensionPerMEP(char *buffer, const char *arg)
{
    return spouseValue(buffer, arg, &VxSstFPIniFunc::PensionPerMonth);
}

VX_EXPORT_FUNCTION int VxSStFPIniGetGrossIncomePerMEP(char *buffer, const char *arg)
{
    return spouseValue(buffer, arg, &VxSstFPIniFunc::GrossIncomePerMonth);
}

VX_EXPORT_FUNCTION int VxSStFPIniGetIncomeNSelbst(char *buffer, const char *arg)
{
    return retirementGroups(buffer, arg, false, {1});
}

VX_EXPORT_FUNCTION int VxSStFPIniGetIncomeLWGewerbe(char *buffer, const char *arg)
{
    return retirementGroups(buffer, arg, false, {4, 3});
}

VX_EXPORT_FUNCTION int VxSStFPIniGetIncomeKap(char *buffer, const char *arg)
{
    return retirementGroups(buffer, arg, false, {5});
}

VX_EXPORT_FUNCTION int VxSStFPIniGetIncomeVV(char *buffer, const char *arg)
{
    return retirementGroups(buffer, arg, false, {6});
}

VX_EXPORT_FUNCTION int VxSStFPIniGetChilds(char *buffer, const char *arg)
{
    return customerValue(buffer, arg, &VxSstFPIniFunc::ChildrenIni);
}

VX_EXPORT_FUNCTION int VxSStFPIniGetPensionPerM(char *buffer, const char *arg)
{
    return customerValue(buffer, arg, &VxSstFPIniFunc::PensionPerMonth);
}

VX_EXPORT_FUNCTION int VxSStFPIniGetIncomeProgression(char *buffer, const char *arg)
{
    return customerValue(buffer, arg, &VxSstFPIniFunc::IncomeProgression);
}

VX_EXPORT_FUNCTION int VxSStFPIniGetNetIncomePerM(char *buffer, const char *arg)
{
    return customerValue(buffer, arg, &VxSstFPIniFunc::NetIncomePerMonth);
}

VX_EXPORT_FUNCTION int VxSStFPIniGetGrossIncomePerY(char *buffer, const char *arg)
{
    return customerValue(buffer, arg, &VxSstFPIniFunc::GrossIncomePerYear);
}

VX_EXPORT_FUNCTION int VxSStFPIniGetGrossIncomePerM(char *buffer, const char *arg)
{
    return customerValue(buffer, arg, &VxSstFPIniFunc::GrossIncomePerMonth);
}

VX_EXPORT_FUNCTION int VxSStFPIniGetSectLQ(char *buffer, const char *arg)
{
    return customerValue(buffer, arg, &VxSstFPIniFunc::LiquiditySection);
}

VX_EXPORT_FUNCTION int VxSStFPIniGetIncomeOnEnterPension(char *buffer, const char *arg)
{
    return customerValue(buffer, arg, &VxSstFPIniFunc::IncomeOnEnterPension);
}

VX_EXPORT_FUNCTION int VxSStFPIniGetCapitalOnEnterPension(char *buffer, const char *arg)
{
    return customerValue(buffer, arg, &VxSstFPIniFunc::CapitalOnEnterPension);
}

VX_EXPORT_FUNCTION int VxSStFPIniAssignSect(char *buffer, const char *arg)
{
    // Needs a run whose data has a customer provider, though assignSection itself reads only the
    // user id and the argument.
    return VxExportFrame::GetRunValue(
        buffer, arg, [](VxExportRun &run, const QString &argument) -> std::optional<QString> {
            auto *data = run.DataAs<PlanExportData>();
            if (!data || !data->customer)
                return std::nullopt;
            return assignSection(run, argument);
        });
}
