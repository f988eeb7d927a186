#include "platform/net/xml_cut.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace {

// The qualified names of the elements open at the end of Prefix, outermost first.
QStringList openElements(QStringView prefix, bool* sawRoot)
{
    QStringList open;
    QXmlStreamReader reader(prefix.toString());
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            open << reader.qualifiedName().toString();
            *sawRoot = true;
        } else if (token == QXmlStreamReader::EndElement && !open.isEmpty()) {
            open.removeLast();
        }
    }
    return open;
}

// The longest cut at or before Len that is not inside markup, a reference or a pair.
qsizetype safeCut(const QString& xml, qsizetype len)
{
    qsizetype cut = len;
    if (cut > 0 && cut < xml.size() && xml.at(cut - 1).isHighSurrogate() && xml.at(cut).isLowSurrogate())
        --cut;
    const qsizetype lt = xml.lastIndexOf(QLatin1Char('<'), cut - 1);
    const qsizetype gt = xml.lastIndexOf(QLatin1Char('>'), cut - 1);
    if (lt > gt)
        return lt;  // inside a tag: end before it
    const qsizetype amp = xml.lastIndexOf(QLatin1Char('&'), cut - 1);
    const qsizetype semi = xml.lastIndexOf(QLatin1Char(';'), cut - 1);
    if (amp > gt && amp > semi)
        return amp;  // inside a reference in text: end before it
    return cut;
}

}  // namespace

QString cutXmlText(const QString& xml, qsizetype maxLen)
{
    if (xml.size() <= maxLen)
        return xml;
    qsizetype len = maxLen;
    while (len > 0) {
        const qsizetype cut = safeCut(xml, len);
        bool sawRoot = false;
        const QStringList open = openElements(QStringView(xml).left(cut), &sawRoot);
        if (!sawRoot)
            return QString();
        QString closing;
        for (auto it = open.crbegin(); it != open.crend(); ++it)
            closing += QLatin1String("</") + *it + QLatin1Char('>');
        if (cut + closing.size() <= maxLen)
            return xml.left(cut) + closing;
        // The end tags take room of their own: try again shorter by what they overflow.
        len = std::min(cut - 1, maxLen - closing.size());
    }
    return QString();
}
