/*
 * Edits price sources through a form bound to VxKursUpdateDef, with a currency lookup table sorted
 * by short code. The kind boxes, the "currency of the security" box and the currency combo are
 * kept consistent: the data change handler sets their enablement from the stored row, and the
 * click handlers adjust it while the record is being edited. The "..." button collects placeholder
 * values and opens TFrmVxKursUpdateAuswahl on the expanded URL, with the source's stored positions
 * already marked. After acceptance it turns each flagged value location into positions. An insert
 * runs inside a client transaction that posting commits and cancelling rolls back.
 */
#include "integration/forms/TFrmVxKUQuelle.h"

#include "CDataSource.h"
#include "CDbCheckBox.h"
#include "CDbEdit.h"
#include "CDbLookupComboBox.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "WindowPlacement.h"
#include "integration/IntegrationSchema.h"
#include "integration/VxKursUpdateDef.h"
#include "integration/forms/TFrmVxKursUpdateAuswahl.h"
#include "persons/CurrencySchema.h"
#include "persons/VxFieldAccess.h"
#include "persons/VxFinancial.h"
#include "table/CDbTable.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace IntegrationSchema;

namespace {

// True only while the current record is being edited or inserted; applyCurrencyRule does nothing
// outside that, and the URL button stays disabled.
bool sourceEditing(const CDbTable &table)
{
    return table.State() == CDataSetState::Edit || table.State() == CDataSetState::Insert;
}

// The Delete key empties the currency combo.
class ClearOnDelete : public QObject
{
public:
    using QObject::QObject;

protected:
    // A Delete key press is consumed even when the field cannot be cleared, so the combo never
    // handles Delete itself; every other event passes on unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
            auto *combo = static_cast<CDbLookupComboBox *>(watched);
            if (CField *field = combo->Field()) {
                // The field is set to null only when the data source's Edit() reports success.
                if (combo->DataSource() && combo->DataSource()->Edit())
                    field->SetValue(Variant());
            }
            return true;
        }
        return false;
    }
};

} // namespace

TFrmVxKUQuelle::TFrmVxKUQuelle(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxKUQuelle"));
    setWindowTitle(QStringLiteral("Kursquellen"));
    resize(520, 260);
    SetOverviewWanted(true);
    // Columns and captions pair up by position: VxKUDefBez is shown as "Bezeichnung" and
    // VxKUDefURL as "URL".
    SetOverviewColumns(QStringLiteral("VxKUDefBez;VxKUDefURL"), QStringLiteral("Bezeichnung;URL"));
    SetCaptionField(KUDefBez);
    SetPrintEnabled(false);
    SetExportEnabled(false);

    m_sources = new VxKursUpdateDef(this);
    m_sources->LoadFieldDefs();
    m_currencies = CDbTable::CreateForTable(CurrencySchema::WhrgTable, false, false);
    m_currencies->SelectAllColumns();
    m_currencies->Stmt()->AddSort(CurrencySchema::WhrgKuerzel);
    m_currencies->Reopen();
    srcVxKUDef = new CDataSource(m_sources, this);
    srcVxKUDef->setObjectName(QStringLiteral("srcVxKUDef"));
    srcWhrg = new CDataSource(m_currencies.get(), this);
    srcWhrg->setObjectName(QStringLiteral("srcWhrg"));
    // The currency table is only a lookup list here, so its own source is kept from switching into
    // edit.
    srcWhrg->SetAutoEdit(false);

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    txtKUDefBez = new CDbEdit(this);
    txtKUDefBez->setObjectName(QStringLiteral("txtKUDefBez"));
    txtKUDefBez->SetDataSource(srcVxKUDef);
    txtKUDefBez->SetDataField(KUDefBez);
    form->addRow(QStringLiteral("Bezeichnung:"), txtKUDefBez);
    auto *url = new QHBoxLayout;
    txtKUDefURL = new CDbEdit(this);
    txtKUDefURL->setObjectName(QStringLiteral("txtKUDefURL"));
    txtKUDefURL->SetDataSource(srcVxKUDef);
    txtKUDefURL->SetDataField(KUDefURL);
    cmdKUDefURLKonfig = new QPushButton(QStringLiteral("..."), this);
    cmdKUDefURLKonfig->setObjectName(QStringLiteral("cmdKUDefURLKonfig"));
    cmdKUDefURLKonfig->setToolTip(QStringLiteral("URL konfigurieren"));
    cmdKUDefURLKonfig->setFixedWidth(25);
    url->addWidget(txtKUDefURL, 1);
    url->addWidget(cmdKUDefURLKonfig);
    form->addRow(QStringLiteral("URL:"), url);
    layout->addLayout(form);
    auto *hint = new QLabel(HintText, this);
    hint->setObjectName(QStringLiteral("lblHinweis"));
    hint->setWordWrap(true);
    layout->addWidget(hint);

    chkKUDefIstWP = new CDbCheckBox(QStringLiteral("Wertpapierkurse"), this);
    chkKUDefIstWP->setObjectName(QStringLiteral("chkKUDefIstWP"));
    // Both kind boxes are bound to KUDefIstWhrg; this one stores the inverted values ("0" when
    // checked), so it reads as the opposite of chkKUDefIstWhrg on the same field.
    chkKUDefIstWP->SetValueChecked(QStringLiteral("0"));
    chkKUDefIstWP->SetValueUnchecked(QStringLiteral("1"));
    chkKUDefIstWP->SetDataSource(srcVxKUDef);
    chkKUDefIstWP->SetDataField(KUDefIstWhrg);
    chkKUDefIstWhrg = new CDbCheckBox(QStringLiteral("Währungskurse"), this);
    chkKUDefIstWhrg->setObjectName(QStringLiteral("chkKUDefIstWhrg"));
    chkKUDefIstWhrg->SetDataSource(srcVxKUDef);
    chkKUDefIstWhrg->SetDataField(KUDefIstWhrg);
    auto *kinds = new QHBoxLayout;
    kinds->addWidget(chkKUDefIstWP);
    kinds->addWidget(chkKUDefIstWhrg);
    kinds->addStretch();
    layout->addLayout(kinds);
    chkWhrgIstWPWhrg =
        new CDbCheckBox(QStringLiteral("Währung der Kurse entspricht der WP-Währung"), this);
    chkWhrgIstWPWhrg->setObjectName(QStringLiteral("chkWhrgIstWPWhrg"));
    chkWhrgIstWPWhrg->SetDataSource(srcVxKUDef);
    chkWhrgIstWPWhrg->SetDataField(KUDefWhrgWPWhrg);
    layout->addWidget(chkWhrgIstWPWhrg);
    cboWhrg = new CDbLookupComboBox(this);
    cboWhrg->setObjectName(QStringLiteral("cboWhrg"));
    cboWhrg->SetDataSource(srcVxKUDef);
    cboWhrg->SetDataField(KUDefWhrg);
    cboWhrg->SetListSource(srcWhrg);
    cboWhrg->SetKeyField(CurrencySchema::WhrgId);
    cboWhrg->SetListField(CurrencySchema::WhrgKuerzel);
    // The filter is a child of the combo and is deleted with it.
    cboWhrg->installEventFilter(new ClearOnDelete(cboWhrg));
    auto *currency = new QFormLayout;
    currency->addRow(QStringLiteral("Währung:"), cboWhrg);
    layout->addLayout(currency);
    layout->addStretch();

    connect(chkKUDefIstWP, &QCheckBox::clicked, this,
            [this] { RunGuarded(this, [this] { chkKUDefIstWPClick(); }); });
    connect(chkKUDefIstWhrg, &QCheckBox::clicked, this,
            [this] { RunGuarded(this, [this] { chkKUDefIstWhrgClick(); }); });
    connect(chkWhrgIstWPWhrg, &QCheckBox::clicked, this,
            [this] { RunGuarded(this, [this] { chkWhrgIstWPWhrgClick(); }); });
    connect(srcVxKUDef, &CDataSource::stateChanged, this, [this] { srcVxKUDefStateChange(); });
    connect(srcVxKUDef, &CDataSource::dataChanged, this, [this] { srcVxKUDefDataChange(); });
    connect(cmdKUDefURLKonfig, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdKUDefURLKonfigClick(); }); });

    SetDataSource(srcVxKUDef);
    m_sources->Reopen();
    // No signal has fired yet for the first record, so both handlers run once to give the button
    // and the currency widgets their starting enablement.
    srcVxKUDefStateChange();
    srcVxKUDefDataChange();
}

TFrmVxKUQuelle::~TFrmVxKUQuelle()
{
    // srcWhrg is a child object deleted only by the base destructor, after the m_currencies member
    // is already gone; detaching it here keeps it from pointing at a freed table.
    srcWhrg->SetDataSet(nullptr);
}

void TFrmVxKUQuelle::chkKUDefIstWPClick()
{
    // Both boxes show the one field; the click wrote it, the other box follows.
    chkKUDefIstWhrg->setChecked(!chkKUDefIstWP->isChecked());
    // The click has already written the shared field; only the partner box's display and the
    // currency rule follow.
    applyCurrencyRule();
}

void TFrmVxKUQuelle::chkKUDefIstWhrgClick()
{
    // Mirrors chkKUDefIstWPClick for the other box of the pair.
    chkKUDefIstWP->setChecked(!chkKUDefIstWhrg->isChecked());
    applyCurrencyRule();
}

void TFrmVxKUQuelle::chkWhrgIstWPWhrgClick()
{
    applyCurrencyRule();
}

void TFrmVxKUQuelle::applyCurrencyRule()
{
    // Outside edit or insert, the widgets keep the enablement that srcVxKUDefDataChange derived
    // from the stored row.
    if (!sourceEditing(*m_sources))
        return;
    const bool prices = chkKUDefIstWP->isChecked();
    chkWhrgIstWPWhrg->setEnabled(prices);
    // The combo is enabled only for security prices whose currency is not taken from the security.
    // For example, prices with chkWhrgIstWPWhrg checked disable it, and exchange rates disable it
    // together with chkWhrgIstWPWhrg.
    cboWhrg->setEnabled(prices && !chkWhrgIstWPWhrg->isChecked());
}

void TFrmVxKUQuelle::srcVxKUDefStateChange()
{
    // The configuration writes positions to the current source, so it is offered only while
    // editing and never in query mode.
    cmdKUDefURLKonfig->setEnabled(sourceEditing(*m_sources) && !m_sources->QueryMode());
}

void TFrmVxKUQuelle::srcVxKUDefDataChange()
{
    // With no open, non-empty table both widgets stay enabled. Otherwise a rate source disables
    // both, and a source using the security's currency disables the combo.
    const bool hasRow = m_sources->Active() && !m_sources->IsEmpty();
    const bool rates = hasRow && m_sources->IsCurrencySource();
    const bool ownCurrency = hasRow && m_sources->UsesSecurityCurrency();
    chkWhrgIstWPWhrg->setEnabled(!rates);
    cboWhrg->setEnabled(!rates && !ownCurrency);
}

void TFrmVxKUQuelle::BeforeInsert(CClientDataSet &dataSet)
{
    TFrmBase::BeforeInsert(dataSet);
    // Opening the transaction before the insert makes positions stored while the new record is
    // being edited part of that transaction.
    if (&dataSet == m_sources)
        m_sources->StartTransaction();
}

void TFrmVxKUQuelle::AfterPost(CClientDataSet &dataSet)
{
    TFrmBase::AfterPost(dataSet);
    // Only a transaction opened in BeforeInsert is committed; edits of existing records open none
    // here.
    if (&dataSet == m_sources && m_sources->InTransaction())
        m_sources->CommitPostedRecord();
}

void TFrmVxKUQuelle::AfterCancel(CClientDataSet &dataSet)
{
    TFrmBase::AfterCancel(dataSet);
    // Cancelling a new record also drops the positions stored while it was being inserted.
    if (&dataSet == m_sources && m_sources->InTransaction())
        m_sources->RollbackTransaction();
}

bool TFrmVxKUQuelle::AskPlaceholderValues()
{
    const Variant names = m_sources->GetPlaceholderNames();
    // Anything but an array, e.g. a template without placeholders, needs no dialog.
    if (!Var::isArray(names))
        return true;
    const QVariantList list = names.toList();
    QDialog dialog(MainForm() ? MainForm() : window());
    dialog.setObjectName(QStringLiteral("dlgParameterwerte"));
    dialog.setWindowTitle(QStringLiteral("Parameterwerte bestimmen"));
    const int highest = int(list.size()) - 1;
    // One 26-pixel row per name plus the button row. Three names give highest = 2, a 300×114
    // dialog, edits at y 10, 36 and 62, and buttons at y 88.
    dialog.setFixedSize(300, highest * 26 + 62);
    CentreWindowOver(&dialog);
    std::vector<QLineEdit *> edits;
    for (int k = 0; k <= highest; ++k) {
        PlaceFieldLabel(new QLabel(list.at(k).toString(), &dialog), 10, 10 + 26 * k, 135, 135);
        auto *edit = new QLineEdit(&dialog);
        // The number in the name ("txt0", "txt1", …) is read back with mid(3) to find the
        // placeholder this edit belongs to.
        edit->setObjectName(QStringLiteral("txt%1").arg(k));
        edit->setGeometry(155, 10 + 26 * k, 135, 21);
        edits.push_back(edit);
    }
    const int buttonsTop = 10 + 26 * (highest + 1);
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setGeometry(10, buttonsTop, 135, 21);
    auto *cancel = new QPushButton(QStringLiteral("Abbruch"), &dialog);
    cancel->setObjectName(QStringLiteral("cmdAbbruch"));
    cancel->setGeometry(155, buttonsTop, 135, 21);
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(1); });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(2); });
    // Only "OK" gives 1. "Abbruch" gives 2 and closing the window rejects with 0; both leave
    // without storing values.
    if (dialog.exec() != 1)
        return false;
    for (QLineEdit *edit : edits) {
        const int index = edit->objectName().mid(3).toInt();
        // list.value returns an empty string for an index outside the list.
        m_sources->SetPlaceholderValue(list.value(index).toString(), edit->text());
    }
    return true;
}

void TFrmVxKUQuelle::cmdKUDefURLKonfigClick()
{
    if (!AskPlaceholderValues())
        return;
    // The QPointer becomes null if the locator is deleted elsewhere during its modal loop, which
    // both the guard and the result check test.
    QPointer<TFrmVxKursUpdateAuswahl> locator =
        new TFrmVxKursUpdateAuswahl(MainForm() ? MainForm() : window());
    // Deletion is left to the guard, which runs on every exit, including when Init throws after a
    // failed page fetch.
    locator->setAttribute(Qt::WA_DeleteOnClose, false);
    const auto release = MakeCleanupGuard([locator] {
        if (locator) {
            locator->hide();
            delete locator.data();
        }
    });
    // Called once the locator has listed the page's values, so the positions already stored for
    // this source appear flagged.
    locator->Callback = [this](TFrmVxKursUpdateAuswahl &l) { MarkStoredPositions(l); };
    QString url;
    // The template with its placeholders replaced by the values just entered.
    m_sources->GetExpandedUrl(url);
    locator->Init(url, m_sources->IsCurrencySource());
    if (locator->Execute() != TFrmModalDialog::Accepted || !locator)
        return;
    CDbTable &values = *locator->ValueList();
    // Keeps the locator from redrawing the page for each row this walk visits.
    locator->SetInternalMove(true);
    for (values.First(); !values.Eof(); values.Next()) {
        const QString state = FieldText(values, TFrmVxKursUpdateAuswahl::ColState);
        // Rows without a state were never flagged and add no position.
        if (!state.isEmpty())
            StoreLocations(FieldText(values, TFrmVxKursUpdateAuswahl::ColLocation), state);
    }
}

void TFrmVxKUQuelle::StoreLocations(const QString &path, const QString &flags)
{
    // One state may carry several flags; "RP;AP" stores the same path under two value ids. A flag
    // whose id is not above zero is skipped.
    for (const QString &flag : flags.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int valueId = FindPriceUpdateValueId(flag);
        if (valueId > 0)
            m_sources->SetPosition(path, valueId);
    }
}

void TFrmVxKUQuelle::MarkStoredPositions(TFrmVxKursUpdateAuswahl &locator)
{
    CDbTable &positions = *m_sources->GetPositions();
    // The positions are gathered first and marked afterwards, so the walk over the positions table
    // ends before the locator's value table starts moving.
    QList<QPair<QString, QString>> marks;
    for (positions.First(); !positions.Eof(); positions.Next()) {
        marks.append({FieldText(positions, KUPosHTML),
                      GetPriceUpdateValueName(QString::number(FieldInt(positions, KUPosWertId)))});
    }
    for (const auto &[path, flag] : marks)
        locator.MarkLocation(path, flag);
}
