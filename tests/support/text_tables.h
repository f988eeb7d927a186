#pragma once
// Checks shared by the tests of each subsystem's table of texts.
#include <gtest/gtest.h>

#include <QHash>
#include <QString>

// Every name has a text, and no two names share one: a text the system shows in several
// places is one entry of its table.
template <typename Name> void expectEveryTextPresentAndDistinct()
{
    QHash<QString, int> seen;
    for (int i = 0; i < static_cast<int>(Name::Count); ++i) {
        const QString text = textOf(static_cast<Name>(i));
        EXPECT_FALSE(text.trimmed().isEmpty()) << "name #" << i << " has no text";
        const auto other = seen.constFind(text);
        if (other != seen.constEnd())
            ADD_FAILURE() << "names #" << *other << " and #" << i << " share the text " << text.toStdString();
        seen.insert(text, i);
    }
}

template <typename Name> struct KnownText {
    Name name;
    const char* text;
};

// The given names give exactly these texts, byte for byte.
template <typename Name, std::size_t N> void expectKnownTexts(const KnownText<Name> (&cases)[N])
{
    for (const auto& c : cases)
        EXPECT_EQ(textOf(c.name).toUtf8().toStdString(), std::string(c.text)) << "name #" << static_cast<int>(c.name);
}
