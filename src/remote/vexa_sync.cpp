/*
 * Sends a session's planned works to an outside works system by SOAP and checks that each one was
 * confirmed. VexaWorksSync::ProceedSync reads the settings from the user profile, hands a filtered
 * copy of the works to a TVEXAWorksSynchronizer and runs that on a thread of its own. Execute then
 * looks up the codes and places in the database, builds the request, makes the call and compares
 * the job numbers. The thread and the session share running_, an atomic flag, and lastStatus_,
 * guarded by a lock. Prepare must come before Execute, and a finished thread must be joined before
 * the next one starts.
 */
#include "remote/vexa_sync.h"

#include "core/data/client_dataset.h"
#include "core/data/queries.h"
#include "core/data/table_data_session.h"
#include "core/process/error_report.h"
#include "core/process/globals.h"
#include "core/process/settings.h"
#include "core/sql/sql_utils.h"
#include "platform/db/field.h"
#include "platform/format.h"
#include "platform/regional.h"
#include "remote/server_application.h"
#include "remote/server_environment.h"
#include "remote/vexa_texts.h"

#include <QDir>
#include <QObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <cmath>

const char* const kVexaOperation = "IF_81_017_OUT_SYNC";
// The action of the middleware's SOAP 1.1 adapter.
const char* const kVexaSoapAction = "http://sap.com/xi/WebService/soap1.1";

namespace vexa_sync {

const QString kNs = QStringLiteral("urn:vmk-ru:integration:TWX-N:ERP:WorkPlan");

// The elements of ITEM in order; the optional ones are written only when assigned (the
// synchronizer assigns every one of them).
struct ItemElement {
    const char* name;
    bool optional;
};
// The order here is the order in which Classes adds the fields to the ITEM class. A name added
// here also needs a setText in BuildSyncRequest.
constexpr ItemElement kItemElements[] = {
    {"PNAME", false}, {"TNV", false},    {"EXTSYSCODE", false}, {"TOBJ", false},   {"DELPR", false},  {"PRED", false},
    {"STOR", false},  {"PUTGL", true},   {"PLACEB", false},     {"PLACEE", false}, {"PDATEE", false}, {"PUOM", false},
    {"PVOL", false},  {"PLEVEL", false}, {"SYSID", false},      {"PPV", false},    {"PLAN", false},   {"JOBID", false},
    {"USR02", true},  {"USR03", true},   {"USR05", true},       {"USR06", true},   {"USR07", true},   {"USR08", true},
    {"USR09", true},  {"USR10", true},   {"USR11", true},
};

// Declares every simple element as a string, with the same name in the program and on the wire.
// Numbers and dates therefore have to be turned into text before they are set, which is what the
// Vexa...Text functions do.
SoapField textField(const QString& name, bool optional)
{
    SoapField f;
    f.name = name;
    f.wireName = name;
    f.typeName = QStringLiteral("string");
    f.kind = SoapKind::Text;
    f.optional = optional;
    return f;
}

// The fields of request and response point to item and item2 of this same object. A copy would
// still point into the object it was copied from, so the one instance made in classes() should
// stay the only one, used by reference.
struct Classes {
    SoapClass item{QStringLiteral("ITEM"), QStringLiteral("ITEM"), kNs};
    SoapClass request{QStringLiteral("MT_81_017_Request"), QStringLiteral("MT_81_017_Request"), kNs};
    SoapClass item2{QStringLiteral("ITEM2"), QStringLiteral("ITEM"), kNs};
    SoapClass response{QStringLiteral("MT_81_017_Response"), QStringLiteral("MT_81_017_Response"), kNs};

    Classes()
    {
        for (const ItemElement& e : kItemElements)
            item.addField(textField(QString::fromLatin1(e.name), e.optional));
        SoapField items;
        items.name = QStringLiteral("ITEM");
        items.wireName = QStringLiteral("ITEM");
        items.typeName = QStringLiteral("ITEM");
        items.kind = SoapKind::Object;
        items.repeated = true;
        items.itemClass = &item;
        request.addField(items);
        request.addField(textField(QStringLiteral("SYSID2"), true));
        item2.addField(textField(QStringLiteral("JOBID"), false));
        // The reply's element is also called ITEM on the wire but carries only JOBID, so it needs
        // a class of its own under another program name. Name, wire name and the repeated flag
        // stay as set for the request.
        items.typeName = QStringLiteral("ITEM2");
        items.itemClass = &item2;
        response.addField(items);
    }
};

const Classes& classes()
{
    // A local static is built once, on first use, and C++ makes that first use safe when several
    // threads arrive together. That matters because requests are built on worker threads.
    static const Classes c;
    return c;
}

// Index is the position in the work array, counted from 0, and name is the matching TVEXAWork
// field; both go into the message so that the caller can find the bad element.
[[noreturn]] void badField(int index, const char* name, const QString& why)
{
    throw Exception(textOf(VexaText::BadWorkField).arg(QString::number(index), QString::fromLatin1(name), why));
}

// Reads one whole number of the work array. An empty element counts as 0; a value that does not
// convert or does not fit 32 bits raises the BadWorkField error with its position and name.
int32_t intAt(const Variant& work, int index, const char* name)
{
    const Variant v = work.at(index);
    try {
        if (v.isClear())
            return 0;
        const qint64 n = v.toInt64();
        if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
            badField(index, name, QString::number(n));
        return int32_t(n);
    } catch (const Exception& e) {
        // The range error above is thrown inside this try and lands here too. It is recognised by
        // the first ten characters of its text and passed on, so that it is not wrapped a second
        // time: 3000000000 as WorkCode is reported once. This needs those ten characters of
        // BadWorkField to be fixed text, with no marker among them.
        if (e.message().startsWith(textOf(VexaText::BadWorkField).left(10)))
            throw;
        badField(index, name, e.message());
    }
}

// The rows of a data packet the safe query path answered.
struct Rows {
    TClientDataSet set;
    explicit Rows(const Variant& packet) { set.loadFromBytes(packet.toBytes()); }
};

// A null column gives 0, so a caller that must tell null from 0 has to look at the field itself.
// The value passes through double and is rounded half away from zero: 2.5 gives 3, and whole
// numbers are exact up to 2 to the 53rd power.
int64_t intOf(TClientDataSet& set, const char* name)
{
    const Variant v = set.fieldByName(QString::fromLatin1(name)).value();
    return v.isClear() ? 0 : int64_t(std::llround(v.toDouble()));
}

// The pairs of a statement whose markers name values: one pair per marker, in the
// order of the markers in the text.
Variant pairsFor(const QString& sql, const QList<std::pair<QString, std::pair<int, Variant>>>& values)
{
    // Yields a flat array in which each marker adds two elements, the number stored with its value
    // and then the value. A marker that occurs twice is added twice: kStationSql has CURR_DATE,
    // CURR_DATE, i_zuvo and h_i_zuvo, so its array has eight elements. Names match without regard
    // to case. A marker with no entry in values adds nothing, which would shift the pairs after
    // it, so values must cover every marker of the statement.
    static const QRegularExpression marker(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    std::vector<Variant> out;
    for (auto it = marker.globalMatch(sql); it.hasNext();) {
        const QString name = it.next().captured(1);
        for (const auto& [n, pair] : values)
            if (n.compare(name, Qt::CaseInsensitive) == 0) {
                out.push_back(Variant(pair.first));
                out.push_back(pair.second);
            }
    }
    return Variant::arrayOf(out);
}

// The track sections of the structure's line section whose stations bracket its
// kilometre on its main track, and the end sections of the line when the kilometre
// lies in their end station's range; nearest stations first.
const QString kTrackSectionSql = QStringLiteral(
    "select   i.i_zuvo, i.h_i_zuvo,   i.km, i.pkt, i.m,   p.pereg_ms_id, p.stan1_id, p.stan2_id,   skm1.km as km1, "
    "skm1.kmn as kmn1, skm1.kmk as kmk1,   skm2.km as km2, skm2.kmn as kmn2, skm2.kmk as kmk2,   skm1.putgl_id as "
    "put1, skm2.putgl_id as put2,   0 as pereg_id, 0 as okato_id from   ipi0.i_zuvo i,   ic00.h_pereg_ms p,   "
    "ic00.h_stankm skm1,   ic00.h_stankm skm2 where   i.i_zuvo = :i_zuvo and i.h_i_zuvo = :h_i_zuvo and   i.up_id "
    "= p.up_id and    p.stan1_id = skm1.stan_id and    p.stan2_id = skm2.stan_id and   skm1.putgl_id = i.c_kp and  "
    "  skm2.putgl_id = i.c_kp and   skm1.km <= i.km and    skm2.km >= i.km and    p.cor_tip <> 'D' and "
    "skm1.cor_tip <> 'D' and skm2.cor_tip <> 'D' and   p.date_nd <= :CURR_DATE and p.date_kd > :CURR_DATE and   "
    "skm1.date_nd <= :CURR_DATE and skm1.date_kd > :CURR_DATE and   skm2.date_nd <= :CURR_DATE and skm2.date_kd > "
    ":CURR_DATE  union   select   i.i_zuvo, i.h_i_zuvo,   i.km, i.pkt, i.m,   p.pereg_ms_id, p.stan1_id, "
    "p.stan2_id,   0 as km1, 0 as kmn1, 0 as kmk1,   skm2.km as km2, skm2.kmn as kmn2, skm2.kmk as kmk2,   0 as "
    "put1, skm2.putgl_id as put2,   p1.pereg_ms_id as pereg_id, 0 as okato_id from   ipi0.i_zuvo i,   "
    "ic00.h_stankm skm2,   ic00.h_pereg_ms p       left outer join    ic00.h_pereg_ms p1 on "
    "(p1.stan1_id=p.stan2_id and p1.up_id=p.up_id and                          p1.cor_tip <> 'D' and            "
    "               p1.date_nd <= :CURR_DATE and p1.date_kd > :CURR_DATE)  where   i.i_zuvo = :i_zuvo and "
    "i.h_i_zuvo = :h_i_zuvo and   i.up_id = p.up_id and    p.stan2_id = skm2.stan_id and   skm2.putgl_id = "
    "i.c_kp and   skm2.km < i.km and skm2.kmk >= i.km and   p1.pereg_ms_id is null and   p.cor_tip <> 'D' and "
    "skm2.cor_tip <> 'D' and   p.date_nd <= :CURR_DATE and p.date_kd > :CURR_DATE and   skm2.date_nd <= "
    ":CURR_DATE and skm2.date_kd > :CURR_DATE  union  select   i.i_zuvo, i.h_i_zuvo,   i.km, i.pkt, i.m,   "
    "p.pereg_ms_id, p.stan1_id, p.stan2_id,   skm1.km as km1, skm1.kmn as kmn1, skm1.kmk as kmk1,   0 as km2, 0 "
    "as kmn2, 0 as kmk2,   skm1.putgl_id as put1, 0 as put2,   p1.pereg_ms_id as pereg_id, 0 as okato_id from   "
    "ipi0.i_zuvo i,   ic00.h_stankm skm1,   ic00.h_pereg_ms p      left outer join    ic00.h_pereg_ms p1 on "
    "(p1.stan2_id=p.stan1_id and p1.up_id=p.up_id and                          p1.cor_tip <> 'D' and            "
    "               p1.date_nd <= :CURR_DATE and p1.date_kd > :CURR_DATE)  where   i.i_zuvo = :i_zuvo and "
    "i.h_i_zuvo = :h_i_zuvo and   i.up_id = p.up_id and    p.stan1_id = skm1.stan_id and   skm1.putgl_id = "
    "i.c_kp and   skm1.km > i.km and skm1.kmn <= i.km and   p1.pereg_ms_id is null and   p.cor_tip <> 'D' and "
    "skm1.cor_tip <> 'D' and   p.date_nd <= :CURR_DATE and p.date_kd > :CURR_DATE and   skm1.date_nd <= "
    ":CURR_DATE and skm1.date_kd > :CURR_DATE  order by 1, 2, km1 desc, km2 asc            ");

// The structure's railway, its station's territory code and the station itself.
const QString kStationSql = QStringLiteral(
    "select distinct   i.i_zuvo, i.h_i_zuvo,   i.dor_kod, s.okato_id, s.stan_id,   i.up_id, i.pred_id, i.km, "
    "i.pkt, i.m, i.r_ots from   ipi0.i_zuvo i left outer join   ic00.h_stan s on (i.pchm = s.stan_id and         "
    "            s.cor_tip <> 'D' and                     s.date_nd <= :CURR_DATE and                     "
    "s.date_kd > :CURR_DATE) where   i.i_zuvo = :i_zuvo and i.h_i_zuvo = :h_i_zuvo order by 1, 2");

void writeFile(const QString& path, const QByteArray& bytes)
{
    // An empty path means that the text is not to be kept, and is no error.
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed write
    // leaves the earlier file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Exception(textOf(VexaText::FileFailed).arg(QDir::toNativeSeparators(path), f.errorString()));
}

// Keeps the request and the response texts as they travel.
class FileObserver : public SoapCallObserver {
public:
    // Takes its own copy of the two paths. Each call overwrites the files of the one before, so
    // they show the latest exchange only.
    explicit FileObserver(TVEXAWorksSynchronizer::Files files) : files_(std::move(files)) { }
    void beforeExecute(const QString&, const QByteArray& envelope) override { writeFile(files_.request, envelope); }
    void afterExecute(const QString&, const QByteArray& response) override { writeFile(files_.response, response); }

private:
    TVEXAWorksSynchronizer::Files files_;
};

}  // namespace vexa_sync

using namespace vexa_sync;

// Turns a client's array into a work. It must have one dimension with bounds 0 to 9, the positions
// being DefectName, ZuvoId, ZuvoHid, WorkId, DateScheduled, WorkCode, WorkVolume, WorkOperation,
// WorkIdString and PredId. Empty elements become an empty string or 0, except ZuvoHid, which is
// taken as it comes.
TVEXAWork VexaWorkFromArray(const Variant& work)
{
    if (!work.isArray() || work.dimCount() != 1 || work.lowBound() != 0 || work.highBound() != 9)
        throw Exception(textOf(VexaText::BadWork));
    TVEXAWork w;
    w.DefectName = work.at(0).isClear() ? QString() : work.at(0).toString();
    w.ZuvoId = intAt(work, 1, "ZuvoId");
    w.ZuvoHid = work.at(2);
    w.WorkId = intAt(work, 3, "WorkId");
    // The conversion's own error does not say which element failed, so it is raised again with the
    // position and the field name. The volume below is handled the same way.
    try {
        w.DateScheduled = work.at(4).isClear() ? 0 : work.at(4).toDate();
    } catch (const Exception& e) {
        badField(4, "DateScheduled", e.message());
    }
    w.WorkCode = intAt(work, 5, "WorkCode");
    try {
        w.WorkVolume = work.at(6).isClear() ? 0 : work.at(6).toDouble();
    } catch (const Exception& e) {
        badField(6, "WorkVolume", e.message());
    }
    w.WorkOperation = intAt(work, 7, "WorkOperation");
    w.WorkIdString = work.at(8).isClear() ? QString() : work.at(8).toString();
    w.PredId = intAt(work, 9, "PredId");
    return w;
}

// Looks for the number in a list separated by semicolons or line feeds. Both ends get a separator
// so that only whole numbers match: 12 is found in 112;12 because the list becomes ;112;12; while
// 112 alone does not match. The numbers must stand directly between separators, without spaces. An
// empty list matches nothing.
bool PredIdInList(int32_t predId, QString list)
{
    list.replace(QLatin1Char('\n'), QLatin1Char(';'));
    if (list.isEmpty())
        return false;
    if (!list.startsWith(QLatin1Char(';')))
        list.prepend(QLatin1Char(';'));
    if (!list.endsWith(QLatin1Char(';')))
        list.append(QLatin1Char(';'));
    return list.contains(QLatin1Char(';') + QString::number(predId) + QLatin1Char(';'));
}

QString VexaVolumeText(double volume)
{
    // At most six decimals are written. The fixed SQL format settings are passed explicitly, as in
    // the place and date texts, so the result does not hang on regional settings.
    return FormatFloat(QStringLiteral("0#.######"), volume, sqlFormatSettings());
}

// The job number is zuvoId times 1000 plus workId: 5 and 7 give 5007. Past the 32-bit range it
// turns negative: 3000000 and 1 make 3000000001, which is sent as -1294967295. The sum is done
// unsigned because signed overflow is undefined in C++.
QString VexaJobId(int32_t zuvoId, int32_t workId)
{
    // In 32-bit signed arithmetic that wraps on overflow: the works system holds the
    // numbers of the works it registered so, and updates and deletes must name them.
    const uint32_t wrapped = uint32_t(zuvoId) * 1000u + uint32_t(workId);
    return QString::number(int32_t(wrapped));
}

QString VexaPlaceText(int km, int pkt, double m)
{
    return FormatFloat(QStringLiteral("0000"), km, sqlFormatSettings()) + QStringLiteral("ПК") +
           FormatFloat(QStringLiteral("00"), pkt, sqlFormatSettings()) + QLatin1Char('+') +
           FormatFloat(QStringLiteral("000"), std::round(m), sqlFormatSettings());
}

// Gives the one-letter code sent in DELPR. An operation outside the three known ones gives an
// empty text and raises no error.
QString VexaOperationCode(int32_t operation)
{
    switch (operation) {
    case topAppend: return QStringLiteral("I");
    case topUpdate: return QStringLiteral("U");
    case topDelete: return QStringLiteral("D");
    default: return QString();
    }
}

// The readable form for the dump file. Unlike the code above, it keeps an unknown operation
// visible by writing its number.
QString VexaOperationName(int32_t operation)
{
    switch (operation) {
    case topAppend: return QStringLiteral("topAppend");
    case topUpdate: return QStringLiteral("topUpdate");
    case topDelete: return QStringLiteral("topDelete");
    default: return QString::number(operation);
    }
}

QString VexaDateText(TDateTime date)
{
    return FormatDateTime(QStringLiteral("dd.mm.yyyy"), date, sqlFormatSettings());
}

// The three class accessors return references into the single static instance, so the result may
// be kept by reference for as long as the program runs.
const SoapClass& VexaItemClass()
{
    return classes().item;
}

const SoapClass& VexaRequestClass()
{
    return classes().request;
}

const SoapClass& VexaResponseClass()
{
    return classes().response;
}

// Stores all that Execute needs, so that the worker thread does not have to go back to the session
// for settings. Only works whose PredId is in predList are copied; an empty list leaves none, and
// Execute then makes no call. The address is trimmed here, so one made of blanks counts as missing
// later.
void TVEXAWorksSynchronizer::Prepare(VexaQuery query, TDateTime currentDate, const QString& predList,
                                     const QString& url, const QString& login, const QString& password,
                                     const std::vector<TVEXAWork>& works, SoapClientOptions options, Files files)
{
    query_ = std::move(query);
    currentDate_ = currentDate;
    url_ = url.trimmed();
    login_ = login;
    password_ = password;
    options_ = std::move(options);
    files_ = std::move(files);
    works_.clear();
    for (const TVEXAWork& w : works)
        if (PredIdInList(w.PredId, predList))
            works_.push_back(w);
}

QString TVEXAWorksSynchronizer::WorkTechCardCode(int32_t workCode)
{
    // The table of works is read once per synchronizer, at the first work, and searched in memory
    // for the others. A card is written as TC_ID, a bar and TC_SUBID, such as 15|2, with 0 for a
    // null part; a work code not in the table gives an empty text.
    if (!techCardsLoaded_) {
        Rows rows(query_(QStringLiteral("SELECT I_WORK, TC_ID, TC_SUBID FROM IPI0.S_WORKS"), Variant::null()));
        for (rows.set.first(); !rows.set.eof(); rows.set.next())
            techCards_.push_back(
                {int32_t(intOf(rows.set, "I_WORK")), QString::number(intOf(rows.set, "TC_ID")) + QLatin1Char('|') +
                                                         QString::number(intOf(rows.set, "TC_SUBID"))});
        techCardsLoaded_ = true;
    }
    for (const auto& [code, text] : techCards_)
        if (code == workCode)
            return text;
    return QString();
}

// Works out three fields of a work from two queries about its structure. With road 28, territory
// 75, station 1234 and structure 501 the external code is P#P04#28-75-1234-501- followed by the
// version key in hex; without a station, but with track section 88, it is P#P04#28-88-501- and the
// key. If the structure is not found the numbers stay 0 and no error is raised.
VexaLocation TVEXAWorksSynchronizer::BuildLocationCodes(int32_t zuvoId, const Variant& zuvoHid)
{
    const QList<std::pair<QString, std::pair<int, Variant>>> values = {
        {QStringLiteral("i_zuvo"), {3, Variant(zuvoId)}},
        {QStringLiteral("h_i_zuvo"), {13, zuvoHid}},
        {QStringLiteral("CURR_DATE"), {11, Variant::fromDate(currentDate_)}},
    };
    // Stays 0 when no section fits. Only the first row counts, and the statement's ORDER BY puts
    // the section wanted there, so the sorting must not be dropped.
    int64_t peregMsId = 0;
    {
        Rows rows(query_(kTrackSectionSql, pairsFor(kTrackSectionSql, values)));
        rows.set.first();
        if (!rows.set.eof())
            peregMsId = intOf(rows.set, "PEREG_MS_ID");
    }
    Rows st(query_(kStationSql, pairsFor(kStationSql, values)));
    st.set.first();
    int64_t dorKod = 0, okatoId = 0, km = 0, pkt = 0, rOts = 0;
    double m = 0;
    bool hasStation = false;
    int64_t stanId = 0;
    if (!st.set.eof()) {
        dorKod = intOf(st.set, "DOR_KOD");
        okatoId = intOf(st.set, "OKATO_ID");
        const Variant stan = st.set.fieldByName(QStringLiteral("STAN_ID")).value();
        // Tested on the field itself, because intOf gives 0 for null and would hide the difference
        // that chooses the form of the code.
        hasStation = !stan.isClear();
        stanId = intOf(st.set, "STAN_ID");
        km = intOf(st.set, "KM");
        pkt = intOf(st.set, "PKT");
        const Variant mv = st.set.fieldByName(QStringLiteral("M")).value();
        m = mv.isClear() ? 0 : mv.toDouble();
        rOts = intOf(st.set, "R_OTS");
    }
    const QString prefix = hasStation ? QStringLiteral("P#P04#%1-%2-%3-").arg(dorKod).arg(okatoId).arg(stanId)
                                      : QStringLiteral("P#P04#%1-%2-").arg(dorKod).arg(peregMsId);
    VexaLocation out;
    out.extSysCode = prefix + QString::number(zuvoId) + QLatin1Char('-') + VersionKeyToHex(zuvoHid);
    // A stored value of 0, which is also what null and a missing row give, is sent as 1; other
    // values go out unchanged.
    out.plan = QString::number(rOts == 0 ? 1 : rOts);
    out.placeB = VexaPlaceText(int(km), int(pkt), m);
    return out;
}

// Adds one ITEM for each kept work, in the order of works_. Each work costs two location queries,
// so the time grows with the list, while the tech cards are read only once.
std::unique_ptr<SoapObject> TVEXAWorksSynchronizer::BuildSyncRequest()
{
    auto request = std::make_unique<SoapObject>(VexaRequestClass());
    for (const TVEXAWork& w : works_) {
        const VexaLocation location = BuildLocationCodes(w.ZuvoId, w.ZuvoHid);
        SoapObject& item = request->append(u"ITEM");
        // The defect name is the one free text of the item; the other elements are fixed values or
        // codes, numbers and dates composed here, so only this one goes through soapXmlSafeText.
        item.setText(u"PNAME", soapXmlSafeText(w.DefectName));
        item.setText(u"TNV", WorkTechCardCode(w.WorkCode));
        item.setText(u"EXTSYSCODE", location.extSysCode);
        item.setText(u"TOBJ", QString());
        item.setText(u"DELPR", VexaOperationCode(w.WorkOperation));
        item.setText(u"PRED", QString::number(w.PredId));
        item.setText(u"STOR", QStringLiteral("0"));
        item.setText(u"PUTGL", QStringLiteral("0"));
        item.setText(u"PLACEB", location.placeB);
        // The work is given as a single point, so the end place repeats the start.
        item.setText(u"PLACEE", location.placeB);
        item.setText(u"PDATEE", VexaDateText(w.DateScheduled));
        item.setText(u"PUOM", QString());
        item.setText(u"PVOL", VexaVolumeText(w.WorkVolume));
        item.setText(u"PLEVEL", QStringLiteral("D"));
        item.setText(u"SYSID", QStringLiteral("PTIS"));
        item.setText(u"PPV", QStringLiteral("0"));
        item.setText(u"PLAN", location.plan);
        // Execute finds the work again in the reply by this number, so it must be built the same
        // way for insert, update and delete.
        item.setText(u"JOBID", VexaJobId(w.ZuvoId, w.WorkId));
        for (const char* usr : {"USR02", "USR03", "USR05", "USR06", "USR07", "USR08", "USR09", "USR10", "USR11"})
            item.setText(QString::fromLatin1(usr), QString());
    }
    request->setText(u"SYSID2", QStringLiteral("PROD"));
    return request;
}

// Reports through Succeeded and SyncStatus instead of throwing: the catch at the end turns
// standard exceptions into the status text, since one leaving the thread function would end the
// program. Succeeded is cleared first and set only after every job was confirmed. With no works it
// stays false and the status says so; the caller has to treat that case separately.
void TVEXAWorksSynchronizer::Execute()
{
    Succeeded = false;
    if (works_.empty()) {
        SyncStatus = textOf(VexaText::NoWorks);
        return;
    }
    try {
        if (url_.isEmpty())
            throw Exception(textOf(VexaText::NoAddress));
        if (login_.isEmpty() || password_.isEmpty())
            throw Exception(textOf(VexaText::NoCredentials));
        const std::unique_ptr<SoapObject> request = BuildSyncRequest();
        SoapClient client(options_);
        // The client is given a pointer to this local object, so it must live until the call below
        // has returned.
        FileObserver files(files_);
        client.setObserver(&files);
        client.setAddress(url_);
        client.setCredentials(login_, password_);
        client.setSoapAction(QString::fromLatin1(kVexaSoapAction));
        const std::unique_ptr<SoapObject> response =
            client.call(QString::fromLatin1(kVexaOperation), *request, VexaResponseClass());
        // The service answers the JOBID of every work it registered.
        QSet<QString> answered;
        // The set serves the lookup, while the list keeps the reply's order for the status text.
        // The answered numbers are trimmed because they are compared exactly with the ones sent.
        QStringList answeredList;
        for (const auto& item : response->items(u"ITEM")) {
            answered.insert(item->text(u"JOBID").trimmed());
            answeredList << item->text(u"JOBID").trimmed();
        }
        QStringList missing;
        // Checks only that every number sent came back; extra numbers in the reply do no harm. If
        // 5007 and 5008 were sent and only 5007 is answered, 5008 is missing, the status names it
        // with the counts 1 and 2, and Succeeded stays false.
        for (const auto& item : request->items(u"ITEM"))
            if (!answered.contains(item->text(u"JOBID")))
                missing << item->text(u"JOBID");
        if (!missing.isEmpty()) {
            SyncStatus = textOf(VexaText::NotConfirmed)
                             .arg(QString::number(missing.size()), QString::number(works_.size()),
                                  missing.join(QStringLiteral(", ")));
            return;
        }
        SyncStatus = textOf(VexaText::Done) + answeredList.join(QStringLiteral(", "));
        Succeeded = true;
    } catch (const std::exception& e) {
        SyncStatus = ExceptionMessage(e);
    }
}

// --- the session's module ---------------------------------------------------------

VexaWorksSync::VexaWorksSync(TZuvoServerApplication& session)
    : session_(session), notifier_(std::make_unique<QObject>())
{
}

VexaWorksSync::~VexaWorksSync()
{
    // The thread uses members of this object, and destroying a std::thread that is still joinable
    // terminates the program, so the run has to be waited for first.
    wait();
}

// Waits for the run and joins its thread. A negative ms waits without limit, 0 only looks, and a
// positive value looks every 10 ms until the time is up. False means the run is still going and
// the thread was not joined; with no thread the answer is true at once.
bool VexaWorksSync::wait(int ms)
{
    if (!thread_.joinable())
        return true;
    if (ms >= 0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (running_.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (running_.load())
            return false;
    }
    thread_.join();
    return true;
}

QString VexaWorksSync::lastStatus() const
{
    // The worker may be writing the status at this moment, so the copy is made under the lock.
    std::lock_guard lock(statusLock_);
    return lastStatus_;
}

// Called on the worker thread at the end of a run. It stores the status for lastStatus, writes it
// to the log and, on failure, queues the error report to the thread that notifier_ belongs to.
void VexaWorksSync::finish(const QString& status, bool succeeded)
{
    {
        std::lock_guard lock(statusLock_);
        lastStatus_ = status;
    }
    session_.debugLog(textOf(VexaText::Finished) + status);
    // A failure becomes the session's last error, in the session's own thread (between
    // two calls of its client): GetLastError tells it.
    if (!succeeded)
        QMetaObject::invokeMethod(
            notifier_.get(),
            [this, status] {
                // Runs later, after finish has returned, which is why the status was captured by
                // value. Qt drops the queued call if notifier_ is destroyed before it is
                // delivered.
                const Exception e(status);
                session_.reportServerError(&e, QStringLiteral("VexaWorksProceedSync"), QString());
            },
            Qt::QueuedConnection);
}

// Writes the module's whole list, including works that Prepare would leave out for their PredId.
// Each work becomes a section numbered from 0 with one key per line.
void VexaWorksSync::writeDump()
{
    // Deleted first, so that it holds only this list; an empty list leaves no file.
    const QString dataDir = session_.environment().homeDir + QStringLiteral("DATA");
    const QString path = dataDir + QStringLiteral("/vexa_works.ini");
    if (QFile::exists(path) && !QFile::remove(path))
        throw Exception(textOf(VexaText::DumpFailed).arg(QDir::toNativeSeparators(path), QStringLiteral("remove")));
    if (works_.empty())
        return;
    QString text;
    for (size_t i = 0; i < works_.size(); ++i) {
        const TVEXAWork& w = works_[i];
        const auto line = [&text](const char* key, const QString& value) {
            QString v = value;
            // A line break inside a value would start a new line and could read as another key or
            // section, so it becomes a space.
            v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            text += QString::fromLatin1(key) + QLatin1Char('=') + v + QStringLiteral("\r\n");
        };
        text += QStringLiteral("[Работа №%1]\r\n").arg(i);
        line("DefectName", w.DefectName);
        line("ZuvoId", QString::number(w.ZuvoId));
        line("WorkId", QString::number(w.WorkId));
        line("DateScheduled", DateTimeToStr(w.DateScheduled));
        line("WorkCode", QString::number(w.WorkCode));
        line("WorkVolume", FloatToStr(w.WorkVolume));
        line("WorkIdString", w.WorkIdString);
        line("WorkOperation", VexaOperationName(w.WorkOperation));
    }
    QDir().mkpath(dataDir);
    QSaveFile f(path);
    const QByteArray bytes = text.toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Exception(textOf(VexaText::DumpFailed).arg(QDir::toNativeSeparators(path), f.errorString()));
}

// Starts a run if the profile asks for one and returns without waiting for its end; the outcome
// comes later through lastStatus and the session's last error. For locale number 2 it does nothing
// at all, not even the dump.
void VexaWorksSync::ProceedSync()
{
    // Only the first deployment synchronises its works.
    if (LocaleNumber() == 2)
        return;
    // Switched on only by the exact value ДА; a profile without the setting counts as НЕТ.
    if (session_.userPrefString(QStringLiteral("UXML_VEXA_DOSYNCH"), QStringLiteral("НЕТ")) == QStringLiteral("ДА")) {
        // One run at a time for each module: a second request during a run is refused, not queued.
        if (running_.load())
            throw Exception(textOf(VexaText::Running));
        // A finished thread stays joinable until joined, and assigning a new one over it would
        // terminate the program. As running_ is already false, the join hardly waits.
        if (thread_.joinable())
            thread_.join();
        // No built-in address or password: what the common profile holds; the login
        // is the works system's user of this register unless the profile names another.
        const QString login =
            session_.userPrefString(QStringLiteral("UXML_VEXASYNCSERVICE_LOGIN"), QStringLiteral("TWXNUSER"));
        const QString password = session_.userPrefString(QStringLiteral("UXML_VEXASYNCSERVICE_PASSW"), QString());
        const QString url = session_.userPrefString(QStringLiteral("UXML_VEXASYNCSERVICE"), QString());
        const QString preds = session_.userPrefString(QStringLiteral("UXML_VEXA_SYNC_PREDS"), QString());
        SoapClientOptions options;
        options.timeoutSeconds = session_.settings().vexaTimeoutSeconds();
        options.maxResponseBytes = session_.settings().vexaMaxResponseSize();
        options.reading.maxDepth = session_.settings().soapMaxDepth();
        options.reading.maxElements = session_.settings().soapMaxElements();
        const QString data = session_.environment().homeDir + QStringLiteral("DATA/");
        QDir().mkpath(data);
        // The session id goes into both file names, so that sessions running at the same time do
        // not overwrite each other's texts.
        const QString tag = QString::number(session_.sessionId());
        // Captured by reference in the query function below and used on the worker thread, so this
        // module must outlive the run.
        TableDataSession& tables = session_.module<TableDataSession>();
        // Shared ownership lets the thread keep the synchronizer after this method has returned.
        auto sync = std::make_shared<TVEXAWorksSynchronizer>();
        sync->Prepare([&tables](const QString& sql,
                                const Variant& pairs) { return QueryExecuteSafe(tables, sql, pairs, SqlFrom::Server); },
                      session_.sql().currentDate(), preds, url, login, password, works_, options,
                      {data + QStringLiteral("vexa_request_") + tag + QStringLiteral(".xml"),
                       data + QStringLiteral("vexa_response_") + tag + QStringLiteral(".xml")});
        // The address is logged through addressWithoutCredentials, as it may hold a login and
        // password of its own; the login and password settings are not logged.
        session_.debugLog(
            textOf(VexaText::Started).arg(QString::number(sync->keptCount()), addressWithoutCredentials(url)));
        // Set before the thread starts. Set afterwards, it could overwrite the false that a very
        // short run had already stored, and every later call would then be refused.
        running_ = true;
        thread_ = std::thread([this, sync] {
            sync->Execute();
            // Execute leaves Succeeded false when no work was kept, but having nothing to send is
            // not a failure, so that case is not reported as an error.
            finish(sync->SyncStatus, sync->Succeeded || sync->keptCount() == 0);
            // Cleared last, so whoever sees false can rely on the status being stored already.
            running_ = false;
        });
    }
    // Does not depend on the profile setting: in local mode the dump is written even when no run
    // was started. It reads works_, not the synchronizer's copy, so it does not get in the way of
    // a running thread.
    if (LocalMode())
        writeDump();
}
