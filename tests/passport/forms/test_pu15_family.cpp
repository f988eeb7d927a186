// The requests of PU-15a, PU-15b, PU-15v and PU-15g on both engines, by the rules where
// they go beyond reading a column: the pedestrian bridge's deck width (area over length,
// 0 for a span without length) and design length, the placeholder elements of empty
// lists with their literals as the service knows them, a year of reconstruction sent only
// when there is one, whole-number slopes in floating fields, cut volume texts, and two
// cards in a row that do not share their reinforcements.
#include "passport/cards/card_db.h"

#include "passport/forms/card_forms.h"
#include "platform/net/soap_message.h"
#include "support/qt_fonts_app.h"

#include <QGuiApplication>

namespace pu15_family_test {

using fixtures::addRow;
using fixtures::Values;
using fixtures::operator+;

const QByteArray kKey("PU15FAMILY001", 13);
constexpr int kFootbridge = 7710001;
constexpr int kOverpass = 7710002;
constexpr int kBareOverpass = 7710003;
constexpr int kBridgePipe = 7710004;
constexpr int kAqueduct = 7710005;

class Pu15FamilyTest : public CardDbTest {
protected:
    void SetUp() override
    {
        CardDbTest::SetUp();
        if (IsSkipped())
            return;
        for (const auto& [id, kind] : std::vector<std::pair<int, int>>{
                 {kFootbridge, 60}, {kOverpass, 85}, {kBareOverpass, 85}, {kBridgePipe, 270}, {kAqueduct, 290}})
            fixtures::addStructure(conn(), id,
                                   {{kKey,
                                     QStringLiteral("2000-01-01"),
                                     QStringLiteral("9999-12-31"),
                                     {{QStringLiteral("C_ZUVO"), kind},
                                      {QStringLiteral("N_ZUVO"), QString::number(id % 1000)},
                                      {QStringLiteral("DAT_EXP"), 1975}}}});
        row(QStringLiteral("IPI0.I_PEM"), kFootbridge, {{QStringLiteral("DLINA_P"), 30}});
        // Spans of 4 m with 7 m2 of deck, of 12 m without a deck area, and one without length.
        int n = 0;
        for (const Values& span : std::vector<Values>{{{QStringLiteral("DLINA_P"), 4}, {QStringLiteral("PSN"), 7}},
                                                      {{QStringLiteral("DLINA_P"), 12}},
                                                      {{QStringLiteral("DLINA_P"), 0}, {QStringLiteral("PSN"), 5}}})
            row(QStringLiteral("IPI0.I_PEPS"), kFootbridge, Values{{QStringLiteral("N_DET"), ++n}} + span);
        for (int id : {kOverpass, kBareOverpass})
            row(QStringLiteral("IPI0.I_ADP"), id, {{QStringLiteral("L_POL"), 41.5}, {QStringLiteral("I"), 90}});
        row(QStringLiteral("IPI0.I_MOSTTR"), kBridgePipe,
            {{QStringLiteral("UKLON"), 12}, {QStringLiteral("R"), 350}, {QStringLiteral("L_TR"), 18.25}});
        row(QStringLiteral("IPI0.I_AQUED"), kAqueduct, {{QStringLiteral("L_POL"), 60.4}});
        addRow(conn(), QStringLiteral("IPI0.S_YKR"),
               Values{{QStringLiteral("C_YKR"), 4}, {QStringLiteral("N_YKR"), QStringLiteral("Каменная наброска")}} +
                   dates());
        fixtures::addDictionaryObject(conn(), 91453, 1453, 7, QStringLiteral("кубических метров"), "2000-01-01",
                                      "9999-12-31",
                                      {{QStringLiteral("OBJECT_SNAME"), QStringLiteral("кубических метров")}});
        for (int id : {kOverpass, kAqueduct})
            row(QStringLiteral("IPI0.I_YKR"), id,
                {{QStringLiteral("N"), 1},
                 {QStringLiteral("C_YKR"), 4},
                 {QStringLiteral("W_YKR"), QStringLiteral("конус")},
                 {QStringLiteral("QUANT"), 12345.5},
                 {QStringLiteral("C_UNIT"), 7}});
    }

    static Values dates()
    {
        return {{QStringLiteral("DATE_ND"), QStringLiteral("2000-01-01")},
                {QStringLiteral("DATE_KD"), QStringLiteral("9999-12-31")}};
    }
    void row(const QString& table, int id, const Values& columns)
    {
        addRow(conn(), table,
               Values{{QStringLiteral("I_ZUVO"), id}, {QStringLiteral("H_I_ZUVO"), Variant::fromBytes(kKey)}} +
                   columns + dates());
    }

    static QStringList texts(const SoapObject& request, const char* list, const char* field)
    {
        QStringList out;
        for (const auto& item : request.items(QString::fromLatin1(list)))
            out << item->text(QString::fromLatin1(field));
        return out;
    }
    static std::vector<double> numbers(const SoapObject& request, const char* list, const char* field)
    {
        std::vector<double> out;
        for (const auto& item : request.items(QString::fromLatin1(list)))
            out.push_back(item->doubleValue(QString::fromLatin1(field)));
        return out;
    }
};

TEST_P(Pu15FamilyTest, PedestrianBridge)
{
    auto form = MakeCardForm(CardFormId::PU15a, context(), 1);
    const auto r = form->BuildQelRequest(kFootbridge, kKey);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text(u"P_3_str7"), QStringLiteral("1"));
    EXPECT_EQ(r->text(u"P_11_str60"), QStringLiteral("нет данных"));
    EXPECT_FALSE(r->isPresent(u"P_48_str250"));
    // Deck widths: 7 m2 over 4 m, no area, no length; design lengths 0.3 m shorter.
    EXPECT_EQ(numbers(*r, "Mas2", "P_27_fl3_2"), (std::vector<double>{1.75, 0, 0}));
    EXPECT_EQ(numbers(*r, "Mas2", "P_29_fl5_2"), (std::vector<double>{3.7, 11.7, -0.3}));
    // No distances, stairs or supports: one element each, the literals as the service has them.
    ASSERT_EQ(r->items(u"Mas1").size(), 1u);
    EXPECT_EQ(texts(*r, "Mas1", "P_15_str3"), QStringList{"-"});
    EXPECT_EQ(texts(*r, "Mas1", "P_16_str20"), QStringList{"отсуствует"});
    EXPECT_EQ(numbers(*r, "Mas1", "P_17_fl4_2"), std::vector<double>{0});
    EXPECT_EQ(texts(*r, "Mas3", "P_34_str50"), QStringList{"отсутсвуют / демонтированы"});
    EXPECT_EQ(texts(*r, "Mas4", "P_42_str105"), QStringList{"отсутствуют / демонтированы"});
    EXPECT_EQ(texts(*r, "Mas4", "P_54_str15"), QStringList{"-"});
}

TEST_P(Pu15FamilyTest, OverpassesInARow)
{
    auto form = MakeCardForm(CardFormId::PU15b, context(), 1);
    const auto first = form->BuildQelRequest(kOverpass, kKey);
    const auto second = form->BuildQelRequest(kBareOverpass, kKey);
    ASSERT_TRUE(first && second);
    // No year of reconstruction: the optional field stays out.
    EXPECT_FALSE(first->isPresent(u"P_12_int4"));
    EXPECT_EQ(first->intValue(u"P_14_int3"), 90);
    EXPECT_DOUBLE_EQ(first->doubleValue(u"P_13_fl5_2"), 41.5);
    EXPECT_EQ(first->text(u"P_8_str30"), QStringLiteral("-"));
    EXPECT_EQ(texts(*first, "Mas1", "P_25_str50"), QStringList{"отсутствуют / демонтированы"});
    EXPECT_EQ(texts(*first, "Mas1", "P_33_str100"), QStringList{"-"});
    EXPECT_EQ(texts(*first, "Mas1", "P_34_fl5_2"), QStringList{"-"});
    EXPECT_EQ(texts(*first, "Mas3", "P_42_str30"), QStringList{"Каменная наброска"});
    EXPECT_EQ(texts(*first, "Mas3", "P_43_str30"), QStringList{"12345.5 кубических метров"});
    EXPECT_EQ(texts(*first, "Mas4", "P_45_str500"), QStringList{"нет данных"});
    // The second overpass has no reinforcement: none of the first one's is sent.
    EXPECT_FALSE(second->isPresent(u"Mas3"));
    EXPECT_EQ(second->text(u"P_3_str7"), QStringLiteral("3"));
}

TEST_P(Pu15FamilyTest, BridgePipe)
{
    auto form = MakeCardForm(CardFormId::PU15v, context(), 1);
    const auto r = form->BuildQelRequest(kBridgePipe, kKey);
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r->doubleValue(u"P_8_fl2_1"), 12.0);
    EXPECT_DOUBLE_EQ(r->doubleValue(u"P_9_fl5_2"), 350.0);
    EXPECT_DOUBLE_EQ(r->doubleValue(u"P_15_fl5_2"), 18.25);
    EXPECT_EQ(r->text(u"P_36_str500"), QStringLiteral("-"));
    EXPECT_EQ(r->text(u"P_17_str3"), QStringLiteral("-"));
    ASSERT_EQ(r->items(u"Mas1").size(), 1u);
    const SoapObject& deck = *r->items(u"Mas1")[0];
    EXPECT_EQ(QStringList({deck.text(u"P_28_str3"), deck.text(u"P_29_str30"), deck.text(u"P_30_str30")}),
              QStringList({"-", "отсутствует", "-"}));
    EXPECT_EQ(deck.intValue(u"P_27_int4"), 0);
    EXPECT_EQ(deck.intValue(u"P_31_int4"), 0);
    EXPECT_FALSE(r->isPresent(u"Mas2"));
}

TEST_P(Pu15FamilyTest, Aqueduct)
{
    auto form = MakeCardForm(CardFormId::PU15g, context(), 1);
    const auto r = form->BuildQelRequest(kAqueduct, kKey);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->intValue(u"P_12"), 0);
    EXPECT_DOUBLE_EQ(r->doubleValue(u"P_17"), 0);
    EXPECT_DOUBLE_EQ(r->doubleValue(u"P_13"), 60.4);
    EXPECT_EQ(texts(*r, "table6", "P_20"), QStringList{"отсутствуют / демонтированы"});
    EXPECT_EQ(texts(*r, "table7", "P_31"), QStringList{"отсутствуют / демонтированы"});
    EXPECT_EQ(texts(*r, "table7", "P_34"), QStringList{"-"});
    EXPECT_EQ(texts(*r, "table8", "P_36"), QStringList{"отсутствуют / демонтированы"});
    EXPECT_FALSE(r->isPresent(u"table9"));
    // The volume and its unit cut to 20 characters.
    EXPECT_EQ(texts(*r, "table10", "P_47"), QStringList{QStringLiteral("12345.5 кубических м")});
    EXPECT_EQ(texts(*r, "table11", "P_48"), QStringList{"нет данных"});
    // The card prints as well.
    form->PrintCard(kAqueduct, kKey);
    EXPECT_GE(form->Pages().pageCount(), 2);
}

}  // namespace pu15_family_test

using pu15_family_test::Pu15FamilyTest;
ZUVO_CARD_DB_TEST_P(Pu15FamilyTest);
