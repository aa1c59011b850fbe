#pragma once

#include "TFrmBase.h"

class CDbEdit;
class VxGFondsInitiator;

// "Emittenten Geschlossene Fonds": the issuers of closed-end funds with their address. The
// table is prepared but not opened: rows come from the user's search or from the form that
// opened this one (the fund form restricts it to the fund's issuer when used as picker).
class TFrmVxGFondsInitiator : public TFrmBase
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxGFondsInitiator");

    explicit TFrmVxGFondsInitiator(QWidget *owner = nullptr);
    ~TFrmVxGFondsInitiator() override;

    VxGFondsInitiator *IssuerTable() const { return m_issuers; }

    CDataSource *srcGFondsInitiator = nullptr;
    CDbEdit *txtBez = nullptr;
    CDbEdit *txtStr = nullptr;
    CDbEdit *txtPLZ = nullptr;
    CDbEdit *txtOrt = nullptr;

private:
    VxGFondsInitiator *m_issuers = nullptr;
};
