/*
 * Makes the cards of the selected structures, as printed pages or as requests for the
 * documentation service, and converts stored pages to other formats. BeginBuild reads the
 * signature texts, FillDocument walks the structures, and FinishBuild drops what the build held.
 * For each structure MakeCard picks a cached form and leaves its result in CurrentForm and
 * CurrentRequest, which FillDocument turns into a record before the next card replaces them.
 * ConvertCardDocument works apart from the module, on a finished packet.
 */
#include "passport/forms/cards_document.h"

#include "core/data/preferences.h"
#include "core/process/globals.h"
#include "documents/common/record_set.h"
#include "passport/forms/texts.h"
#include "passport/qel/qel_dispatch.h"
#include "passport/qel/qel_send.h"
#include "passport/qel/texts.h"
#include "platform/compress.h"
#include "platform/db/query.h"
#include "platform/format.h"
#include "platform/net/soap_message.h"

#include <QScopeGuard>

namespace {

// The selected structures with their number, kind, and whether they have current road
// (ADC) and gallery (GDC) rows, by id.
const char* const kStructureList[] = {
    "SELECT ZUVO.I_ZUVO, ZUVO.N_ZUVO, ZUVO.C_ZUVO, COUNT(AD.I_ZUVO) AS ADC, COUNT(GD.I_ZUVO) AS GDC, ZUVO.H_I_ZUVO",
    "FROM TEMPO.IL_JULY IL, IPI0.I_ZUVO ZUVO",
    "LEFT OUTER JOIN IPI0.I_AD AD ON (ZUVO.I_ZUVO=AD.I_ZUVO AND ZUVO.H_I_ZUVO=AD.H_I_ZUVO AND "
    "AD.DATE_ND<=:CURR_DATE AND AD.DATE_KD>:CURR_DATE)",
    "LEFT OUTER JOIN IPI0.I_GD GD ON (ZUVO.I_ZUVO=GD.I_ZUVO AND ZUVO.H_I_ZUVO=GD.H_I_ZUVO AND "
    "GD.DATE_ND<=:CURR_DATE AND GD.DATE_KD>:CURR_DATE)",
    "WHERE ZUVO.I_ZUVO = IL.I_ZUVO AND ZUVO.H_I_ZUVO=IL.H_I_ZUVO",
    "GROUP BY ZUVO.I_ZUVO, ZUVO.N_ZUVO, ZUVO.C_ZUVO, ZUVO.H_I_ZUVO",
    "ORDER BY ZUVO.I_ZUVO",
};

const char* const kDocKindCard = "QR";

}  // namespace

// Test mode counts only for an export: with qelMode false, TestMode is false whatever the caller
// passed.
TCardsDataModule::TCardsDataModule(const DocumentContext& context, bool qelMode, bool testMode)
    : TDocumentModule(context), QelMode(qelMode), TestMode(qelMode && testMode), deployment_(LocaleNumber())
{
}

TCardsDataModule::~TCardsDataModule() = default;

QString TCardsDataModule::readSignature(int firstId, int lastId)
{
    Query q(Database());
    HookQuery(q);
    // The text is stored as numbers, one per row, and PrefBlockText builds the text from them, so
    // the sort by PREF_ID keeps the pieces in sequence. BETWEEN includes both ends of the id
    // range.
    q.setSql(QStringLiteral("SELECT ZAPUSH FROM IPI0.I_PREF_OTHER WHERE USER_ID = :U AND (PREF_ID BETWEEN :F AND :L) "
                            "ORDER BY PREF_ID"));
    q.paramByName(QStringLiteral("U")).setValue(Variant(UserID));
    q.paramByName(QStringLiteral("F")).setValue(Variant(firstId));
    q.paramByName(QStringLiteral("L")).setValue(Variant(lastId));
    q.open();
    std::vector<double> values;
    for (; !q.eof(); q.next())
        values.push_back(q.field(0).asFloat());
    const QString text = PrefBlockText(values);
    return text.isEmpty() ? textOf(CardFormText::SignatureUnset) : text;
}

TCardForm* TCardsDataModule::GetCardForm(CardFormId id)
{
    // A form is made when first needed and reused for later cards. If the maker returns nullptr,
    // the slot stays empty and the next call tries again. The slot keeps ownership, so callers
    // must not delete the returned pointer.
    auto& slot = forms_[size_t(id)];
    if (!slot)
        slot = MakeCardForm(id, Context(), deployment_);
    return slot.get();
}

bool TCardsDataModule::MakeCard(int32_t iZuvo, const QByteArray& versionKey, int cZuvo, int adc, int gdc,
                                bool exportMode)
{
    (void)gdc;  // the galleries' rows take no part in the choice
    const std::optional<CardFormId> id = CardFormOf(cZuvo, adc);
    if (!id)
        return false;
    TCardForm* form = GetCardForm(*id);
    if (!form)
        return false;
    // State changes only once a form is found, so after a false result CurrentForm still points at
    // the form of an earlier card.
    CurrentForm = form;
    CurrentRequest.reset();
    // The forms are reused while the signatures are read again for each build, so the texts are
    // handed over with every card.
    form->MasterText = MasterText;
    form->ManagerText = ManagerText;
    if (exportMode)
        CurrentRequest = form->BuildQelRequest(iZuvo, versionKey);
    else
        form->PrintCard(iZuvo, versionKey);
    // True means that a form was found, not that a request exists: BuildQelRequest may have
    // returned nullptr.
    return true;
}

void TCardsDataModule::SetPageSetup(TDocRecordSet& docData)
{
    SetPrintLayout(0, 1, -1, kPortrait);
    // The margins follow the current form and are rounded to whole units; with no form yet, the
    // defaults of report::PageSetup apply.
    const report::PageSetup page = CurrentForm ? CurrentForm->Form().page : report::PageSetup{};
    PageSetup.LeftMargin = uint16_t(Round(page.leftMargin));
    PageSetup.RightMargin = uint16_t(Round(page.rightMargin));
    PageSetup.TopMargin = uint16_t(Round(page.topMargin));
    PageSetup.BottomMargin = uint16_t(Round(page.bottomMargin));
    StorePageSetup(docData, false, false);
}

bool TCardsDataModule::BeginBuild(const Variant& params)
{
    // Checked before the signatures are read, so wrong parameters cost no query. The message names
    // the type that came instead of an array.
    if (!params.isArray()) {
        AdditionalErrorInfo = textOf(CardFormText::EmptyIdArray).arg(VarTypeAsText(params.vtype()));
        return false;
    }
    MasterText = readSignature(3000, 3999);
    ManagerText = readSignature(4000, 4999);
    return true;
}

bool TCardsDataModule::FillDocument(const Variant& params, TDocRecordSet& docData)
{
    // Earlier selections go first, so their ids cannot mix with those added from params.
    ClearAllSelections();
    SetProgress(5);
    FillUserSelection(params);
    SetProgress(15);

    QStringList sql;
    for (const char* line : kStructureList)
        sql << QString::fromUtf8(line);
    PrepareSql(sql);
    Query list(Database());
    HookQuery(list);
    list.setSql(sql.join(QLatin1Char('\n')));
    // A road or gallery row counts as current from DATE_ND up to, but not including, DATE_KD: one
    // whose DATE_KD equals CURR_DATE is left out.
    list.open();
    // Without a structure row there is no card to make: the document is refused, not
    // delivered empty.
    if (list.isEmpty()) {
        AdditionalErrorInfo = textOf(CardFormText::NoStructureRows);
        return false;
    }
    // Only a live export needs the server, and it is made after the list proved non-empty. The
    // send below dereferences qel_ under the same conditions, so the two must change together.
    if (QelMode && !TestMode && !qel_)
        qel_ = std::make_unique<QelServer>(QelServerOf(*this));

    const int count = list.recordCount();
    int k = 0;
    for (list.first(); !list.eof(); list.next()) {
        CheckCancelled();
        const int32_t iZuvo = list.fieldByName(QStringLiteral("I_ZUVO")).asInteger();
        const QByteArray key = list.fieldByName(QStringLiteral("H_I_ZUVO")).asBytes();
        const QString number = list.fieldByName(QStringLiteral("N_ZUVO")).asString();
        // ADC and GDC tell zero from non-zero and are not true counts: the two outer joins
        // multiply, so 2 road rows and 3 gallery rows make both 6. The choice of form needs only
        // the test for zero.
        const bool made = MakeCard(iZuvo, key, list.fieldByName(QStringLiteral("C_ZUVO")).asInteger(),
                                   list.fieldByName(QStringLiteral("ADC")).asInteger(),
                                   list.fieldByName(QStringLiteral("GDC")).asInteger(), QelMode);
        if (made && !QelMode) {
            TDocRecord& rec = docData.Append();
            rec.DocName = textOf(CardFormText::DocName).arg(number);
            rec.DocKind = QString::fromLatin1(kDocKindCard);
            // Saved at once, because the form keeps its pages only until the next card.
            rec.DocData = CurrentForm->Pages().save();
            SetPageSetup(docData);
        } else if (made) {
            QString outcome;
            // Test mode stores the request as XML text and sends nothing; a null request gets the
            // EmptyRequest wording instead of being dereferenced.
            if (TestMode)
                outcome = CurrentRequest ? RequestToXmlText(*CurrentRequest) : textOf(QelText::EmptyRequest);
            else
                outcome = SendQelRequest(CurrentRequest.get(), *qel_, iZuvo, Variant::fromBytes(key));
            TDocRecord& rec = docData.Append();
            rec.DocName = textOf(CardFormText::DocName).arg(number);
            rec.DocKind = QStringLiteral("КЭЛ.") + (TestMode ? QLatin1Char('1') : QLatin1Char('0'));
            rec.DocData = outcome.toUtf8();
            rec.I_ZUVO = iZuvo;
            rec.H_I_ZUVO = key;
        }
        // A scheme that could not be read is said of its card, as the document's notice.
        if (made && !CurrentForm->PictureNotice().isEmpty())
            Notices << textOf(CardFormText::DocName).arg(number) + QStringLiteral(": ") + CurrentForm->PictureNotice();
        CurrentRequest.reset();
        ++k;
        // Skipped structures count too, so the last row always brings 100. With 4 rows the first
        // gives 15 + 21 = 36. The empty list was refused above, so count is not 0 here.
        SetProgress(15 + int(Round(85.0 * k / count)));
    }
    return true;
}

void TCardsDataModule::FinishBuild(TDocRecordSet& docData, bool filled)
{
    (void)docData;
    (void)filled;
    // The clean-up is the same whether or not the document was filled.
    CurrentRequest.reset();
    ClearSelection();
}

TDocConversion ConvertCardDocument(const Variant& binaryResult, int format)
{
    TDocConversion out;
    // The format is checked before the data, so an unsupported format is reported even when there
    // is no data either.
    if (format != dfQuickReport && format != dfWindowsMetafile && format != dfJPEGPicture) {
        out.result = crUnsupportedFormat;
        return out;
    }
    if (!binaryResult.isByteArray()) {
        out.result = crNoData;
        return out;
    }
    try {
        const TDocRecordSet set = TDocRecordSet::FromPacket(bzipUnpack(binaryResult.toBytes()));
        if (set.RecordCount() == 0) {
            out.result = crNoData;
            return out;
        }
        for (const TDocRecord& rec : set.Records()) {
            const QByteArray data = rec.DocData.value_or(QByteArray());
            // Here a record passes through unchanged as one element. The other formats give one
            // element per page, so a card of three pages becomes three elements.
            if (format == dfQuickReport) {
                out.elements.push_back({rec.DocName, data});
                continue;
            }
            const report::PreparedReport pages = report::PreparedReport::load(data);
            for (int p = 0; p < pages.pageCount(); ++p) {
                const QString caption = rec.DocName + textOf(CardFormText::PageSuffix).arg(p + 1);
                if (format == dfJPEGPicture) {
                    out.elements.push_back({caption, pages.toJpeg(p, 150, 80)});
                } else {
                    // toPdf is called on a whole report, so each page is wrapped in a report of
                    // its own, which needs the page size copied as well.
                    report::PreparedReport one;
                    one.pageSize = pages.pageSize;
                    one.pages.push_back(pages.pages[size_t(p)]);
                    out.elements.push_back({caption, one.toPdf(rec.DocName)});
                }
            }
        }
        // Reached only when every record was converted. After an exception, elements may still
        // hold the pages done before it, so the result code has to be read first.
        out.result = crOk;
    } catch (const Exception& e) {
        out.result = crUnknownError;
        out.error = e.message();
    } catch (const std::exception& e) {
        out.result = crUnknownError;
        out.error = QString::fromUtf8(e.what());
    }
    return out;
}
