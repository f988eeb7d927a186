#pragma once
// TCardsDataModule: the document of the passport cards. For every structure of the
// request it chooses the card form of the structure's kind (card_forms.h) and either
// prints the card, one "QR" record holding the card's saved pages (report_pages.h), or,
// for a name of the documentation service's form list, builds the form's request and
// keeps one "КЭЛ.1" record with its XML (a test) or one "КЭЛ.0" record with the
// outcome of sending it (empty when the service accepted it).
//
// The pages go from the form to the record in memory: no file is shared between the
// cards of one build or between the builds of several sessions. A scheme picture that
// cannot be read leaves the card without it (the request with the placeholder) and is
// said in the document's notices, as "Карточка №" + the number, ": " and the reason.
#include "documents/common/doc_convert.h"
#include "documents/common/doc_module.h"
#include "passport/forms/card_forms.h"

#include <array>
#include <memory>

class QelServer;
class SoapObject;

class TCardsDataModule : public TDocumentModule {
public:
    // QelMode: the document exports to the documentation service; TestMode: the export
    // only writes the requests' XML, nothing is sent.
    explicit TCardsDataModule(const DocumentContext& context, bool qelMode = false, bool testMode = false);
    ~TCardsDataModule() override;

    // The signatures of every card: the user's numeric preferences 3000-3999 (bridge
    // master) and 4000-4999 (head of the track distance), read when the build begins.
    QString MasterText;
    QString ManagerText;
    const bool QelMode;
    const bool TestMode;

    TCardForm* CurrentForm = nullptr;
    std::unique_ptr<SoapObject> CurrentRequest;

    // Chooses the structure's form and prints its card (Export false) or builds its
    // request into CurrentRequest (Export true; null when the form builds none). False
    // when the kind has no form here.
    bool MakeCard(int32_t iZuvo, const QByteArray& versionKey, int cZuvo, int adc, int gdc, bool exportMode);
    // The form (made on first use).
    TCardForm* GetCardForm(CardFormId id);

    void SetPageSetup(TDocRecordSet& docData) override;

protected:
    bool BeginBuild(const Variant& params) override;
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;
    void FinishBuild(TDocRecordSet& docData, bool filled) override;

private:
    // The text of a block of the user's numeric preferences, or the hint to set it.
    QString readSignature(int firstId, int lastId);

    std::array<std::unique_ptr<TCardForm>, kCardFormCount> forms_;
    std::unique_ptr<QelServer> qel_;
    int deployment_;
};

// The conversion of a cards document's records for the document objects: dfQuickReport
// gives each record's saved pages as they are; dfWindowsMetafile each page as a vector
// page (a one-page PDF: this server has no Windows metafiles), named DocName + ", стр." +
// page number; dfJPEGPicture each page as a JPEG picture (quality 80). A result without
// records gives crNoData; any other format crUnsupportedFormat.
TDocConversion ConvertCardDocument(const Variant& binaryResult, int format);
