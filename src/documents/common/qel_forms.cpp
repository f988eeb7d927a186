/*
 * Holds the fixed list of form names and sorts a document name into book blank, inspection book,
 * card or test request by case-insensitive substring search. A form's position in the list is its
 * identity: the predicates test fixed positions, so inserting or moving a name means changing
 * those numbers too.
 */
#include "documents/common/qel_forms.h"

const QStringList& QelFormNames()
{
    // Built once, on first use. Eleven bridge names, eight tunnel names and eight small-structure
    // names fill 0 to 26 in that order.
    static const QStringList names = [] {
        QStringList n;
        const QString bridge = QStringLiteral("Книга большого и среднего моста КЭЛ, ");
        n << bridge + QStringLiteral("бланк 0") << bridge + QStringLiteral("бланки 1-2");
        for (const char* blank : {"3", "4", "5", "6", "18", "19", "20", "21", "22"})
            n << bridge + QStringLiteral("бланк ") + QString::fromLatin1(blank);
        n << QStringLiteral("Тоннельная книга КЭЛ, бланки 1-2");
        for (const char* blank : {"12", "14", "15", "16", "17", "21", "22"})
            n << QStringLiteral("Тоннельная книга КЭЛ, бланк ") + QString::fromLatin1(blank);
        for (const char* blank : {"7", "8", "10", "18", "19", "20", "21", "22"})
            n << QStringLiteral("Книга малого ЗУВО КЭЛ, бланк ") + QString::fromLatin1(blank);
        n << QStringLiteral("Книга записи осмотров ЗУВО КЭЛ") << QStringLiteral("Карточка КЭЛ");
        return n;
    }();
    return names;
}

namespace {

bool containsForm(const QString& docName, int index)
{
    return docName.contains(QelFormNames().at(index), Qt::CaseInsensitive);
}

}  // namespace

// The lowest position wins when a name contains several forms. The list size, one past the last
// position, means no match and must not be used as an index.
int QelFormIndex(const QString& docName)
{
    for (int i = 0; i < QelFormNames().size(); ++i)
        if (containsForm(docName, i))
            return i;
    return int(QelFormNames().size());
}

bool IsQelBookBlank(const QString& docName)
{
    for (int i = 0; i <= 26; ++i)
        if (containsForm(docName, i))
            return true;
    return false;
}

bool IsQelInspectionBook(const QString& docName)
{
    return containsForm(docName, 27);
}

bool IsQelCard(const QString& docName)
{
    return containsForm(docName, 28);
}

bool IsQelTestRequest(const QString& docName)
{
    return docName.contains(QStringLiteral("тест"), Qt::CaseInsensitive) &&
           (IsQelBookBlank(docName) || IsQelInspectionBook(docName) || IsQelCard(docName));
}
