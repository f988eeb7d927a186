#include "passport/forms/card_form.h"

#include "modules/document_context.h"
#include "passport/cards/pu_data_module.h"
#include "passport/qel/qel_ports.h"
#include "passport/report/pictures.h"
#include "platform/db/query.h"
#include "platform/net/soap_message.h"

#include <QScopeGuard>

namespace {

const QString kCommon = QStringLiteral("QueryCommon");
const QString kScheme = QStringLiteral("QueryCXEMA");

// The stored scheme of the open QueryCXEMA (empty when it has none).
QByteArray storedScheme(TPUDataModule& module)
{
    Query* q = module.FindQuery(kScheme);
    if (!q || !q->isActive() || q->isEmpty())
        return {};
    q->first();
    const Field* f = q->findField(QStringLiteral("CXEMA"));
    return f && !f->isNull() ? f->asBytes() : QByteArray();
}

}  // namespace

std::vector<CardField> CardIdentity(const char* dorKod, const char* otrKod, const char* nZuvo, const char* upName,
                                    const char* km, const char* pkt, const char* m)
{
    return {{.field = dorKod, .column = "DOR_KOD"},
            {.field = otrKod, .column = "OTR_KOD"},
            {.field = nZuvo, .column = "N_ZUVO"},
            {.field = upName, .column = "UP_NAME"},
            {.field = km, .column = "KM"},
            {.field = pkt, .column = "PKT"},
            {.field = m, .column = "M"}};
}

TCardForm::TCardForm(const CardFormDef& def, const DocumentContext& context, int deployment)
    : TCardReport(deployment), def_(def), module_(std::make_unique<TPUDataModule>(def.module, context))
{
    DataModule = module_.get();
    if (def_.layout)
        def_.layout(*this);
}

TCardForm::~TCardForm() = default;

report::DataSource* TCardForm::Source(const QString& queryName)
{
    auto& slot = sources_[queryName];
    if (!slot)
        slot = std::make_unique<report::DataSetSource>(module_->GetQuery(queryName));
    return slot.get();
}

void TCardForm::PrepareData(int32_t iZuvo, const QByteArray& versionKey)
{
    module_->SetStructure(iZuvo, versionKey);
    module_->Open(def_.queries);
}

void TCardForm::UnPrepare()
{
    module_->CloseAll();
}

void TCardForm::PrintCard(int32_t iZuvo, const QByteArray& versionKey)
{
    UnPrepare();
    auto closeQueries = qScopeGuard([this] { UnPrepare(); });
    pages_ = report::PreparedReport();
    pictureNotice_.clear();
    PrepareData(iZuvo, versionKey);
    TCardReport::PrintCard(iZuvo, versionKey);
    if (auto* image = Form().find<report::Image>(QStringLiteral("QRImage1"))) {
        const double pixelsPerMm = 3.7783375;
        pictureNotice_ = pictures::PutPictureOnBand(*image, storedScheme(*module_), Form().page.width,
                                                    image->rect.top() * pixelsPerMm);
    }
    pages_ = Prepare();
}

std::unique_ptr<SoapObject> TCardForm::BuildQelRequest(int32_t iZuvo, const QByteArray& versionKey)
{
    UnPrepare();
    auto closeQueries = qScopeGuard([this] { UnPrepare(); });
    pictureNotice_.clear();
    PrepareData(iZuvo, versionKey);
    Query& common = module_->GetQuery(kCommon);
    if (common.isEmpty())
        return nullptr;
    std::unique_ptr<SoapObject> request = NewQelMessage(QString::fromLatin1(def_.requestClass));
    TPUDataModule& m = *module_;
    const CardCommonBlocks& b = def_.blocks;
    for (const CardField& f : b.identity)
        cardfill::Fill(*request, m, kCommon, f);
    for (const CardField& f : def_.fields)
        cardfill::Fill(*request, m, f.query ? QString::fromLatin1(f.query) : kCommon, f);
    if (b.additional.field) {
        // The additional information is the passport's text without the blanks around it.
        const QByteArray text = cardfill::ColumnText(m, kCommon, CardField{.column = "DOP_INF"}).trimmed().toUtf8();
        CardField f = b.additional;
        f.literal = text.constData();
        cardfill::Fill(*request, m, kCommon, f);
    }
    if (b.picture)
        request->setBytes(QString::fromLatin1(b.picture), pictures::BlobToJpeg(storedScheme(m), &pictureNotice_));
    for (const CardList& list : def_.lists)
        cardfill::FillList(*request, m, list);
    if (b.techDocList)
        request->append(QString::fromLatin1(b.techDocList))
            .setText(QString::fromLatin1(b.techDocField), QStringLiteral("нет данных"));
    if (def_.extra)
        def_.extra(*this, *request);
    return request;
}
