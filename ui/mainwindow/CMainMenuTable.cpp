/*
 * Holds the main window's menu rows: a fixed list built once in display order, and rows registered
 * at run time in a named registry. MainMenuRows merges the registered rows into a copy of the
 * fixed list, replacing a row of the same name or appending a new one. Registering a row that has
 * a form class also passes that class to RegisterAuthComponent. MainMenuFormClasses lists the
 * distinct form classes of the merged rows in order.
 */
#include "CMainMenuTable.h"

#include "app/CUserDirectory.h"
#include "support/CNamedRegistry.h"

namespace {

// As a function-local static, the registry is created on its first call, whatever the order in
// which other files' statics register rows.
CNamedRegistry<CMainMenuRow> &registeredRows()
{
    static CNamedRegistry<CMainMenuRow> rows;
    return rows;
}

// The main window's own menus, in display order. Items of forms this version does not contain
// stay: opening one says that the function is not available.
const QList<CMainMenuRow> &ownRows()
{
    // Built by a lambda on the first call and kept for the rest of the run; each row holds parent,
    // name, caption, form class and tool tip, in the order of the helpers' parameters.
    static const QList<CMainMenuRow> rows = [] {
        // The captions hold umlauts, so the literals are read as UTF-8.
        const auto s = [](const char *text) { return QString::fromUtf8(text); };
        QList<CMainMenuRow> list;
        // A menu row has an empty form class and tool tip; an item names the form class that it
        // opens.
        const auto menu = [&](const char *parent, const char *name, const char *caption) {
            list.append({s(parent), s(name), s(caption), QString(), QString()});
        };
        const auto item = [&](const char *parent, const char *name, const char *caption,
                              const char *formClass, const char *toolTip = "") {
            list.append({s(parent), s(name), s(caption), s(formClass), s(toolTip)});
        };
        // Each parent is either a menu row added above or one of the top-level menus mnuAppData
        // and mnuExtras, which are not rows of this list.
        menu("mnuAppData", "mnuAdmin", "Verwaltung");
        item("mnuAdmin", "mnuStammdaten", "Stammdaten", "TFrmVxStammdatenConfig");
        item("mnuAdmin", "mnuParameter", "Parameter", "TFrmVxParameter");
        item("mnuAdmin", "mnuWaehrungen", "Währungen", "TFrmVxWhrg");
        item("mnuAdmin", "mnuVorlagen", "Vorlagen definieren", "TFrmVxMsWordConfig");
        item("mnuAdmin", "mnuBenutzerMenue", "Benutzerdef. Menü", "TFrmVxBenutzerMenue");
        item("mnuAdmin", "mnuVersGes", "Versicherungsgesellschaften", "TFrmVxVersGes");
        item("mnuAdmin", "mnuVersRisiko", "Versicherungsrisiken", "TFrmVxVersRisiko");
        item("mnuAdmin", "mnuVersArt", "Versicherungsarten", "TFrmVxVersArt");
        item("mnuAdmin", "mnuAfaSzen", "Abschreibungsszenarien", "TFrmVxImmoAfaSzen");
        item("mnuAdmin", "mnuGFondsInitiator", "Emittenten Geschlossene Fonds",
             "TFrmVxGFondsInitiator");
        item("mnuAdmin", "mnuDefEALfd", "Einnahme-/Ausgabegruppen", "TFrmVxDefEALfd");
        item("mnuAdmin", "mnuAuswMappeDef", "Auswertungsmappen definieren", "TFrmVxAuswMappeDef");
        item("mnuAdmin", "mnuKUQuelle", "Kursupdate - Kursquellen definieren", "TFrmVxKUQuelle");

        menu("mnuAppData", "mnuProdukte", "Produktdaten");
        item("mnuProdukte", "mnuWertpapiere", "Wertpapiere", "TFrmVxWertpapier");
        item("mnuProdukte", "mnuGFonds", "Geschlossene Fonds", "TFrmVxGFonds");

        menu("mnuAppData", "mnuPersonendaten", "Personendaten");
        item("mnuPersonendaten", "mnuPerson", "Person", "TFrmVxPerson");
        item("mnuPersonendaten", "mnuNotizen", "Notizen / Kontakte", "TFrmVxPersNotizen");
        item("mnuPersonendaten", "mnuDokumente", "Dokumente", "TFrmVxPersBeteiligungDok");
        menu("mnuPersonendaten", "mnuFinanzanlagen", "Finanzanlagen, Einnahmen / Ausgaben");
        item("mnuFinanzanlagen", "mnuFinanzanlagenGesamt", "Gesamtbetrachtung",
             "TFrmVxPersFinanzanlagen");
        menu("mnuFinanzanlagen", "mnuFinanzanlagenEinzeln", "Einzelbetrachtung");
        const char *single = "mnuFinanzanlagenEinzeln";
        item(single, "mnuPersWertpapier", "Depots / Wertpapiere", "TFrmVxPersWertpapier");
        item(single, "mnuPersKredit", "Kredite", "TFrmVxPersKredit");
        item(single, "mnuPersBankanlage", "Bankanlagen", "TFrmVxPersBankanlage");
        item(single, "mnuPersBSV", "Bausparverträge", "TFrmVxPersBSV");
        item(single, "mnuPersVersicherung", "Versicherungen", "TFrmVxPersVersicherung");
        item(single, "mnuPersGFonds", "Geschlossene Fonds", "TFrmVxPersGFonds");
        item(single, "mnuPersImmobilie", "Immobilien", "TFrmVxPersImmobilie");
        item(single, "mnuPersFreistellung", "Freistellungsaufträge", "TFrmVxPersFreistellung");
        item(single, "mnuPersSonstAnlage", "Sonstige Anlagen", "TFrmVxPersSonstAnlage");
        item(single, "mnuPersEASonstige", "Sonstige Einnahmen / Ausgaben", "TFrmVxPersEASonstige");
        item(single, "mnuPersEstVeranlagung", "Einkommensteuerveranlagung",
             "TFrmVxPersEstVeranlagung");
        menu("mnuPersonendaten", "mnuAuswertungen", "Auswertungen");
        item("mnuAuswertungen", "mnuAuswertungenGesamt", "Gesamtbetrachtung",
             "TFrmVxPersAuswertungen");
        menu("mnuAuswertungen", "mnuAuswertungenEinzeln", "Einzelbetrachtung");
        const char *eval = "mnuAuswertungenEinzeln";
        item(eval, "mnuPersSA", "Selbstauskunft", "TFrmVxPersSA");
        item(eval, "mnuPersAnlagen", "Anlage-/Vertragsübersicht", "TFrmVxPersAnlagen");
        item(eval, "mnuPersRentenluecke", "Rentenlücke ermitteln", "TFrmVxPersRentenluecke");
        item(eval, "mnuPersLiquiditaet", "Liquidität", "TFrmVxPersLiquiditaet");
        item(eval, "mnuPersLQVorschau", "Liquiditätsvorschau", "TFrmVxPersLQVorschau");
        item(eval, "mnuPersAbsicherung", "Absicherung", "TFrmVxPersAbsicherung");
        item(eval, "mnuPersVermoegen", "Vermögenszusammensetzung", "TFrmVxPersVermoegen");
        item(eval, "mnuPersVermPrognose", "Vermögensvorschau", "TFrmVxPersVermPrognose");
        item(eval, "mnuPersAuswMappeGen", "Mappe generieren", "TFrmVxPersAuswMappeGen");

        menu("mnuAppData", "mnuBenutzerdaten", "Benutzerdaten");
        item("mnuBenutzerdaten", "mnuWiedervorlagen", "Wiedervorlagen", "TFrmVxBenutzerWVL");
        // mnuBenutzerApps gets no fixed items here, and neither does mnuBeispiele below.
        menu("mnuAppData", "mnuBenutzerApps", "Benutzerdef. Anwendungen");
        // Abfragen hangs directly under mnuAppData, after its submenus.
        item("mnuAppData", "mnuAbfragen", "Abfragen", "TFrmVxAbfragen");

        menu("mnuExtras", "mnuSchnittstellen", "Schnittstellen (Import)");
        item("mnuSchnittstellen", "mnuNetfonds", "NETFONDS", "TFrmVxNFDatenimport");
        item("mnuSchnittstellen", "mnuKursupdate", "Kursupdate", "TFrmVxDatenimportBenutzer",
             "Aktualisierung von Wertpapier- und Währungskursen");
        item("mnuSchnittstellen", "mnuItmImportOutlook", "Import von Kontakten",
             "TFrmVxImportKontaktOutlook");
        menu("mnuExtras", "mnuTools", "Tools");
        item("mnuTools", "mnuFAUmhaengen", "Finanzdaten umhängen", "TFrmVxPersFAUmhaengen");
        menu("mnuExtras", "mnuBeispiele", "Beispiele");
        return list;
    }();
    return rows;
}

} // namespace

QList<CMainMenuRow> MainMenuRows()
{
    // A copy, so merging never changes the fixed list.
    QList<CMainMenuRow> rows = ownRows();
    const QList<CMainMenuRow> registered = registeredRows().Values();
    for (const CMainMenuRow &row : registered) {
        // Names are matched ignoring case. A registered MNUPERSON replaces mnuPerson in its place,
        // and an unknown name is appended after all the fixed rows. A later registered row of the
        // same name replaces the one appended before it.
        const auto same = std::find_if(rows.begin(), rows.end(), [&row](const CMainMenuRow &r) {
            return r.name.compare(row.name, Qt::CaseInsensitive) == 0;
        });
        if (same != rows.end())
            *same = row;
        else
            rows.append(row);
    }
    return rows;
}

void RegisterMainMenuRow(const CMainMenuRow &row)
{
    // Menu rows, which have no form class, are not passed to RegisterAuthComponent.
    registeredRows().Register(row.name, row);
    if (!row.formClass.isEmpty())
        RegisterAuthComponent(row.formClass);
}

void ClearRegisteredMainMenuRows()
{
    // Only the registered rows go; the fixed list stays, and no class already passed to
    // RegisterAuthComponent is withdrawn here.
    registeredRows().Clear();
}

QStringList MainMenuFormClasses()
{
    QStringList classes;
    // Built from the merged rows, so a replaced row's form class is listed only if a remaining row
    // still names it.
    const QList<CMainMenuRow> rows = MainMenuRows();
    for (const CMainMenuRow &row : rows) {
        // Duplicates are found ignoring case, and the first spelling is kept: a registered row
        // naming TFRMVXPERSON adds nothing, because TFrmVxPerson is already listed.
        if (!row.formClass.isEmpty() && !classes.contains(row.formClass, Qt::CaseInsensitive))
            classes << row.formClass;
    }
    return classes;
}
