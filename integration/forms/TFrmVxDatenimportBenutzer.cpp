/*
 * Implements the web price-update form: the user's login is the broker, and the import types used
 * are exchange rates and security prices. RunImport makes an updater for each ticked kind and lets
 * the user pick a source per type in the dialog ChooseSources builds. It then runs prices and then
 * rates under a busy window fed by the updaters' callbacks. Last-import dates are stored for the
 * kinds that succeeded, and one summary box ends the run, with the updaters' errors gathered into
 * it.
 */
#include "integration/forms/TFrmVxDatenimportBenutzer.h"

#include "TFrmAnimateHalvenwerk.h"
#include "VxCleanupGuard.h"
#include "WindowPlacement.h"
#include "app/CAppManager.h"
#include "integration/IntegrationSchema.h"
#include "integration/VxKursUpdateDef.h"
#include "integration/VxSstBenutzer.h"
#include "persons/VxFieldAccess.h"
#include "support/WaitLoop.h"
#include "table/CDbTable.h"
#include "users/BsUser.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

using namespace IntegrationSchema;

namespace {

// The Delete key empties a source combo.
class SourceCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    // Delete selects the empty first entry; every other key behaves as usual.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Delete) {
            setCurrentIndex(0);
            return;
        }
        QComboBox::keyPressEvent(event);
    }
};

// One row of the source dialog: the updater's type list positioned on its row.
struct SourceRow
{
    VxSstBenutzerBase *updater = nullptr;
    // The record number brings the type table back to this row when the choice is written.
    int recNo = 0;
    QString caption;
    // The source stored in the row before the dialog; null or 0 means none.
    Variant preset;
    bool rates = false;
};

} // namespace

TFrmVxDatenimportBenutzer::TFrmVxDatenimportBenutzer(QWidget *owner) : TFrmVxDatenimportBasis(owner)
{
    setObjectName(QStringLiteral("FrmVxDatenimportBenutzer"));
    setWindowTitle(QStringLiteral("Import von Kursen"));
    lblCaption->setText(QStringLiteral(" Import von Kursen"));
}

TFrmVxDatenimportBenutzer::~TFrmVxDatenimportBenutzer() = default;

int TFrmVxDatenimportBenutzer::GetOriginId()
{
    return ImportOrigin::WebPages;
}

int TFrmVxDatenimportBenutzer::GetImportModuleId()
{
    return ImportModule::WebPriceUpdate;
}

// With no app manager, or a user of another type, the name stays empty, and that disables the
// import.
void TFrmVxDatenimportBenutzer::GetBrokerName(QString &name)
{
    name.clear();
    if (CAppManager *app = GetAppManager()) {
        if (auto *user = dynamic_cast<BsUser *>(app->GetUser()))
            name = user->GetLogin();
    }
}

void TFrmVxDatenimportBenutzer::RunImport()
{
    bool wantRates = false;
    bool wantPrices = false;
    CDbTable &list = *ImportTypes();
    // A tick still being edited is posted before the list is read.
    if (list.IsEditing())
        list.Post();
    for (list.First(); !list.Eof(); list.Next()) {
        // Only ticked rows count; a type other than the two known ones is ignored.
        if (FieldInt(list, ColImportieren) != 1)
            continue;
        const int type = FieldInt(list, ColImportTypId);
        wantRates = wantRates || type == ImportType::ExchangeRates;
        wantPrices = wantPrices || type == ImportType::WebSecurityPrices;
    }
    if (!wantRates && !wantPrices)
        return;

    std::unique_ptr<VxSstBenutzerWPKurs> prices;
    std::unique_ptr<VxSstBenutzerWhrgKurs> rates;
    int total = 0;
    if (wantPrices) {
        prices = std::make_unique<VxSstBenutzerWPKurs>();
        // total is the first bar's range, the type count of both updaters together; for example, 3
        // price types and 2 rate types give 5.
        total += prices->GetTypes()->RecordCount();
    }
    if (wantRates) {
        rates = std::make_unique<VxSstBenutzerWhrgKurs>();
        total += rates->GetTypes()->RecordCount();
    }
    // Cancel ends the run before anything is fetched or stored.
    if (!ChooseSources(prices.get(), rates.get()))
        return;
    // Only chosen or preset sources count; when neither updater has one, the user is told and the
    // run stops.
    if (!hasSource(prices.get()) && !hasSource(rates.get())) {
        ShowRunMessage(QMessageBox::Information, NoSourceText);
        return;
    }

    // What ended an updater's run; shown in the summary, not in a box of its own.
    QString pricesError;
    QString ratesError;
    bool pricesOk = false;
    bool ratesOk = false;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard closes the busy window and restores the cursor when the block is left, also by
        // an exception, so the summary box below never opens under them.
        const auto restore = MakeCleanupGuard([this] {
            HideBusyWindow();
            QApplication::restoreOverrideCursor();
        });
        // The second bar's range is set per type by ItemsOpened, so it is 0 here.
        ShowBusyWindow(2, total, 0);
        for (VxSstBenutzerBase *updater : {static_cast<VxSstBenutzerBase *>(prices.get()),
                                           static_cast<VxSstBenutzerBase *>(rates.get())}) {
            if (!updater)
                continue;
            updater->OnTypeStarted = [this](VxSstBenutzerBase &u) { TypeStarted(u); };
            updater->OnItemsOpened = [this](VxSstBenutzerBase &u) { ItemsOpened(u); };
            updater->OnItemStarted = [this](VxSstBenutzerBase &u) { ItemStarted(u); };
            // Each updater's error goes to its own string, and the strings outlive every run in
            // this block; a later error overwrites an earlier one.
            QString &error = updater == prices.get() ? pricesError : ratesError;
            updater->OnError = [&error](const QString &message) { error = message; };
        }
        // Prices run first, and a failed price run does not stop the rate run.
        pricesOk = prices && prices->Run();
        ratesOk = rates && rates->Run();
        // The flags follow the order of the ids: rates with ExchangeRates, prices with
        // WebSecurityPrices. A kind that was not run gives false, so its date stays as it was.
        StoreLastImportDates(QVariantList{ImportType::ExchangeRates, ImportType::WebSecurityPrices},
                             QVariantList{ratesOk, pricesOk});
    }

    // The run ends with a word, once the busy window is gone.
    QStringList lines{QStringLiteral("Das Kursupdate ist beendet.")};
    QStringList failures;
    const auto account = [&](VxSstBenutzerBase *updater, const QString &what,
                             const QString &error) {
        if (!updater)
            return;
        // The stored count is reported also for a run that was cut off.
        lines << QStringLiteral("%1 gespeichert: %2").arg(what).arg(updater->StoredCount());
        if (!error.isEmpty())
            lines << QStringLiteral("%1 abgebrochen: %2").arg(what, error);
        failures += updater->Failures();
    };
    account(prices.get(), QStringLiteral("Wertpapierkurse"), pricesError);
    account(rates.get(), QStringLiteral("Währungskurse"), ratesError);
    QString details;
    if (!failures.isEmpty()) {
        lines << QString() << QStringLiteral("Nicht aktualisiert:");
        // At most MaxListedFailures names go into the text; any beyond are counted, e.g. 4 over
        // the limit give "… und 4 weitere".
        lines += failures.mid(0, MaxListedFailures);
        if (failures.size() > MaxListedFailures)
            lines << QStringLiteral("… und %1 weitere (siehe Details)")
                         .arg(failures.size() - MaxListedFailures);
        details = failures.join(u'\n');
    }
    const bool failed = !failures.isEmpty() || !pricesError.isEmpty() || !ratesError.isEmpty();
    // The full list goes behind Details only when it was cut. Any failure or error gives the
    // warning icon.
    ShowRunMessage(failed ? QMessageBox::Warning : QMessageBox::Information, lines.join(u'\n'),
                   failures.size() > MaxListedFailures ? details : QString());
}

bool TFrmVxDatenimportBenutzer::hasSource(VxSstBenutzerBase *updater)
{
    if (!updater)
        return false;
    CDbTable &types = *updater->GetTypes();
    for (types.First(); !types.Eof(); types.Next()) {
        const Variant source = types.FieldByName(VxSstBenutzerBase::ColDefId).Value();
        // A source id that is null, empty or 0 counts as none.
        if (!Var::isNullOrEmpty(source) && source.toInt() != 0)
            return true;
    }
    return false;
}

bool TFrmVxDatenimportBenutzer::ChooseSources(VxSstBenutzerBase *prices, VxSstBenutzerBase *rates)
{
    if (!prices && !rates)
        return false;
    std::vector<SourceRow> rows;
    // Rate rows come before price rows, and each updater's rows follow its type table's order.
    for (VxSstBenutzerBase *updater : {rates, prices}) {
        if (!updater)
            continue;
        CDbTable &types = *updater->GetTypes();
        for (types.First(); !types.Eof(); types.Next()) {
            SourceRow row;
            row.updater = updater;
            row.recNo = types.RecNo();
            row.caption = FieldText(types, VxSstBenutzerBase::ColArtBez);
            row.preset = types.FieldByName(VxSstBenutzerBase::ColDefId).Value();
            row.rates = updater == rates;
            rows.push_back(row);
        }
    }

    QDialog dialog(window());
    dialog.setObjectName(QStringLiteral("dlgQuellen"));
    dialog.setWindowTitle(QStringLiteral("Quellen auswählen"));
    const int count = int(rows.size());
    // The captions' column as designed (135), wider for a longer caption: the lists and the
    // dialog move to the right by as much.
    int captions = 135;
    for (const SourceRow &row : rows)
        captions = std::max(captions, dialog.fontMetrics().horizontalAdvance(row.caption) + 2);
    const int shift = captions - 135;
    // Each row is 26 high, and 36 leaves room for the margins and the buttons; 3 rows give 114.
    dialog.setFixedSize(400 + shift, count * 26 + 36);
    CentreWindowOver(&dialog);
    std::vector<QComboBox *> combos;
    // The sources of each kind, by description (read through bound conditions).
    auto sourceList = [](bool ratesRow) {
        QList<QPair<int, QString>> list;
        // A fresh query per kind, sorted by description; KUDefIstWhrg 1 selects the rate sources,
        // 0 the price sources.
        auto table = CDbTable::CreateForTable(KursUpdateDefTable, false, false);
        table->SelectAllColumns(false);
        CStmt &stmt = *table->Stmt();
        stmt.SetLiteral(QStringLiteral("Val_Whrg"), ratesRow ? 1 : 0);
        stmt.AddCondition(KUDefIstWhrg, QStringLiteral("="), QStringLiteral("Val_Whrg"));
        stmt.AddSort(KUDefBez);
        table->Reopen();
        for (table->First(); !table->Eof(); table->Next())
            list.append({FieldInt(*table, KUDefId), FieldText(*table, KUDefBez)});
        return list;
    };
    const auto rateSources = sourceList(true);
    const auto priceSources = sourceList(false);
    int top = 10;
    for (int n = 0; n < count; ++n, top += 26) {
        const SourceRow &row = rows[size_t(n)];
        PlaceFieldLabel(new QLabel(row.caption, &dialog), 10, top, captions);
        auto *combo = new SourceCombo(&dialog);
        combo->setObjectName(QStringLiteral("cboFld_%1").arg(n + 1));
        combo->setGeometry(155 + shift, top, 235, 21);
        // The empty first entry carries an invalid QVariant, which is read below as no choice.
        combo->addItem(QString(), QVariant());
        for (const auto &[id, caption] : row.rates ? rateSources : priceSources)
            combo->addItem(caption, id);
        // A preset missing from the list leaves the empty entry selected.
        if (!Var::isNullOrEmpty(row.preset) && row.preset.toInt() != 0) {
            const int index = combo->findData(row.preset.toInt());
            if (index >= 0)
                combo->setCurrentIndex(index);
        }
        combos.push_back(combo);
    }
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("cmdOK"));
    // The two buttons together span the lists' width. Each gets 185 plus half the shift, and the
    // odd pixel goes to Abbruch; for example, shift 17 gives 193 and 194.
    ok->setGeometry(10, top, 185 + shift / 2, 21);
    auto *cancel = new QPushButton(QStringLiteral("Abbruch"), &dialog);
    cancel->setObjectName(QStringLiteral("cmdAbbruch"));
    cancel->setGeometry(205 + shift / 2, top, 185 + shift - shift / 2, 21);
    // 1 and 2 are the results tested below; closing the window gives 0, which counts as cancel.
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(1); });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(2); });
    if (dialog.exec() != 1)
        return false;
    for (int n = 0; n < count; ++n) {
        const QVariant chosen = combos[size_t(n)]->currentData();
        // An empty choice leaves the row's stored source unchanged.
        if (!chosen.isValid())
            continue;
        const SourceRow &row = rows[size_t(n)];
        CDbTable &types = *row.updater->GetTypes();
        // The type table may have moved since the dialog was built, so it is set back to the row
        // the combo was made for.
        types.SetRecNo(row.recNo);
        types.Edit();
        SetFieldByName(types, VxSstBenutzerBase::ColDefId, chosen.toInt());
        types.Post();
    }
    return true;
}

void TFrmVxDatenimportBenutzer::TypeStarted(VxSstBenutzerBase &updater)
{
    // Events are processed without user input, so the busy window repaints while the form cannot
    // be clicked.
    ProcessEventsWithoutInput();
    if (TFrmAnimateHalvenwerk *busy = BusyWindow()) {
        // The first bar steps once for each type started.
        busy->Step1();
        QString name;
        updater.GetCurrentTypeName(name);
        busy->SetText(QStringLiteral("Import von ") + name);
    }
}

void TFrmVxDatenimportBenutzer::ItemsOpened(VxSstBenutzerBase &updater)
{
    ProcessEventsWithoutInput();
    if (TFrmAnimateHalvenwerk *busy = BusyWindow())
        busy->SetRange2(updater.GetItemCount(), 1);
}

void TFrmVxDatenimportBenutzer::ItemStarted(VxSstBenutzerBase &updater)
{
    ProcessEventsWithoutInput();
    if (TFrmAnimateHalvenwerk *busy = BusyWindow()) {
        // The second bar steps once for each item, and the text names the type and the item.
        busy->Step2();
        QString type;
        updater.GetCurrentTypeName(type);
        busy->SetText(QStringLiteral("Import von %1: %2").arg(type, updater.GetCurrentItemName()));
    }
}
