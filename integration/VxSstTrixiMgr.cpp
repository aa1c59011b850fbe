/*
 * Builds the vehicle-insurance comparison export. ReadSettings takes the service settings from the
 * registry once, at construction. Execute runs export template 2 for the person and completes
 * missing credentials through FillLogin. It then sends the document through the SOAP interface
 * that GetImportServiceSoap builds from those settings, and opens the page the service answers
 * with. Any other answer is raised as an error, while a cancelled login prompt ends the run
 * quietly. RegisterVehicleInsuranceExportModule makes the class known by its name, with caption
 * and logo.
 */
#include "integration/VxSstTrixiMgr.h"

#include "VxError.h"
#include "integration/ImportServiceSoap.h"
#include "integration/VxExportTmpl.h"
#include "persons/VxParam.h"
#include "support/CRegistryManager.h"
#include "support/CVersionInfo.h"
#include "support/ProcessUtils.h"

#include <QDomDocument>

namespace {

// The first element of the name in document order; null without one.
QDomElement firstElement(const QDomDocument &document, const QString &name)
{
    // elementsByTagName searches the whole document. item(0) of an empty list is a null node, and
    // its toElement is a null element whose text is empty, so callers need no check before reading
    // it.
    return document.elementsByTagName(name).item(0).toElement();
}

void setElementText(QDomElement element, const QString &text)
{
    // A name missing from the document gives a null element; then nothing is written and the value
    // entered for it is not carried into the XML.
    if (element.isNull())
        return;
    // Every child node goes, markup included, so the element ends with just the one text node.
    while (element.hasChildNodes())
        element.removeChild(element.firstChild());
    element.appendChild(element.ownerDocument().createTextNode(text));
}

} // namespace

// The settings are read here only, so a registry change reaches only managers built afterwards.
// The default opener hands the address to OpenDocument; a caller may replace it, or clear it so
// that nothing is opened.
VxSstTrixiMgr::VxSstTrixiMgr()
    : Settings(ReadSettings()), OpenUrl([](const QString &url) { OpenDocument(url, {}); })
{
}

VxSstTrixiMgr::~VxSstTrixiMgr() = default;

VxTrixiServiceSettings VxSstTrixiMgr::ReadSettings()
{
    // The key path is a backslash, the product name and "\Trixi". Each value is trimmed, so an
    // entry of blanks counts as empty.
    const CRegistryManager registry(u'\\' + CVersionInfo().GetProductName() +
                                    QStringLiteral("\\Trixi"));
    return {registry.ReadValue(QStringLiteral("Adresse")).toString().trimmed(),
            registry.ReadValue(QStringLiteral("Namespace")).toString().trimmed(),
            registry.ReadValue(QStringLiteral("CaDatei")).toString().trimmed()};
}

bool VxSstTrixiMgr::CanExecute(QString &hint)
{
    // TemplateAvailable fills hint when the template is missing; only when it exists is hint
    // replaced by the login hint.
    if (!TemplateAvailable(VxExportTmpl::TmplVehicleInsuranceXml, hint))
        return false;
    hint = LoginHint;
    return true;
}

bool VxSstTrixiMgr::FillLogin(QString &xml)
{
    QDomDocument document;
    // A template result that is not XML ends the export with an error before anything is sent.
    if (!document.setContent(xml))
        throw VxError(QStringLiteral("Die Exportvorlage 2 liefert kein gültiges XML-Dokument."));
    const QDomElement userElement = firstElement(document, QStringLiteral("username"));
    const QDomElement passwordElement = firstElement(document, QStringLiteral("password"));
    QString user = userElement.text();
    QString password = passwordElement.text();
    // When both values are present the document is sent unchanged, without a prompt; without a
    // prompt handler it is also sent as it is.
    if (!user.isEmpty() && !password.isEmpty())
        return true;
    if (!OnGetLogin)
        return true;
    // The prompt receives the values already in the document and may change them; false from it
    // means the user cancelled.
    if (!OnGetLogin(user, password))
        return false;
    setElementText(userElement, user);
    setElementText(passwordElement, password);
    // The document is written back only when credentials were filled in; indent -1 adds no
    // whitespace.
    xml = document.toString(-1);
    return true;
}

std::unique_ptr<ImportServiceSoap> VxSstTrixiMgr::GetImportServiceSoap(bool useDescription,
                                                                       const QString &address)
{
    // An explicit address wins over the configured one; with neither there is no endpoint, so the
    // error comes before any connection is made.
    if (address.isEmpty() && Settings.address.isEmpty())
        throw VxError(NoAddressText);
    const QString service = address.isEmpty() ? Settings.address : address;
    // The flag picks the description address instead of the call endpoint; both are derived from
    // the same service base.
    const QString endpoint = useDescription ? ImportServiceSoap::DescriptionAddress(service)
                                            : ImportServiceSoap::EndpointAddress(service);
    auto soap = std::make_unique<ImportServiceSoap>(
        endpoint, Settings.nameSpace, GetParamText(QStringLiteral("PrmTXKfzSoapEnc")));
    // With no CA setting the interface keeps its default certificates.
    if (!Settings.caFile.isEmpty())
        soap->SetCaCertificatesFile(Settings.caFile);
    return soap;
}

void VxSstTrixiMgr::Execute(int personId)
{
    // Ids of 0 and below name no person; nothing is exported.
    if (personId <= 0)
        return;
    QString xml =
        RunTemplate(VxExportTmpl::TmplVehicleInsuranceXml, PersonKey(personId), QString(), true);
    // A cancelled prompt ends the run before any request is made.
    if (!FillLogin(xml))
        return;
    const std::unique_ptr<ImportServiceSoap> soap = GetImportServiceSoap(false, QString());
    const QString answer = soap->Import(xml);
    // Only an http or https answer counts as success. Any other text, an empty one included, is
    // the service's error and reaches the caller as a VxError.
    if (answer.startsWith(QLatin1String("http://")) ||
        answer.startsWith(QLatin1String("https://"))) {
        if (OpenUrl)
            OpenUrl(answer);
        return;
    }
    throw VxError(answer);
}

void RegisterVehicleInsuranceExportModule()
{
    RegisterExportModuleClass<VxSstTrixiMgr>(VxSstTrixiMgr::ClassName);
    VxSStExportBase::RegisterExportModule(
        VxSstTrixiMgr::ClassName,
        QStringLiteral("Trixi - Vergleichsrechner für Kfz-Versicherungen"),
        QStringLiteral("trixilogo.bmp"));
}
