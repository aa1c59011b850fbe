#pragma once

#include "TFrmBase.h"

#include <memory>

class CDataSource;
class CDbCheckBox;
class CDbEdit;
class CDbLookupComboBox;
class CDbTable;
class QPushButton;
class TFrmVxKursUpdateAuswahl;
class VxKursUpdateDef;

// "Kursquellen": the price sources with their URL template, kind (security prices or exchange
// rates) and currency. "..." fills the template's placeholders with sample values, loads the
// page in the value locator and stores the values the user flags there as the source's
// positions. A new source is one client transaction from insert to post or cancel, so the
// positions marked meanwhile go or stay with it.
class TFrmVxKUQuelle : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxKUQuelle");
    static inline const QString HintText = QStringLiteral(
        "Hinweis: Bitte verwenden Sie folgende Platzhalter: {$WKN} = WKN; {$ISIN} = ISIN; "
        "{$SYM} = Symbol; {$IDXWHRG} = Indexwährung; {$WHRG} = Zielwährung");

    explicit TFrmVxKUQuelle(QWidget *owner = nullptr);
    ~TFrmVxKUQuelle() override;

    VxKursUpdateDef *Sources() const { return m_sources; }

    // Asks the template's placeholder values ("Parameterwerte bestimmen"); true without
    // placeholders or after "OK".
    bool AskPlaceholderValues();
    void MarkStoredPositions(TFrmVxKursUpdateAuswahl &locator);
    void StoreLocations(const QString &path, const QString &flags);

    void chkKUDefIstWPClick();
    void chkKUDefIstWhrgClick();
    void chkWhrgIstWPWhrgClick();
    void srcVxKUDefStateChange();
    void srcVxKUDefDataChange();
    void cmdKUDefURLKonfigClick();

    CDataSource *srcVxKUDef = nullptr;
    CDataSource *srcWhrg = nullptr;
    CDbEdit *txtKUDefBez = nullptr;
    CDbEdit *txtKUDefURL = nullptr;
    QPushButton *cmdKUDefURLKonfig = nullptr;
    CDbCheckBox *chkKUDefIstWP = nullptr;
    CDbCheckBox *chkKUDefIstWhrg = nullptr;
    CDbCheckBox *chkWhrgIstWPWhrg = nullptr;
    CDbLookupComboBox *cboWhrg = nullptr;

protected:
    void BeforeInsert(CClientDataSet &dataSet) override;
    void AfterPost(CClientDataSet &dataSet) override;
    void AfterCancel(CClientDataSet &dataSet) override;

private:
    void applyCurrencyRule();

    VxKursUpdateDef *m_sources = nullptr; // child object
    std::unique_ptr<CDbTable> m_currencies;
};
