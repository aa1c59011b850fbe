#pragma once

#include "integration/VxSStExportBase.h"

#include <functional>

// The vehicle-insurance comparison export: the customer's XML document from export template 2
// goes to the comparison service ("Import" of ImportServiceSoap); the web page the service
// answers with is opened. Credentials missing in the document are asked for (OnGetLogin); when
// the user cancels, nothing is sent. The service's address, namespace and optional CA bundle
// are settings below the program's key ("Trixi": "Adresse", "Namespace", "CaDatei"); only an
// https address is used.
struct VxTrixiServiceSettings
{
    QString address;   // scheme, host and port of the service
    QString nameSpace; // the service's namespace URI
    QString caFile;    // a CA bundle replacing the system's CAs; empty: the system's
};

class ImportServiceSoap;

class VxSstTrixiMgr : public VxSStExportBase
{
public:
    static inline const QString ClassName = QStringLiteral("VxSstTrixiMgr");
    static inline const QString LoginHint = QStringLiteral("Logindaten von Trixi erforderlich");
    static inline const QString NoAddressText =
        QStringLiteral("Die Adresse des Vergleichsdienstes ist nicht eingerichtet.");

    // Opens an address in the desktop's browser.
    using UrlOpener = std::function<void(const QString &url)>;

    VxSstTrixiMgr();
    ~VxSstTrixiMgr() override;

    void Execute(int personId) override;
    // True, with the hint that credentials are needed, when template 2 exists.
    bool CanExecute(QString &hint) override;

    // Completes user name and password of the document; false when the user cancelled the
    // prompt (then nothing may be sent).
    bool FillLogin(QString &xml);

    // The interface bound to the address (empty: the default endpoint, or with the flag the
    // service description).
    std::unique_ptr<ImportServiceSoap> GetImportServiceSoap(bool useDescription,
                                                            const QString &address);

    static VxTrixiServiceSettings ReadSettings();

    VxTrixiServiceSettings Settings;
    UrlOpener OpenUrl;
};

// Registers the class and its entry ("trixilogo.bmp").
void RegisterVehicleInsuranceExportModule();
