#include "platform/db/filterexpr.h"

#include "platform/db/dbdate.h"
#include "platform/db/dberror.h"
#include "platform/format.h"
#include "platform/texts.h"

#include <QRegularExpression>

#include <cmath>
#include <vector>

struct FilterExpression::Node {
    enum Kind { And, Or, Not, Compare, IsNull, In, FieldRef, Literal } kind;
    QString op;           // Compare: = <> < > <= >= LIKE
    bool negate = false;  // IsNull: IS NOT NULL
    QString fieldName;    // FieldRef
    const Field* field = nullptr;
    Variant value;  // Literal
    bool dateLiteral = false;
    std::vector<std::unique_ptr<Node>> kids;
};

namespace {

using Node = FilterExpression::Node;

class Parser {
public:
    explicit Parser(const QString& s) : s_(s) { }

    std::unique_ptr<Node> parseAll()
    {
        auto n = orExpr();
        skip();
        if (i_ < s_.size())
            error();
        return n;
    }

private:
    [[noreturn]] void error() const { throw EDatabaseError(textOf(PlatformText::FilterError).arg(s_).arg(i_ + 1)); }

    void skip()
    {
        while (i_ < s_.size() && s_[i_].isSpace())
            ++i_;
    }

    bool keyword(QStringView kw)
    {
        skip();
        if (s_.size() - i_ < kw.size())
            return false;
        if (QStringView(s_).mid(i_, kw.size()).compare(kw, Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype end = i_ + kw.size();
        if (end < s_.size() && (s_[end].isLetterOrNumber() || s_[end] == u'_'))
            return false;
        i_ = end;
        return true;
    }

    bool symbol(QStringView sym)
    {
        skip();
        if (QStringView(s_).mid(i_).startsWith(sym)) {
            i_ += sym.size();
            return true;
        }
        return false;
    }

    std::unique_ptr<Node> make(Node::Kind k)
    {
        auto n = std::make_unique<Node>();
        n->kind = k;
        return n;
    }

    std::unique_ptr<Node> orExpr()
    {
        auto left = andExpr();
        while (keyword(u"OR")) {
            auto n = make(Node::Or);
            n->kids.push_back(std::move(left));
            n->kids.push_back(andExpr());
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<Node> andExpr()
    {
        auto left = notExpr();
        while (keyword(u"AND")) {
            auto n = make(Node::And);
            n->kids.push_back(std::move(left));
            n->kids.push_back(notExpr());
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<Node> notExpr()
    {
        if (keyword(u"NOT")) {
            auto n = make(Node::Not);
            n->kids.push_back(notExpr());
            return n;
        }
        return comparison();
    }

    std::unique_ptr<Node> comparison()
    {
        skip();
        // A bracketed sub-expression (not a [field name]).
        if (symbol(u"(")) {
            auto inner = orExpr();
            if (!symbol(u")"))
                error();
            return inner;
        }
        auto left = operand();
        if (keyword(u"IS")) {
            auto n = make(Node::IsNull);
            n->negate = keyword(u"NOT");
            if (!keyword(u"NULL"))
                error();
            n->kids.push_back(std::move(left));
            return n;
        }
        if (keyword(u"IN")) {
            auto n = make(Node::In);
            n->kids.push_back(std::move(left));
            if (!symbol(u"("))
                error();
            do {
                n->kids.push_back(operand());
            } while (symbol(u","));
            if (!symbol(u")"))
                error();
            return n;
        }
        bool notLike = false;
        QString op;
        if (keyword(u"LIKE"))
            op = QStringLiteral("LIKE");
        else if (keyword(u"NOT")) {
            if (!keyword(u"LIKE"))
                error();
            op = QStringLiteral("LIKE");
            notLike = true;
        } else {
            for (QStringView o : {u"<>", u"!=", u"<=", u">=", u"=", u"<", u">"}) {
                if (symbol(o)) {
                    op = o == u"!=" ? QStringLiteral("<>") : o.toString();
                    break;
                }
            }
        }
        if (op.isEmpty()) {
            // A lone operand: a Boolean field.
            auto n = make(Node::Compare);
            n->op = QStringLiteral("=");
            n->kids.push_back(std::move(left));
            auto t = make(Node::Literal);
            t->value = Variant(true);
            n->kids.push_back(std::move(t));
            return n;
        }
        auto n = make(Node::Compare);
        n->op = op;
        n->kids.push_back(std::move(left));
        n->kids.push_back(operand());
        if (notLike) {
            auto x = make(Node::Not);
            x->kids.push_back(std::move(n));
            return x;
        }
        return n;
    }

    std::unique_ptr<Node> operand()
    {
        skip();
        if (i_ >= s_.size())
            error();
        const QChar c = s_[i_];
        if (c == u'\'' || c == u'"') {
            auto n = make(Node::Literal);
            n->value = Variant(quoted(c));
            return n;
        }
        if (c == u'#') {
            const qsizetype end = s_.indexOf(u'#', i_ + 1);
            if (end < 0)
                error();
            auto n = make(Node::Literal);
            n->value = Variant(s_.mid(i_ + 1, end - i_ - 1));
            n->dateLiteral = true;
            i_ = end + 1;
            return n;
        }
        if (c == u'[') {
            const qsizetype end = s_.indexOf(u']', i_ + 1);
            if (end < 0)
                error();
            auto n = make(Node::FieldRef);
            n->fieldName = s_.mid(i_ + 1, end - i_ - 1);
            i_ = end + 1;
            return n;
        }
        if (c.isDigit() || ((c == u'-' || c == u'+' || c == u'.') && i_ + 1 < s_.size() && s_[i_ + 1].isDigit())) {
            qsizetype j = i_ + 1;
            while (j < s_.size() && (s_[j].isDigit() || s_[j] == u'.' || s_[j] == u'E' || s_[j] == u'e' ||
                                     ((s_[j] == u'-' || s_[j] == u'+') && (s_[j - 1] == u'E' || s_[j - 1] == u'e'))))
                ++j;
            bool ok = false;
            const QString num = s_.mid(i_, j - i_);
            auto n = make(Node::Literal);
            const qlonglong iv = num.toLongLong(&ok);
            if (ok)
                n->value = Variant(iv);
            else {
                const double dv = num.toDouble(&ok);
                if (!ok)
                    error();
                n->value = Variant(dv);
            }
            i_ = j;
            return n;
        }
        if (c.isLetter() || c == u'_') {
            qsizetype j = i_;
            while (j < s_.size() &&
                   (s_[j].isLetterOrNumber() || s_[j] == u'_' || s_[j] == u'$' || s_[j] == u'#' || s_[j] == u'.'))
                ++j;
            const QString word = s_.mid(i_, j - i_);
            i_ = j;
            if (word.compare(u"NULL", Qt::CaseInsensitive) == 0) {
                auto n = make(Node::Literal);
                n->value = Variant::null();
                return n;
            }
            if (word.compare(u"TRUE", Qt::CaseInsensitive) == 0 || word.compare(u"FALSE", Qt::CaseInsensitive) == 0) {
                auto n = make(Node::Literal);
                n->value = Variant(word.compare(u"TRUE", Qt::CaseInsensitive) == 0);
                return n;
            }
            auto n = make(Node::FieldRef);
            n->fieldName = word;
            return n;
        }
        error();
    }

    QString quoted(QChar q)
    {
        QString out;
        ++i_;
        while (i_ < s_.size()) {
            if (s_[i_] == q) {
                if (i_ + 1 < s_.size() && s_[i_ + 1] == q) {
                    out += q;
                    i_ += 2;
                    continue;
                }
                ++i_;
                return out;
            }
            out += s_[i_++];
        }
        error();
    }

    const QString& s_;
    qsizetype i_ = 0;
};

void bindNode(Node& n, const DataSet& ds)
{
    if (n.kind == Node::FieldRef) {
        n.field = ds.findField(n.fieldName);
        if (!n.field)
            throw EDatabaseError(textOf(PlatformText::FieldNotFound).arg(n.fieldName));
    }
    for (auto& k : n.kids)
        bindNode(*k, ds);
}

Variant valueOf(const Node& n, const DataSet& ds, int row)
{
    if (n.kind == Node::FieldRef)
        return ds.cellValue(*n.field, row, false);
    return n.value;
}

// "*" any run; with LIKE also "%" any run and "_" one character.
bool wildcardMatch(const QString& text, const QString& pattern, bool like, bool ci)
{
    QString rx;
    for (QChar c : pattern) {
        if (c == u'*' || (like && c == u'%'))
            rx += QStringLiteral(".*");
        else if (like && c == u'_')
            rx += u'.';
        else
            rx += QRegularExpression::escape(QString(c));
    }
    QRegularExpression re(QRegularExpression::anchoredPattern(rx),
                          QRegularExpression::DotMatchesEverythingOption |
                              (ci ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption));
    return re.match(text).hasMatch();
}

bool isTextField(const Node& n)
{
    return n.kind == Node::FieldRef && (isStringFieldType(n.field->dataType()) || isMemoFieldType(n.field->dataType()));
}

// Converts a text literal compared with a field to the field's kind.
Variant coerce(const Variant& v, const Node* fieldNode)
{
    if (!fieldNode || v.isClear() || !v.isString())
        return v;
    const FieldType t = fieldNode->field->dataType();
    const QString s = v.toString().trimmed();
    if (isDateFieldType(t)) {
        TDateTime d;
        if (dbdate::parseIso(s, d))
            return Variant::fromDate(d);
        if (auto r = TryStrToDateTime(s))
            return Variant::fromDate(*r);
        return v;
    }
    if (isIntegerFieldType(t) || isFloatFieldType(t)) {
        bool ok = false;
        const double d = QString(s).replace(u',', u'.').toDouble(&ok);
        return ok ? Variant(d) : v;
    }
    return v;
}

int compareValues(const Variant& a, const Variant& b, bool ci, bool& ok)
{
    ok = true;
    try {
        if (a.isString() || b.isString()) {
            const QString x = VarToStr(a), y = VarToStr(b);
            return QString::compare(x, y, ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
        }
        if (a.isByteArray() || b.isByteArray()) {
            const QByteArray x = a.toBytes(), y = b.toBytes();
            return x == y ? 0 : (x < y ? -1 : 1);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    } catch (const Exception&) {
        ok = false;
        return 0;
    }
}

bool evalNode(const Node& n, const DataSet& ds, int row, FilterOptions opt)
{
    const bool ci = opt & foCaseInsensitive;
    switch (n.kind) {
    case Node::And: return evalNode(*n.kids[0], ds, row, opt) && evalNode(*n.kids[1], ds, row, opt);
    case Node::Or: return evalNode(*n.kids[0], ds, row, opt) || evalNode(*n.kids[1], ds, row, opt);
    case Node::Not: return !evalNode(*n.kids[0], ds, row, opt);
    case Node::IsNull: {
        const bool isNull = valueOf(*n.kids[0], ds, row).isClear();
        return n.negate ? !isNull : isNull;
    }
    case Node::In: {
        const Node* fn = n.kids[0]->kind == Node::FieldRef ? n.kids[0].get() : nullptr;
        const Variant v = valueOf(*n.kids[0], ds, row);
        if (v.isClear())
            return false;
        for (size_t k = 1; k < n.kids.size(); ++k) {
            bool ok;
            if (compareValues(v, coerce(valueOf(*n.kids[k], ds, row), fn), ci, ok) == 0 && ok)
                return true;
        }
        return false;
    }
    case Node::Compare: {
        const Node& l = *n.kids[0];
        const Node& r = *n.kids[1];
        const Node* fn = l.kind == Node::FieldRef ? &l : (r.kind == Node::FieldRef ? &r : nullptr);
        Variant a = coerce(valueOf(l, ds, row), fn);
        Variant b = coerce(valueOf(r, ds, row), fn);
        const bool nullLiteral =
            (r.kind == Node::Literal && r.value.isNull()) || (l.kind == Node::Literal && l.value.isNull());
        if (nullLiteral) {
            // "= NULL" and "<> NULL" ask for a missing value, as the platform's filters did.
            const bool isNull = l.kind == Node::Literal ? b.isClear() : a.isClear();
            return n.op == u"=" ? isNull : n.op == u"<>" ? !isNull : false;
        }
        if (a.isClear() || b.isClear())
            return false;
        if (isTextField(l) && l.field->dataType() == ftFixedChar)
            a = Variant(VarToStr(a).trimmed());
        if (n.op == u"LIKE")
            return wildcardMatch(VarToStr(a), VarToStr(b), true, ci);
        if ((n.op == u"=" || n.op == u"<>") && !(opt & foNoPartialCompare) && b.isString() &&
            VarToStr(b).contains(u'*')) {
            const bool m = wildcardMatch(VarToStr(a), VarToStr(b), false, ci);
            return n.op == u"=" ? m : !m;
        }
        bool ok;
        const int c = compareValues(a, b, ci, ok);
        if (!ok)
            return false;
        if (n.op == u"=")
            return c == 0;
        if (n.op == u"<>")
            return c != 0;
        if (n.op == u"<")
            return c < 0;
        if (n.op == u">")
            return c > 0;
        if (n.op == u"<=")
            return c <= 0;
        return c >= 0;
    }
    case Node::FieldRef:
    case Node::Literal: break;
    }
    return false;
}

}  // namespace

FilterExpression::~FilterExpression() = default;

std::unique_ptr<FilterExpression> FilterExpression::parse(const QString& text)
{
    std::unique_ptr<FilterExpression> e(new FilterExpression);
    Parser p(text);
    e->root_ = p.parseAll();
    return e;
}

void FilterExpression::bind(const DataSet& ds)
{
    bindNode(*root_, ds);
}

bool FilterExpression::matches(const DataSet& ds, int storeRow, FilterOptions options) const
{
    return evalNode(*root_, ds, storeRow, options);
}
