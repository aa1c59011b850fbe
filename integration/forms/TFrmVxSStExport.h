#pragma once

#include "TFrmBase.h"
#include "integration/VxSStExportBase.h"

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// "Schnittstellen / Datenexport": the export modules for the person current in the person
// form, which opens the form by class name and then calls SetPersonName, SetPersonFirstName
// and SetPersonId. One module object per registry entry lives as long as the form; an entry
// whose class is not registered is left out of the list. The chosen module's hint and picture
// (the program's picture folder; hidden when the file is missing) are shown, and the start
// button is enabled when the module can run. A module's failure is shown as its message; the
// form stays usable.
class TFrmVxSStExport : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxSStExport");
    static inline const QString HintPrefix = QStringLiteral("Hinweis: ");

    explicit TFrmVxSStExport(QWidget *owner = nullptr);
    ~TFrmVxSStExport() override;

    Q_INVOKABLE void SetPersonName(const QString &name);
    Q_INVOKABLE void SetPersonFirstName(const QString &firstName);
    Q_INVOKABLE void SetPersonId(int personId);
    int PersonId() const { return m_personId; }

    // Runs after opening and on every click into the list: the hint of the selected item
    // unless it is the one shown already (then the label keeps only "Hinweis: ").
    void ShowModuleHint();
    // Runs the selected module for the person; raises what the module raises.
    void cmdSStExportStartClick();
    VxSStExportBase *Module(int row) const;

    // The callbacks every module gets: a Yes/No question (true for Yes) and the credentials
    // dialog (true for "Übernehmen"; the password is empty otherwise).
    static bool ConfirmQuestion(const QString &message);
    static bool AskLogin(QString &userName, QString &password);

    QLabel *pnlSStExportCaption = nullptr;
    QLineEdit *txtSStExportPersName = nullptr;
    QLineEdit *txtSStExportPersVorname = nullptr;
    QListWidget *lstSStExportModul = nullptr;
    QLabel *lblSStExportHinweis = nullptr;
    QLabel *imgSStExportModul = nullptr;
    QPushButton *cmdSStExportStart = nullptr;

private:
    void FormCreate();

    struct Item
    {
        std::unique_ptr<VxSStExportBase> module;
        QString pictureFile;
    };
    std::vector<Item> m_items;
    int m_personId = 0;
    int m_shownIndex = -1;
};

// Registers the export form by its class name.
void RegisterExportForm();
