/*
 * The dialog that asks for the years and choices of an assessment copy. The constructor builds an
 * in-memory table of four integer columns and binds two edits and two check boxes to it through
 * srcEStKopierOpt. Propose appends the single row with its defaults, Options reads that row back
 * as EStCopyOptions after the dialog closes, and the destructor unbinds the data source before the
 * table is freed.
 */
#include "evaluations/forms/TFrmPersEStVeranlagungKopieren.h"

#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "evaluations/forms/EStCopyIntoYears.h"
#include "table/CDbTable.h"

#include <QFormLayout>
#include <QVBoxLayout>

TFrmPersEStVeranlagungKopieren::TFrmPersEStVeranlagungKopieren(QWidget *owner)
    : TFrmVxEStDialog(owner)
{
    setObjectName(QStringLiteral("FrmPersEStVeranlagungKopieren"));
    setWindowTitle(QStringLiteral("Kopieren der ESt-Veranlagung"));
    resize(260, 121);

    m_options = std::make_unique<CDbTable>();
    for (const QString &column : {YearFrom, YearTo, UserVals, CalcOptions})
        m_options->AddColumn(column, CFieldType::Integer);
    // The check-box columns are integers too: Propose writes 1, and Options reads any non-zero
    // value as ticked.
    m_options->CreateDataSetFromColumns();
    srcEStKopierOpt = new CDataSource(m_options.get(), this);
    srcEStKopierOpt->setObjectName(QStringLiteral("srcEStKopierOpt"));

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    const auto edit = [this](const char *name, const QString &field) {
        auto *control = new CDbEdit(this);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcEStKopierOpt);
        control->SetDataField(field);
        return control;
    };
    const auto check = [this](const char *name, const QString &text, const QString &field) {
        auto *control = new CDbCheckBox(text, this);
        control->setObjectName(QString::fromLatin1(name));
        control->SetDataSource(srcEStKopierOpt);
        control->SetDataField(field);
        return control;
    };
    txtJahrVon = edit("txtJahrVon", YearFrom);
    txtJahrBis = edit("txtJahrBis", YearTo);
    chkBenutzerwerte = check("chkBenutzerwerte", QStringLiteral("Benutzerwerte"), UserVals);
    chkBerechnungsoptionen =
        check("chkBerechnungsoptionen", QStringLiteral("Berechnungsoptionen"), CalcOptions);
    form->addRow(QStringLiteral("Nach Jahr:"), txtJahrVon);
    form->addRow(QStringLiteral("bis:"), txtJahrBis);
    form->addRow(QString(), chkBenutzerwerte);
    form->addRow(QString(), chkBerechnungsoptionen);
    layout->addLayout(form);
    AddButtons(layout);
}

TFrmPersEStVeranlagungKopieren::~TFrmPersEStVeranlagungKopieren()
{
    // The controls go with the widget after this; the table is freed here.
    srcEStKopierOpt->SetDataSet(nullptr);
    // Members are destroyed before the base widget deletes its children, which is why the data
    // source is unbound first. An open edit is dropped here, not posted.
    if (m_options->IsEditing())
        m_options->Cancel();
}

void TFrmPersEStVeranlagungKopieren::Propose(int year)
{
    // Without this call the table has no row, and Options returns years of 0, which CheckYears
    // reports as missing.
    m_options->Append();
    m_options->FieldByName(YearFrom).SetValue(year);
    m_options->FieldByName(YearTo).SetValue(year);
    m_options->FieldByName(UserVals).SetValue(1);
    m_options->FieldByName(CalcOptions).SetValue(1);
}

EStCopyOptions TFrmPersEStVeranlagungKopieren::Options() const
{
    // Posts what the user typed so that the fields read below hold it; the method is const but
    // changes the table through the pointer.
    if (m_options->IsEditing())
        m_options->Post();
    EStCopyOptions options;
    if (!m_options->Active() || m_options->IsEmpty())
        return options;
    const auto value = [this](const QString &column) {
        const CField &field = m_options->FieldByName(column);
        // An emptied field reads as 0. For the year fields this leads to the missing-years error
        // in CheckYears; for the check boxes it means an unticked choice.
        return field.IsNull() ? 0 : int(field.AsInteger());
    };
    options.yearFrom = value(YearFrom);
    options.yearTo = value(YearTo);
    options.userValues = value(UserVals) != 0;
    options.calcOptions = value(CalcOptions) != 0;
    return options;
}

QWidget *TFrmPersEStVeranlagungKopieren::FirstControl() const
{
    return txtJahrVon;
}
