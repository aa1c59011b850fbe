#pragma once

#include "integration/VxSstNFMgr.h"

#include <QDomNode>
#include <QString>

#include <memory>

class VxWhrgKurs;

// Reads the "Waehrung" records of an exchange-rate answer into the dated rates of the
// program's currencies: "W_WaehrungID" (the platform's currency id, through VxNFWaehrungen to
// an ISO code and the currency of that code, created when missing), "W_Datum" (a German date)
// and "W_Kurs" (the rate against the index currency, "." as decimal point, stored as
// delivered). A record of a currency and date that has a rate updates it. Every rate is posted
// on its own, so rates read before an error stay stored.
class VxSstNFWhrgKurs : public VxSstNFObjBasis
{
public:
    VxSstNFWhrgKurs();
    ~VxSstNFWhrgKurs() override;

    void ReadRate(const QDomNode &node);
    // Positions the rates table on the rate of the record's currency and date; false when
    // there is none (or the record names no known currency or no date).
    bool FindRate(const QDomNode &node);
    // The currency of the record; true when it is above 0.
    bool GetRateCurrencyId(const QDomNode &node, int &currencyId);
    void CancelPending() override;

    VxWhrgKurs &Rates() { return *m_rates; }

private:
    std::unique_ptr<VxWhrgKurs> m_rates;
};

// The exchange-rate import of the fund platform (request type "0008").
class VxSstNFWhrgMgr : public VxSstNFMgr
{
public:
    static inline const QString MissingLoginText =
        QStringLiteral("Benutzername und Passwort müssen angegeben werden!");

    VxSstNFWhrgMgr();
    ~VxSstNFWhrgMgr() override;

    // Requests the rates from the endpoint and stores them. True when the whole answer was
    // read (also an empty one); after any error the message goes to the sink and the result is
    // false. A record that cannot be read is passed over and the others stored; the records
    // passed over are named in one message to the sink, and the result is false.
    bool ImportRates(const QString &user, const QString &password);

    VxSstNFWhrgKurs &RateReader() { return *m_rateReader; }

private:
    std::unique_ptr<VxSstNFWhrgKurs> m_rateReader;
};
