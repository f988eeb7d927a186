/*
 * Expands the shorthand of the card queries into full SQL. ExpandCardSql replaces each bracket
 * token through namedPiece, which tries the fixed pieces, then the track numbers, and leaves the
 * rest to dictionary; expandFunctions then writes out current(...) and struct(...) in the result.
 * A bracket token that fits none of these forms raises an Exception. Parameters such as :CURR_DATE
 * and :I_ZUVO remain in the result, to be set before the query is opened.
 */
#include "passport/cards/card_sql.h"

#include "passport/cards/texts.h"
#include "platform/exception.h"

#include <QRegularExpression>
#include <QStringList>

namespace card_sql {

// The date conditions below spell this name out in their own literals, so a new name has to be
// changed there too.
const QString kCurrentDate = QStringLiteral(":CURR_DATE");

QString currentOf(const QString& alias)
{
    // The start day counts and the end day does not: a version from 1 March to 1 June is found on
    // 1 March but not on 1 June, so versions that meet on a day do not both match. current(S)
    // tests S.DATE_ND and S.DATE_KD, current() the bare column names.
    const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral("%1DATE_ND<=:CURR_DATE AND %1DATE_KD>:CURR_DATE").arg(prefix);
}

QString structOf(const QString& alias)
{
    return QStringLiteral("%1.I_ZUVO = :I_ZUVO AND %1.H_I_ZUVO = :H_I_ZUVO").arg(alias);
}

// The lower-case function tokens; a word that merely ends in "current" (a column
// CURRENT_X, or the SQL's CURRENT DATE, is upper case) does not match.
QString expandFunctions(QString text)
{
    static const QRegularExpression current(QStringLiteral("(?<![A-Za-z0-9_.])current\\(\\s*(\\w*)\\s*\\)"));
    // An alias is required here: struct() does not match and stays in the text as it is.
    static const QRegularExpression structure(QStringLiteral("(?<![A-Za-z0-9_.])struct\\(\\s*(\\w+)\\s*\\)"));
    for (const auto& [re, make] : {std::pair{&current, &currentOf}, std::pair{&structure, &structOf}}) {
        QString out;
        qsizetype last = 0;
        for (auto it = re->globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out += QStringView(text).mid(last, m.capturedStart() - last);
            out += make(m.captured(1));
            last = m.capturedEnd();
        }
        out += QStringView(text).mid(last);
        // Replaced only after the loop, since the match positions refer to the old text; the
        // struct pass then works on the result of the current pass.
        text = out;
    }
    return text;
}

QString dictionary(const QString& token)
{
    // "dict <class>[ excl. COR_TIP D| distinct]: <columns>"
    static const QRegularExpression form(
        QStringLiteral("^dict\\s+(-?\\d+)(\\s+excl\\.\\s+COR_TIP\\s+D|\\s+distinct)?\\s*:\\s*(.+)$"));
    const QRegularExpressionMatch m = form.match(token);
    if (!m.hasMatch())
        throw Exception(textOf(CardText::UnknownSqlToken).arg(token));
    QStringList columns;
    // Every comma separates columns, so an expression with a comma of its own would be cut in two.
    // Empty items are kept by the split and raise the exception below, as after a trailing comma.
    for (const QString& item : m.captured(3).split(QLatin1Char(','))) {
        const QString column = item.trimmed();
        const qsizetype eq = column.indexOf(QLatin1Char('='));
        if (column.isEmpty())
            throw Exception(textOf(CardText::UnknownSqlToken).arg(token));
        // NOM=OBJECT_NAME becomes OBJECT_NAME AS NOM; the first equals sign divides the item.
        columns << (eq < 0 ? column
                           : QStringLiteral("%1 AS %2").arg(column.mid(eq + 1).trimmed(), column.left(eq).trimmed()));
    }
    const QString option = m.captured(2).trimmed();
    return QStringLiteral("(SELECT %1%2 FROM IC00.H_DIC_OBJECTS WHERE CLASS_ID = %3 AND DATE_ND <= :CURR_DATE AND "
                          "DATE_KD > :CURR_DATE%4)")
        .arg(option == QLatin1String("distinct") ? QStringLiteral("DISTINCT ") : QString(),
             columns.join(QStringLiteral(", ")), m.captured(1),
             option.startsWith(QLatin1String("excl.")) ? QStringLiteral(" AND COR_TIP <> 'D'") : QString());
}

QString trackNumbers(const QString& partType)
{
    // The track's validity is tested in the joins, not in WHERE, so a part whose track has no
    // current version still gives a row. NOM is the PUTGL number, else the PUTST number, else N
    // and K joined, such as 3-2.
    return QStringLiteral(
               "(SELECT PI.I_ZUVO, PI.H_I_ZUVO, PI.N_DET, COALESCE(PUTGL.NOM, coalesce(PUTST.NOM, PUTST.N || '-' || "
               "PUTST.K)) AS NOM, COALESCE(B.OBJECT_NAME, 'главный') AS SPC, COALESCE(PUTGL.PUTGL_ID, PUTST.PUTST_ID) "
               "AS ID_PUT FROM IPI0.I_PUT_ZUVO PI LEFT OUTER JOIN IC01.PH_PUTGL PUTGL ON (PI.PUTGL_ID = PUTGL.PUTGL_ID "
               "AND PUTGL.DATE_ND <= :CURR_DATE AND PUTGL.DATE_KD > :CURR_DATE AND PUTGL.BOOL_DEL <> 1) LEFT OUTER "
               "JOIN ICP0.H_PUTST PUTST ON (PI.PUTST_ID = PUTST.PUTST_ID AND PUTST.DATE_ND <= :CURR_DATE AND "
               "PUTST.DATE_KD > :CURR_DATE AND PUTST.BOOL_DEL <> 1) LEFT OUTER JOIN IC00.H_DIC_OBJECTS B ON "
               "(PUTST.ID_TRA=B.OBJECT_ID AND B.CLASS_ID=33 AND B.DATE_ND <= :CURR_DATE AND B.DATE_KD > :CURR_DATE) "
               "WHERE PI.I_ZUVO=:I_ZUVO AND PI.H_I_ZUVO = :H_I_ZUVO AND PI.C_DET=%1 AND PI.DATE_ND <= :CURR_DATE AND "
               "PI.DATE_KD > :CURR_DATE )")
        .arg(partType);
}

QString namedPiece(const QString& token)
{
    if (token == QLatin1String("name columns"))
        return QStringLiteral("ZUVO.N_ZUVO, S_ZUVO.N_ZUVO AS ZUVO, DOR.NAME AS DOR_NAME, PRED.SNAME || ' ' || "
                              "PRED.SNAME2 AS PRED_NAME");
    // The name comes from the station in PCHM, else from UP_OTHER, else from UP.NAME; the alias UP
    // is one that "unit joins" brings in.
    if (token == QLatin1String("station name"))
        return QStringLiteral("COALESCE((SELECT S.NAME FROM IC00.H_STAN S WHERE S.STAN_ID=ZUVO.PCHM AND %1 AND "
                              "S.COR_TIP <> 'D'), COALESCE((SELECT UPO.NAME FROM IPI0.UP_OTHER UPO WHERE UPO.DOR_KOD = "
                              "ZUVO.DOR_KOD AND UPO.UP_ID = ZUVO.SPCSTANP_KOD), UP.NAME))")
            .arg(currentOf(QStringLiteral("S")));
    if (token == QLatin1String("unit joins"))
        return QStringLiteral("LEFT OUTER JOIN IC00.DOR DOR ON (ZUVO.DOR_KOD = DOR.DOR_KOD) LEFT OUTER JOIN "
                              "IC01.PH_PRED PRED ON (ZUVO.PRED_ID = PRED.PRED_ID AND %1) LEFT OUTER JOIN IC01.PH_PRED "
                              "KTL ON (ZUVO.OLD_PK = KTL.PRED_ID AND %2) LEFT OUTER JOIN IC00.H_UP UP ON (ZUVO.UP_ID = "
                              "UP.UP_ID AND UP.COR_TIP <> 'D' AND %3)")
            .arg(currentOf(QStringLiteral("PRED")), currentOf(QStringLiteral("KTL")), currentOf(QStringLiteral("UP")));
    if (token == QLatin1String("card title"))
        return QStringLiteral("('Карточка №' || ZUVO.N_ZUVO || '. ' || S_ZUVO.N_ZUVO)");
    static const QRegularExpression tracks(QStringLiteral("^track numbers c=(\\d+)$"));
    if (const QRegularExpressionMatch m = tracks.match(token); m.hasMatch())
        return trackNumbers(m.captured(1));
    return dictionary(token);
}

}  // namespace card_sql

QString ExpandCardSql(const QString& text)
{
    // The bracket tokens first (their texts hold no tokens of their own once written
    // out), then the function tokens of the whole text.
    QString out;
    qsizetype pos = 0;
    while (true) {
        const qsizetype open = text.indexOf(QLatin1Char('['), pos);
        if (open < 0)
            break;
        // The token ends at the first closing bracket, so brackets cannot be nested.
        const qsizetype close = text.indexOf(QLatin1Char(']'), open);
        if (close < 0)
            throw Exception(textOf(CardText::UnclosedSqlToken).arg(text.mid(open, 40)));
        out += QStringView(text).mid(pos, open - pos);
        // With brackets at 5 and 16 this takes the 10 characters from 6, without the brackets.
        out += card_sql::namedPiece(text.mid(open + 1, close - open - 1).trimmed());
        pos = close + 1;
    }
    out += QStringView(text).mid(pos);
    return card_sql::expandFunctions(out);
}
