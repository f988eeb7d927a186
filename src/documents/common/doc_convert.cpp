/*
 * Turns the packed result of a finished job into Excel workbooks, one per grid record. The bytes
 * are unpacked and parsed into a record set, whose records go through the workbook writer in
 * order. The result becomes crOk only after the last record, so a stop or an exception part way
 * leaves a failure code beside the workbooks already made.
 */
#include "documents/common/doc_convert.h"

#include "documents/common/record_set.h"
#include "platform/compress.h"
#include "xlsheet/biff8/biff8_export.h"
#include "xlsheet/xlnotices.h"

TDocConversion ConvertDocument(const Variant& binaryResult, int format)
{
    TDocConversion out;
    if (format != dfExcelWorkbook)
        return out;
    // A text or nothing in place of the record set: there is no document to convert.
    if (!binaryResult.isByteArray()) {
        out.result = crNoData;
        return out;
    }
    // Declared outside the try so that notices gathered before an exception still reach the
    // caller.
    TXLNotices notices;
    try {
        const TDocRecordSet set = TDocRecordSet::FromPacket(bzipUnpack(binaryResult.toBytes()));
        bool whole = true;
        for (const TDocRecord& rec : set.Records()) {
            if (rec.DocKind != QLatin1String(kDocKindXLGrid)) {
                whole = false;
                break;
            }
            out.elements.push_back({rec.DocName, XLRecordToWorkbook(rec.DocData.value_or(QByteArray()),
                                                                    rec.PageSetup.value_or(QByteArray()),
                                                                    rec.HPageBreaks.value_or(QByteArray()),
                                                                    rec.VPageBreaks.value_or(QByteArray()), &notices)});
        }
        // A record set without records also ends as crOk, with no elements.
        if (whole)
            out.result = crOk;
    } catch (const Exception& e) {
        out.error = e.message();
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
    }
    out.notices = notices.Text();
    return out;
}
