#pragma once

#include "integration/VxSstNFMgr.h"

#include <QDomNode>
#include <QString>

#include <memory>

class VxSstNFOFondsPerson;
class VxWertpapier;
class VxWertpapierKurs;

// Reads the "Fonds" records of a fund master-data answer into the securities. A fund is found
// by "F_Isin", else by "F_Wkn", else appended; the platform's currency id goes through
// VxNFWaehrungen to a currency (created when its code is missing), the platform's category
// through VxNFKat2WPProps to type, focus and region (0 or less leaves a property alone).
class VxSstNFOFondsStammdaten : public VxSstNFObjBasis
{
public:
    VxSstNFOFondsStammdaten();
    ~VxSstNFOFondsStammdaten() override;

    void ReadFund(const QDomNode &node);
    // Positions the securities table on the record's fund; false when there is none.
    bool FindFund(const QDomNode &node);
    void SetFundCurrency(const QString &platformCurrencyId);
    void SetFundCategory(const QString &categoryId);
    void CancelPending() override;

    VxWertpapier &Securities() { return *m_securities; }

private:
    std::unique_ptr<VxWertpapier> m_securities;
};

// Reads the "Kurse" records of a price answer into the securities' dated prices. Only a
// security that is held or marked for price updates gets prices; a price of the same security
// and day is updated, buy and sell price are the same. A record without "K_Datum" writes
// nothing: it matches no price row, and a new row would have no day.
class VxSstNFOFondsKurs : public VxSstNFObjBasis
{
public:
    VxSstNFOFondsKurs();
    ~VxSstNFOFondsKurs() override;

    void ReadPrice(const QDomNode &node);
    // Positions the price table on the record's price (the last of several); false when there
    // is none.
    bool FindPrice(const QDomNode &node);
    // The security of the record by "K_Isin", else by "K_Wkn"; true when it is held or marked
    // for price updates.
    bool FindPricedSecurity(const QDomNode &node, int &securityId);
    void CancelPending() override;

    VxWertpapierKurs &Prices() { return *m_prices; }

private:
    std::unique_ptr<VxWertpapierKurs> m_prices;
};

// The fund import of the platform: master data ("0006"), customers ("0001") and prices
// ("0007"), always in that order, and the reset ("0003").
class VxSstNFOFondsMgr : public VxSstNFMgr
{
public:
    static inline const QString MissingLoginText =
        QStringLiteral("Benutzername und Passwort müssen angegeben werden!");

    VxSstNFOFondsMgr();
    ~VxSstNFOFondsMgr() override;

    // Runs the flagged parts. On return a flag is true only for a part that was requested and
    // completed; a part whose answer failed also cancels the parts after it, one that passed
    // over records (each named in one message) does not. A part's failure goes to the message
    // sink, once. An empty user name raises MissingLoginText.
    void Import(const QString &user, const QString &password, bool &master, bool &prices,
                bool &customers);
    // Asks the platform to deliver everything again at the next import; true when it
    // answered "007". An error answer is raised.
    bool Reset(const QString &user, const QString &password);

    void LoadBaseData(const QString &user, const QString &password);
    void LoadInvestmentData(const QString &user, const QString &password);
    void LoadRateData(const QString &user, const QString &password);
    void readBaseData();
    void readInvestmentData();
    void readRateData();
    // One "Kundendaten" element: its "Person" and its "Anschrift" elements.
    void ReadCustomerData(const QDomNode &node);

    void ForwardReaderProgress(VxSstNFObjBasis &reader);

    VxSstNFOFondsPerson &CustomerReader() { return *m_customerReader; }
    VxSstNFOFondsStammdaten &FundReader() { return *m_fundReader; }
    VxSstNFOFondsKurs &PriceReader() { return *m_priceReader; }

private:
    bool load(const QString &user, const QString &password, const QString &type);

    std::unique_ptr<VxSstNFOFondsPerson> m_customerReader;
    std::unique_ptr<VxSstNFOFondsStammdaten> m_fundReader;
    std::unique_ptr<VxSstNFOFondsKurs> m_priceReader;
};
