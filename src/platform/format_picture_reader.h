#pragma once
// Reading picture formats the way the formatting functions read them: what
// FormatFloat/FormatDateTime and the workbook writer's Excel format codes share.
#include <QString>
#include <QStringList>

// The sections of a number picture ("positive;negative;zero"), split at ";" outside
// quoted literals. A picture without ";" is one section.
QStringList SplitPictureSections(const QString& pattern);

// One token of a date and time picture.
struct DatePictureToken {
    // The letter of a run in upper case ('N' for an "m" that follows an hour, which
    // means minutes); any other character as it is; null for a quoted literal.
    QChar letter;
    qsizetype pos = 0;     // where the token starts in the picture
    qsizetype length = 0;  // characters it covers; a reader of "am/pm" may take more
    QString literal;       // the text of a quoted literal, without its quotes
};

// Walks a date and time picture token by token: a quoted literal ("..." or '...'), a
// run of one ASCII letter in either case, or any other single character. next()
// continues after the previous token's pos + length, so a caller that takes more
// characters (an "am/pm" marker) sets the token's length before the next call.
class DatePictureReader {
public:
    explicit DatePictureReader(const QString& picture) : picture_(picture) { }
    bool next(DatePictureToken& token);

private:
    const QString& picture_;
    QChar lastLetter_;
};
