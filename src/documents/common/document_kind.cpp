/*
 * Holds the records of document kinds and answers questions about them. A family builds each
 * record by chaining the rvalue-qualified setters, then addFamily checks it for clashes and stores
 * it. The ordered views work on a copy taken under the lock, so sorting and matching run without
 * holding it; the single-value lookups scan the stored records under the lock. Records without a
 * rule or place are skipped by the view that needs one.
 */
#include "documents/common/document_kind.h"

#include "documents/common/qel_forms.h"

#include <algorithm>
#include <stdexcept>

// The literal counts only for Equal and BeginsWith; the form-list tests pass the whole name to the
// qel_forms functions and ignore it.
bool DocumentNameRule::matches(const QString& name) const
{
    switch (test) {
    case Equal: return name == literal;
    case BeginsWith: return name.startsWith(literal);
    case ContainsBookBlank: return IsQelBookBlank(name);
    case ContainsCard: return IsQelCard(name);
    case ContainsInspectionBook: return IsQelInspectionBook(name);
    }
    return false;
}

DocumentNameRule NameEquals(int order, const char* literal)
{
    return {order, DocumentNameRule::Equal, QString::fromUtf8(literal), DocumentNameRule::None};
}

DocumentNameRule NameBeginsWith(int order, const char* literal, DocumentNameRule::Extra extra)
{
    return {order, DocumentNameRule::BeginsWith, QString::fromUtf8(literal), extra};
}

// For the form-list tests: leaves the literal empty and gives the rule the QelExport extra, so the
// factory turns export on for a name it decides.
DocumentNameRule NameContains(int order, DocumentNameRule::Test test)
{
    return {order, test, QString(), DocumentNameRule::QelExport};
}

// Like the other setters, works on a temporary and moves the record through, so a chain of calls
// builds one record without copying it.
DocumentKind DocumentKind::named(DocumentNameRule nameRule) &&
{
    rule = std::move(nameRule);
    return std::move(*this);
}

DocumentKind DocumentKind::placed(int index, const char* objectCaption) &&
{
    place = DocumentObjectPlace{index, QString::fromUtf8(objectCaption)};
    return std::move(*this);
}

DocumentKind DocumentKind::event(int code) &&
{
    eventCode = code;
    return std::move(*this);
}

DocumentKind DocumentKind::costing(int perStructure) &&
{
    cost = perStructure;
    return std::move(*this);
}

DocumentKind DocumentKind::writing() &&
{
    writesRegister = true;
    return std::move(*this);
}

DocumentKind DocumentKind::madeBy(DocumentModuleMaker moduleMaker) &&
{
    maker = std::move(moduleMaker);
    return std::move(*this);
}

DocumentKind DocumentKind::convertedBy(DocumentConverter documentConverter) &&
{
    converter = std::move(documentConverter);
    return std::move(*this);
}

void DocumentKindRegistry::addFamily(const QString& family, std::vector<DocumentKind> kinds)
{
    std::lock_guard lock(lock_);
    for (DocumentKind& kind : kinds) {
        // kinds_ already holds the earlier kinds of this same family, so a clash inside one family
        // is found as well as one between families. Kinds lacking a rule or a place are not
        // compared on that number.
        for (const DocumentKind& known : kinds_) {
            if (kind.rule && known.rule && kind.rule->order == known.rule->order)
                throw std::logic_error("two document kinds with one name rule order: " + kind.className.toStdString() +
                                       ", " + known.className.toStdString());
            if (kind.place && known.place && kind.place->index == known.place->index)
                throw std::logic_error("two document kinds with one collection index: " + kind.className.toStdString() +
                                       ", " + known.className.toStdString());
        }
        kind.family = family;
        // The move comes after the checks, which still need the record's class name for their
        // messages.
        kinds_.push_back(std::move(kind));
    }
}

std::vector<DocumentKind> DocumentKindRegistry::kinds() const
{
    // The caller gets its own copy: a later setMaker does not change records already handed out.
    std::lock_guard lock(lock_);
    return kinds_;
}

namespace {

// The kinds that `key` places (a number), in the order of their numbers.
template <typename Key> std::vector<DocumentKind> inOrder(std::vector<DocumentKind> all, Key key)
{
    // Pairs of number and position in `all`. Kinds numbered 30, none, 10 give (30,0) and (10,2),
    // sorted to (10,2), (30,0), so the third kind comes first and the second is left out.
    std::vector<std::pair<int, size_t>> places;
    for (size_t i = 0; i < all.size(); ++i)
        if (const std::optional<int> k = key(all[i]))
            places.emplace_back(*k, i);
    std::sort(places.begin(), places.end());
    std::vector<DocumentKind> ordered;
    ordered.reserve(places.size());
    for (const auto& p : places)
        ordered.push_back(std::move(all[p.second]));
    return ordered;
}

}  // namespace

std::vector<DocumentKind> DocumentKindRegistry::namedKinds() const
{
    return inOrder(kinds(), [](const DocumentKind& k) { return k.rule ? std::optional(k.rule->order) : std::nullopt; });
}

std::optional<DocumentKind> DocumentKindRegistry::kindForName(const QString& name) const
{
    std::optional<DocumentKind> decided;
    // No break at the first match: a later rule overrides an earlier one. If order 5 begins with
    // "AB" and order 9 equals "ABC", the name "ABC" goes to order 9 and "ABD" to order 5. Moving
    // is harmless, as the loop runs over a copy.
    for (DocumentKind& kind : namedKinds())
        if (kind.rule->matches(name))
            decided = std::move(kind);
    return decided;
}

std::vector<DocumentKind> DocumentKindRegistry::objectKinds() const
{
    return inOrder(kinds(),
                   [](const DocumentKind& k) { return k.place ? std::optional(k.place->index) : std::nullopt; });
}

// Compares with the literal even for BeginsWith rules, so a name that adds a table list to the
// literal does not get that kind's price; unless another literal equals it, the default of 15
// applies.
int DocumentKindRegistry::costPerStructure(const QString& name) const
{
    std::lock_guard lock(lock_);
    for (const DocumentKind& kind : kinds_)
        if (kind.cost && kind.rule && kind.rule->literal == name)
            return *kind.cost;
    return kDefaultDocumentCost;
}

DocumentModuleMaker DocumentKindRegistry::makerOf(const QString& className) const
{
    std::lock_guard lock(lock_);
    // Kinds of one class may differ in having a maker; the first registered one that has it serves
    // the class.
    for (const DocumentKind& kind : kinds_)
        if (kind.className == className && kind.maker)
            return kind.maker;
    return {};
}

bool DocumentKindRegistry::classWritesRegister(const QString& className) const
{
    std::lock_guard lock(lock_);
    for (const DocumentKind& kind : kinds_)
        if (kind.className == className && kind.place && kind.writesRegister)
            return true;
    return false;
}

void DocumentKindRegistry::setMaker(const QString& className, DocumentModuleMaker maker)
{
    std::lock_guard lock(lock_);
    // The maker is copied, not moved, because several kinds may share the class. An unknown class
    // changes nothing.
    for (DocumentKind& kind : kinds_)
        if (kind.className == className)
            kind.maker = maker;
}
