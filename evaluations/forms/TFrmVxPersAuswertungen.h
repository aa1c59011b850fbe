#pragma once

#include "TFrmBase.h"

#include <QList>
#include <QPointer>

class CSideBar;
class VxPerson;
struct CSideBarItem;
class CDbTable;
class QLabel;

// "Auswertungen": the window from which an adviser runs the evaluations of a customer. The
// customer is searched in the person panel (query by example on the person table); the side bar
// lists the evaluations by form class, and a click shows that evaluation embedded in the main
// panel, pointed at the current person. Only that panel scrolls (ScrollingPanel); the side bar
// and the person panel stay where they are. Each evaluation form is created once and kept while the
// window is open; switching hides the others. Print and export act on the shown evaluation.
class TFrmVxPersAuswertungen : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("Auswertungen");
    static inline const QString NoPersonText =
        QStringLiteral("Sie müssen zuerst eine Person selektieren.");

    explicit TFrmVxPersAuswertungen(QWidget *owner = nullptr);
    ~TFrmVxPersAuswertungen() override;

    VxPerson *PersonTable() const { return m_persons; }
    CDbTable *AdviserList() const { return m_advisers; }
    CSideBar *sbrAusw = nullptr;
    QWidget *pnlAuswForm = nullptr;

    void sbrAuswItemClick(const CSideBarItem &item);
    // Shows the evaluation of the class, as a click on its item does.
    void ShowEvaluation(const QString &className);
    TFrmBase *FindEvaluationForm(const QString &className) const;
    void HideEvaluationForms();
    TFrmBase *GetVisibleEvaluationForm() const;
    QList<TFrmBase *> EvaluationForms() const;
    void SyncPerson();

    void AfterScroll(CClientDataSet &dataSet) override;
    TFrmBase *HostedFormShown() const override { return GetVisibleEvaluationForm(); }
    void Print() override;
    void Export(const QString &fileName) override;

private:
    void BuildPersonPanel(QWidget *panel);
    void markShownEvaluation();

    VxPerson *m_persons = nullptr;
    CDbTable *m_advisers = nullptr;
    CDataSource *m_personSource = nullptr;
    CDataSource *m_adviserSource = nullptr;
    QList<QPointer<TFrmBase>> m_hosted;
};
