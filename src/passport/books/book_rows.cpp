/*
 * Turns query results into rows held in memory and makes report texts from them. ReadBookRows
 * stores each row under upper-case column names, and the typed readers look columns up by exactly
 * the name given, so callers must use upper case. BuildDefectText uses those readers to join a
 * defect with its track, repair works and degrees. SplitTextPieces cuts a long text into pieces of
 * limited length.
 */
#include "passport/books/book_rows.h"

#include "passport/books/texts.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/format.h"

#include <cmath>

// Expects a query that is already open and leaves it at its end. The values are copied into the
// rows, so the query can be reused afterwards.
BookRows ReadBookRows(Query& query)
{
    BookRows rows;
    const QStringList names = query.fieldNames();
    for (query.first(); !query.eof(); query.next()) {
        BookRow row;
        // A name selected twice reads its first column, as a field found by name does.
        for (int i = 0; i < names.size(); ++i)
            if (!row.contains(names[i].toUpper()))
                row.insert(names[i].toUpper(), query.field(i).value());
        rows.push_back(std::move(row));
    }
    return rows;
}

// A column the query does not have reads the same as a null one: a misspelt or lower-case name
// gives no error, only empty texts and zeros in the readers built on this.
Variant BookValue(const BookRow& row, const QString& column)
{
    return row.value(column, Variant::null());
}

QString RowText(const BookRow& row, const QString& column)
{
    const Variant v = BookValue(row, column);
    if (v.isClear())
        return {};
    // A text kept in a BLOB column (the notes of inspecting persons) is UTF-8.
    return v.isByteArray() ? QString::fromUtf8(v.toBytes()) : v.toString();
}

qint64 BookInt(const BookRow& row, const QString& column)
{
    const Variant v = BookValue(row, column);
    if (v.isClear())
        return 0;
    // Whole numbers skip the conversion to double, which would lose digits in large 64-bit keys.
    if (v.isOrdinal())
        return v.toInt64();
    // Rounds to the nearest whole number; in the default rounding mode halves go to the even one,
    // so 2.5 gives 2 and 3.5 gives 4.
    return qint64(std::nearbyint(v.toDouble()));
}

double BookFloat(const BookRow& row, const QString& column)
{
    const Variant v = BookValue(row, column);
    return v.isClear() ? 0.0 : v.toDouble();
}

TDateTime BookDate(const BookRow& row, const QString& column)
{
    const Variant v = BookValue(row, column);
    return v.isClear() ? TDateTime(0) : v.toDate();
}

// Expects index on the first row of a defect, within the list, and the defect's rows side by side,
// one for each degree. On return index is on the last of them, so the caller's own increment
// reaches the next defect: rows 3 to 5 are entered with 3 and left with 5.
QString BuildDefectText(const BookRows& defects, size_t& index, const BookRows& tracks, const BookRows& works)
{
    const BookRow& d = defects[index];
    const Variant zuvo = BookValue(d, QStringLiteral("I_ZUVO"));
    const Variant defect = BookValue(d, QStringLiteral("I_DEF"));

    QString place = RowText(d, QStringLiteral("EL2"));
    if (!BookValue(d, QStringLiteral("N_EL")).isClear())
        place = RowText(d, QStringLiteral("EL2")) + QStringLiteral(", №") +
                QString::number(BookInt(d, QStringLiteral("N_EL")));
    const Variant track = BookValue(d, QStringLiteral("ID_PUT"));
    for (const BookRow& t : tracks) {
        if (BookValue(t, QStringLiteral("I_ZUVO")) == zuvo && BookValue(t, QStringLiteral("ID_PUT")) == track) {
            place += textOf(BookText::TrackLabel) + RowText(t, QStringLiteral("NOM")) + QStringLiteral(" (") +
                     RowText(t, QStringLiteral("SPC")) + QStringLiteral(")");
            break;
        }
    }

    QString text = RowText(d, QStringLiteral("N_DEF")).trimmed();
    const QString quality = RowText(d, QStringLiteral("N_QUAL")).trimmed();
    if (!quality.isEmpty() && quality != QStringLiteral("Без параметров"))
        text += QStringLiteral(", ") + quality;
    QString element = RowText(d, QStringLiteral("N_ELEM"));
    const QString mesto = RowText(d, QStringLiteral("MESTO")).trimmed();
    if (!mesto.isEmpty())
        element += QStringLiteral(", ") + mesto;
    // The separator is added only when an element follows, so a place alone does not end in a
    // comma.
    if (!element.isEmpty())
        place += QStringLiteral(", ");
    element = place + element;
    if (!element.isEmpty())
        text += QStringLiteral(" (") + element + QStringLiteral(")");

    bool first = true;
    bool found = false;
    for (const BookRow& w : works) {
        const bool same =
            BookValue(w, QStringLiteral("I_ZUVO")) == zuvo && BookValue(w, QStringLiteral("I_DEF")) == defect;
        if (!same) {
            // The works of one defect must be adjacent: the scan stops at the first foreign row
            // after a match, and later rows of the same defect would be left out.
            if (found)
                break;
            continue;
        }
        found = true;
        QString work = RowText(w, QStringLiteral("N_RWORK")).trimmed();
        // Only the first work carries the repair label; the others follow on lines of their own.
        if (first)
            work = textOf(BookText::RepairLabel) + work;
        first = false;
        const QString unit = RowText(w, QStringLiteral("N_RAZ")).trimmed();
        const QString note = RowText(w, QStringLiteral("PRIM")).trimmed();
        text += QStringLiteral("\r\n") + work;
        if (!note.isEmpty())
            text += QStringLiteral(" (") + note + QStringLiteral(")");
        if (unit.isEmpty()) {
            text += QStringLiteral(" ") + RowText(w, QStringLiteral("VAL"));
        } else {
            // A unit may begin with a multiplier. With VAL 3 and the unit "100 м" the first word
            // gives the factor 100, and the text gets "300 м".
            const int blank = unit.indexOf(QLatin1Char(' '));
            const QString word = blank < 0 ? QString() : unit.left(blank);
            const std::optional<double> factor = word.isEmpty() ? std::nullopt : TryStrToFloat(word);
            if (factor)
                text += QStringLiteral(" ") +
                        FloatToStrF(BookFloat(w, QStringLiteral("VAL")) * *factor, ffGeneral, 9, 0) +
                        QStringLiteral(" ") + unit.mid(blank + 1).trimmed();
            else
                text += QStringLiteral(" ") + unit;
        }
    }

    QString degrees;
    size_t i = index;
    for (; i < defects.size(); ++i) {
        const BookRow& r = defects[i];
        if (BookValue(r, QStringLiteral("I_DEF")) != defect || BookValue(r, QStringLiteral("I_ZUVO")) != zuvo)
            break;
        degrees += QStringLiteral(", ") + RowText(r, QStringLiteral("N_STEPR")).trimmed() + QStringLiteral("=") +
                   RowText(r, QStringLiteral("VAL")) + RowText(r, QStringLiteral("N_RAZ")).trimmed();
    }
    // The scan starts at the defect's own row, which matches itself when its keys are set, so i is
    // at least one past the start and the subtraction cannot fall below it.
    index = i - 1;
    // Drops the comma and blank put before the first degree.
    degrees = degrees.mid(2);
    // A lone equals sign comes from a single row with no degree, value or unit, and is left out.
    if (!degrees.isEmpty() && degrees != QStringLiteral("="))
        text += degrees;
    return text;
}

// Appends to the list without clearing it; an empty text adds nothing. Each piece has at most 254
// characters, and the pieces joined in order give the text back unchanged.
void SplitTextPieces(QStringList& list, const QString& text)
{
    static const QString breaks = QStringLiteral("\t\n\r ,.;");
    constexpr int kPiece = 254;
    QString rest = text;
    while (!rest.isEmpty()) {
        QString piece = rest.left(kPiece);
        // A full piece may stand as cut when a break character ends it or comes right after it;
        // otherwise the cut falls inside a word and is moved back.
        if (rest.size() > kPiece && !breaks.contains(rest.at(kPiece)) && !breaks.contains(piece.back())) {
            int last = -1;
            for (int k = piece.size() - 1; k >= 0; --k) {
                if (breaks.contains(piece.at(k))) {
                    last = k;
                    break;
                }
            }
            // The break stays at the end of its piece. If the last one is at position 249 of a
            // 300-character text, the pieces have 250 and 50 characters. A stretch with no break
            // is cut at 254, so the loop moves on in either case.
            if (last >= 0)
                piece = piece.left(last + 1);
        }
        list << piece;
        rest = rest.mid(piece.size());
    }
}
