/*
 * Lists, saves and queries structures through a TemporarySelection made for each call: structure
 * ids and version keys are filled into it and the SQL then joins to it. The two listing functions
 * differ in where the ids come from and both end in desktopPacket, which turns the query's rows
 * into bytes. Saving loads a client packet into a dataset and swaps the user's stored rows in one
 * transaction. A client's own statement is rewritten to read the selection as well. The selection
 * object has to stay alive until the query that joins to it has run.
 */
#include "structures/desktop.h"

#include "core/data/client_dataset.h"
#include "core/data/db_helpers.h"
#include "core/data/provider.h"
#include "core/data/provider_registry.h"
#include "core/data/queries.h"
#include "core/data/schema_names.h"
#include "core/data/table_data_session.h"
#include "core/sql/sql_utils.h"
#include "platform/compress.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "structures/selections.h"
#include "structures/texts.h"
#include "structures/trees.h"

#include <QScopeGuard>

namespace {

// QueryDesktopData; QueryDesktopC adds the distance.
QString desktopSql(bool oneDistance)
{
    // NN is the last seven characters of the zero-padded number, so that sorting it as text
    // follows numeric order up to seven digits: 123 becomes 0000000123, SUBSTR starts at 7+3-6 = 4
    // and yields 0000123. A version is current from DATE_ND up to, but not including, DATE_KD.
    return QStringLiteral(
               "SELECT DISTINCT I_ZUVO.I_ZUVO, I_ZUVO.N_ZUVO, S_ZUVO.N_ZUVO AS ZUVO, I_ZUVO.KM, I_ZUVO.PKT AS PK, "
               "I_ZUVO.M, I_ZUVO.LOCATION AS NAPR, I_ZUVO.PUT, I_ZUVO.T_PR, I_ZUVO.C_ZUVO, I_ZUVO.PRED_ID, "
               "SUBSTR(('0000000' || I_ZUVO.N_ZUVO), 7+LENGTH(I_ZUVO.N_ZUVO)-6, 7) AS NN, I_ZUVO.H_I_ZUVO "
               "FROM TEMPO.IL_JULY IL, IPI0.S_ZUVO S_ZUVO, IPI0.I_ZUVO I_ZUVO WHERE I_ZUVO.I_ZUVO = IL.I_ZUVO AND "
               "I_ZUVO.H_I_ZUVO = IL.H_I_ZUVO AND S_ZUVO.C_ZUVO=I_ZUVO.C_ZUVO AND ") +
           (oneDistance ? QStringLiteral("I_ZUVO.PRED_ID = :PRED_ID AND ") : QString()) +
           QStringLiteral("I_ZUVO.DATE_ND <= :CURR_DATE AND I_ZUVO.DATE_KD > :CURR_DATE ORDER BY NN");
}

// The desktop rows of the selection as a data packet.
Variant desktopPacket(TableDataSession& s, const TemporarySelection& selection, int levelId)
{
    const bool oneDistance = levelId > 10;
    std::unique_ptr<Query> q =
        s.newQuery(oneDistance ? QStringLiteral("QueryDesktopC") : QStringLiteral("QueryDesktopData"));
    QStringList lines{desktopSql(oneDistance)};
    // prepare works on the list of lines, so it must run before setSql takes them.
    selection.prepare(lines);
    q->setSql(lines);
    // Only the one-distance text contains :PRED_ID, so this test must match the one that chose the
    // text.
    if (oneDistance)
        q->paramByName(QStringLiteral("PRED_ID")).setValue(Variant(levelId));
    TDataSetProvider provider(QStringLiteral("DesktopDataProvider"));
    provider.setExported(false);
    // The query sorts by NN; poRetainServerOrder is what carries that order into the packet.
    provider.setOptions({poIncFieldProps, poRetainServerOrder});
    provider.setDataSet(q.get());
    const QByteArray packet = provider.data();
    q->close();
    return Variant::fromBytes(packet);
}

// Both words must occur, anywhere and in any case: "select 1 from t" counts as a statement, while
// a name such as "SelectedRows" does not.
bool isSqlText(const QString& name)
{
    return name.contains(QLatin1String("SELECT"), Qt::CaseInsensitive) &&
           name.contains(QLatin1String("FROM"), Qt::CaseInsensitive);
}

// The dot belongs to a word, so IPI0.FROM is read as one name and its last part is not taken for a
// keyword.
bool identifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'@' || c == u'.';
}

}  // namespace

Variant GetDesktopData(TableDataSession& s, const DocumentContext& context, const QString& providerName, int levelId)
{
    // A provider name is a provider name: a statement is refused, never run.
    if (isSqlText(providerName))
        throw Exception(textOf(StructText::DesktopSqlRefused));
    // An unknown provider, or one without a dataset, gives a null result and not an exception.
    TDataSetProvider* provider = s.providers().find(providerName.trimmed());
    if (!provider || !provider->dataSet())
        return Variant::null();
    DataSet& rows = *provider->dataSet();
    const bool wasOpen = rows.isActive();
    if (!wasOpen)
        rows.open();
    // The dataset belongs to the session, so it is left open or closed as it was found, also when
    // a later step throws.
    auto closeRows = qScopeGuard([&] {
        if (!wasOpen)
            rows.close();
    });
    const Variant zuvo = DataSetToStructureArray(rows);
    if (zuvo.isEmpty())
        throw Exception(textOf(StructText::DesktopNoStructures).arg(providerName));
    TemporarySelection selection(context);
    // An array without rows has an upper bound below its lower one; it is not passed to fill.
    if (zuvo.highBound(1) >= zuvo.lowBound(1))
        selection.fill(zuvo);
    return desktopPacket(s, selection, levelId);
}

// The selection is filled twice: first with the client's rows, so that the query can find their
// structures, then with the current version keys, which desktopPacket joins on. The caller's array
// is changed in place; anything but an array gives null.
Variant GetDesktopData1(TableDataSession& s, const DocumentContext& context, Variant& zuvo, int levelId)
{
    if (!zuvo.isArray())
        return Variant::null();
    TemporarySelection selection(context);
    selection.fill(zuvo);
    // Each structure in its current version, whatever version the client named: the
    // current rows overwrite the array's rows in order.
    std::unique_ptr<Query> current = s.newQuery(QStringLiteral("QueryCurrent"));
    current->setSql(QStringLiteral("SELECT DISTINCT I.I_ZUVO, I.H_I_ZUVO FROM IPI0.I_ZUVO I, (SELECT E.I_ZUVO FROM "
                                   "IPI0.I_USER_EXT E WHERE  E.USER_ID=:USER_ID AND E.MODIFIER=:MODIFIER) AS U WHERE "
                                   "U.I_ZUVO = I.I_ZUVO AND  I.DATE_ND <= :CURR_DATE AND I.DATE_KD > :CURR_DATE "));
    // User id and modifier together pick out the rows of this selection in I_USER_EXT.
    BindParams(*current, {{"USER_ID", selection.userId()}, {"MODIFIER", selection.modifier()}});
    current->open();
    int row = zuvo.lowBound(1);
    // Column 1 takes the structure id and column 2 its version key. The loop ends at whichever
    // runs out first, so it never writes past the array.
    for (; !current->eof() && row <= zuvo.highBound(1); current->next(), ++row) {
        zuvo.set(row, 1, current->field(0).value());
        zuvo.set(row, 2, VersionKeyValue(current->field(1).value()));
    }
    current->close();
    selection.fill(zuvo);
    return desktopPacket(s, selection, levelId);
}

void UpdateDesktop(TableDataSession& s, const DocumentContext& context, DataSet& rows)
{
    const Variant zuvo = DataSetToStructureArray(rows);
    if (zuvo.isEmpty())
        throw Exception(textOf(StructText::RowsNoStructures));
    TemporarySelection selection(context);
    if (zuvo.isArray() && zuvo.highBound(1) >= zuvo.lowBound(1))
        selection.fill(zuvo);
    // Columns are matched by position, not by name: PKT goes into PK and LOCATION into UP. The
    // name and T_PR are cut to 24 and 25 characters, and the user id is written into the text as a
    // number.
    QStringList insert{
        QStringLiteral("INSERT INTO IPI0.I_DESKTOP (USER_ID, I_ZUVO, N_ZUVO, ZUVO, KM, PK, M, UP, PUT, T_PR, C_ZUVO, "
                       "H_I_ZUVO)"),
        QStringLiteral("SELECT DISTINCT"),
        QString::number(context.userId) + QLatin1Char(','),
        QStringLiteral("  I.I_ZUVO, I.N_ZUVO, SUBSTR(S.N_ZUVO, 1, 24), I.KM, I.PKT, I.M, I.LOCATION, I.PUT, "
                       "SUBSTR(I.T_PR, 1, 25), I.C_ZUVO, I.H_I_ZUVO"),
        QStringLiteral("FROM TEMPO.IL_JULY IL, IPI0.I_ZUVO I, IPI0.S_ZUVO S"),
        QStringLiteral("WHERE I.I_ZUVO = IL.I_ZUVO AND I.H_I_ZUVO = IL.H_I_ZUVO AND S.C_ZUVO = I.C_ZUVO AND"),
        QStringLiteral("  S.DATE_ND <= :CURR_DATE AND S.DATE_KD > :CURR_DATE AND"),
        QStringLiteral("  I.DATE_ND <= :CURR_DATE AND I.DATE_KD > :CURR_DATE")};
    selection.prepare(insert);
    std::unique_ptr<Query> q = s.newQuery(QStringLiteral("QueryINSERT_DSK"));
    // Filling the selection and setting the text both come before the transaction, so a failure
    // there happens before anything is deleted.
    q->setSql(insert);
    // The old desktop goes only together with the new one's arrival.
    Transaction tx(s.database());
    ExecuteStatement(s.database(), QStringLiteral("DELETE FROM IPI0.I_DESKTOP WHERE USER_ID = :USER_ID"),
                     {{"USER_ID", context.userId}});
    // The statement is executed and never opened, so the before-open step is called explicitly.
    q->callBeforeOpen();
    q->execSql();
    tx.commit();
    rows.first();
}

void UpdateDesktopData(TableDataSession& s, const DocumentContext& context, const Variant& packet)
{
    QByteArray bytes = packet.toBytes();
    // The leading signature decides: bytes without it are loaded as they are, so an uncompressed
    // packet is accepted too.
    if (bytes.startsWith("BZIP0001"))
        bytes = bzipUnpack(bytes);
    TClientDataSet rows;
    rows.loadFromBytes(bytes);
    UpdateDesktop(s, context, rows);
}

// One pass from left to right, where each branch moves i past what it has copied. With selection
// table X and refTable T, "SELECT A FROM T WHERE B=1" becomes "SELECT A FROM X GDFI_REF, T WHERE
// GDFI_REF.I_ZUVO=T.I_ZUVO AND B=1".
QString RewriteForSelection(const QString& sql, const QString& selectionTable, const QString& refTable)
{
    // Both replacements end in a blank, which stands in for the one skipped after the keyword.
    const QString from = QStringLiteral("FROM ") + selectionTable + QStringLiteral(" GDFI_REF, ");
    const QString where = QStringLiteral("WHERE GDFI_REF.I_ZUVO=") + refTable + QStringLiteral(".I_ZUVO AND ");
    QString out;
    out.reserve(sql.size() + 256);
    int wheres = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        // Quoted texts and quoted names are copied as they are.
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            // A doubled quote inside a text ends one piece and starts the next, so it comes out
            // unchanged. Without a closing quote the rest of the statement is copied.
            while (j < n && sql.at(j) != c)
                ++j;
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        // A comment to the end of the line.
        if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? n : j;
            // The line break is left for the next pass, which copies it as an ordinary character.
            out += sql.mid(i, j - i);
            i = j;
            continue;
        }
        if (identifierChar(c)) {
            qsizetype j = i;
            // Taking the whole word first keeps DATE_FROM from matching as FROM.
            while (j < n && identifierChar(sql.at(j)))
                ++j;
            const QString word = sql.mid(i, j - i);
            // The keyword and the blank after it.
            const bool blankFollows = j < n && sql.at(j).isSpace();
            if (blankFollows && word.compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0) {
                out += from;
                i = j + 1;
            } else if (blankFollows && word.compare(QLatin1String("WHERE"), Qt::CaseInsensitive) == 0) {
                out += where;
                ++wheres;
                i = j + 1;
            } else {
                out += word;
                i = j;
            }
            continue;
        }
        out += c;
        ++i;
    }
    // Without a WHERE nothing would tie the added table to refTable, and every row would be paired
    // with every selected structure.
    if (wheres == 0)
        throw Exception(textOf(StructText::ZuvoNoWhere));
    return out;
}

Variant GetDataForZuvo(TableDataSession& s, const DocumentContext& context, const Variant& zuvo, const QString& sql,
                       const QString& refTable)
{
    const QString ref = refTable.trimmed();
    if (ref.isEmpty())
        return Variant::null();
    // The name is spliced into the SQL text, where no parameter can stand, so it must be a plain
    // identifier.
    if (!IsSqlIdentifier(ref))
        throw ESchemaNameError(textOf(StructText::ZuvoRefTableBad).arg(refTable));
    TemporarySelection selection(context);
    // Rewriting comes before filling, so a statement without WHERE is refused before any ids are
    // stored.
    const QString text = RewriteForSelection(sql, selection.idsTable(), ref);
    selection.fill(zuvo);
    return QueryExecute(s, text, Variant());
}
