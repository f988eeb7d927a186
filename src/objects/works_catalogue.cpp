/*
 * Loads elements, works and the links between them once, then answers lookups from memory. Load
 * fills the works in code order and gives each element after the first a list of pointers to those
 * same works, so a TWork exists once however many lists name it. Associate is the one method that
 * writes: it stores a link in the database and leaves the loaded lists as they are, so only a
 * catalogue created later can show it.
 */
#include "objects/works_catalogue.h"

#include "core/data/db_helpers.h"
#include "core/data/table_data_session.h"
#include "core/data/table_data_host.h"
#include "objects/texts.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/exception.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

namespace works_catalogue {

// Rounds rather than truncates, so a code held as 2029999.9999 still gives the digits 2030000,
// without an exponent.
QString codeText(double code)
{
    return QString::number(qint64(std::llround(code)));
}

template <class F> void eachRow(TableDataSession& s, const QString& sql, F f)
{
    std::unique_ptr<Query> q = s.newQuery();
    q->setSql(sql);
    q->open();
    for (q->first(); !q->eof(); q->next())
        f(*q);
    q->close();
}

QString joinNames(const std::vector<std::shared_ptr<TWork>>& works)
{
    QStringList names;
    for (const auto& w : works)
        names << w->WorkName;
    return names.join(QStringLiteral("\r\n"));
}

}  // namespace works_catalogue

using namespace works_catalogue;

const std::array<const char*, 5>& TWorksCatalogue::ChapterNames()
{
    static const std::array<const char*, 5> names = {
        "Текущее содержание ЗУВО",        "Капитальный ремонт ЗУВО",  "Текущее содержание пути",
        "Капитальный ремонт по аналогам", "Типовые ремонтные работы",
    };
    return names;
}

// Both ends are inclusive, and codes 1000 to 1999 belong to no chapter. The index is not checked
// here; chapterWorks calls checkChapter first.
std::pair<int, int> TWorksCatalogue::ChapterRange(int chapter)
{
    static const std::pair<int, int> ranges[] = {{0, 999}, {2000, 2999}, {3000, 3999}, {4000, 4999}, {5000, 5999}};
    return ranges[chapter];
}

// The highest code counted as below an element. After the first digit a code is read in pairs, and
// the first pair 00 becomes 99: 2030000 gives 2039900, which takes in 2030500 but not 2040000. A
// code without a 00 pair is its own bound and covers only itself.
double TWorksCatalogue::ElementBound(double elementId)
{
    const QString code = codeText(elementId);
    if (code.size() < 2)
        return elementId;
    QString rest = code.mid(1);
    for (int g = 0; g + 1 < rest.size(); g += 2)
        if (rest.mid(g, 2) == QLatin1String("00")) {
            rest.replace(g, 2, QStringLiteral("99"));
            return (code.left(1) + rest).toDouble();
        }
    return elementId;
}

// Counts the pairs after the first digit up to the first 00: 2000000 gives 0, 2030000 gives 1,
// 2030500 gives 2.
int TWorksCatalogue::ElementLevels(double elementId)
{
    const QString rest = codeText(elementId).mid(1);
    int levels = 0;
    for (int g = 0; g + 1 < rest.size() && rest.mid(g, 2) != QLatin1String("00"); g += 2)
        ++levels;
    return levels;
}

std::shared_ptr<TWorksCatalogue> TWorksCatalogue::Create(TableDataSession& session)
{
    std::shared_ptr<TWorksCatalogue> c(new TWorksCatalogue(session));
    // Runs before the pointer is returned, so when loading throws the caller gets no half-filled
    // catalogue.
    c->Load();
    return c;
}

void TWorksCatalogue::Load()
{
    eachRow(session_, QStringLiteral("SELECT C_ELEM, N_ELEM FROM IPI0.S_ELEM ORDER BY 1"), [this](Query& q) {
        elementIds_.push_back(q.field(0).asFloat());
        elementNames_ << q.field(1).asString();
    });
    // Sized after the elements are read: ids, names and work lists share one index.
    worksOfElement_.resize(elementIds_.size());

    // The links of elements to works through their defects, by element code. (The
    // works linked to no element are of no element's list.)
    std::vector<std::pair<double, int>> links;
    eachRow(session_,
            QStringLiteral("SELECT DISTINCT E.C_ELEM, W.I_WORK AS C_RWORK FROM (IPI0.S_ELEM E LEFT OUTER JOIN "
                           "IPI0.ELDEF ED ON (E.C_ELEM=ED.C_ELEM)) LEFT OUTER JOIN (IPI0.S_WORKS W INNER JOIN "
                           "IPI0.WORKDEF WD ON (W.I_WORK=WD.C_RWORK)) ON (ED.C_DEF=WD.C_DEF) ORDER BY 1, 2"),
            [&links](Query& q) {
                // The outer join gives every element at least one row, with a Null work when it
                // has no links. Kept as 0, that row lets the search below find the element, so the
                // works of its sub-elements are still collected.
                links.emplace_back(q.field(0).asFloat(), q.field(1).isNull() ? 0 : q.field(1).asInteger());
            });

    // Works whose C_RAZ has no match in S_RAZ are not loaded. The ascending order matters to
    // FindWork, which picks its direction from the first and last codes.
    eachRow(session_,
            QStringLiteral("SELECT S.I_WORK AS C_RWORK, S.N_WORK AS N_RWORK, S.WORK_TIME AS TRUD, S.SALARY AS O_ZPL, "
                           "S.COST AS STOIM, S.AVG_WCLASS_TNV AS RAZR, S.C_RAZ, R.N_RAZ FROM IPI0.S_WORKS S, "
                           "IPI0.S_RAZ R WHERE S.C_RAZ=R.C_RAZ ORDER BY 1"),
            [this](Query& q) {
                auto w = std::make_shared<TWork>();
                w->WorkCode = q.field(0).asInteger();
                w->WorkName = q.field(1).asString();
                w->CostLabour = q.field(2).asFloat();
                w->CostSalary = q.field(3).asFloat();
                w->CostMaterial = q.field(4).asFloat();
                w->CostRank = int(std::lround(q.field(5).asFloat()));
                w->UnitCode = q.field(6).asInteger();
                w->UnitName = q.field(7).asString();
                w->Index = int(works_.size());
                works_.push_back(std::move(w));
            });

    // The works of each element and its sub-elements (the first element keeps none),
    // in the text order of their codes.
    for (size_t e = 1; e < elementIds_.size(); ++e) {
        const double code = elementIds_[e];
        const double bound = ElementBound(code);
        // INT_MIN is below any work code, so the search lands on the element's first row. It needs
        // the links sorted by element code, as the query returns them.
        auto it = std::lower_bound(links.begin(), links.end(), std::make_pair(code, INT_MIN));
        if (it == links.end() || it->first != code)
            continue;
        QStringList codes;
        // Sub-elements follow their parent in code order, so one walk up to the bound meets them
        // all. A work linked to several of them is taken once, and the 0 rows are skipped.
        for (; it != links.end() && it->first >= code && it->first <= bound; ++it)
            if (it->second > 0 && !codes.contains(QString::number(it->second)))
                codes << QString::number(it->second);
        // Sorted as text, 1005 comes before 205. These are the positions WorksByElement counts by.
        codes.sort();
        for (const QString& c : codes) {
            const int at = FindWork(c.toInt());
            if (at >= 0)
                worksOfElement_[e].push_back(works_[size_t(at)]);
        }
    }
}

std::shared_ptr<TWork> TWorksCatalogue::Works(int index) const
{
    if (index < 0 || index >= int(works_.size()))
        throw Exception(textOf(ObjectText::PositionOutOfRange).arg(index).arg(works_.size()));
    return works_[size_t(index)];
}

// Compares doubles exactly, so callers should pass an id as ElementId gave it.
int TWorksCatalogue::elementAt(double elementId) const
{
    for (size_t i = 0; i < elementIds_.size(); ++i)
        if (elementIds_[i] == elementId)
            return int(i);
    return -1;
}

// An unknown element gives null and a bad index raises. WorksByChapter does the opposite: a bad
// chapter raises and a bad index gives null.
std::shared_ptr<TWork> TWorksCatalogue::WorksByElement(double elementId, int index) const
{
    const int e = elementAt(elementId);
    if (e < 0)
        return nullptr;
    const auto& list = worksOfElement_[size_t(e)];
    if (index < 0 || index >= int(list.size()))
        throw Exception(textOf(ObjectText::PositionOutOfRange).arg(index).arg(list.size()));
    return list[size_t(index)];
}

int TWorksCatalogue::WorksByElementCount(double elementId) const
{
    const int e = elementAt(elementId);
    return e < 0 ? 0 : int(worksOfElement_[size_t(e)].size());
}

void TWorksCatalogue::checkChapter(int chapter) const
{
    if (chapter < 0 || chapter > 4)
        throw Exception(textOf(ObjectText::NoSuchChapter).arg(chapter));
}

// Builds the list anew by scanning all works at each call, so reading a chapter index by index
// repeats the scan every time.
std::vector<std::shared_ptr<TWork>> TWorksCatalogue::chapterWorks(int chapter) const
{
    checkChapter(chapter);
    const auto [first, last] = ChapterRange(chapter);
    std::vector<std::shared_ptr<TWork>> out;
    for (const auto& w : works_)
        if (w->WorkCode >= first && w->WorkCode <= last)
            out.push_back(w);
    return out;
}

std::shared_ptr<TWork> TWorksCatalogue::WorksByChapter(int chapter, int index) const
{
    const auto works = chapterWorks(chapter);
    if (index < 0 || index >= int(works.size()))
        return nullptr;
    return works[size_t(index)];
}

int TWorksCatalogue::WorksByChapterCount(int chapter) const
{
    return int(chapterWorks(chapter).size());
}

QString TWorksCatalogue::WorksByElementAsText(double elementId) const
{
    const int e = elementAt(elementId);
    return e < 0 ? QString() : joinNames(worksOfElement_[size_t(e)]);
}

QString TWorksCatalogue::WorksByChapterAsText(int chapter) const
{
    return joinNames(chapterWorks(chapter));
}

QString TWorksCatalogue::WorksAsText() const
{
    return joinNames(works_);
}

void TWorksCatalogue::Associate(int defectCode, int workCode)
{
    // Both codes are checked outside the try block, so these errors reach the caller with their
    // own text and not under AssociateFailed.
    if (FindWork(workCode) < 0)
        throw Exception(textOf(ObjectText::NoSuchWork).arg(workCode));
    Connection& c = session_.database();
    const Variant defect = SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.S_DEF WHERE C_DEF=:C_DEF"),
                                       {{QStringLiteral("C_DEF"), Variant(defectCode)}});
    if (defect.isClear() || defect.toInt() == 0)
        throw Exception(textOf(ObjectText::NoSuchDefect).arg(defectCode));
    const SqlParams key{{QStringLiteral("USER_ID"), Variant(session_.host().userId())},
                        {QStringLiteral("C_RWORK"), Variant(workCode)},
                        {QStringLiteral("C_DEF"), Variant(defectCode)}};
    try {
        Transaction tx(c);
        const Variant n = SelectValue(c,
                                      QStringLiteral("SELECT COUNT(*) FROM IPI0.WORKDEF WHERE USER_ID=:USER_ID AND "
                                                     "C_RWORK=:C_RWORK AND C_DEF=:C_DEF"),
                                      key);
        // The user is part of the key, so two users may each store the same link. Repeating a link
        // the user already has inserts nothing and still succeeds.
        if (n.isClear() || n.toInt() == 0)
            ExecuteStatement(c,
                             QStringLiteral("INSERT INTO IPI0.WORKDEF (USER_ID, C_RWORK, C_DEF) VALUES (:USER_ID, "
                                            ":C_RWORK, :C_DEF)"),
                             key);
        tx.commit();
    } catch (const Exception& e) {
        throw Exception(textOf(ObjectText::AssociateFailed) + QStringLiteral("\r\n") + e.message());
    }
}

double TWorksCatalogue::ElementId(int index) const
{
    if (index < 0 || index >= int(elementIds_.size()))
        throw Exception(textOf(ObjectText::PositionOutOfRange).arg(index).arg(elementIds_.size()));
    return elementIds_[size_t(index)];
}

QString TWorksCatalogue::ElementName(int index) const
{
    // Called only for its range check, which must come before the list is indexed.
    ElementId(index);
    return elementNames_[index];
}

QString TWorksCatalogue::ElementNameByID(double elementId) const
{
    const int e = elementAt(elementId);
    return e < 0 ? QString() : elementNames_[e];
}

int TWorksCatalogue::FindWork(int workCode) const
{
    if (works_.empty())
        return -1;
    // Starts from the nearer end: with codes from 100 to 5100 the middle is 2600, so 4001 is
    // sought from the back and 120 from the front. The sum is made in 64 bits so that it cannot
    // overflow.
    const qint64 middle = (qint64(works_.front()->WorkCode) + works_.back()->WorkCode) / 2;
    if (workCode > middle) {
        for (int i = int(works_.size()) - 1; i >= 0; --i)
            if (works_[size_t(i)]->WorkCode == workCode)
                return i;
    } else {
        for (size_t i = 0; i < works_.size(); ++i)
            if (works_[i]->WorkCode == workCode)
                return int(i);
    }
    return -1;
}

QString TWorksCatalogue::ElementTree() const
{
    QStringList lines;
    // One line per element, indented by a tab for each level: 2030500 gets two.
    for (size_t i = 0; i < elementIds_.size(); ++i)
        lines << QString(ElementLevels(elementIds_[i]), u'\t') + elementNames_[int(i)];
    return lines.join(QStringLiteral("\r\n"));
}

QString TWorksCatalogue::ChaptersList() const
{
    QStringList names;
    for (const char* n : ChapterNames())
        names << QString::fromUtf8(n);
    return names.join(QStringLiteral("\r\n"));
}

// Returns positions within the chapter, which fit WorksByChapter, not work codes. Case is ignored
// by upper-casing both sides, and an empty text matches every work of the chapter.
Variant TWorksCatalogue::FindWorksInChapter(int chapter, const QString& text) const
{
    const QString wanted = text.toUpper();
    const auto works = chapterWorks(chapter);
    std::vector<int> found;
    for (size_t i = 0; i < works.size(); ++i)
        if (works[i]->WorkName.toUpper().contains(wanted))
            found.push_back(int(i));
    if (found.empty())
        return Variant::null();
    // The bounds are inclusive, so three hits make an array 0..2. No hits have returned Null
    // above, as the upper bound would be -1.
    Variant out = Variant::createArray(varInteger, {{0, int(found.size()) - 1}});
    for (size_t i = 0; i < found.size(); ++i)
        out.set(int(i), Variant(found[i]));
    return out;
}
