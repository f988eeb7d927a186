#pragma once
#include <QString>

// S with every occurrence of Old replaced by New, the text searched again from its
// start after each replacement (so "aaaa" with "aa" -> "a" gives "a"). When New
// contains Old that search would never end: each occurrence of the original text is
// then replaced once, from left to right. An empty Old leaves S as it is.
QString ReplaceAllText(const QString& oldText, const QString& newText, const QString& s);
