#pragma once
// TCardReport: the base form of every passport card. It carries what all cards share:
// the A4 page with its margins (left 20, right 10, top 10, bottom 10 mm), the signature
// band with the bridge master's and the track distance head's names, and the page footer
// with the card's number, its distance and the deployment's branding text. A card form
// adds its own bands to Form() and, in its PrintCard, sets its data module's structure,
// opens its queries and calls the base PrintCard before it prepares the pages.
#include "passport/report/report.h"

#include <QByteArray>
#include <QString>

#include <memory>

class TPUDataModule;

class TCardReport {
public:
    // deployment: 1 or 2 (the locale of localization.ini; see core/process/locale.h).
    explicit TCardReport(int deployment);
    virtual ~TCardReport();
    TCardReport(const TCardReport&) = delete;
    TCardReport& operator=(const TCardReport&) = delete;

    report::Report& Form() { return form_; }
    int Deployment() const { return deployment_; }

    // The form's card data module (set by the card forms).
    TPUDataModule* DataModule = nullptr;
    // The signatures printed on every card (the document's, set per card).
    QString MasterText;
    QString ManagerText;

    // The shared part of printing a card of structure (iZuvo, versionKey): the footer
    // reads the data module's QueryCommon; in deployment 2 the road line ("RoadDBText")
    // reads the unit of QueryKTL, which it opens, and the approval note ("TextTile2")
    // prints nothing.
    virtual void PrintCard(int32_t iZuvo, const QByteArray& versionKey);
    // The card's pages as prepared now.
    report::PreparedReport Prepare() { return form_.Prepare(); }

private:
    int deployment_;
    report::Report form_;
    std::unique_ptr<report::DataSetSource> common_;
    std::unique_ptr<report::DataSetSource> ktl_;
};
