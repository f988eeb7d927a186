#pragma once
// A lexer for SQL texts: splits a statement into tokens that keep their exact
// source text, so that the parameter parser and the engine adapter can rewrite
// pieces of a statement and join the rest back unchanged.
#include <QString>
#include <QStringView>

#include <vector>

enum class SqlTok : uint8_t {
    Space,        // blanks, tabs and line ends
    Comment,      // -- up to the line end, or /* ... */
    String,       // '...' with '' inside
    QuotedIdent,  // "..." with "" inside
    Word,         // identifier or keyword: letters (any alphabet), digits, _ $ # @
    Number,       // 12, 1.5, .5, 1E3
    Param,        // :NAME or :"NAME" (the platform's named parameter)
    Placeholder,  // ?, ?N or $N (a positional parameter)
    Op,           // operators and punctuation, "||", "<=", ">=", "<>", "!=", "::" as one token
};

struct SqlToken {
    SqlTok kind;
    QString text;

    bool is(SqlTok k) const { return kind == k; }
    bool isSpace() const { return kind == SqlTok::Space || kind == SqlTok::Comment; }
    // A word equal to kw, ignoring letter case (kw given in upper case).
    bool isWord(QStringView kw) const;
    bool isOp(QStringView op) const { return kind == SqlTok::Op && text == op; }
    // The upper-cased text of a word; an empty text for anything else.
    QString upper() const { return kind == SqlTok::Word ? text.toUpper() : QString(); }
};

using SqlTokens = std::vector<SqlToken>;

// Splits text into tokens; joining every token's text gives text back. An open
// quote runs to the end of the text.
SqlTokens tokenizeSql(const QString& text);
QString joinTokens(const SqlTokens& tokens);
QString joinTokens(const SqlTokens& tokens, size_t from, size_t to);

// Splits a text at its top-level semicolons into statements (empty ones dropped,
// the semicolons not kept).
std::vector<SqlTokens> splitStatements(const SqlTokens& tokens);

// The letters a word is made of (Latin, Cyrillic or any other alphabet).
bool isSqlWordChar(QChar c);
