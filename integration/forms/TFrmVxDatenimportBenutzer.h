#pragma once

#include "integration/forms/TFrmVxDatenimportBasis.h"

class VxSstBenutzerBase;

// "Import von Kursen": the web price update as a data import (origin 3, module 3). Ticking
// "Wechselkurse" (type 1) updates the exchange rates, "Wertpapierkurse von Webseiten" (type 6)
// the security prices; before the run the user confirms or changes the source of each kind
// ("Quellen auswählen", preset from the parameters, not written back). The busy window shows
// each kind and item as it is fetched; the run ends with one box that says how many prices
// and rates were stored and names every item that could not be updated, with its reason. The
// last-import date is stored for each kind whose run updated every item.
class TFrmVxDatenimportBenutzer : public TFrmVxDatenimportBasis
{
    Q_OBJECT
public:
    static inline const QString FormClass = QStringLiteral("TFrmVxDatenimportBenutzer");
    // "OK" in the source dialog with no source for any kind asked for.
    static inline const QString NoSourceText =
        QStringLiteral("Es wurde keine Kursquelle gewählt, daher werden keine Kurse "
                       "aktualisiert. Wählen Sie im Dialog „Quellen auswählen“ eine Quelle "
                       "oder legen Sie sie in den Parametern fest.");
    // The summary lists this many items not updated; all of them are in its details.
    static constexpr int MaxListedFailures = 20;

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

private:
    // Whether some kind of the updater has a source to run.
    static bool hasSource(VxSstBenutzerBase *updater);
};
