/*
 * Lists the registered export modules and runs the selected one for the person whose ID the caller
 * has set. FormCreate creates one module per registry entry and stores it, together with its
 * picture file name, in m_items, in the same order as the list rows. ShowModuleHint shows the
 * selected module's hint and picture and enables the start button only when CanExecute allows it.
 * m_shownIndex remembers the row last shown so that clicking that row again does not repeat the
 * work. Every handler runs through RunGuarded, and each module receives the two static callbacks,
 * one for Yes/No questions and one for credentials.
 */
#include "integration/forms/TFrmVxSStExport.h"

#include "CFormRegistry.h"
#include "CHintLabel.h"
#include "ErrorBoundary.h"
#include "VxCleanupGuard.h"
#include "VxError.h"
#include "integration/forms/TFrmVxBenutzerdaten.h"
#include "support/AppFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

TFrmVxSStExport::TFrmVxSStExport(QWidget *owner) : TFrmBase(owner)
{
    setObjectName(QStringLiteral("FrmVxSStExport"));
    setWindowTitle(QStringLiteral("Schnittstellen / Datenexport"));
    SetAskOnLeave(false);
    SetPrintEnabled(false);
    SetExportEnabled(false);
    resize(480, 360);

    auto *layout = new QVBoxLayout(this);
    pnlSStExportCaption = new QLabel(QStringLiteral(" Exportmodule"), this);
    pnlSStExportCaption->setObjectName(QStringLiteral("pnlSStExportCaption"));
    QFont bold = pnlSStExportCaption->font();
    bold.setBold(true);
    pnlSStExportCaption->setFont(bold);
    layout->addWidget(pnlSStExportCaption);

    auto *person = new QGridLayout;
    auto addPersonRow = [&](int row, const QString &label, const QString &labelName,
                            const QString &editName) {
        auto *caption = new QLabel(label, this);
        caption->setObjectName(labelName);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(editName);
        // The person fields are for display only. They are filled through SetPersonName and
        // SetPersonFirstName and are never read back.
        edit->setEnabled(false);
        person->addWidget(caption, row, 0);
        person->addWidget(edit, row, 1);
        return edit;
    };
    txtSStExportPersName =
        addPersonRow(0, QStringLiteral("Name: "), QStringLiteral("lblSStExportPersName"),
                     QStringLiteral("txtSStExportPersName"));
    txtSStExportPersVorname =
        addPersonRow(1, QStringLiteral("Vorname: "), QStringLiteral("lblSStExportPersVorname"),
                     QStringLiteral("txtSStExportPersVorname"));
    layout->addLayout(person);

    lstSStExportModul = new QListWidget(this);
    lstSStExportModul->setObjectName(QStringLiteral("lstSStExportModul"));
    layout->addWidget(lstSStExportModul, 1);

    auto *hintRow = new QHBoxLayout;
    lblSStExportHinweis = new CHintLabel(QString(), this);
    lblSStExportHinweis->setObjectName(QStringLiteral("lblSStExportHinweis"));
    imgSStExportModul = new QLabel(this);
    imgSStExportModul->setObjectName(QStringLiteral("imgSStExportModul"));
    imgSStExportModul->setAttribute(Qt::WA_TranslucentBackground);
    // The picture stays hidden until a module whose picture file exists and loads has been shown.
    imgSStExportModul->hide();
    hintRow->addWidget(lblSStExportHinweis, 1);
    hintRow->addWidget(imgSStExportModul);
    layout->addLayout(hintRow);

    cmdSStExportStart = new QPushButton(QStringLiteral("Export / Start"), this);
    cmdSStExportStart->setObjectName(QStringLiteral("cmdSStExportStart"));
    // The start button stays disabled until ShowModuleHint gets true from the selected module's
    // CanExecute.
    cmdSStExportStart->setEnabled(false);
    layout->addWidget(cmdSStExportStart, 0, Qt::AlignRight);

    // Wrapping both handlers in RunGuarded turns an exception from a module into a shown message
    // instead of letting it escape the Qt slot.
    connect(lstSStExportModul, &QListWidget::itemClicked, this,
            [this] { RunGuarded(this, [this] { ShowModuleHint(); }); });
    connect(cmdSStExportStart, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { cmdSStExportStartClick(); }); });
    // FormCreate runs last because it fills the list and calls ShowModuleHint, which uses the
    // label, the picture and the button built above.
    FormCreate();
}

// The modules go first, while the list that names them is whole.
TFrmVxSStExport::~TFrmVxSStExport()
{
    m_items.clear();
}

void TFrmVxSStExport::FormCreate()
{
    m_personId = 0;
    m_shownIndex = -1;
    lstSStExportModul->clear();
    // A skipped entry gets no list row, but m_items and the list only ever grow together. List row
    // r therefore always matches m_items[r], even if that is not entry r.
    const QList<VxSStExportBase::ClassDef> entries = VxSStExportBase::GetExportModules();
    for (int index = 0; index < entries.size(); ++index) {
        std::unique_ptr<VxSStExportBase> module = VxSStExportBase::CreateExportModule(index);
        if (!module)
            continue;
        // The callbacks are static functions, so a module can ask questions without holding a
        // pointer to this form.
        module->OnConfirm = &TFrmVxSStExport::ConfirmQuestion;
        module->OnGetLogin = &TFrmVxSStExport::AskLogin;
        m_items.push_back({std::move(module), entries.at(index).pictureFile});
        lstSStExportModul->addItem(entries.at(index).caption);
    }
    if (lstSStExportModul->count() > 0) {
        lstSStExportModul->setCurrentRow(0);
        // At this point the form has not been shown yet, so a failure in the first hint is passed
        // as Deferred to RunGuarded.
        RunGuarded(
            this, [this] { ShowModuleHint(); }, ErrorDisplay::Deferred);
    }
}

void TFrmVxSStExport::SetPersonName(const QString &name)
{
    txtSStExportPersName->setText(name);
}

void TFrmVxSStExport::SetPersonFirstName(const QString &firstName)
{
    txtSStExportPersVorname->setText(firstName);
}

void TFrmVxSStExport::SetPersonId(int personId)
{
    m_personId = personId;
}

VxSStExportBase *TFrmVxSStExport::Module(int row) const
{
    // No current row gives -1, and any row outside m_items gives nullptr. Callers test for that
    // instead of indexing.
    return row >= 0 && row < int(m_items.size()) ? m_items[size_t(row)].module.get() : nullptr;
}

void TFrmVxSStExport::ShowModuleHint()
{
    // The red "Hinweis:" stands only before a hint: a module that is ready shows none.
    lblSStExportHinweis->clear();
    const int row = lstSStExportModul->currentRow();
    // Example: on opening, row 0 is shown and m_shownIndex becomes 0. Clicking row 0 again only
    // clears the label, while the button state and the picture stay as they were.
    if (!lstSStExportModul->currentItem() || row == m_shownIndex || !Module(row))
        return;
    QString hint;
    cmdSStExportStart->setEnabled(Module(row)->CanExecute(hint));
    // A hint made only of spaces counts as no hint, so the label stays empty.
    if (!hint.trimmed().isEmpty())
        lblSStExportHinweis->setText(HintPrefix + hint);
    const QString picture = QDir(GetAviDir()).filePath(m_items[size_t(row)].pictureFile);
    QPixmap pixmap;
    if (QFileInfo(picture).isFile() && pixmap.load(picture)) {
        imgSStExportModul->setPixmap(pixmap);
        imgSStExportModul->show();
    } else {
        imgSStExportModul->clear();
        imgSStExportModul->hide();
    }
    // The row is recorded only after everything has been shown. If CanExecute throws, m_shownIndex
    // keeps its old value and the next click tries again.
    m_shownIndex = row;
}

void TFrmVxSStExport::cmdSStExportStartClick()
{
    if (lstSStExportModul->count() == 0 || !lstSStExportModul->currentItem())
        return;
    VxSStExportBase *module = Module(lstSStExportModul->currentRow());
    if (!module)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor even when Execute throws, so a failing module never leaves the
    // wait cursor in place.
    const auto restore = MakeCleanupGuard([] { QGuiApplication::restoreOverrideCursor(); });
    module->Execute(m_personId);
}

bool TFrmVxSStExport::ConfirmQuestion(const QString &message)
{
    return QMessageBox::question(MainForm(), QGuiApplication::applicationDisplayName(), message,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool TFrmVxSStExport::AskLogin(QString &userName, QString &password)
{
    // The password is cleared first, so a cancelled dialog leaves it empty. userName fills the
    // dialog in advance and is only overwritten on acceptance.
    password.clear();
    // Without owner: a window of its own. Execute disables the main window and enables it and
    // brings it to the front again however the wait ends.
    auto dialog = std::make_unique<TFrmVxBenutzerdaten>();
    dialog->txtBenutzername->setText(userName);
    if (dialog->Execute() != TFrmModalDialog::Accepted)
        return false;
    userName = dialog->txtBenutzername->text();
    password = dialog->txtPasswort->text();
    return true;
}

void RegisterExportForm()
{
    RegisterFormClass<TFrmVxSStExport>(TFrmVxSStExport::FormClass);
}
