#include "platform/db/sqllexer.h"

#include <algorithm>

bool SqlToken::isWord(QStringView kw) const
{
    return kind == SqlTok::Word && text.size() == kw.size() && QStringView(text).compare(kw, Qt::CaseInsensitive) == 0;
}

bool isSqlWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'@';
}

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Index just past a quoted run that starts at i with quote q (a doubled quote stays
// inside); the end of the text when the quote is not closed.
qsizetype skipQuoted(const QString& s, qsizetype i, QChar q)
{
    const qsizetype n = s.size();
    ++i;
    while (i < n) {
        if (s[i] == q) {
            if (i + 1 < n && s[i + 1] == q) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return n;
}

}  // namespace

SqlTokens tokenizeSql(const QString& s)
{
    SqlTokens out;
    out.reserve(s.size() / 4 + 4);
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto push = [&](SqlTok kind, qsizetype from, qsizetype to) {
        out.push_back(SqlToken{kind, s.mid(from, to - from)});
    };
    while (i < n) {
        const QChar c = s[i];
        const qsizetype start = i;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            push(SqlTok::Space, start, i);
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n')
                ++i;
            push(SqlTok::Comment, start, i);
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            push(SqlTok::Comment, start, i);
        } else if (c == u'\'') {
            i = skipQuoted(s, i, u'\'');
            push(SqlTok::String, start, i);
        } else if (c == u'"') {
            i = skipQuoted(s, i, u'"');
            push(SqlTok::QuotedIdent, start, i);
        } else if (isDigit(c) || (c == u'.' && i + 1 < n && isDigit(s[i + 1]))) {
            while (i < n && isDigit(s[i]))
                ++i;
            if (i < n && s[i] == u'.') {
                ++i;
                while (i < n && isDigit(s[i]))
                    ++i;
            }
            if (i + 1 < n && (s[i] == u'E' || s[i] == u'e') &&
                (isDigit(s[i + 1]) || ((s[i + 1] == u'+' || s[i + 1] == u'-') && i + 2 < n && isDigit(s[i + 2])))) {
                i += 2;
                while (i < n && isDigit(s[i]))
                    ++i;
            }
            // A number run into letters (1ABC) is one word, as identifiers may start
            // with digits in generated names.
            if (i < n && isSqlWordChar(s[i]) && !isDigit(s[i])) {
                while (i < n && isSqlWordChar(s[i]))
                    ++i;
                push(SqlTok::Word, start, i);
            } else {
                push(SqlTok::Number, start, i);
            }
        } else if (c == u'?' || (c == u'$' && i + 1 < n && isDigit(s[i + 1]))) {
            ++i;
            while (i < n && isDigit(s[i]))
                ++i;
            push(SqlTok::Placeholder, start, i);
        } else if (isSqlWordChar(c)) {
            while (i < n && isSqlWordChar(s[i]))
                ++i;
            push(SqlTok::Word, start, i);
        } else if (c == u':') {
            if (i + 1 < n && s[i + 1] == u':') {
                i += 2;
                push(SqlTok::Op, start, i);
            } else if (i + 1 < n && s[i + 1] == u'"') {
                i = skipQuoted(s, i + 1, u'"');
                push(SqlTok::Param, start, i);
            } else if (i + 1 < n && isSqlWordChar(s[i + 1])) {
                ++i;
                while (i < n && isSqlWordChar(s[i]))
                    ++i;
                push(SqlTok::Param, start, i);
            } else {
                ++i;
                push(SqlTok::Op, start, i);
            }
        } else {
            static const char16_t* two[] = {u"||", u"<=", u">=", u"<>", u"!=", u"^=", u"=="};
            bool done = false;
            if (i + 1 < n) {
                for (const char16_t* op : two) {
                    if (s[i] == QChar(op[0]) && s[i + 1] == QChar(op[1])) {
                        i += 2;
                        done = true;
                        break;
                    }
                }
            }
            if (!done)
                ++i;
            push(SqlTok::Op, start, i);
        }
    }
    return out;
}

QString joinTokens(const SqlTokens& tokens)
{
    return joinTokens(tokens, 0, tokens.size());
}

QString joinTokens(const SqlTokens& tokens, size_t from, size_t to)
{
    qsizetype len = 0;
    for (size_t i = from; i < to && i < tokens.size(); ++i)
        len += tokens[i].text.size();
    QString out;
    out.reserve(len);
    for (size_t i = from; i < to && i < tokens.size(); ++i)
        out += tokens[i].text;
    return out;
}

std::vector<SqlTokens> splitStatements(const SqlTokens& tokens)
{
    std::vector<SqlTokens> out;
    SqlTokens cur;
    int depth = 0;
    // BEGIN ... END blocks (trigger and function bodies) keep their semicolons.
    int blockDepth = 0;
    bool isCreate = false;
    auto flush = [&] {
        bool blank = true;
        for (const auto& t : cur)
            if (!t.isSpace())
                blank = false;
        if (!blank)
            out.push_back(std::move(cur));
        cur.clear();
    };
    for (const auto& t : tokens) {
        if (!t.isSpace() && std::none_of(cur.begin(), cur.end(), [](const SqlToken& x) { return !x.isSpace(); }))
            isCreate = t.isWord(u"CREATE");
        if (t.isOp(u"("))
            ++depth;
        else if (t.isOp(u")"))
            --depth;
        else if (t.isWord(u"BEGIN") && isCreate)
            ++blockDepth;
        else if (t.isWord(u"END") && blockDepth > 0)
            --blockDepth;
        if (t.isOp(u";") && depth <= 0 && blockDepth == 0) {
            flush();
            continue;
        }
        cur.push_back(t);
    }
    flush();
    return out;
}
