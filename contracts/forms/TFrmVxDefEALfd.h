#pragma once

#include "TFrmBase.h"

class CDbCheckBox;
class CDbEdit;
class CDbLookupComboBox;
class CDbTable;

// "Konfiguration sonstige Einnahmen/Ausgaben": the groups of other income and expenses (name,
// kind, gross and net apart, independent of the ability to work). A group entered by an
// employee is the user's (VxEASonstGrpBenutzer 1, key from the ordinary counter); one entered
// by another user is a group of the system (key from the system counter). Once the opener has
// applied the form's rights, a stored group of the system keeps its flags editable but can be
// neither deleted nor renamed nor given another kind.
//
// The group rights read the stored row only: a group being inserted keeps the opener's flags
// until it is posted (its user column says "system" until the post for a user who is no
// employee, which would leave its name locked before it could be typed).
class TFrmVxDefEALfd : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxDefEALfd");
    static inline const QString KindName = QStringLiteral("VxEASonstArtBez");
    static inline const QString NetName = QStringLiteral("VxEASonstNettoBez");
    static inline const QString AbilityName = QStringLiteral("VxEASonstBUHVBez");

    explicit TFrmVxDefEALfd(QWidget *owner = nullptr);
    ~TFrmVxDefEALfd() override;

    CDbTable *GroupTable() const { return m_groups; }
    CDbTable *KindList() const { return m_kinds; }
    quint8 KeptRights() const { return m_keptRights; }

    CDataSource *srcEASonstGrp = nullptr;
    CDataSource *srcEASonstArt = nullptr;
    CDbEdit *txtBez = nullptr;
    CDbLookupComboBox *cboArt = nullptr;
    CDbCheckBox *chkEingNetto = nullptr;
    CDbCheckBox *chkBUHV = nullptr;

    void ApplyGroupRights();

    void AfterInsert(CClientDataSet &dataSet) override;
    void AfterPost(CClientDataSet &dataSet) override;
    void AfterCancel(CClientDataSet &dataSet) override;
    void AfterScroll(CClientDataSet &dataSet) override;
    void RightsApplied(bool applied) override;

private:
    CDbTable *m_groups = nullptr;
    CDbTable *m_kinds = nullptr;
    QWidget *m_kindHolder = nullptr;
    quint8 m_keptRights = AllRightFlags;
    bool m_rightsKept = false;
    bool m_applyingRights = false;
};
