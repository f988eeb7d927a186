/*
 * Lays out the parts that cards share and fills them for each printed card. The constructor places
 * named, still unbound elements in the summary and footer bands; PrintCard later finds them by
 * these names, sets the signatures and binds the footer to the data module's query. The names used
 * in both places must therefore stay the same.
 */
#include "passport/cards/card_report.h"

#include "core/process/locale.h"
#include "passport/cards/pu_data_module.h"
#include "platform/db/query.h"

using namespace report;

// A value other than 2 counts as 1.
TCardReport::TCardReport(int deployment) : deployment_(deployment == 2 ? 2 : 1)
{
    // The side margins leave 210 - 20 - 10 = 180 for the bands, and the rightmost elements end
    // exactly there: 125 + 55 and 130 + 50.
    form_.page = PageSetup{210, 297, 20, 10, 10, 10};

    Band& signs = form_.addBand(BandKind::Summary, QStringLiteral("QRSignsBand"), 30);
    auto label = [&](const char* name, double x, double y, double w, const char* text) -> Label& {
        Label& l = signs.add<Label>(QString::fromLatin1(name), QRectF(x, y, w, 5));
        l.caption = QString::fromUtf8(text);
        return l;
    };
    label("QRLabel67", 0, 2, 45, "Карточку составил:");
    auto& date = signs.add<SysData>(QStringLiteral("QRSysData2"), QRectF(45, 2, 40, 5));
    date.kind = SysData::Kind::Date;
    date.frameBottom = true;
    date.font = ReportFont(QStringLiteral("Arial"), 10);
    label("QRLabel68", 100, 2, 25, "Проверил:");
    auto& line = signs.add<Shape>(QStringLiteral("QRShape83"), QRectF(125, 2, 55, 5));
    line.kind = Shape::Kind::HorizontalLine;
    label("QRLabel69", 0, 12, 60, "Мостовой мастер:");
    label("QRLabel70", 0, 20, 60, "Начальник дистанции пути:");
    label("QRMasterName", 60, 12, 120, "");
    label("QRManagerName", 60, 20, 120, "");

    Band& footer = form_.addBand(BandKind::PageFooter, QStringLiteral("BasePageFooterBand"), 6);
    auto& number = footer.add<DataText>(QStringLiteral("FooterCardNumber"), QRectF(0, 0, 70, 5));
    number.field = QStringLiteral("N_CARD");
    number.font = ReportFont(QStringLiteral("Times New Roman"), 9, false, true);
    auto& pred = footer.add<DataText>(QStringLiteral("FooterPredName"), QRectF(70, 0, 60, 5));
    pred.field = QStringLiteral("PRED_NAME");
    pred.font = number.font;
    auto& brand = footer.add<Label>(QStringLiteral("LabelZUVO_BRAND"), QRectF(130, 0, 50, 5));
    brand.alignment = HAlign::Right;
    brand.font = ReportFont(QStringLiteral("Arial Narrow"), 8);
    brand.color = Qt::gray;
    brand.caption = GetLocalizedString(ltDocumentFooter, deployment_);
}

TCardReport::~TCardReport() = default;

void TCardReport::PrintCard(int32_t iZuvo, const QByteArray& versionKey)
{
    form_.find<Label>(QStringLiteral("QRMasterName"))->caption = MasterText;
    form_.find<Label>(QStringLiteral("QRManagerName"))->caption = ManagerText;
    // Without a data module the signatures are set but the footer gets no new source.
    if (!DataModule)
        return;
    // The elements hold plain pointers to the source, so a member keeps it alive after this call,
    // for Prepare.
    common_ = std::make_unique<DataSetSource>(DataModule->GetQuery(QStringLiteral("QueryCommon")));
    form_.find<DataText>(QStringLiteral("FooterPredName"))->source = common_.get();
    form_.find<DataText>(QStringLiteral("FooterCardNumber"))->source = common_.get();
    if (deployment_ != 2)
        return;
    // The second deployment prints the structure's unit on the road line, not the
    // railway, and no approval note.
    Query& ktl = DataModule->QueryKTL();
    // Closed first, so that a second card runs the query again with its own structure.
    ktl.close();
    ktl.paramByName(QStringLiteral("I_ZUVO")).setAsInteger(iZuvo);
    ktl.paramByName(QStringLiteral("H_I_ZUVO")).setAsBytes(versionKey);
    ktl.open();
    ktl_ = std::make_unique<DataSetSource>(ktl);
    // The base form adds neither RoadDBText nor TextTile2, so a card form without them is passed
    // over here.
    if (auto* road = form_.find<DataText>(QStringLiteral("RoadDBText")))
        road->source = ktl_.get();
    if (auto* note = form_.find<Label>(QStringLiteral("TextTile2")))
        note->caption = QStringLiteral(" ");
}
