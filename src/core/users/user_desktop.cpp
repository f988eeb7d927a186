/*
 * Serves one user's desktop rows through four query and provider pairs that the constructor builds
 * and registers with the session. setUser binds the user id to the queries, and until it gets a
 * real id data requests answer Null. A data request on either table provider goes to dataRequest,
 * which rewrites the second query with a checked ORDER BY and returns the packet compressed. The
 * pairs are found by position, so the order in which they are added matters.
 */
#include "core/users/user_desktop.h"

#include "core/data/provider.h"
#include "core/data/table_data_session.h"
#include "core/texts.h"
#include "platform/compress.h"
#include "platform/db/query.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const QStringList kColumns = {QStringLiteral("USER_ID"), QStringLiteral("I_ZUVO"),  QStringLiteral("N_ZUVO"),
                              QStringLiteral("ZUVO"),    QStringLiteral("KM"),      QStringLiteral("PK"),
                              QStringLiteral("M"),       QStringLiteral("UP"),      QStringLiteral("PUT"),
                              QStringLiteral("T_PR"),    QStringLiteral("C_ZUVO"),  QStringLiteral("D_NUM"),
                              QStringLiteral("D_DESC"),  QStringLiteral("H_I_ZUVO")};

// Ends in an open ORDER BY, so whoever uses it must append a sort expression. Its columns stand in
// the order of kColumns, whose size limits the column numbers a client may send.
const QString kSelect = QStringLiteral(
    "SELECT D.USER_ID, D.I_ZUVO, D.N_ZUVO, D.ZUVO, D.KM, D.PK, D.M, D.UP, D.PUT,  D.T_PR, D.C_ZUVO, D.D_NUM, "
    "D.D_DESC, D.H_I_ZUVO FROM IPI0.I_DESKTOP D WHERE D.USER_ID=:USER_ID ORDER BY ");

}  // namespace

QString DesktopOrderBy(const QString& sortOrder)
{
    // Group 1 is a column name, group 2 a number from 1 to 99, group 3 the direction: "d.km desc"
    // gives KM and DESC. The anchors make the whole item match, so no other text gets through.
    static const QRegularExpression item(
        QStringLiteral("^\\s*(?:(?:D\\.)?([A-Za-z_][A-Za-z0-9_]*)|([1-9][0-9]?))\\s*(ASC|DESC)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    if (sortOrder.trimmed().isEmpty())
        return QStringLiteral("D.I_ZUVO");
    QStringList out;
    // An empty item does not match either, so "KM," raises instead of being read as "KM".
    for (const QString& part : sortOrder.split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = item.match(part);
        if (!m.hasMatch())
            throw EDesktopError(textOf(CoreText::BadDesktopSortOrder).arg(sortOrder));
        QString expr;
        if (!m.captured(2).isEmpty()) {
            const int n = m.captured(2).toInt();
            // With 14 columns, 14 passes and 15 raises. A number sorts by the column as selected,
            // so 3 sorts N_ZUVO without the zero padding below.
            if (n > kColumns.size())
                throw EDesktopError(textOf(CoreText::BadDesktopSortOrder).arg(sortOrder));
            expr = m.captured(2);
        } else {
            const QString column = m.captured(1).toUpper();
            if (!kColumns.contains(column))
                throw EDesktopError(textOf(CoreText::BadDesktopSortOrder).arg(sortOrder));
            // For '12' the padded text is '000000012' and the start is 7+2-6 = 3, giving
            // '0000012'; for '9' the start is 2, giving '0000009'.
            expr = column == QLatin1String("N_ZUVO")
                       ? QStringLiteral("SUBSTR(('0000000' || D.N_ZUVO), 7+LENGTH(D.N_ZUVO)-6, 7)")
                       : QStringLiteral("D.") + column;
        }
        if (!m.captured(3).isEmpty())
            expr += QLatin1Char(' ') + m.captured(3).toUpper();
        out << expr;
    }
    return out.join(QStringLiteral(", "));
}

UserDesktop::UserDesktop(TableDataSession& session) : s_(session)
{
    // The provider gets a plain pointer to the query, which queries_ owns. Both vectors grow
    // together, so a pair shares one index.
    auto add = [this](const QString& queryName, const QString& providerName, const QString& sql, bool readOnly) {
        std::unique_ptr<Query> q = s_.newQuery(queryName);
        q->setSql(sql);
        auto p = std::make_unique<TDataSetProvider>(providerName);
        p->setDataSet(q.get());
        if (readOnly)
            p->setOptions({poReadOnly});
        queries_.push_back(std::move(q));
        providers_.push_back(std::move(p));
        return providers_.back().get();
    };
    auto request = [this](TDataSetProvider&, const Variant& input) { return dataRequest(input); };
    add(QStringLiteral("DesktopTable"), QStringLiteral("DesktopProv"),
        QStringLiteral(
            "SELECT USER_ID, I_ZUVO, N_ZUVO, ZUVO, KM, PK, M, UP, PUT, T_PR, C_ZUVO, D_NUM, D_DESC, H_I_ZUVO "
            "FROM IPI0.I_DESKTOP WHERE USER_ID = :USER_ID"),
        false)
        ->setOnDataRequest(request);
    add(QStringLiteral("DesktopTableQ"), QStringLiteral("DesktopTableQProv"), kSelect + QStringLiteral("D.I_ZUVO"),
        true)
        ->setOnDataRequest(request);
    add(QStringLiteral("DesktopZUVO"), QStringLiteral("DesktopZUVOProv"),
        QStringLiteral("SELECT DISTINCT ZUVO FROM IPI0.I_DESKTOP WHERE USER_ID = :USER_ID"), true);
    add(QStringLiteral("DesktopNAPR"), QStringLiteral("DesktopNAPRProv"),
        QStringLiteral("SELECT DISTINCT UP FROM IPI0.I_DESKTOP WHERE USER_ID = :USER_ID"), true);
    for (auto& p : providers_)
        s_.providers().addComponent(*p);
    setUser(-1);
}

// Unregisters the providers while they still exist. Afterwards providers_ is destroyed before
// queries_, being declared later, so no provider outlives its query.
UserDesktop::~UserDesktop()
{
    for (auto& p : providers_)
        s_.providers().removeComponent(p->name());
}

void UserDesktop::setUser(int userId)
{
    userId_ = userId;
    for (auto& q : queries_) {
        // Closed first, so that rows read for the previous user are not kept open under the new
        // id.
        q->close();
        if (q->findParam(QStringLiteral("USER_ID")))
            q->paramByName(QStringLiteral("USER_ID")).setValue(Variant(userId));
    }
}

Variant UserDesktop::dataRequest(const Variant& sortOrder)
{
    if (!ready())
        return Variant::null();
    // Index 1 is DesktopTableQ; requests to DesktopProv use it too, so the sort order never alters
    // that provider's own query.
    Query& q = *queries_[1];
    q.close();
    q.setSql(kSelect + DesktopOrderBy(VarToStr(sortOrder)) + QLatin1Char(' '));
    q.paramByName(QStringLiteral("USER_ID")).setValue(Variant(userId_));
    TDataSetProvider& p = *providers_[1];
    const QByteArray packet = p.data();
    q.close();
    return Variant::fromBytes(bzipPack(packet));
}
