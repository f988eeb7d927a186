// TABLE(f(...)) calls of registered table functions, put in place as sub-selects on the DB2 text.
#include "platform/db/dialect_adapter.h"
#include "platform/texts.h"

namespace dialect_detail {

// Puts the body of a registered function, in parentheses, in the place of TABLE(f(args)), with the
// arguments written over the body's parameters. Calls of functions that are not registered stay as
// written.
QString Adapter::expandTableFunctions(const QString& text)
{
    if (!ctx_.tableFunctions || ctx_.tableFunctions->empty())
        return text;
    QString cur = text;
    // A body may itself call table functions, so the text is joined and tokenized again until a
    // pass changes nothing. Fifteen nested levels still return in the sixteenth pass; a function
    // that calls itself ends in the exception below.
    for (int round = 0; round < 16; ++round) {
        SqlTokens t = tokenizeSql(cur);
        bool changed = false;
        for (size_t i = 0; i < t.size(); ++i) {
            if (!t[i].isWord(u"TABLE"))
                continue;
            const size_t open = nextSig(t, i);
            if (!opAt(t, open, u"("))
                continue;
            const size_t close = matchParen(t, open);
            // The function's name: words joined by dots, then "(".
            size_t k = nextSig(t, open);
            QString fname;
            while (k < close && t[k].kind == SqlTok::Word) {
                fname += t[k].upper();
                const size_t d = nextSig(t, k);
                if (opAt(t, d, u".")) {
                    fname += u'.';
                    k = nextSig(t, d);
                } else {
                    k = d;
                    break;
                }
            }
            // TABLE(name) around a plain table has no second parenthesis and is left as it is.
            if (!opAt(t, k, u"("))
                continue;
            const TableFunction* f = findTableFunction(fname);
            if (!f)
                continue;
            const size_t argClose = matchParen(t, k);
            QStringList args;
            int depth = 0;
            QString arg;
            for (size_t a = k + 1; a < argClose; ++a) {
                if (t[a].isOp(u"("))
                    ++depth;
                else if (t[a].isOp(u")"))
                    --depth;
                // Only a comma at depth 0 parts two arguments: f(a, g(b, c)) has two, not three.
                if (depth == 0 && t[a].isOp(u",")) {
                    args << arg;
                    arg.clear();
                    continue;
                }
                arg += t[a].text;
            }
            // f() gives no argument at all, while an empty text after a comma still counts as one.
            if (!arg.trimmed().isEmpty() || !args.isEmpty())
                args << arg;
            if (args.size() != f->arguments.size())
                throw EDatabaseError(textOf(PlatformText::TableFunctionArgCount).arg(fname));
            SqlTokens body = tokenizeSql(f->body);
            for (SqlToken& b : body) {
                if (b.kind != SqlTok::Param)
                    continue;
                // The name without its leading marker is compared with the declared arguments. The
                // parentheses keep the argument whole: a + 1 put into a product is still added
                // first.
                const QString pname = b.text.mid(1);
                for (int a = 0; a < f->arguments.size(); ++a)
                    if (f->arguments[a].compare(pname, Qt::CaseInsensitive) == 0)
                        b.text = u'(' + args[a].trimmed() + u')';
            }
            // The whole body sits in one token, so the calls in it are seen only by the next pass.
            t[i].text = u'(' + joinTokens(body) + u')';
            blank(t, i + 1, close + 1);
            changed = true;
        }
        if (!changed)
            return cur;
        cur = joinTokens(t);
    }
    throw EDatabaseError(textOf(PlatformText::TableFunctionsTooDeep));
}

// A name with a schema must match in full; a bare one matches the last part of a registered name,
// and the first in the list wins. Needs a non-null ctx_.tableFunctions, which the caller checks.
// The pointer refers into that list.
const TableFunction* Adapter::findTableFunction(const QString& upperName) const
{
    for (const TableFunction& f : *ctx_.tableFunctions) {
        const QString n = f.name.toUpper();
        if (n == upperName || (!upperName.contains(u'.') && n.section(u'.', -1) == upperName))
            return &f;
    }
    return nullptr;
}

}  // namespace dialect_detail
