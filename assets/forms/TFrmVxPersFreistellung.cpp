/*
 * Builds the tax exemption order form: a read-only overview grid and a detail panel, both bound to
 * srcFreistellung over the order table, with person, bank and insurance-company lists feeding the
 * lookup boxes. Every data, record or state change of the orders reruns srcFreistellungDataChange,
 * which shows either the bank box with its name or the company box, and resets the type radio
 * buttons from the current row. The "..." button picks a bank for an edited bank order, or opens
 * the company form restricted to the order's company. When that form closes with reason 1 while an
 * insurer order is edited, its current company is written into the order.
 */
#include "assets/forms/TFrmVxPersFreistellung.h"

#include "CCaptionPanel.h"
#include "CDbEdit.h"
#include "CDbGrid.h"
#include "CDbLookupComboBox.h"
#include "CDbMemo.h"
#include "ErrorBoundary.h"
#include "VxError.h"
#include "assets/OtherAssetsSchema.h"
#include "assets/VxPersFreistellungen.h"
#include "persons/PersonsSchema.h"
#include "persons/VxParam.h"
#include "persons/VxPerson.h"
#include "persons/forms/TFrmVxBankSuche.h"
#include "sql/CStmt.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace OtherAssetsSchema;

namespace {

// Names of the insurance-company table and its columns. They serve the company list, the check
// that the opened company form really shows that table, and the literal that restricts it to one
// company.
const QString CompanyTableName = QStringLiteral("VxVersGesellschaft");
const QString CompanyId = QStringLiteral("VxVersGesId");
const QString CompanyName = QStringLiteral("VxVersGesBez");
const QString ValCompanyId = QStringLiteral("Val_VxVersGesId");

// Creates a list over a whole table, sorted by sort. Releasing the unique_ptr hands ownership to
// the Qt parent. The caller opens the list itself.
CDbTable *plainTable(const QString &name, const QString &sort, QObject *parent)
{
    CDbTable *table = CDbTable::CreateForTable(name, false, false).release();
    table->setParent(parent);
    table->SelectAllColumns();
    table->Stmt()->AddSort(sort);
    return table;
}

// Integer of a column on the current row, or 0 when the column is absent or null. Callers treat
// only ids greater than 0 as set, so 0 means "none".
int intOf(const CDbTable &table, const QString &column)
{
    const CField *field = table.FindField(column);
    return field && !field->IsNull() ? field->AsInteger() : 0;
}

} // namespace

TFrmVxPersFreistellung::TFrmVxPersFreistellung(QWidget *owner) : TFrmVxPersAssetBasis(owner)
{
    setObjectName(QStringLiteral("FrmVxPersFreistellung"));
    setWindowTitle(QStringLiteral("Freistellungsaufträge"));
    resize(640, 520);
    SetScaled(true);
    SetCaptionField(PersonBez);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    // The registered VxPerson class is preferred; a plain table over VxPerson is the fallback when
    // no such class exists.
    std::unique_ptr<CDbTable> persons = CreateDbTableByClassName(QStringLiteral("VxPerson"));
    if (!persons)
        persons = CDbTable::CreateForTable(QStringLiteral("VxPerson"), false, false);
    m_persons = persons.release();
    m_persons->setParent(this);
    m_persons->SelectAllColumns(false);
    m_persons->Reopen();
    // By the shown name, which is calculated: sorted here, the server cannot.
    m_persons->SortLocally(VxPerson::ConcatedName);
    // Banks sorted by bank code, companies by name; both are opened at once because the lookup
    // boxes read them.
    m_banks = plainTable(PersonsSchema::BankTable, PersonsSchema::BankBLZ, this);
    m_banks->Reopen();
    m_companies = plainTable(CompanyTableName, CompanyName, this);
    m_companies->Reopen();

    // The orders must be the registered VxPersFreistellung class, because its typed accessors
    // (GetType, SetType, SetBankCode, SetInstituteId, SetPersonId) are used throughout. When the
    // class is missing, the exception is thrown while the unique_ptr still owns the table, so the
    // table is deleted.
    std::unique_ptr<CDbTable> orders = CreateDbTableByClassName(FsTable);
    m_orders = dynamic_cast<VxPersFreistellung *>(orders.get());
    if (!m_orders)
        throw VxError(
            QStringLiteral("Die Tabellenklasse „%1“ ist nicht registriert.").arg(FsTable));
    orders.release()->setParent(this);
    m_orders->SelectAllColumns();
    // Adds the lookup column PersonBez, which reads the person's concatenated name from m_persons
    // through FsPersId. It is added before the field definitions are loaded, and it feeds both the
    // grid's Person column and the caption field.
    m_orders->AddLookupColumn(PersonBez, FsPersId, QStringLiteral("VxPersonId"),
                              VxPerson::ConcatedName, CFieldType::Text, m_persons, 105);
    m_orders->LoadFieldDefs();

    const auto source = [this](CClientDataSet *dataSet, const char *name) {
        auto *src = new CDataSource(dataSet, this);
        src->setObjectName(QString::fromLatin1(name));
        src->SetAutoEdit(false);
        return src;
    };
    srcPerson = source(m_persons, "srcPerson");
    srcBank = source(m_banks, "srcBank");
    srcVersGes = source(m_companies, "srcVersGes");
    srcFreistellung = source(m_orders, "srcFreistellung");

    auto *layout = new QVBoxLayout(ContentArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CCaptionPanel(QStringLiteral(" Übersicht"), ContentArea()));
    auto *overview = new CDbGrid(ContentArea());
    overview->setObjectName(QStringLiteral("grdFreistellung"));
    overview->SetDataSource(srcFreistellung);
    overview->SetReadOnly(true);
    overview->AddColumn(PersonBez, QStringLiteral("Person"));
    overview->AddColumn(FsInstBez, QStringLiteral("Bank/Gesellschaft"));
    overview->AddColumn(FsBetrag, QStringLiteral("Betrag"));
    overview->AddColumn(FsVon, QStringLiteral("Gültig von"));
    overview->AddColumn(FsBis, QStringLiteral("Gültig bis"));
    layout->addWidget(overview, 1);

    layout->addWidget(new CCaptionPanel(QStringLiteral(" Detailansicht"), ContentArea()));
    auto *details = new QWidget(ContentArea());
    auto *grid = new QGridLayout(details);
    // Lookup boxes all edit srcFreistellung. The Delete key sets their field to null.
    const auto lookup = [this, details](const char *name, const QString &field, CDataSource *list,
                                        const QString &key, const QString &shown) {
        auto *control = new CDbLookupComboBox(details);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcFreistellung);
        control->SetDataField(field);
        control->SetListSource(list);
        control->SetKeyField(key);
        control->SetListField(shown);
        control->SetNullValueKey(QKeySequence(Qt::Key_Delete));
        return control;
    };
    const auto edit = [this, details](const char *name, const QString &field) {
        auto *control = new CDbEdit(details);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcFreistellung);
        control->SetDataField(field);
        return control;
    };
    cboPerson = lookup("cboPerson", FsPersId, srcPerson, QStringLiteral("VxPersonId"),
                       VxPerson::ConcatedName);
    auto *typeBox = new QGroupBox(details);
    auto *typeLayout = new QHBoxLayout(typeBox);
    rdbFreistellungTyp = new QButtonGroup(typeBox);
    rdbFinanzinstitut = new QRadioButton(QStringLiteral("Finanzinstitut"), typeBox);
    rdbFinanzinstitut->setObjectName(QStringLiteral("rdbFinanzinstitut"));
    rdbVersicherung = new QRadioButton(QStringLiteral("Versicherungsgesellschaft"), typeBox);
    rdbVersicherung->setObjectName(QStringLiteral("rdbVersicherung"));
    rdbFreistellungTyp->addButton(rdbFinanzinstitut, VxPersFreistellung::TypeBank);
    rdbFreistellungTyp->addButton(rdbVersicherung, VxPersFreistellung::TypeInsurer);
    typeLayout->addWidget(rdbFinanzinstitut);
    typeLayout->addWidget(rdbVersicherung);
    // The bank box shows the bank code and name, and writes the bank's id (the key BankId) into
    // FsBLZ. cmdBankSuchenClick therefore also passes bank->id to SetBankCode.
    cboBank = lookup("cboBank", FsBLZ, srcBank, PersonsSchema::BankId,
                     PersonsSchema::BankBLZ + u';' + PersonsSchema::BankBez);
    cboBank->view()->setMinimumWidth(250);
    txtInstBez = edit("txtInstBez", FsInstBez);
    // Shows the institute name read-only.
    txtInstBez->setEnabled(false);
    cmdBankSuchen = new QToolButton(details);
    cmdBankSuchen->setObjectName(QStringLiteral("cmdBankSuchen"));
    cmdBankSuchen->setText(QStringLiteral("..."));
    cmdBankSuchen->setToolTip(QStringLiteral("Bank suchen"));
    cboVersGes = lookup("cboVersGes", FsVersGesId, srcVersGes, CompanyId, CompanyName);
    cboVersGes->view()->setMinimumWidth(417);
    // Hidden until srcFreistellungDataChange, called at the end of the constructor, decides
    // between the bank box and the company box.
    cboVersGes->setVisible(false);
    QString amountCaption = QStringLiteral("Betrag:");
    // A non-empty currency parameter is appended to the caption; for example, a parameter of "EUR"
    // gives "Betrag: (EUR)".
    const QString indexCurrency = GetParamText(QStringLiteral("PrmIdxWhrg"));
    if (!indexCurrency.isEmpty())
        amountCaption += QStringLiteral(" (") + indexCurrency + u')';
    lblBetrag = new QLabel(amountCaption, details);
    lblBetrag->setObjectName(QStringLiteral("lblBetrag"));
    txtBetrag = edit("txtBetrag", FsBetrag);
    txtVon = edit("txtVon", FsVon);
    txtBis = edit("txtBis", FsBis);
    memoBmrkg = new CDbMemo(details);
    memoBmrkg->setObjectName(QStringLiteral("memoBmrkg"));
    memoBmrkg->SetDataSource(srcFreistellung);
    memoBmrkg->SetDataField(FsBmrkg);

    grid->addWidget(new QLabel(QStringLiteral("Person:"), details), 0, 0);
    grid->addWidget(cboPerson, 0, 1, 1, 4);
    grid->addWidget(typeBox, 1, 1, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Bank/Gesellschaft:"), details), 2, 0);
    // cboBank with txtInstBez, and cboVersGes, share grid row 2. Only one of the two sets is
    // visible at a time, and srcFreistellungDataChange decides which.
    grid->addWidget(cboBank, 2, 1);
    grid->addWidget(txtInstBez, 2, 2, 1, 2);
    grid->addWidget(cboVersGes, 2, 1, 1, 3);
    grid->addWidget(cmdBankSuchen, 2, 4);
    grid->addWidget(lblBetrag, 3, 0);
    grid->addWidget(txtBetrag, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Gültig von:"), details), 4, 0);
    grid->addWidget(txtVon, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("bis:"), details), 4, 2);
    grid->addWidget(txtBis, 4, 3);
    grid->addWidget(new QLabel(QStringLiteral("Bemerkung:"), details), 5, 0);
    grid->addWidget(memoBmrkg, 5, 1, 1, 4);
    layout->addWidget(details);

    // All three signals reach the same handler, so the institute boxes and radio buttons follow
    // row moves, field edits and state changes alike.
    connect(srcFreistellung, &CDataSource::dataChanged, this,
            &TFrmVxPersFreistellung::srcFreistellungDataChange);
    connect(srcFreistellung, &CDataSource::recordChanged, this,
            &TFrmVxPersFreistellung::srcFreistellungDataChange);
    connect(srcFreistellung, &CDataSource::stateChanged, this,
            &TFrmVxPersFreistellung::srcFreistellungDataChange);
    connect(rdbFreistellungTyp, &QButtonGroup::idClicked, this, [this](int type) {
        RunGuarded(this, [this, type] { rdbFreistellungTypChange(type); });
    });
    connect(cmdBankSuchen, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdBankSuchenClick(); }); });

    SetDataSource(srcFreistellung);
    // Orders are linked to the person list through FsPersId. The call that follows sets the boxes
    // for the initial state; without a row this is the bank layout.
    LinkContractsToPersonList(m_orders, FsPersId);
    srcFreistellungDataChange();
}

TFrmVxPersFreistellung::~TFrmVxPersFreistellung()
{
    // ChildFormClosed checks this flag and takes over no company once destruction has begun.
    m_destroying = true;
}

CClientDataSet *TFrmVxPersFreistellung::GetPersonDataSet()
{
    return m_persons;
}

void TFrmVxPersFreistellung::GetPersonIdFieldName(QString &name)
{
    name = FsPersId;
}

void TFrmVxPersFreistellung::GetContractIdFieldName(QString &name)
{
    name = FsId;
}

bool TFrmVxPersFreistellung::OrderEdited() const
{
    // True only for an open order table in edit or insert outside query mode. The type, bank and
    // company are written only then.
    return m_orders->Active() && m_orders->IsEditing() && !m_orders->QueryMode();
}

// The radio group shows the row's type; a click that was not taken over (the order only
// browsed) is undone by showing the type again.
void TFrmVxPersFreistellung::showType()
{
    // A row being inserted into an empty table counts as a row, so a new order shows its type.
    const bool hasRow = m_orders->Active() && (!m_orders->IsEmpty() || m_orders->IsEditing());
    const CField *type = hasRow ? m_orders->FindField(FsTyp) : nullptr;
    // Exclusivity is lifted for the update because an exclusive group cannot uncheck its checked
    // button. Without a row or type, or with a null type, both buttons must end up unchecked.
    rdbFreistellungTyp->setExclusive(false);
    rdbFinanzinstitut->setChecked(type && !type->IsNull() &&
                                  type->AsInteger() == VxPersFreistellung::TypeBank);
    rdbVersicherung->setChecked(type && !type->IsNull() &&
                                type->AsInteger() == VxPersFreistellung::TypeInsurer);
    rdbFreistellungTyp->setExclusive(true);
}

void TFrmVxPersFreistellung::srcFreistellungDataChange()
{
    const bool hasRow = m_orders->Active() && (!m_orders->IsEmpty() || m_orders->IsEditing());
    // Without a row the bank layout is shown. With a row, every type other than TypeBank shows the
    // company box.
    const bool bank = !hasRow || m_orders->GetType() == VxPersFreistellung::TypeBank;
    cboBank->setVisible(bank);
    // isHidden reads the box's own flag, while isVisible would be false whenever the form itself
    // is not yet shown. This keeps the name field in step with the bank box before the form
    // appears.
    txtInstBez->setVisible(!cboBank->isHidden());
    cboVersGes->setVisible(!bank);
    showType();
}

void TFrmVxPersFreistellung::rdbFreistellungTypChange(int type)
{
    // The id from idClicked is TypeBank or TypeInsurer for the two buttons. It is written only
    // while the order is edited and differs from the stored type; otherwise showType puts the
    // radio buttons back to the row's type.
    if (type >= 0 && OrderEdited() && type != m_orders->GetType())
        m_orders->SetType(type);
    showType();
}

void TFrmVxPersFreistellung::cmdBankSuchenClick()
{
    if (!m_orders->Active())
        return;
    // Bank orders use the bank search only while edited. Insurer orders open the company form in
    // any state.
    if (m_orders->GetType() == VxPersFreistellung::TypeBank) {
        if (!OrderEdited())
            return;
        const std::optional<VxBankChoice> bank = TFrmVxBankSuche::PickBank(true);
        // A cancelled search, or an id of 0 or less, leaves the order unchanged.
        if (!bank || bank->id <= 0)
            return;
        // The bank may be new to the form's list (entered in the search meanwhile).
        const QString keys = PersonsSchema::BankBLZ + u';' + PersonsSchema::BankId;
        const Variant values = Variant(QVariantList{bank->blz, bank->id});
        // The list is located on both the code and the id. The list is read again only when the
        // chosen bank is missing, so that the box can show it.
        if (!m_banks->Locate(keys, values)) {
            m_banks->Reopen();
            m_banks->Locate(keys, values);
        }
        m_orders->SetBankCode(bank->id);
        return;
    }
    // The company form is opened once and reused. m_companyForm is a QPointer, so it becomes null
    // by itself when that form is destroyed, and the next click opens a new one.
    if (!m_companyForm) {
        m_companyForm = OpenForm(CompanyFormClass);
        if (!m_companyForm)
            return;
    }
    CDataSource *current = m_companyForm->CurrentSource();
    auto *companies = current ? qobject_cast<CDbTable *>(current->DataSet()) : nullptr;
    const int companyId = m_orders->GetInstituteId();
    // The company form is restricted only when its current table is the company table (the name is
    // compared case-insensitively) and the order already has a company. Its conditions are
    // cleared, replaced by "id = literal", and the table reopened, so it shows just that company.
    if (companies && companies->TableName().compare(CompanyTableName, Qt::CaseInsensitive) == 0 &&
        companyId > 0) {
        CStmt &stmt = *companies->Stmt();
        stmt.ClearConditions(false);
        stmt.SetLiteral(ValCompanyId, companyId);
        stmt.AddCondition(CompanyId, QStringLiteral("="), ValCompanyId);
        companies->Reopen();
    }
    m_companyForm->BringToFront();
}

void TFrmVxPersFreistellung::ChildFormClosed(TFrmBase *child, int reason)
{
    // The base class handles every child first; only the company form gets the take-over below.
    TFrmVxPersAssetBasis::ChildFormClosed(child, reason);
    if (!child || child != m_companyForm)
        return;
    // The company is taken over only when the form is not being destroyed, the child closed with
    // reason 1, and the order is an edited insurer order.
    if (!m_destroying && reason == 1 && OrderEdited() &&
        m_orders->GetType() == VxPersFreistellung::TypeInsurer) {
        CDataSource *current = child->CurrentSource();
        auto *companies = current ? qobject_cast<CDbTable *>(current->DataSet()) : nullptr;
        // RecNo greater than 0 requires a positioned current row in the child's company table.
        if (companies && companies->Active() && !companies->IsEmpty() && companies->RecNo() > 0) {
            const int chosen = intOf(*companies, CompanyId);
            if (chosen > 0 && chosen != m_orders->GetInstituteId()) {
                // The company list is read again before the id is set, so it also holds a company
                // entered in the child form.
                m_companies->Reopen();
                m_orders->SetInstituteId(chosen);
            }
        }
    }
    // Reset whatever the reason, so the next "..." click opens a fresh company form.
    m_companyForm = nullptr;
}

void TFrmVxPersFreistellung::BeforeEdit(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::BeforeEdit(dataSet);
    // Starting an edit of an order puts the focus on the person box, when it is visible.
    if (&dataSet == m_orders && cboPerson->isVisible())
        cboPerson->setFocus();
}

void TFrmVxPersFreistellung::AfterInsert(CClientDataSet &dataSet)
{
    TFrmVxPersAssetBasis::AfterInsert(dataSet);
    // A new order takes the person the person list is positioned on. With an empty or closed list,
    // the person stays unset.
    if (&dataSet == m_orders && m_persons->Active() && !m_persons->IsEmpty() &&
        m_persons->RecNo() > 0)
        m_orders->SetPersonId(intOf(*m_persons, QStringLiteral("VxPersonId")));
}
