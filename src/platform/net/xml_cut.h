#pragma once
// Cutting an XML text to a length without breaking it: a text stored or shown with a
// length limit stays a document that an XML reader opens.
#include <QString>

// Xml when it is no longer than MaxLen characters. Otherwise its longest prefix that
// ends outside markup, outside a character or entity reference and outside a surrogate
// pair, followed by the end tags of the elements still open there, the whole at most
// MaxLen characters long; an empty text when not even the root element fits. Xml is a
// well-formed document without comments or CDATA sections (as the SOAP writer makes).
QString cutXmlText(const QString& xml, qsizetype maxLen);
