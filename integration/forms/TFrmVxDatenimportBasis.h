#pragma once

#include "TFrmAnimateHalvenwerk.h"
#include "TFrmBase.h"
#include "Variant.h"
#include "integration/VxSstNFMgr.h"

#include <QMessageBox>
#include <QPointer>

#include <memory>

class CDataSource;
class CDbGrid;
class CDbTable;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The base of the data-import forms. For the data origin and import module a subclass names,
// it lists the import types the database offers with the date of each one's last successful
// import for the current broker, lets the user tick the types to import and starts the
// subclass's run. After the run the subclass hands back which types succeeded and the base
// stores now as their last import date: per broker for types kept per broker, else in the
// one row all brokers share (a row without broker is found and updated by every broker).
//
// Calling order of a run (subclass): RunImport reads the ticked rows, shows the busy window,
// runs its imports, calls StoreLastImportDates with the ids and results of the types it ran,
// then HideBusyWindow.
class TFrmVxDatenimportBasis : public TFrmBase
{
    Q_OBJECT
public:
    // The columns of the import-type list.
    static inline const QString ColHerkunft2ImportTypId = QStringLiteral("Herkunft2ImportTypId");
    static inline const QString ColImportTypId = QStringLiteral("ImportTypId");
    static inline const QString ColImportTyp = QStringLiteral("ImportTyp");
    static inline const QString ColImportTypVermittler = QStringLiteral("ImportTypVermittler");
    static inline const QString ColVermittler = QStringLiteral("Vermittler");
    static inline const QString ColLetzterImport = QStringLiteral("LetzterImport");
    static inline const QString ColImportieren = QStringLiteral("Importieren");

    explicit TFrmVxDatenimportBasis(QWidget *owner = nullptr);
    ~TFrmVxDatenimportBasis() override;

    // Fills the broker name and the list; runs once, at the latest when the form is first
    // shown (the subclass's answers are known only after its construction).
    void FormCreate();
    void cmdStartClick();

    CDbTable *ImportTypes() const { return m_importTypes.get(); }
    TFrmAnimateHalvenwerk *BusyWindow() const { return m_busy ? m_busy->Window() : nullptr; }

    QLabel *lblCaption = nullptr;
    QLineEdit *txtVermittler = nullptr;
    // Shown instead of an empty list when there is no broker: what to set.
    QLabel *lblOhneVermittler = nullptr;
    QTabWidget *pgAktionen = nullptr;
    QWidget *tsImport = nullptr;
    CDataSource *srcVxImportData = nullptr;
    CDbGrid *grdVxImport = nullptr;
    QPushButton *cmdStart = nullptr;

protected:
    virtual int GetOriginId() = 0;
    virtual int GetImportModuleId() = 0;
    virtual void GetBrokerName(QString &name) = 0;
    // What the user must set when GetBrokerName gives nothing; empty: nothing is said.
    virtual QString MissingBrokerHint() { return QString(); }
    virtual void RunImport() = 0;

    void FormShow() override;

    // The busy window over this form: 0 to 2 bars; a bar's range is set only for a step
    // count above 0. A window still shown is replaced.
    void ShowBusyWindow(int bars, int steps1, int steps2);
    void HideBusyWindow();
    // (Re)fills the list in the order the server returns the offered types; all ticks clear.
    void LoadImportTypes();
    // Stores now as the last import date of every listed type whose id occurs in `ids` (an
    // array) with a true flag at its first occurrence, then reloads the list.
    void StoreLastImportDates(const Variant &ids, const Variant &flags);
    // VxHerkunftZuModulId of the pair, 0 when there is none.
    static int GetOriginModuleId(int originId, int moduleId);
    void CreateImportTypeList();

    // The "error box" of the import libraries: a critical message box over this form.
    VxMessageSink ErrorBoxSink();
    // A message box over this form, also while the busy window is shown: that steps aside
    // until the box is closed. The details go behind the box's "Details" button.
    void ShowRunMessage(QMessageBox::Icon icon, const QString &message,
                        const QString &details = QString());

private:
    std::unique_ptr<CDbTable> m_importTypes;
    std::unique_ptr<CBusyWindow> m_busy;
    bool m_created = false;
};
