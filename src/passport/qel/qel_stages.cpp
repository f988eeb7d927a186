#include "passport/qel/qel_stages.h"

#include "passport/qel/qel_ports.h"
#include "passport/qel/qel_send.h"
#include "passport/qel/texts.h"
#include "platform/texts.h"

#include <array>

namespace {

// The shared fields in the order of the mapping tables.
constexpr std::array<const char*, 10> kSharedHeader = {"dor_id", "dist_id", "ychastok", "km",        "pk",
                                                       "m",      "opp",     "n_putey",  "znach_put", "data_osmotra"};

// Where the port's first-stage message keeps the shared fields: its header fields in the
// order of kSharedHeader, its row list, the item's text, number and date, and the two
// header fields of an adaptor's texts (none for the Make functions).
struct Stage1Map {
    const char* portType;
    const char* message;
    std::array<const char*, 10> header;
    const char* rows;
    const char* text;
    const char* number;
    const char* date;
    const char* structureNumber = nullptr;
    const char* kindName = nullptr;
};

const Stage1Map kStage1Maps[] = {
    {"pu12_6",
     "PU12_6St1Request",
     {"P_1a_int2", "P_2a_int6", "P_3_str50", "P_4_int5", "P_5_int2", "P_6_fl3_2", "P_7_str65", "P_8_str15", "P_9_str20",
      "P_10_date"},
     "St1Mas1",
     "P_11_str640",
     "P_11a_int4",
     "P_12_date"},
    {"pu12a_15",
     "PU12a_15doc1Request",
     {"P_1_int2", "P_2_int6", "P_3_str50", "P_4_int5", "P_5_int2", "P_6_fl3_2", "P_7_str30", "P_8_str15", "P_9_str20",
      "P_10_date"},
     "Table1",
     "P_11_str640",
     "P_11a_int4",
     "P_12_date"},
    {"pu12a_16",
     "PU12a_16Request",
     {"P_1_int2", "P_2_int6", "P_3_str50", "P_4_int5", "P_5_int2", "P_6_fl3_2", "P_7_str30", "P_8_str15", "P_9_str20",
      "P_10_date"},
     "table1",
     "P_11_str640",
     "P_11a_int4",
     "P_12_date"},
    {"pu12a_17",
     "PU12a_17doc1Request",
     {"P_1_int2", "P_2_int6", "P_3_str50", "P_4_int5", "P_5_int2", "P_6_fl3_2", "P_7_str30", "P_8_str15", "P_9_str20",
      "P_10_date"},
     "Table1",
     "P_11_str640",
     "P_11a_int4",
     "P_12_date"},
    {"pu13_8",
     "PU13_8doc1Request",
     {"dor_id", "dist_id", "ychastok", "km", "pk", "m", "opp", "n_putey", "znach_put", "date1"},
     "table1",
     "opisanie_neispr",
     "P_11a",
     "date2",
     "num_kart",
     "tip_soor"},
    {"pu13_10",
     "PU13_10Stage1Request",
     {"f1_I2", "f2_I6", "f3_S50", "f4_I5", "f5_I2", "f6_F32", "f7_S65", "f8_S15", "f9_S20", "f10_D"},
     "table1",
     "P_11_str640",
     "P_11a_int4",
     "P_12_date",
     "f17_S7",
     "f18_S25"},
    {"pu13_20",
     "PU13_20_1docRequest",
     {"p1aint2", "p2aint6", "p3str50", "p4int5", "p5int2", "p6flt32", "p7str65", "p8str15", "p9str20", "p10date"},
     "row",
     "p11str640",
     "p11aint4",
     "p12date",
     "p17str7",
     "p18str25"},
};

// The same for the second stage: the docid field, the row list, the item's number and date.
struct Stage2Map {
    const char* portType;
    const char* message;
    const char* docid;
    const char* rows;
    const char* number;
    const char* date;
};

const Stage2Map kStage2Maps[] = {
    {"pu12_6", "PU12_6St2Request", "DocId", "St2Mas1", "P_11a_int4", "P_12_date"},
    {"pu12a_15", "PU12a_15doc2Request", "docid", "Table2", "P_11a_int4", "P_12_date"},
    {"pu12a_16", "PU12a_16_2Request", "docid", "table2", "P_11a_int4", "P_12_date"},
    {"pu12a_17", "PU12a_17doc2Request", "docid", "Table2", "P_11a_int4", "P_12_date"},
    {"pu13_8", "PU13_8doc2Request", "docid", "table2", "P_11a", "date2"},
    {"pu13_10", "PU13_10Stage3Request", "docid", "table2", "P_11a_int4", "P_12_date"},
    {"pu13_20", "PU13_20_2docRequest", "DocId", "row1", "p11aint4", "p12date"},
};

QString latin(const char* s)
{
    return QString::fromLatin1(s);
}

const Stage1Map& stage1Map(const char* portType)
{
    for (const Stage1Map& m : kStage1Maps)
        if (qstrcmp(m.portType, portType) == 0)
            return m;
    throw EQelError(textOf(QelText::UnknownPort).arg(latin(portType)));
}

const Stage2Map& stage2Map(const char* portType)
{
    for (const Stage2Map& m : kStage2Maps)
        if (qstrcmp(m.portType, portType) == 0)
            return m;
    throw EQelError(textOf(QelText::UnknownPort).arg(latin(portType)));
}

// Copies one value, a number as a number and a text as a text.
void copyValue(const SoapObject& from, const QString& fromField, SoapObject& to, const QString& toField)
{
    const SoapClass& cls = from.soapClass();
    const SoapField& f = cls.fields()[std::size_t(cls.fieldIndex(fromField))];
    switch (f.kind) {
    case SoapKind::Int32:
    case SoapKind::Int64: to.setInt(toField, from.intValue(fromField)); break;
    case SoapKind::Double: to.setDouble(toField, from.doubleValue(fromField)); break;
    default: to.setText(toField, from.text(fromField)); break;
    }
}

// Fills Message (of the port's first-stage class) from the shared fields of Request.
void fillStage1(const SoapObject& request, SoapObject& message, const Stage1Map& map)
{
    for (std::size_t i = 0; i < kSharedHeader.size(); ++i)
        copyValue(request, latin(kSharedHeader[i]), message, latin(map.header[i]));
    SoapObject::Items items;
    for (const auto& row : request.items(u"table1")) {
        auto item = std::make_unique<SoapObject>(
            *message.soapClass().fields()[std::size_t(message.soapClass().fieldIndex(latin(map.rows)))].itemClass);
        item->setText(latin(map.text), row->text(u"t11"));
        item->setInt(latin(map.number), row->intValue(u"t11a"));
        if (!row->text(u"t12").isEmpty())
            item->setText(latin(map.date), row->text(u"t12"));
        items.push_back(std::move(item));
    }
    message.setItems(latin(map.rows), std::move(items));
}

std::unique_ptr<SoapObject> makeStage1(const SoapObject& request, const char* portType)
{
    const Stage1Map& map = stage1Map(portType);
    auto message = NewQelMessage(latin(map.message));
    fillStage1(request, *message, map);
    return message;
}

std::unique_ptr<SoapObject> makeStage2(const SoapObject& request, const char* portType)
{
    const Stage2Map& map = stage2Map(portType);
    auto message = NewQelMessage(latin(map.message));
    message->setInt(latin(map.docid), request.intValue(u"docid"));
    const SoapClass& cls = message->soapClass();
    const SoapClass& itemClass = *cls.fields()[std::size_t(cls.fieldIndex(latin(map.rows)))].itemClass;
    SoapObject::Items items;
    for (const auto& row : request.items(u"table2")) {
        auto item = std::make_unique<SoapObject>(itemClass);
        item->setInt(latin(map.number), row->intValue(u"t11a"));
        // Always assigned, so that an optional date (pu13_8's) is always present.
        item->setText(latin(map.date), row->text(u"t12"));
        items.push_back(std::move(item));
    }
    message->setItems(latin(map.rows), std::move(items));
    return message;
}

std::unique_ptr<SoapObject> toCommon(const SoapObject& response, const char* commonClass)
{
    auto common = NewQelMessage(latin(commonClass));
    // What the service left out stays out: an answer without its code or document id
    // accepts nothing.
    if (response.isPresent(u"code"))
        common->setInt(u"code", response.intValue(u"code"));
    if (response.isPresent(u"docid"))
        common->setInt(u"docid", response.intValue(u"docid"));
    if (response.isPresent(u"description"))
        common->setText(u"description", response.text(u"description"));
    return common;
}

const SoapClass& adaptorClass(QAnyStringView className, bool firstStage)
{
    const SoapClass& cls = QelMessageClass(className);
    const QelStageForm* form = QelStageFormOf(cls);
    if (form == nullptr || QString::fromLatin1(form->portType).left(4) != QLatin1String("pu13") ||
        (firstStage ? !IsQelStage1Request(cls) : !IsQelStage2Request(cls)))
        throw EQelError(textOf(QelText::CannotBuildRequest) + className.toString());
    return cls;
}

QelFormAnswer sendStage(const QString& base, SoapObject& request, int formIndex, TMyHookObject& hook, bool first)
{
    const SoapClass& cls = request.soapClass();
    const QelStageForm* form = QelStageFormOf(cls);
    if (form == nullptr || form->formIndex != formIndex ||
        (first ? !IsQelStage1Request(cls) : !IsQelStage2Request(cls)))
        throw EQelError(textOf(QelText::CannotBuildRequest) + cls.name());
    const QelPort& port = QelPortOf(QString::fromLatin1(form->portType));
    const QString operation = QString::fromLatin1(first ? form->stage1Operation : form->stage2Operation);
    const QelOperation* op = nullptr;
    for (const QelOperation& o : port.operations)
        if (o.name == operation)
            op = &o;
    if (op == nullptr)
        throw EQelError(textOf(QelText::UnknownMessage).arg(port.portType + QLatin1Char('.') + operation));
    const QelStageWireRequest wire = QelStageMessage(request);
    if (!wire.message->soapClass().inherits(*op->request))
        throw EQelError(textOf(QelText::WrongRequest)
                            .arg(op->name, port.portType, op->request->name(), wire.message->soapClass().name()));
    hook.client().setAddress(QelServiceUrl(base, port.path));
    QelFormAnswer answer;
    answer.response = QelStageCommonResponse(hook.client().call(op->wireName, *wire.message, *op->response));
    answer.message = QelRefusalMessage(*answer.response, hook);
    return answer;
}

}  // namespace

bool IsQelStage1Request(const SoapClass& cls)
{
    return cls.inherits(QelMessageClass(u"PU12_3doc1Request"));
}

bool IsQelStage2Request(const SoapClass& cls)
{
    return cls.inherits(QelMessageClass(u"PU12_3doc2Request"));
}

const std::vector<QelStageForm>& QelStageForms()
{
    static const std::vector<QelStageForm> forms = {
        {2, "pu12_3", "PU12_3doc1", "PU12_3doc2", "ПУ-12.3", "PU12_3doc1Request", "PU12_3doc2Request"},
        {3, "pu12_4", "PU12_4doc1", "PU12_4doc2", "ПУ-12.4", "PU12_4doc1Request", "PU12_4doc2Request"},
        {4, "pu12_5", "PU12_5doc1", "PU12_5doc2", "ПУ-12.5", "PU12_5doc1Request", "PU12_5doc2Request"},
        {5, "pu12_6", "PU12_6St1", "PU12_6St2", "ПУ-12.6", "PU12_6doc1Request", "PU12_6doc2Request"},
        {13, "pu12a_14", "PU12a_14doc1", "PU12a_14doc2", "ПУ-12a.14", "PU12a_14doc1Request", "PU12a_14doc2Request"},
        {14, "pu12a_15", "PU12a_15doc1", "PU12a_15doc2", "ПУ-12a.15", "PU12a_15doc1Request_my",
         "PU12a_15doc2Request_my"},
        {15, "pu12a_16", "PU12a_16", "PU12a_16_2", "ПУ-12a.16", "PU12a_16doc1Request", "PU12a_16doc2Request"},
        {16, "pu12a_17", "PU12a_17doc1", "PU12a_17doc2", "ПУ-12a.17", "PU12a_17doc1Request_my",
         "PU12a_17doc2Request_my"},
        {20, "pu13_8", "PU13_8doc1", "PU13_8doc2", "ПУ-13.8", "PU13_8doc1Request_my", "PU13_8doc2Request_my"},
        {21, "pu13_10", "PU13_10Stage1", "PU13_10Stage3", "ПУ-13.10", "PU13_10doc1Request_my", "PU13_10doc2Request_my"},
        {24, "pu13_20", "PU13_20_1doc", "PU13_20_2doc", "ПУ-13.20", "PU13_20doc1Request_my", "PU13_20doc2Request_my"},
    };
    return forms;
}

const QelStageForm* QelStageFormOf(const SoapClass& cls)
{
    const auto& forms = QelStageForms();
    // The blanks' own classes first, pu12_3 (whose classes are the shared shapes) last.
    for (std::size_t i = 1; i < forms.size(); ++i)
        if (cls.inherits(QelMessageClass(latin(forms[i].stage1Class))) ||
            cls.inherits(QelMessageClass(latin(forms[i].stage2Class))))
            return &forms[i];
    if (IsQelStage1Request(cls) || IsQelStage2Request(cls))
        return &forms[0];
    return nullptr;
}

int QelStageFormIndex(const SoapClass& cls)
{
    const QelStageForm* form = QelStageFormOf(cls);
    return form != nullptr ? form->formIndex : -1;
}

QelStageWireRequest QelStageMessage(SoapObject& request)
{
    const QelStageForm* form = QelStageFormOf(request.soapClass());
    if (form == nullptr)
        throw EQelError(textOf(QelText::CannotBuildRequest) + request.soapClass().name());
    const bool first = IsQelStage1Request(request.soapClass());
    QelStageWireRequest out;
    const QString port = latin(form->portType);
    if (port == u"pu12_3" || port == u"pu12_4" || port == u"pu12_5" || port == u"pu12a_14") {
        out.message = &request;
        return out;
    }
    if (first) {
        if (auto* adaptor = dynamic_cast<QelStage1Adaptor*>(&request)) {
            out.message = &adaptor->refreshed();
            return out;
        }
        out.owned = makeStage1(request, form->portType);
    } else {
        if (auto* adaptor = dynamic_cast<QelStage2Adaptor*>(&request)) {
            out.message = &adaptor->rebuilt();
            return out;
        }
        out.owned = makeStage2(request, form->portType);
    }
    out.message = out.owned.get();
    return out;
}

std::unique_ptr<SoapObject> QelStageCommonResponse(std::unique_ptr<SoapObject> response)
{
    const QString name = response->soapClass().name();
    if (name == u"PU12_6St1Response")
        return PU12_6St1ResponseToCommon(*response);
    if (name == u"PU12_6St2Response")
        return PU12_6St2ResponseToCommon(*response);
    if (name == u"PU13_8doc1Response")
        return PU13_8doc1ResponseToCommon(*response);
    return response;
}

std::unique_ptr<SoapObject> MakePU12_6St1Request(const SoapObject& request)
{
    return makeStage1(request, "pu12_6");
}

std::unique_ptr<SoapObject> MakePU12a_15doc1Request(const SoapObject& request)
{
    return makeStage1(request, "pu12a_15");
}

std::unique_ptr<SoapObject> MakePU12a_16Request(const SoapObject& request)
{
    return makeStage1(request, "pu12a_16");
}

std::unique_ptr<SoapObject> MakePU12a_17doc1Request(const SoapObject& request)
{
    return makeStage1(request, "pu12a_17");
}

std::unique_ptr<SoapObject> MakePU12_6St2Request(const SoapObject& request)
{
    return makeStage2(request, "pu12_6");
}

std::unique_ptr<SoapObject> MakePU12a_15doc2Request(const SoapObject& request)
{
    return makeStage2(request, "pu12a_15");
}

std::unique_ptr<SoapObject> MakePU12a_16_2Request(const SoapObject& request)
{
    return makeStage2(request, "pu12a_16");
}

std::unique_ptr<SoapObject> MakePU12a_17doc2Request(const SoapObject& request)
{
    return makeStage2(request, "pu12a_17");
}

std::unique_ptr<SoapObject> PU12_6St1ResponseToCommon(const SoapObject& response)
{
    return toCommon(response, "PU12_6doc1Response");
}

std::unique_ptr<SoapObject> PU12_6St2ResponseToCommon(const SoapObject& response)
{
    return toCommon(response, "PU12_6doc2Response");
}

std::unique_ptr<SoapObject> PU13_8doc1ResponseToCommon(const SoapObject& response)
{
    return toCommon(response, "PU12_3doc1Response");
}

QelStage1Adaptor::QelStage1Adaptor(QAnyStringView className, const QString& number, const QString& kindName)
    : SoapObject(adaptorClass(className, true))
{
    const Stage1Map& map = stage1Map(QelStageFormOf(soapClass())->portType);
    inner_ = NewQelMessage(latin(map.message));
    inner_->setText(latin(map.structureNumber), number);
    inner_->setText(latin(map.kindName), kindName);
}

const SoapObject& QelStage1Adaptor::refreshed()
{
    fillStage1(*this, *inner_, stage1Map(QelStageFormOf(soapClass())->portType));
    return *inner_;
}

QelStage2Adaptor::QelStage2Adaptor(QAnyStringView className) : SoapObject(adaptorClass(className, false))
{
}

const SoapObject& QelStage2Adaptor::rebuilt()
{
    message_.reset();
    message_ = makeStage2(*this, QelStageFormOf(soapClass())->portType);
    return *message_;
}

QelFormAnswer SendQelStage1(const QString& base, SoapObject& request, int formIndex, TMyHookObject& hook)
{
    return sendStage(base, request, formIndex, hook, true);
}

QelFormAnswer SendQelStage2(const QString& base, SoapObject& request, int formIndex, TMyHookObject& hook)
{
    return sendStage(base, request, formIndex, hook, false);
}
