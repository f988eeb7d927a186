// The members of the works catalogue as clients call them ("#N.Member", see
// object_dispatch.h): TWorksCatalogue and its works (TWork, read only). Associate
// writes the register: it needs the editing status.
#include "objects/works_catalogue.h"
#include "remote/object_dispatch.h"

namespace {

template <class T> using Members = BasicOperationRegistry<T>;

// Builds the dispatch entry for TWork. Each member is registered with a getter that reads one
// field of the work; no setter is passed, so a client can read a work but has no way here to
// change it.
std::unique_ptr<AutomationClass> workClass()
{
    auto c = std::make_unique<AutomationClassOf<TWork>>(QStringLiteral("TWork"));
    // The table lives inside the object that c owns, so it is taken by reference: members must
    // land in that very table. Returning c moves only the pointer, and the filled table goes with
    // it.
    auto& t = c->table();
    t.beginFamily(QStringLiteral("TWork"), QStringLiteral("One work of the works catalogue"));
    t.property("WorkCode", SessionNeed::Admitted, ArgType::Integer, [](TWork& w) { return w.WorkCode; });
    t.property("WorkName", SessionNeed::Admitted, ArgType::Text, [](TWork& w) { return w.WorkName; });
    t.property("CostLabour", SessionNeed::Admitted, ArgType::Double, [](TWork& w) { return w.CostLabour; });
    t.property("CostRank", SessionNeed::Admitted, ArgType::Integer, [](TWork& w) { return w.CostRank; });
    t.property("CostSalary", SessionNeed::Admitted, ArgType::Double, [](TWork& w) { return w.CostSalary; });
    t.property("CostMaterial", SessionNeed::Admitted, ArgType::Double, [](TWork& w) { return w.CostMaterial; });
    t.property("UnitCode", SessionNeed::Admitted, ArgType::Integer, [](TWork& w) { return w.UnitCode; });
    t.property("UnitName", SessionNeed::Admitted, ArgType::Text, [](TWork& w) { return w.UnitName; });
    t.property("Index", SessionNeed::Admitted, ArgType::Integer, [](TWork& w) { return w.Index; });
    return c;
}

// Builds the dispatch entry for the catalogue; the lambdas hold no logic and forward to the
// object. Works come in three groups, whole catalogue, by element and by chapter, each with a
// count, a member by position and a text form. A position is passed on as received, so what
// happens at its limits is decided in TWorksCatalogue.
std::unique_ptr<AutomationClass> catalogueClass()
{
    using C = TWorksCatalogue;
    auto c = std::make_unique<AutomationClassOf<C>>(QStringLiteral("TWorksCatalogue"));
    auto& t = c->table();
    t.beginFamily(QStringLiteral("TWorksCatalogue"),
                  QStringLiteral("The works catalogue: works, chapters, elements and their works"));
    // The answer is an object reference, on which the client goes on to call the TWork members set
    // up in workClass.
    t.method("Works", SessionNeed::Admitted, {{"AIndex", ArgType::Integer}},
             [](C& w, int index) { return Variant::fromObject(w.Works(index)); });
    t.property("WorksCount", SessionNeed::Admitted, ArgType::Integer, [](C& w) { return w.WorksCount(); });
    // An element code that no element has answers a nil reference.
    t.method("WorksByElement", SessionNeed::Admitted, {{"ElementId", ArgType::Double}, {"Index", ArgType::Integer}},
             [](C& w, double id, int index) { return Variant::fromObject(w.WorksByElement(id, index)); });
    // Element codes are Double here, in the two other members by element and in ElementNameByID,
    // while chapter codes are Integer. Keep the declared type and the lambda's parameter in step
    // when changing either.
    t.method("WorksByElementCount", SessionNeed::Admitted, {{"ElementId", ArgType::Double}},
             [](C& w, double id) { return w.WorksByElementCount(id); });
    // A position at or past the chapter's count answers a nil reference.
    t.method("WorksByChapter", SessionNeed::Admitted, {{"AChapter", ArgType::Integer}, {"Index", ArgType::Integer}},
             [](C& w, int chapter, int index) { return Variant::fromObject(w.WorksByChapter(chapter, index)); });
    // This count bounds the positions of WorksByChapter: with a count of 3, positions 0, 1 and 2
    // have a work and 3 already answers nil.
    t.method("WorksByChapterCount", SessionNeed::Admitted, {{"AChapter", ArgType::Integer}},
             [](C& w, int chapter) { return w.WorksByChapterCount(chapter); });
    t.method("WorksByElementAsText", SessionNeed::Admitted, {{"ElementId", ArgType::Double}},
             [](C& w, double id) { return w.WorksByElementAsText(id); });
    t.method("WorksByChapterAsText", SessionNeed::Admitted, {{"AChapter", ArgType::Integer}},
             [](C& w, int chapter) { return w.WorksByChapterAsText(chapter); });
    t.property("WorksAsText", SessionNeed::Admitted, ArgType::Text, [](C& w) { return w.WorksAsText(); });
    // Both codes are plain integers, so swapping them would still compile: the defect comes first,
    // then the work, in the argument list as in the call.
    t.procedure("Associate", SessionNeed::Editor, {{"DefectCode", ArgType::Integer}, {"WorkCode", ArgType::Integer}},
                [](C& w, int defect, int work) { w.Associate(defect, work); });
    // ElementId and ElementName take a position as Integer; ElementNameByID below takes the
    // element's code as Double.
    t.method("ElementId", SessionNeed::Admitted, {{"AIndex", ArgType::Integer}},
             [](C& w, int index) { return w.ElementId(index); });
    t.method("ElementName", SessionNeed::Admitted, {{"AIndex", ArgType::Integer}},
             [](C& w, int index) { return w.ElementName(index); });
    t.method("ElementNameByID", SessionNeed::Admitted, {{"ElementId", ArgType::Double}},
             [](C& w, double id) { return w.ElementNameByID(id); });
    // The result goes out just as FindWork returns it, without the Variant::fromObject wrapping
    // used for Works, WorksByElement and WorksByChapter.
    t.method("FindWork", SessionNeed::Admitted, {{"WorkCode", ArgType::Integer}},
             [](C& w, int code) { return w.FindWork(code); });
    t.property("ElementTree", SessionNeed::Admitted, ArgType::Text, [](C& w) { return w.ElementTree(); });
    t.property("ElementCount", SessionNeed::Admitted, ArgType::Integer, [](C& w) { return w.ElementCount(); });
    t.property("ChaptersList", SessionNeed::Admitted, ArgType::Text, [](C& w) { return w.ChaptersList(); });
    t.method("FindWorksInChapter", SessionNeed::Admitted, {{"ChapterID", ArgType::Integer}, {"AText", ArgType::Text}},
             [](C& w, int chapter, const QString& text) { return w.FindWorksInChapter(chapter, text); });
    return c;
}

}  // namespace

// Appends both classes to the caller's list, which takes over their ownership; entries already in
// it stay. The catalogue hands out TWork objects, so the two belong together, and a further class
// of this family needs its builder called here as well.
void registerWorksObjectClasses(std::vector<std::unique_ptr<AutomationClass>>& classes)
{
    classes.push_back(catalogueClass());
    classes.push_back(workClass());
}
