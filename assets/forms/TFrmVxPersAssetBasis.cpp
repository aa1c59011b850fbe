#include "assets/forms/TFrmVxPersAssetBasis.h"

#include "CExecWordEvent.h"
#include "CSideBar.h"
#include "ErrorBoundary.h"
#include "TFrmVxMain.h"
#include "assets/forms/TFrmVxPersBeteiligungProv.h"
#include "sql/CStmt.h"
#include "table/CDbTable.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>

namespace {

const QString PersonId = QStringLiteral("VxPersonId");
const QString PersonTable = QStringLiteral("VxPerson");
const QString ConcatedName = QStringLiteral("VxPersonConcatedName");

struct LinkTarget
{
    QString formClass;
    QString typeColumn;
    QString idColumn;
};

LinkTarget linkTarget(int action)
{
    switch (action) {
    case TFrmVxPersAssetBasis::ActFollowUp:
        return {TFrmVxPersAssetBasis::FollowUpFormClass, QStringLiteral("VxBenutzerWVLBetTyp"),
                QStringLiteral("VxBenutzerWVLBetId")};
    case TFrmVxPersAssetBasis::ActDocuments:
        return {TFrmVxPersAssetBasis::DocumentsFormClass, QStringLiteral("VxPersBetDokBetTyp"),
                QStringLiteral("VxPersBetDokBetId")};
    case TFrmVxPersAssetBasis::ActCommissions:
        return {TFrmVxPersAssetBasis::CommissionsFormClass, QStringLiteral("VxPersBetProvBetTyp"),
                QStringLiteral("VxPersBetProvBetId")};
    default:
        return {};
    }
}

void information(QWidget *parent, const QString &text)
{
    QMessageBox::information(parent, QGuiApplication::applicationDisplayName(), text,
                             QMessageBox::Ok);
}

int intValue(const CClientDataSet &dataSet, const QString &fieldName)
{
    const CField *field = dataSet.FindField(fieldName);
    return field && !field->IsNull() ? field->AsInteger() : 0;
}

bool hasCurrentRow(const CClientDataSet *dataSet)
{
    return dataSet && dataSet->Active() && !dataSet->IsEmpty();
}

// Restricts the table to the pairs column = literal and reopens it (its fixed conditions stay).
void restrictAndReopen(CDbTable *table, const QList<std::pair<QString, Variant>> &pairs)
{
    if (!table)
        return;
    CStmt &stmt = *table->Stmt();
    stmt.ClearConditions(false);
    for (const auto &[column, value] : pairs) {
        const QString literal = QStringLiteral("Val_") + column;
        stmt.SetLiteral(literal, value);
        stmt.AddCondition(column, QStringLiteral("="), literal);
    }
    table->Reopen();
}

} // namespace

TFrmVxPersAssetBasis::TFrmVxPersAssetBasis(QWidget *owner) : TFrmBase(owner)
{
    setWindowTitle(QStringLiteral("Asset Basis"));
    auto *layout = new QHBoxLayout(this);
    sbrLinks = new CSideBar(this);
    sbrLinks->setObjectName(QStringLiteral("sbrLinks"));
    sbrLinks->setMaximumWidth(200);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("pnlContent"));
    layout->addWidget(sbrLinks);
    layout->addWidget(m_content, 1);
    connect(sbrLinks, &CSideBar::itemClicked, this, [this](const CSideBarItem &item) {
        RunGuarded(this, [this, item] { sbrLinksItemClick(item); });
    });
}

TFrmVxPersAssetBasis::~TFrmVxPersAssetBasis() = default;

void TFrmVxPersAssetBasis::FormShow()
{
    TFrmBase::FormShow();
    if (!m_linksBuilt)
        FormCreate();
}

void TFrmVxPersAssetBasis::FormCreate()
{
    m_linksBuilt = true;
    m_removed.clear();
    if (!(TFrmVxMain::HasLetterGenerator() && OffersLetters()))
        m_removed << ActLetter;
    if (!OffersCommissions())
        m_removed << ActCommissions;
    sbrLinks->Clear();
    const int group = sbrLinks->AddGroup(QStringLiteral("Links"));
    const QStringList captions{QStringLiteral("Person"),
                               QStringLiteral("Wiedervorlage erzeugen/bearbeiten"),
                               QStringLiteral("Dokumente"), QStringLiteral("Provisionen"),
                               QStringLiteral("Anschreiben / Dokument erzeugen")};
    for (int action = 0; action < captions.size(); ++action)
        if (!m_removed.contains(action))
            sbrLinks->AddItem(group, captions.at(action), action);
}

int TFrmVxPersAssetBasis::ActionOfIndex(int index) const
{
    for (int removed : m_removed)
        if (index >= removed)
            ++index;
    return index;
}

void TFrmVxPersAssetBasis::sbrLinksItemClick(const CSideBarItem &item)
{
    if (!item.IsValid())
        return;
    // The item's own action; the index translation gives the same by construction.
    RunLinkAction(item.data.isValid() ? item.data.toInt() : ActionOfIndex(item.index));
}

void TFrmVxPersAssetBasis::RunLinkAction(int action)
{
    switch (action) {
    case ActPerson:
        openPerson();
        break;
    case ActFollowUp:
    case ActDocuments:
    case ActCommissions:
        openContractLink(action);
        break;
    case ActLetter:
        RequestLetter();
        break;
    default:
        break;
    }
}

void TFrmVxPersAssetBasis::openPerson()
{
    // Inside the container the container shows the person it has selected.
    if (TFrmBase *caller = CallerForm();
        caller && caller->ClassName().compare(ContainerFormClass, Qt::CaseInsensitive) == 0) {
        SendFormCommand(caller, this, ContainerPersonCommand);
        return;
    }
    QString personField;
    GetPersonIdFieldName(personField);
    CClientDataSet *contracts = GetContractDataSet();
    if (!contracts || personField.isEmpty() || !contracts->FindField(personField))
        return;
    const int personId = hasCurrentRow(contracts) ? intValue(*contracts, personField) : 0;
    if (personId <= 0) {
        information(this, PersonMissingText);
        return;
    }
    TFrmBase *form = OpenForm(PersonFormClass);
    if (!form || !form->CurrentSource())
        return;
    auto *persons = qobject_cast<CDbTable *>(form->CurrentSource()->DataSet());
    if (persons && persons->TableName().compare(PersonTable, Qt::CaseInsensitive) == 0)
        restrictAndReopen(persons, {{PersonId, personId}});
}

void TFrmVxPersAssetBasis::openContractLink(int action)
{
    QString idField;
    QString personField;
    GetContractIdFieldName(idField);
    GetPersonIdFieldName(personField);
    const int assetType = GetAssetTypeId();
    CClientDataSet *contracts = GetContractDataSet();
    if (!contracts || assetType <= 0 || idField.isEmpty() || personField.isEmpty() ||
        !contracts->FindField(idField) || !contracts->FindField(personField))
        return;
    if (contracts->IsEditing()) {
        information(this, EditModeText);
        return;
    }
    if (!hasCurrentRow(contracts)) {
        information(this, ContractMissingText);
        return;
    }
    const int contractId = intValue(*contracts, idField);
    const int personId = intValue(*contracts, personField);
    const LinkTarget target = linkTarget(action);
    TFrmBase *form = OpenForm(target.formClass);
    if (!form)
        return;
    form->setProperty("BetTyp", assetType);
    form->setProperty("BetId", contractId);
    if (auto *commissions = qobject_cast<TFrmVxPersBeteiligungProv *>(form))
        commissions->SetContract(assetType, contractId, this);
    if (auto *source = form->findChild<CDataSource *>(PersonSourceName))
        restrictAndReopen(qobject_cast<CDbTable *>(source->DataSet()), {{PersonId, personId}});
    if (CDataSource *main = form->CurrentSource())
        restrictAndReopen(qobject_cast<CDbTable *>(main->DataSet()),
                          {{target.typeColumn, assetType}, {target.idColumn, contractId}});
}

void TFrmVxPersAssetBasis::RequestLetter()
{
    QWidget *owner = Owner();
    if (!owner)
        return;
    VxFrmNotifyExecWrd request;
    QPointer<TFrmVxPersAssetBasis> self(this);
    request.valueCallback = [self](const QString &name, Variant &value) {
        value = Variant();
        if (self)
            self->GetLetterFieldValue(name, value);
    };
    request.groupId = GetLetterGroupId();
    request.templateId = 0;
    GetLetterObjectTypes(request.allowedGroups);
    CClientDataSet *person = GetPersonDataSet();
    if (hasCurrentRow(person)) {
        if (const CField *name = person->FindField(ConcatedName))
            request.title = QStringLiteral("Anschreiben für ") + name->AsString();
        else
            request.title =
                QStringLiteral("Anschreiben für %1 %2")
                    .arg(person->FieldByName(QStringLiteral("VxPersonVorname")).AsString(),
                         person->FieldByName(QStringLiteral("VxPersonName")).AsString());
    }
    CExecWordEvent event(this, request);
    QCoreApplication::sendEvent(owner, &event);
}

void TFrmVxPersAssetBasis::GetLetterFieldValue(const QString &fieldName, Variant &value)
{
    for (CClientDataSet *dataSet : {GetPersonDataSet(), GetContractDataSet()}) {
        if (!hasCurrentRow(dataSet))
            continue;
        if (const CField *field = dataSet->FindField(fieldName)) {
            value = field->Value();
            return;
        }
    }
    value = Variant();
}

void TFrmVxPersAssetBasis::GetCommissionProposal(int, int, Money &baseAmount, double &rate)
{
    baseAmount = Money();
    rate = 0.0;
}

CClientDataSet *TFrmVxPersAssetBasis::GetContractDataSet()
{
    CDataSource *source = CurrentSource();
    return source ? qobject_cast<CDbTable *>(source->DataSet()) : nullptr;
}
