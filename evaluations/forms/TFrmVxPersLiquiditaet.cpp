/*
 * Shows the liquidity of one year per person: a year field, a person level with a total column
 * summed in its footer, and below each person the income/expense rows grouped by kind. The year
 * field takes only digits, through a key filter for typed keys and a validator for pasted text.
 * Refresh refuses to run without a year while persons are usable; PrepareRun fills in the current
 * year when the field is empty. Starting a query saves and clears the year and cancelling restores
 * it. The print XML is produced only when persons, currencies, a year and grid rows are all
 * present.
 */
#include "evaluations/forms/TFrmVxPersLiquiditaet.h"

#include "CGroupedGrid.h"
#include "Clock.h"
#include "VxError.h"
#include "evaluations/VxPersLiquiditaet.h"
#include "evaluations/forms/EvaluationGridPrint.h"
#include "persons/VxPerson.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

const QString LiquidityMoneyFormat = QStringLiteral("#,##0.00");

} // namespace

TFrmVxPersLiquiditaet::TFrmVxPersLiquiditaet(QWidget *owner)
    : TFrmVxPersAuswFrame(owner, {{AmountColumn, VxLiquidityColumns::Wert}},
                          VxLiquidityColumns::PersId)
{
    setWindowTitle(Caption);
    m_liquidity = new VxPersLQ(this);
    SetEvaluationTable(m_liquidity);

    TopLayout()->addWidget(new QLabel(QStringLiteral("Jahr:"), this), 2, 0);
    txtJahr = new QLineEdit(this);
    txtJahr->setObjectName(QStringLiteral("txtJahr"));
    // Typed keys pass the key filter; pasted text the validator (digits only).
    txtJahr->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), txtJahr));
    txtJahr->installEventFilter(this);
    TopLayout()->addWidget(txtJahr, 2, 1);

    CGroupedGrid &grid = *Grid();
    const int persons = grid.AddLevel(QStringLiteral("grdLQLvlPerson"), QStringLiteral("Personen"));
    grid.SetLevelFooter(persons, true);
    CGridColumn person;
    person.name = QStringLiteral("grdLQLvlPersonName");
    person.fieldName = VxPerson::ConcatedName;
    person.caption = QStringLiteral("Person");
    person.width = 200;
    grid.AddColumn(persons, person);
    CGridColumn total;
    total.name = QStringLiteral("grdLQLvlPersonGesamt");
    total.fieldName = AmountColumn;
    total.caption = QStringLiteral("Gesamt");
    total.align = CGridAlign::Right;
    total.format = LiquidityMoneyFormat;
    total.footerSum = true;
    total.footerFormat = LiquidityMoneyFormat;
    grid.AddColumn(persons, total);

    const int rows =
        grid.AddLevel(QStringLiteral("grdLQLvlDaten"), QStringLiteral("Liquidität"), persons,
                      VxLiquidityColumns::PersId, QStringLiteral("VxPersonId"));
    CGridColumn kind;
    kind.name = QStringLiteral("grdLQLvlDatenArt");
    kind.fieldName = VxLiquidityColumns::GrpArt;
    kind.caption = QStringLiteral("Art");
    kind.visible = false;
    kind.groupIndex = 0;
    grid.AddColumn(rows, kind);
    CGridColumn text;
    text.name = QStringLiteral("grdLQLvlDatenBez");
    text.fieldName = VxLiquidityColumns::Grp;
    text.caption = QStringLiteral("Bezeichnung");
    text.width = 200;
    grid.AddColumn(rows, text);
    CGridColumn value;
    value.name = QStringLiteral("grdLQLvlDatenWert");
    value.fieldName = VxLiquidityColumns::Wert;
    value.caption = QStringLiteral("Wert");
    value.align = CGridAlign::Right;
    value.format = LiquidityMoneyFormat;
    grid.AddColumn(rows, value);
    grid.Rebuild();
}

TFrmVxPersLiquiditaet::~TFrmVxPersLiquiditaet() = default;

bool TFrmVxPersLiquiditaet::txtJahrKeyPress(QChar key)
{
    // Backspace has to pass, or a typed year could not be corrected.
    return (key >= u'0' && key <= u'9') || key == u'\b';
}

bool TFrmVxPersLiquiditaet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtJahr && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keys without a character (cursor movement) are no key presses of a character.
        const QString text = key->key() == Qt::Key_Backspace ? QStringLiteral("\b") : key->text();
        // A key with no text (such as an arrow key) passes; a single character must be a digit or
        // backspace, and longer text is swallowed. For example '7' reaches the field, 'x' returns
        // true and is dropped.
        if (!text.isEmpty() && (text.size() != 1 || !txtJahrKeyPress(text.front())))
            return true;
    }
    return TFrmVxPersAuswFrame::eventFilter(watched, event);
}

int TFrmVxPersLiquiditaet::Year() const
{
    // An empty field converts to 0.
    return txtJahr->text().toInt();
}

bool TFrmVxPersLiquiditaet::CanRun() const
{
    return !txtJahr->text().isEmpty();
}

void TFrmVxPersLiquiditaet::cmdRefreshClick()
{
    // With usable persons and no year the focus goes to the year field and the refresh stops with
    // an error; otherwise the base refresh runs.
    if (PersonsUsable() && txtJahr->text().isEmpty()) {
        txtJahr->setFocus();
        throw VxError(NoYearText);
    }
    TFrmVxPersAuswFrame::cmdRefreshClick();
}

void TFrmVxPersLiquiditaet::PrepareRun()
{
    // A run with an empty year uses the current calendar year.
    if (txtJahr->text().isEmpty())
        txtJahr->setText(QString::number(Clock::Today().year()));
}

void TFrmVxPersLiquiditaet::EvaluatePerson(int personId, bool first)
{
    m_liquidity->SetPerson(personId);
    if (first)
        m_liquidity->SetDisplayCurrency(CurrencyId());
    // The chosen year is passed as both the first and the last year, so a single year is filled.
    m_liquidity->Fill(Year(), Year(), !first);
}

void TFrmVxPersLiquiditaet::ForgetPerson()
{
    m_liquidity->SetPerson(0);
}

QVariantList TFrmVxPersLiquiditaet::EvaluationSort() const
{
    return {VxLiquidityColumns::PersId, VxLiquidityColumns::GrpArt};
}

void TFrmVxPersLiquiditaet::InitQuery(CDbTable &table)
{
    TFrmVxPersAuswFrame::InitQuery(table);
    // A search that could not be read comes back in query mode already: the year of before
    // stays saved.
    if (table.QueryMode())
        return;
    m_savedYear = txtJahr->text().toInt();
    txtJahr->clear();
}

void TFrmVxPersLiquiditaet::CancelQuery(CDbTable &table)
{
    TFrmVxPersAuswFrame::CancelQuery(table);
    // A year below 1 restores an empty field, so a field that was empty before the query (saved as
    // 0) does not come back as "0".
    txtJahr->setText(m_savedYear < 1 ? QString() : QString::number(m_savedYear));
}

void TFrmVxPersLiquiditaet::GetPrintXml(QString &xml)
{
    xml.clear();
    // Any missing part leaves the XML empty, which the caller gets through the cleared output
    // string.
    if (!PersonsUsable() || Currencies()->IsEmpty() || txtJahr->text().isEmpty() ||
        !Grid()->Root()->HasChildren())
        return;
    xml = EvaluationGridPrintXml(*Grid(), EvaluationGridPrintKind::Liquidity, Caption,
                                 CurrencyCode(), txtJahr->text());
}
