#pragma once

#include "TFrmBase.h"

#include <QPointer>

#include <memory>

class CDbCheckBox;
class CDbEdit;
class CDbGrid;
class CDbTable;
class QComboBox;
class QPushButton;
class QToolButton;
class VxAssignmentPair;
class VxVersArt;
class VxVersArtZuVersRisiko;

// "Versicherungsarten": insurance kinds, their capital-funded flag, the labels of their
// additional details and the risks each kind covers. A kind and its risk links are edited as one
// unit (one cached transaction from the start of the edit to its save or cancel). Risks are
// assigned with ">" and taken back with "<" while the kind is edited; the available risks can be
// narrowed to a category. "..." opens the risk catalogue; a change accepted there reloads the
// lists.
class TFrmVxVersArt : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxVersArt");
    static inline const QString RiskFormClass = QStringLiteral("TFrmVxVersRisiko");
    static inline const QString AllCategories = QStringLiteral("Alle Kategorien");

    explicit TFrmVxVersArt(QWidget *owner = nullptr);
    ~TFrmVxVersArt() override;

    VxVersArt *KindTable() const { return m_kind; }
    VxVersArtZuVersRisiko *AssignedRisks() const { return m_assigned; }
    CDbTable *AvailableRisks() const { return m_available; }
    CDbTable *CategoryTable() const { return m_categories; }
    TFrmBase *RiskForm() const { return m_riskForm.data(); }

    CDataSource *srcVersArt = nullptr;
    CDataSource *srcVersArtZuRisiko = nullptr;
    CDataSource *srcVersRisiko = nullptr;
    CDbEdit *txtBez = nullptr;
    CDbEdit *txtZusatz = nullptr;
    CDbCheckBox *chkKapitalgedeckt = nullptr;
    QComboBox *cboVersRisikoKat = nullptr;
    QToolButton *cmdRisikenBearbeiten = nullptr;
    CDbGrid *grdRisikenVerfuegbar = nullptr;
    CDbGrid *grdRisikenZugeteilt = nullptr;
    QPushButton *cmdRisikoHinzu = nullptr;
    QPushButton *cmdRisikoEntf = nullptr;

    void FillCategoryBox();
    void RefreshAvailableRisks();
    // Narrows the available risks to the box's entry (0: all categories).
    void cboVersRisikoKatChange(int index);
    void cmdRisikoHinzuClick();
    void cmdRisikoEntfClick();
    void cmdRisikenBearbeitenClick();
    void srcVersArtStateChange();

    void AfterCancel(CClientDataSet &dataSet) override;
    void AfterEdit(CClientDataSet &dataSet) override;
    void AfterInsert(CClientDataSet &dataSet) override;
    void AfterPost(CClientDataSet &dataSet) override;
    void AfterScroll(CClientDataSet &dataSet) override;
    void BeforeEdit(CClientDataSet &dataSet) override;
    void BeforeInsert(CClientDataSet &dataSet) override;
    void BeforePost(CClientDataSet &dataSet) override;
    void ChildFormClosed(TFrmBase *child, int reason) override;

private:
    VxVersArt *m_kind = nullptr;
    VxVersArtZuVersRisiko *m_assigned = nullptr; // the kind's related table
    CDbTable *m_available = nullptr;
    CDbTable *m_categories = nullptr;
    CDbTable *m_yesNo = nullptr;
    std::unique_ptr<VxAssignmentPair> m_pair;
    QPointer<TFrmBase> m_riskForm;
    int m_categoryIndex = 0;
    bool m_destroying = false;
};
