#pragma once
// The system's texts (the messages, titles and captions that users and clients see) live
// in one table per subsystem and are looked up by name, as libxlsxwriter keeps its
// error_strings[]. A subsystem names its texts with an enum class that ends in Count,
// lists them in one table in the enum's order, and offers one lookup:
//
//   // subsystem/texts.h
//   enum class DocText { NoTemplate, ..., Count };
//   QString textOf(DocText name);
//
//   // subsystem/texts.cpp
//   constexpr TextEntry<DocText> kTexts[] = {{DocText::NoTemplate, "..."}, ...};
//   static_assert(textTableInOrder(kTexts));
//   QString textOf(DocText name) { return textFrom(kTexts, name); }
//
// The texts are written byte for byte as the system shows them (UTF-8, typos included).
// A text that takes values keeps its %1, %2 places; callers fill them with QString::arg.
#include <QString>
#include <cstddef>

template <typename Name> struct TextEntry {
    Name name;
    const char* text;
};

// Every name has exactly one entry, at the position of its value, so that a lookup is
// an index into the table.
template <typename Name, std::size_t N> constexpr bool textTableInOrder(const TextEntry<Name> (&table)[N])
{
    if (N != static_cast<std::size_t>(Name::Count))
        return false;
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(table[i].name) != i)
            return false;
    return true;
}

template <typename Name, std::size_t N> QString textFrom(const TextEntry<Name> (&table)[N], Name name)
{
    return QString::fromUtf8(table[static_cast<std::size_t>(name)].text);
}
