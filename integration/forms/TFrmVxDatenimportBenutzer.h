#pragma once

#include "integration/forms/TFrmVxDatenimportBasis.h"

class VxSstBenutzerBase;

// "Import von Kursen": the web price update as a data import (origin 3, module 3). Ticking
// "Wechselkurse" (type 1) updates the exchange rates, "Wertpapierkurse von Webseiten" (type 6)
// the security prices; before the run the user confirms or changes the source of each kind
// ("Quellen auswählen", preset from the parameters, not written back). The last-import date
// is stored for each kind whose run succeeded.
class TFrmVxDatenimportBenutzer : public TFrmVxDatenimportBasis
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxDatenimportBenutzer");

    explicit TFrmVxDatenimportBenutzer(QWidget *owner = nullptr);
    ~TFrmVxDatenimportBenutzer() override;

    // The source dialog over the kinds of both updaters (either may be none; the rate row
    // first). True when the user pressed "OK"; a kind whose combo was left empty keeps its
    // preset.
    bool ChooseSources(VxSstBenutzerBase *prices, VxSstBenutzerBase *rates);

    void TypeStarted(VxSstBenutzerBase &updater);
    void ItemsOpened(VxSstBenutzerBase &updater);
    void ItemStarted(VxSstBenutzerBase &updater);

protected:
    int GetOriginId() override;
    int GetImportModuleId() override;
    void GetBrokerName(QString &name) override;
    void RunImport() override;
};
