#pragma once
// TCardForm: the frame of every passport card form (PU-15 ... PU-17g). A form is the
// card report base (card_report.h) with its own bands, the card data module of its
// family, and the request of its documentation-service port. It does two jobs for one
// structure:
//
// - PrintCard: opens the form's queries on the structure, binds the base's footer,
//   places the scheme picture on the image control "QRImage1" and prepares the pages,
//   which stay in Pages() until the next card;
// - BuildQelRequest: opens the same queries and fills a new request of the form's class
//   from them (nullptr when the common query has no row), by the form's table of fields
//   and lists (CardFormDef below) and the rules of the fill (card_fill.h).
//
// A form is one file: a CardFormDef (its class name, data module, queries in opening
// order, request class and the table of its request) and a layout function that adds its
// bands with the helpers of card_layout.h. Forms with computations of their own add them
// in the definition's `extra` hook. See docs/cards.md, "Card forms".
#include "passport/cards/card_module_defs.h"
#include "passport/cards/card_report.h"
#include "passport/forms/card_fill.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

struct DocumentContext;
class SoapObject;
class TCardForm;
namespace report {
class DataSetSource;
}

// The blocks every request has, by field name (empty: the form has none).
struct CardCommonBlocks {
    // The identity block from QueryCommon, in this order: DOR_KOD, OTR_KOD, N_ZUVO,
    // UP_NAME, KM, PKT, M; each a field of the request with its rule (the source column
    // is the block's).
    std::vector<CardField> identity;
    // The scheme picture (QueryCXEMA.CXEMA as a JPEG of at most 512,000 bytes).
    const char* picture = nullptr;
    // The additional information: QueryCommon.DOP_INF trimmed; its rule says "empty: -",
    // "set only when not empty" or a cut.
    CardField additional{};
    // The technical documentation list: one element with "нет данных".
    const char* techDocList = nullptr;
    const char* techDocField = nullptr;
};

struct CardFormDef {
    const char* className;          // "TReportPU15"
    const char* title;              // the form's caption "Форма ПУ-15 "
    CardModuleKind module;          // the card data module's family
    QStringList queries;            // opened in this order by PrepareData, closed by UnPrepare
    const char* requestClass;       // "PU15docRequest"
    CardCommonBlocks blocks;        // identity, picture, additional information, documents
    std::vector<CardField> fields;  // the form's own fields
    std::vector<CardList> lists;    // the lists, in the order they are filled
    // Adds the form's bands (card_layout.h); the base's signature and footer bands are
    // already there.
    std::function<void(TCardForm& form)> layout{};
    // What the table cannot say (a value computed from several columns); runs after the
    // fields and lists.
    std::function<void(TCardForm& form, SoapObject& request)> extra{};
};

class TCardForm : public TCardReport {
public:
    // The form of `def` on the owner's connection and date (the card data module is made
    // with `context`); deployment 1 or 2.
    TCardForm(const CardFormDef& def, const DocumentContext& context, int deployment);
    ~TCardForm() override;

    const CardFormDef& Def() const { return def_; }
    TPUDataModule& Module() { return *module_; }

    // Opens the form's queries on the structure, in the definition's order.
    virtual void PrepareData(int32_t iZuvo, const QByteArray& versionKey);
    // Closes what PrepareData opened.
    virtual void UnPrepare();

    // Prints the card; its pages are then in Pages(). The queries are closed afterwards,
    // also when printing failed.
    void PrintCard(int32_t iZuvo, const QByteArray& versionKey) override;
    const report::PreparedReport& Pages() const { return pages_; }
    // The reason the scheme picture could not be shown on the last card, or put into the
    // last request ("" when none).
    const QString& PictureNotice() const { return pictureNotice_; }

    // A new request of the form's class for the structure, or nullptr when the common
    // query has no row. The queries are closed afterwards, also on failure.
    virtual std::unique_ptr<SoapObject> BuildQelRequest(int32_t iZuvo, const QByteArray& versionKey);

    // The rows of a query of the module as a source of the layout's data texts.
    report::DataSource* Source(const QString& queryName);

private:
    const CardFormDef& def_;
    std::unique_ptr<TPUDataModule> module_;
    std::map<QString, std::unique_ptr<report::DataSetSource>> sources_;
    report::PreparedReport pages_;
    QString pictureNotice_;
};

// The identity block of most forms: the seven fields named in order, with their
// usual rules (numbers as numbers, texts unchanged).
std::vector<CardField> CardIdentity(const char* dorKod, const char* otrKod, const char* nZuvo, const char* upName,
                                    const char* km, const char* pkt, const char* m);
