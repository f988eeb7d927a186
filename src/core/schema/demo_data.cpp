/*
 * Builds a reproducible demonstration register in one transaction: dictionaries, railways with
 * their distances and tracks, then structures with versions, elements and defects. Ids are
 * composed from railway to distance to unit to track, so later steps compute the ids of earlier
 * rows instead of reading them back. Values come from seeded generators, which makes the order of
 * draws part of the result: an added or moved draw changes what follows on the same generator.
 * Core rows are flushed before the extensions, which query and update them. PrepareDatabase
 * installs the schema first and generates just into an empty database.
 */
#include "core/schema/demo_data.h"
#include "core/schema/demo_dictionaries.h"

#include "core/schema/demo_batch.h"
#include "core/schema/demo_extensions.h"
#include "core/schema/demo_lists.h"
#include "core/schema/demo_objects.h"
#include "core/schema/demo_maintenance.h"
#include "core/schema/demo_qel.h"
#include "core/schema/demo_weak.h"
#include "core/schema/demo_assessment.h"
#include "core/schema/demo_elements.h"
#include "core/schema/demo_acts.h"
#include "core/schema/demo_card_forms.h"
#include "core/schema/demo_cards.h"
#include "core/schema/demo_checks.h"
#include "core/schema/demo_defects.h"
#include "core/schema/demo_bigbridges.h"
#include "core/schema/demo_spans.h"
#include "core/schema/demo_laying.h"
#include "core/schema/demo_statforms.h"
#include "core/schema/demo_summaries.h"
#include "core/schema/demo_books.h"

#include "core/users/password_hash.h"
#include "core/schema/schema_install.h"
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/textcodec.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

using demo::BatchInsert;
using demo::Random;
using demo::treeRootOfKind;

Variant date(int y, int m, int d)
{
    return Variant::fromDate(EncodeDate(y, m, d));
}
// The end date of a row still in force. Open rows share this one value, so a query can find them
// by comparing with 9999-12-31, as the demo checks do. The static is built on first use and handed
// out by reference.
const Variant& live()
{
    static const Variant v = date(9999, 12, 31);
    return v;
}
Variant null()
{
    return Variant::null();
}

// One railway with its code, which is the root of the ids below it: its distances, units, tracks
// and structures multiply this code and add to it. The array has a fixed size of 24; a shorter
// list would still compile and leave null pointers, which QString::fromUtf8 turns into empty
// station names.
struct Railway {
    int code;
    const char* name;
    const char* shortName;
    // Stations along one of its lines, in order: its distances and operating units are
    // named after them, each distance after the stations of its own sections.
    std::array<const char*, 24> stations;
};
// The railways of the register under their own codes, each with its own stations, so
// that the headings of one railway never repeat another's.
const Railway kRailways[] = {
    {1, "Октябрьская", "ОКТ", {"Тосно",       "Ушаки",     "Любань",    "Чудово",   "Спасская Полисть", "Малая Вишера",
                               "Бурга",       "Торбино",   "Боровенка", "Угловка",  "Окуловка",         "Березайка",
                               "Бологое",     "Леонтьево", "Выползово", "Спирово",  "Вышний Волочек",   "Лихославль",
                               "Калашниково", "Тверь",     "Редкино",   "Завидово", "Решетниково",      "Клин"}},
    {10, "Калининградская", "КЛНГ", {"Калининград", "Гурьевск",  "Гвардейск",       "Знаменск",      "Черняховск",
                                     "Гусев",       "Нестеров",  "Чернышевское",    "Полесск",       "Большаково",
                                     "Советск",     "Неман",     "Славск",          "Багратионовск", "Мамоново",
                                     "Ладушкин",    "Светлый",   "Балтийск",        "Зеленоградск",  "Пионерский",
                                     "Озерск",      "Правдинск", "Железнодорожный", "Краснознаменск"}},
    {17, "Московская", "МОСК", {"Раменское", "Бронницы", "Фаустово",  "Воскресенск", "Конев Бор", "Пески",
                                "Голутвин",  "Луховицы", "Рыбное",    "Рязань",      "Шилово",    "Подольск",
                                "Чехов",     "Серпухов", "Тарусская", "Ока",         "Тула",      "Щекино",
                                "Узловая",   "Ожерелье", "Кашира",    "Ступино",     "Михнево",   "Домодедово"}},
    {24, "Горьковская", "ГОРЬК", {"Владимир", "Ковров",       "Вязники", "Гороховец", "Дзержинск", "Нижний Новгород",
                                  "Семенов",  "Урень",        "Шахунья", "Котельнич", "Киров",     "Зуевка",
                                  "Глазов",   "Балезино",     "Муром",   "Арзамас",   "Сергач",    "Канаш",
                                  "Казань",   "Зеленодольск", "Юдино",   "Агрыз",     "Ижевск",    "Можга"}},
    {28, "Северная", "СЕВ", {"Ярославль",   "Данилов", "Вологда",       "Грязовец",  "Буй",        "Галич",
                             "Шарья",       "Коноша",  "Няндома",       "Плесецкая", "Обозерская", "Исакогорка",
                             "Архангельск", "Котлас",  "Сольвычегодск", "Микунь",    "Сосногорск", "Печора",
                             "Инта",        "Воркута", "Череповец",     "Кадуй",     "Бабаево",    "Ростов"}},
    {51, "Северо-Кавказская", "С-КАВ", {"Батайск",      "Кущевская",        "Тихорецкая", "Кропоткин", "Армавир",
                                        "Невинномысск", "Минеральные Воды", "Прохладная", "Беслан",    "Гудермес",
                                        "Махачкала",    "Дербент",          "Краснодар",  "Крымская",  "Новороссийск",
                                        "Туапсе",       "Лазаревская",      "Сочи",       "Адлер",     "Лихая",
                                        "Каменская",    "Миллерово",        "Сальск",     "Зимовники"}},
    {63, "Куйбышевская", "КБШ", {"Самара",   "Кинель",   "Отрадная", "Похвистнево", "Бугуруслан", "Абдулино",
                                 "Чишмы",    "Уфа",      "Дема",     "Аша",         "Сызрань",    "Октябрьск",
                                 "Безенчук", "Чапаевск", "Тольятти", "Ульяновск",   "Инза",       "Рузаевка",
                                 "Саранск",  "Пенза",    "Кузнецк",  "Никольск",    "Ртищево",    "Кротовка"}},
    {76, "Свердловская", "СВЕРД", {"Екатеринбург", "Первоуральск", "Кузино",   "Дружинино",
                                   "Красноуфимск", "Богданович",   "Камышлов", "Талица",
                                   "Тюмень",       "Ялуторовск",   "Ишим",     "Нижний Тагил",
                                   "Кушва",        "Серов",        "Егоршино", "Алапаевск",
                                   "Ирбит",        "Тавда",        "Тобольск", "Пермь",
                                   "Кунгур",       "Шаля",         "Сысерть",  "Каменск-Уральский"}},
};

// An unknown code falls back to the first railway instead of failing, so a wrong code shows up as
// that railway's station names. The reference points into the constant table and stays valid.
const Railway& railwayOf(int dorKod)
{
    for (const Railway& r : kRailways)
        if (r.code == dorKod)
            return r;
    return kRailways[0];
}

// The index-th station of a railway's line; past the end of its list the names come
// round again with the round's number ("Тосно-2"), so that no two stations of a
// railway share a name.
QString stationOf(int dorKod, int index)
{
    const Railway& r = railwayOf(dorKod);
    const int count = int(r.stations.size());
    // Index 5 is in round 0 and gives the plain sixth name. Index 50 is in round 2 with remainder
    // 2, so it gives the third name with "-3". The index must not be negative, because its
    // remainder would turn into a huge array position.
    const int round = index / count;
    const QString name = QString::fromUtf8(r.stations[size_t(index % count)]);
    return round == 0 ? name : QStringLiteral("%1-%2").arg(name).arg(round + 1);
}

// Kinds of structures: the C_ZUVO codes by element-tree template, and how often the
// generator picks each (bridges and pipes are the bulk of a real register).
struct Kind {
    // The weight is a share of the sum over kKinds, which is 95 at present, and not a percentage:
    // kind 110 with weight 16 comes up in about 16 of 95 picks. The obstacle becomes the T_PR text
    // of the structure and also appears in its passport note.
    int code;
    int weight;
    const char* obstacle;
};
// The order of the rows matters as well as the weights, since pickKind walks them in turn. Moving
// a row gives other kinds to the same draws, and changing a weight also changes the total, so
// either one alters the generated set for a given seed.
const Kind kKinds[] = {
    {10, 14, "река"},
    {20, 8, "река"},
    {30, 4, "ручей"},
    {40, 3, "река"},
    {50, 1, "ручей"},
    {55, 1, "овраг"},
    {80, 3, "река"},
    {85, 4, "автодорога"},
    {90, 1, "цех"},
    {100, 2, "железная дорога"},
    {290, 1, "канал"},
    {60, 3, "железная дорога"},
    {110, 16, "ручей"},
    {120, 4, "ручей"},
    {130, 5, "лог"},
    {140, 2, "лог"},
    {150, 4, "ручей"},
    {160, 1, "лог"},
    {165, 2, "железная дорога"},
    {170, 2, "кювет"},
    {180, 1, "ливневый сток"},
    {182, 1, "кювет"},
    {184, 1, "канал"},
    {280, 1, "склон"},
    {190, 2, "автодорога"},
    {210, 1, "горный массив"},
    {230, 2, "откос"},
    {250, 1, "пойма"},
    {240, 1, "склон"},
    {260, 1, "селевой лог"},
    {270, 2, "ручей"},
};
// One kind of each element-tree template (101, 103, 105, 106, 107, 108, 111, 112,
// 113, 114, 115): the first structures take these, so a small set shows them all.
const int kOnePerTemplate[] = {10, 110, 60, 210, 190, 165, 270, 170, 230, 250, 240};

// A code missing from the table yields the first row. The codes in kOnePerTemplate have rows here,
// so the structures made from that list get their own obstacle.
const Kind& kindByCode(int code)
{
    for (const Kind& k : kKinds) {
        if (k.code == code)
            return k;
    }
    return kKinds[0];
}

// Makes one weighted draw. The number is reduced by each weight until it falls inside one: a draw
// of 20 is not below 14, leaves 6, and 6 is below 8, so kind 20 is chosen. The return after the
// loop is just for the compiler, because the draw is below the sum of the weights.
int pickKind(Random& rnd)
{
    static const int total = [] {
        int t = 0;
        for (const Kind& k : kKinds)
            t += k.weight;
        return t;
    }();
    int r = rnd.below(total);
    for (const Kind& k : kKinds) {
        if (r < k.weight)
            return k.code;
        r -= k.weight;
    }
    return kKinds[0].code;
}

// Material code of a structure by its kind (0 reinforced concrete, 1 metal, 2 mixed,
// 3 wood, 4 stone); null for kinds without one.
Variant materialOfKind(int code)
{
    // Labels without a statement share the return that follows them. A kind added to kKinds needs
    // a label here too, or its structures are stored with no material.
    switch (code) {
    case 10:
    case 110:
    case 130:
    case 170:
    case 180: return Variant(0);
    case 20:
    case 150:
    case 184: return Variant(1);
    case 40:
    case 140: return Variant(2);
    case 50:
    case 160: return Variant(3);
    case 30:
    case 120:
    case 230: return Variant(4);
    default: return null();
    }
}

// A distance as the id scheme needs it. The id is the railway code times 1000 plus the number, and
// the number counts from 1 within the railway. The number also fixes the kilometres: distance 3
// runs from 201 to 300.
struct Distance {
    int predId;
    int number;
    int dorKod;
};

// Sections of a distance: one operating unit (and its station) each, 20 km long.
constexpr int kSectionsPerDistance = 5;

// The station of a section of a distance (from 1; section 6 is the first of the next
// distance): the distances of a railway follow each other along its line.
QString sectionStation(const Distance& d, int section)
{
    // Section 6 of distance 1 and section 1 of distance 2 both give index 5, hence the same
    // station. This lets a unit's name and a structure's location end at the next distance's first
    // station without a special case.
    return stationOf(d.dorKod, (d.number - 1) * kSectionsPerDistance + section - 1);
}

// The id of the k-th section of other owners (IPI0.UP_OTHER) of a railway, unique over
// the railways; a structure on it carries it as its SPCSTANP_KOD.
int otherSectionId(int dorKod, int k)
{
    // Railway 17 gives 171 and 172. The ids stay unique as long as k has one digit; with k = 11
    // railway 17 would produce 181, which belongs to railway 18's range.
    return dorKod * 10 + k;
}

// The special station track (dictionary class 33) whose structures never enter a statement.
constexpr int kNoStatementTrack = 4;  // сортировочный

// The OBJECT_IDs of the track purposes of dictionary class 33 (station tracks refer to them).
struct TrackPurposes {
    int arrival = 0;  // приемо-отправочный
    int siding = 0;   // подъездной
};

// The preferences the statements' filters read: the common switches, the special
// track that never enters a statement, and the configured sections of the first railway
// (two of its units and its first section of other owners).
void insertStatementPreferences(Connection& c, const Distance& first)
{
    BatchInsert pref(c, QStringLiteral("IPI0.I_PREF_OTHER"), {"USER_ID", "PREF_ID", "ZAPUSH"});
    const std::pair<int, double> common[] = {{2000, 0}, {2001, 1}, {2002, 1}, {2003, 1}, {2216, 0}, {2217, 0}};
    for (const auto& [id, value] : common)
        pref.add({Variant(0), Variant(id), Variant(value)});
    // Here the preference id is the track code itself, so this constant must stay the code of the
    // sorting track in dictionary class 33. The next rows name the first two units by their ids,
    // 10011 and 10012 for the first railway. The section of other owners is stored negated, as
    // -11, which keeps it apart from the positive unit ids.
    pref.add({Variant(-1), Variant(kNoStatementTrack), Variant(-1.0)});
    pref.add({Variant(-1), Variant(2010), Variant(double(first.predId * 10 + 1))});
    pref.add({Variant(-1), Variant(2011), Variant(double(first.predId * 10 + 2))});
    pref.add({Variant(-1), Variant(2012), Variant(double(-otherSectionId(first.dorKod, 1)))});
    pref.flush();
}

// Fills the object dictionary and the two tables that describe defects, and returns the two
// generated ids that insertTracks needs. It must therefore run before insertTracks.
TrackPurposes insertDictionaries(Connection& c)
{
    BatchInsert dic(
        c, QStringLiteral("IC00.H_DIC_OBJECTS"),
        {"OBJECT_ID", "CLASS_ID", "OBJECT_KOD", "OBJECT_NAME", "OBJECT_SNAME", "COR_TIP", "DATE_ND", "DATE_KD"});
    // Ids are handed out in the order of the calls, from 1, whatever the class. That makes them
    // depend on position: with eight entries before the track purposes, the main track gets 9 and
    // the arrival track 10. An entry inserted earlier moves the later ids, which is why the two
    // needed elsewhere are returned and not written as constants.
    int id = 1;
    auto item = [&](int cls, int kod, const char* name, const char* sname) {
        dic.add({Variant(id), Variant(cls), Variant(kod), Variant(QString::fromUtf8(name)),
                 Variant(QString::fromUtf8(sname)), Variant("I"), date(1990, 1, 1), live()});
        return id++;
    };
    TrackPurposes purposes;
    // Kinds of elements of a structure.
    item(1413, 10, "сооружение", "соор.");
    item(1413, 20, "пролетное строение", "пр. стр.");
    item(1413, 30, "опора", "опора");
    item(1413, 40, "мостовое полотно", "м. полотно");
    item(1413, 50, "сход", "сход");
    item(1413, 60, "регуляционное сооружение", "рег. соор.");
    item(1413, 70, "подход", "подход");
    item(1413, 80, "смотровое приспособление", "смотр. присп.");
    // Purposes of tracks.
    item(33, 1, "главный", "гл.");
    purposes.arrival = item(33, 2, "приемо-отправочный", "п/о");
    purposes.siding = item(33, 3, "подъездной", "подъезд.");
    item(33, 4, "сортировочный", "сорт.");
    // Units of defect volumes.
    item(1453, 10, "т", "т");
    item(1453, 20, "куб. м", "м3");
    item(1453, 30, "кв. м", "м2");
    item(1453, 50, "пог. м", "п.м");
    item(1453, 210, "шт.", "шт.");
    // Materials.
    item(1420, 10, "сталь", "ст.");
    item(1420, 20, "бетон", "бет.");
    item(1420, 30, "железобетон", "ж/б");
    item(1420, 50, "дерево", "дер.");
    item(1420, 60, "камень", "кам.");
    dic.flush();

    BatchInsert stepr(c, QStringLiteral("IPI0.S_STEPR"),
                      {"C_STEPR", "N_STEPR", "C_RAZ", "MIN", "MAX", "KAT", "KAT_1991", "B_OTS", "D_OTS", "G_OTS",
                       "R_OTS", "C_DEF", "DATE_ND", "DATE_KD"});
    struct StepRow {
        int code;
        const char* name;
        double lo, hi;
        int kat, kat1991, b, d, g, r, def;
    };
    // The codes and ranges are repeated in assessmentOf, which draws measured values from them. A
    // range changed here must be changed there as well, or generated values may lie outside the
    // stored minimum and maximum. The last number ties a row to the defect code it describes.
    const StepRow steps[] = {
        {10, "ширина раскрытия трещины до 0,3 мм", 0, 0.3, 1, 1, 1, 2, 1, 1, 205},
        {20, "ширина раскрытия трещины 0,3 - 1 мм", 0.3, 1, 2, 2, 2, 3, 2, 2, 205},
        {30, "ширина раскрытия трещины более 1 мм", 1, 10, 3, 3, 4, 4, 3, 3, 205},
        {40, "площадь выщелачивания до 1 кв. м", 0, 1, 1, 1, 1, 1, 1, 1, 255},
        {50, "площадь выщелачивания более 1 кв. м", 1, 100, 2, 2, 2, 3, 1, 2, 255},
        {60, "потеря сечения до 10 %", 0, 10, 2, 1, 2, 2, 3, 2, 3700},
        {70, "потеря сечения более 10 %", 10, 100, 3, 2, 4, 3, 4, 4, 3700},
        {80, "площадь разрушения до 1 кв. м", 0, 1, 1, 1, 1, 2, 1, 1, 505},
        {90, "площадь разрушения более 1 кв. м", 1, 100, 2, 2, 2, 3, 2, 2, 505},
    };
    for (const StepRow& s : steps)
        stepr.add({Variant(s.code), Variant(QString::fromUtf8(s.name)), Variant(10), Variant(s.lo), Variant(s.hi),
                   Variant(s.kat), Variant(s.kat1991), Variant(s.b), Variant(s.d), Variant(s.g), Variant(s.r),
                   Variant(s.def), date(1990, 1, 1), live()});
    stepr.flush();

    BatchInsert qual(
        c, QStringLiteral("IPI0.S_QUAL"),
        {"C_QUAL", "N_QUAL", "KAT", "KAT_1991", "B_OTS", "D_OTS", "G_OTS", "R_OTS", "C_DEF", "DATE_ND", "DATE_KD"});
    struct QualRow {
        int code;
        const char* name;
        int kat, kat1991, b, d, g, r, def;
    };
    // Qualities 60, 70 and 80 belong to defect codes outside kDefectCodes, so the core stores them
    // as dictionary entries without using them for its own defects. The first five are the ones
    // assessmentOf refers to.
    const QualRow quals[] = {
        {10, "единичные трещины", 1, 1, 1, 2, 1, 1, 205},
        {20, "сетка трещин", 2, 2, 2, 3, 2, 2, 205},
        {30, "выщелачивание бетона", 1, 2, 1, 2, 1, 2, 255},
        {40, "коррозия металла", 2, 2, 2, 3, 3, 3, 3700},
        {50, "разрушение гидроизоляции", 2, 1, 1, 3, 1, 2, 505},
        {60, "искривление главных балок", 3, 3, 4, 4, 3, 3, 1130},
        {70, "трещины в стенках главных балок", 3, 3, 4, 4, 3, 3, 1055},
        {80, "подмыв фундамента опоры", 3, 3, 3, 4, 4, 4, 3305},
    };
    for (const QualRow& q : quals)
        qual.add({Variant(q.code), Variant(QString::fromUtf8(q.name)), Variant(q.kat), Variant(q.kat1991), Variant(q.b),
                  Variant(q.d), Variant(q.g), Variant(q.r), Variant(q.def), date(1990, 1, 1), live()});
    qual.flush();
    return purposes;
}

// The qualities (IPI0.S_QUAL) and measured parameters (IPI0.S_STEPR, with their
// ranges) that describe a defect of the core's kinds.
struct StepRange {
    int code;
    double lo, hi;
};
// Neither list may be empty, because the caller takes a drawn number modulo the size of each.
struct DefectAssessment {
    std::vector<int> qualities;
    std::vector<StepRange> steps;
};
// Returns what can be recorded about a defect, so that a crack gets a crack width and not, say, a
// loss of section. Code 205 has no case of its own and takes the default, as would an unknown
// code. A code added to kDefectCodes needs a case here unless it is a crack too.
const DefectAssessment& assessmentOf(int defectCode)
{
    static const DefectAssessment cracks{{10, 20}, {{10, 0, 0.3}, {20, 0.3, 1}, {30, 1, 10}}};
    static const DefectAssessment leaching{{30}, {{40, 0, 1}, {50, 1, 100}}};
    static const DefectAssessment waterproofing{{50}, {{80, 0, 1}, {90, 1, 100}}};
    static const DefectAssessment corrosion{{40}, {{60, 0, 10}, {70, 10, 100}}};
    switch (defectCode) {
    case 255: return leaching;
    case 505: return waterproofing;
    case 3700: return corrosion;
    default: return cracks;
    }
}

// Element codes of the defect catalogue: the first level of a bridge's tree (101)
// times 10^12 plus the element's own code times 10^10.
constexpr qint64 kElementCodeUnit = 10000000000ll;
// For root 101 and element 1 this gives 101000000000000 + 10000000000 = 101010000000000. The root
// is 64 bits wide, as the product would not fit an int. Callers store the code through a double,
// which holds it exactly because it is far below 2^53.
qint64 elementCode(qint64 root, int element)
{
    return root * 100 * kElementCodeUnit + qint64(element) * kElementCodeUnit;
}

// Painting works of the works catalogue (the metal statements look for these codes).
constexpr int kPaintingWork = 1151;
// The element of the catalogue (IPI0.S_ELEM) a painting work on a bridge's steel span
// is recorded on.
constexpr qint64 kSteelSpanElement = 101030300000000ll;

// The catalogues of defects, elements and works, with the links between them.
void insertCatalogues(Connection& c)
{
    BatchInsert sDef(c, QStringLiteral("IPI0.S_DEF"), {"C_DEF", "N_DEF", "DATE_ND", "DATE_KD"});
    const std::pair<int, const char*> defects[] = {
        {205, "трещины в бетоне"},
        {255, "выщелачивание бетона"},
        {505, "разрушение гидроизоляции"},
        {3700, "коррозия металла"},
    };
    for (const auto& [code, name] : defects)
        sDef.add({Variant(code), Variant(QString::fromUtf8(name)), date(1990, 1, 1), live()});
    sDef.flush();

    // The element dictionary comes with the schema; the defects link to the first
    // elements of a bridge's tree.
    BatchInsert elDef(c, QStringLiteral("IPI0.ELDEF"), {"N", "C_ELEM", "C_DEF", "DATE_ND", "DATE_KD"});
    int link = 1;
    for (int e = 1; e <= 4; ++e) {
        const Variant code(double(elementCode(101, e)));
        for (const auto& [def, name] : defects) {
            Q_UNUSED(name);
            // Element 1 gets corrosion, elements 2 to 4 get leaching and waterproofing, and cracks
            // go to all four. For e = 1 both comparisons are true with 3700 and the link is made,
            // while 255 gives false against true and is skipped. That makes two links for the
            // first element and three for each of the others, numbered 1 to 11.
            if ((def == 3700) == (e == 1) || def == 205)
                elDef.add({Variant(link++), code, Variant(def), date(1990, 1, 1), live()});
        }
    }
    elDef.flush();

    BatchInsert works(
        c, QStringLiteral("IPI0.S_RWORK"),
        {"C_RWORK", "N_RWORK", "TRUD", "RAZR", "O_ZPL", "STOIM", "PRIM", "N_GL", "C_RAZ", "PRZ", "DATE_ND", "DATE_KD"});
    struct Work {
        int code;
        const char* name;
        double labour, grade, wages, cost;
        int unit;
    };
    // The painting codes are built from the constant because ElementRows records its works under
    // it; a different number here would leave those records without a catalogue entry.
    const Work catalogue[] = {
        {kPaintingWork, "окраска металлических пролетных строений", 12.5, 3, 410.2, 1520.75, 10},
        {kPaintingWork + 1, "окраска металлических опор", 8.25, 3, 280.0, 990.5, 10},
        {2193, "частичная окраска элементов пролетного строения", 4.4, 2.5, 120.35, 450.0, 10},
        {310, "инъектирование трещин", 2.75, 4, 95.0, 312.4, 50},
        {320, "восстановление гидроизоляции", 6, 3, 150.6, 880.0, 40},
    };
    for (const Work& w : catalogue)
        works.add({Variant(w.code), Variant(QString::fromUtf8(w.name)), Variant(w.labour), Variant(w.grade),
                   Variant(w.wages), Variant(w.cost), null(), Variant(QStringLiteral("Глава 1")), Variant(w.unit),
                   Variant(0), date(1990, 1, 1), live()});
    works.flush();

    // Ties defects to works that repair them. The last link carries USER_ID 1, the id
    // GenerateDemoData gives the administrator, and the others carry 0. Leaching, code 255, has no
    // link.
    BatchInsert workDef(c, QStringLiteral("IPI0.WORKDEF"), {"C_DEF", "C_RWORK", "USER_ID"});
    workDef.add({Variant(3700), Variant(kPaintingWork), Variant(0)});
    workDef.add({Variant(3700), Variant(2193), Variant(0)});
    workDef.add({Variant(205), Variant(310), Variant(0)});
    workDef.add({Variant(505), Variant(320), Variant(1)});
    workDef.flush();
}

// The track dictionaries of a railway's distances: per section of a distance an
// operating unit and its station, the unit's main tracks (one and two) and the
// station's tracks; a workshop per distance; sidings of other owners; and a main track
// of the neighbouring distance that a distance also serves.
void insertTracks(Connection& c, const std::vector<std::vector<Distance>>& railways, const TrackPurposes& purposes)
{
    BatchInsert stan(c, QStringLiteral("IC00.H_STAN"),
                     {"STAN_ID", "NAME", "VNAME", "SNAME", "DOR_KOD", "OKATO_ID", "COR_TIP", "DATE_ND", "DATE_KD"});
    BatchInsert pereg(c, QStringLiteral("IC00.H_PEREG_MS"),
                      {"PEREG_MS_ID", "UP_ID", "STAN1_ID", "STAN2_ID", "COR_TIP", "DATE_ND", "DATE_KD"});
    BatchInsert stankm(c, QStringLiteral("IC00.H_STANKM"),
                       {"STAN_ID", "PUTGL_ID", "KM", "KMN", "KMK", "COR_TIP", "DATE_ND", "DATE_KD"});
    BatchInsert hUp(c, QStringLiteral("IC00.H_UP"), {"UP_ID", "NAME", "DOR_KOD", "COR_TIP", "DATE_ND", "DATE_KD"});
    BatchInsert putst(c, QStringLiteral("IC00.PUTST"), {"PUTST_ID", "STAN_ID", "PUTST_NOMSTP"});
    BatchInsert putgl(c, QStringLiteral("IC01.PH_PUTGL"),
                      {"PUTGL_ID", "UP_ID", "NOM", "COR_TIP", "DATE_ND", "DATE_KD"});
    BatchInsert hsPred(c, QStringLiteral("ICP0.HS_PRED"), {"STAN_ID", "PRED_ID", "DOR_KOD", "DATE_ND", "DATE_KD"});
    BatchInsert hgPred(c, QStringLiteral("ICP0.HG_PRED"),
                       {"PRED_ID", "UP_ID", "PUTGL_ID", "DOR_KOD", "KMN", "KMK", "DATE_ND", "DATE_KD"});
    BatchInsert podr(
        c, QStringLiteral("ICP0.H_PODR"),
        {"PODR_ID", "NAME", "SNAME2", "DOR_KOD", "PRED_ID", "ID_VD", "ID_TYPE", "BOOL_DEL", "DATE_ND", "DATE_KD"});
    BatchInsert hPutst(c, QStringLiteral("ICP0.H_PUTST"),
                       {"PUTST_ID", "STAN_ID", "NOM", "N", "K", "ID_TRA", "BOOL_DEL", "DATE_ND", "DATE_KD"});
    BatchInsert upPred(c, QStringLiteral("ICP0.H_UP_PRED"),
                       {"UP_ID", "PRED_ID", "NAME", "DOR_KOD", "BOOL_POD", "BOOL_DEL", "DATE_ND", "DATE_KD"});
    BatchInsert upOther(c, QStringLiteral("IPI0.UP_OTHER"), {"DOR_KOD", "UP_ID", "PRED_ID", "NAME"});
    BatchInsert predUpm(
        c, QStringLiteral("IPI0.PRED_UPM"),
        {"PRED_ID", "MAP_PRED_ID", "MAP_UP_ID", "MAP_PUTGL_ID", "KMN", "MN", "KMK", "MK", "DATE_ND", "DATE_KD"});
    const QString arrival = QStringLiteral("приемо-отправочный");
    for (const std::vector<Distance>& ds : railways) {
        for (size_t di = 0; di < ds.size(); ++di) {
            const Distance& d = ds[di];
            for (int section = 1; section <= kSectionsPerDistance; ++section) {
                // The unit and its station share this number, each in its own tables. For distance
                // 17003, section 2, it is 170032, and its tracks are 1700321 and 1700322.
                // GenerateDemoData repeats the same arithmetic to place structures, so the two
                // must change together. One decimal digit is reserved for the section and one for
                // the track, which limits both to 9.
                const int id = d.predId * 10 + section;  // the unit's and its station's id
                const QString name = sectionStation(d, section);
                const QString unitName = name + QStringLiteral(" - ") + sectionStation(d, section + 1);
                // The territory code of every fourth station is not known.
                stan.add({Variant(id), Variant(name), Variant(name.toUpper()), Variant(name.left(8)), Variant(d.dorKod),
                          id % 4 == 3 ? null() : Variant(45000000 + id), Variant("I"), date(1990, 1, 1), live()});
                // The unit's track section runs on both main tracks from its station, a
                // kilometre before the section's first, to the next section's station, a
                // kilometre after its last. The last section of a railway ends at no
                // station and has no track section.
                const int next = section < kSectionsPerDistance ? id + 1
                                 : di + 1 < ds.size()           ? ds[di + 1].predId * 10 + 1
                                                                : 0;
                // For distance 2, section 3 this is 140, while the section covers 141 to 160. On
                // its tracks the starting station lies at 140, with bounds 139 and 141, and the
                // next station at 161, with bounds 160 and 162. For the last section of a railway
                // next is 0 and these rows are left out.
                const int sectionKm = (d.number - 1) * 100 + (section - 1) * 20;
                if (next != 0) {
                    pereg.add(
                        {Variant(id), Variant(id), Variant(id), Variant(next), Variant("I"), date(1990, 1, 1), live()});
                    for (int t = 1; t <= 2; ++t) {
                        stankm.add({Variant(id), Variant(id * 10 + t), Variant(sectionKm), Variant(sectionKm - 1),
                                    Variant(sectionKm + 1), Variant("I"), date(1990, 1, 1), live()});
                        stankm.add({Variant(next), Variant(id * 10 + t), Variant(sectionKm + 21),
                                    Variant(sectionKm + 20), Variant(sectionKm + 22), Variant("I"), date(1990, 1, 1),
                                    live()});
                    }
                }
                hsPred.add({Variant(id), Variant(d.predId), Variant(d.dorKod), date(1990, 1, 1), live()});
                hUp.add({Variant(id), Variant(unitName), Variant(d.dorKod), Variant("I"), date(1990, 1, 1), live()});
                // The last unit of every second distance runs along an access track.
                const bool accessTrack = d.number % 2 == 0 && section == kSectionsPerDistance;
                upPred.add({Variant(id), Variant(d.predId), Variant(unitName), Variant(d.dorKod),
                            Variant(accessTrack ? 1 : 0), Variant(0), date(1990, 1, 1), live()});
                // The first of the section's twenty kilometres, with kmFrom + 19 as the last: 141
                // and 160 in distance 2, section 3. The ranges of neighbouring sections touch
                // without overlapping, so a kilometre falls into one unit. GenerateDemoData
                // inverts this formula to find the section of a structure.
                const int kmFrom = (d.number - 1) * 100 + (section - 1) * 20 + 1;
                for (int t = 1; t <= 2; ++t) {
                    putgl.add({Variant(id * 10 + t), Variant(id), Variant(QString::number(t)), Variant("I"),
                               date(1990, 1, 1), live()});
                    hgPred.add({Variant(d.predId), Variant(id), Variant(id * 10 + t), Variant(d.dorKod),
                                Variant(kmFrom), Variant(kmFrom + 19), date(1990, 1, 1), live()});
                    // Station tracks reuse the number of the main track with the same t, but they
                    // live in other tables under PUTST_ID. They are shown as tracks 3 and 4,
                    // following main tracks 1 and 2; track 3 has the arrival purpose and track 4
                    // the siding purpose.
                    const int trackId = id * 10 + t;
                    const int purpose = t == 1 ? purposes.arrival : purposes.siding;
                    hPutst.add({Variant(trackId), Variant(id), Variant(QString::number(t + 2)),
                                Variant(QString::number(t)), Variant(QString::number(t + 2)), Variant(purpose),
                                Variant(0), date(1990, 1, 1), live()});
                    putst.add({Variant(trackId), Variant(id),
                               Variant(QStringLiteral("%1 (%2)").arg(t + 2).arg(
                                   t == 1 ? arrival : QStringLiteral("подъездной")))});
                }
            }
            podr.add({Variant(d.predId * 100 + 1), Variant(QStringLiteral("Мостовая мастерская ПЧ-%1").arg(d.number)),
                      Variant(QStringLiteral("ММ ПЧ-%1").arg(d.number)), Variant(d.dorKod), Variant(d.predId),
                      Variant(503770), Variant(502270), Variant(0), date(1990, 1, 1), live()});
        }
        // Two sidings of other owners and the first unit's main track served by the second distance.
        const Distance& first = ds.front();
        // For railway 17 the ids are 171 and 172. The first is the one that structures on a siding
        // and the statement preferences refer to, through the same function.
        for (int k = 1; k <= 2; ++k)
            upOther.add(
                {Variant(first.dorKod), Variant(otherSectionId(first.dorKod, k)), Variant(first.predId),
                 Variant(QStringLiteral("Подъездной путь завода № %1 (ст. %2)").arg(k).arg(sectionStation(first, k)))});
        if (ds.size() > 1) {
            // This is the last unit of the first distance, the one that borders on the second. For
            // railway 17 it is 170015 with main track 1700151, and the kilometres mapped are 81 to
            // 100, the whole fifth section. The mapping needs a second distance to serve it, hence
            // the size test.
            const int unit = first.predId * 10 + kSectionsPerDistance;
            predUpm.add({Variant(ds[1].predId), Variant(first.predId), Variant(unit), Variant(unit * 10 + 1),
                         Variant((first.number - 1) * 100 + 81), Variant(0), Variant((first.number - 1) * 100 + 100),
                         Variant(0), date(1990, 1, 1), live()});
        }
    }
    for (BatchInsert* b :
         {&stan, &pereg, &stankm, &hUp, &putst, &putgl, &hsPred, &hgPred, &podr, &hPutst, &upPred, &upOther, &predUpm})
        b->flush();
}

// The element rows of a structure version (its spans, supports, deck, steel and its
// painting), by kind: railway bridges (tree 101), road bridges over the railway (85)
// and pedestrian bridges (165). Drawn from their own generator, so that the rest of
// the data set stays as it was.
struct ElementRows {
    explicit ElementRows(Connection& c, BatchInsert* zuvo, uint64_t seed)
        : rnd(seed ^ 0xE1E3E47D5EEDull),
          details(c, QStringLiteral("IPI0.I_DETAILS"),
                  {"I_ZUVO", "H_I_ZUVO", "C_DET", "N_DET", "DET", "DATE_ND", "DATE_KD"}, zuvo),
          ps(c, QStringLiteral("IPI0.I_PS"),
             {"I_ZUVO", "H_I_ZUVO", "N_DET", "KOD_PS", "C_MT_PS", "C_SISTPS", "C_NESK", "C_R_NAGR", "C_R_RN",
              "C_TIP_MP", "C_U_EZD", "DATA_IZG", "DATA_UST", "DLINA_P", "DLINA_R", "DLINA_C", "DATE_ND", "DATE_KD"},
             zuvo),
          op(c, QStringLiteral("IPI0.I_OP"),
             {"I_ZUVO", "H_I_ZUVO", "N_DET", "GODP", "C_KONST", "C_TIP_OP", "H", "H_F", "DATE_ND", "DATE_KD"}, zuvo),
          peop(c, QStringLiteral("IPI0.I_PEOP"),
               {"I_ZUVO", "H_I_ZUVO", "N_DET", "GODP", "C_KONST", "C_TIP_OP", "C_MAT_O", "C_MAT_T", "A1", "A2", "B1",
                "B2", "H_F", "DATE_ND", "DATE_KD"},
               zuvo),
          adps(c, QStringLiteral("IPI0.I_ADPS"),
               {"I_ZUVO", "H_I_ZUVO", "N_DET", "C_MT_PS", "DLINA_P", "DATE_ND", "DATE_KD"}, zuvo),
          mpmb(c, QStringLiteral("IPI0.I_MP_MB"),
               {"I_ZUVO", "H_I_ZUVO", "C_DET", "N_DET", "ID_PUT", "C_TIP_YP", "K_YP", "DATE_ND", "DATE_KD"}, zuvo),
          vmat(c, QStringLiteral("IPI0.I_V_MAT"),
               {"I_ZUVO", "H_I_ZUVO", "N", "C_DET", "N_DET", "C_MAT", "QUANT", "DATE_ND", "DATE_KD"}, zuvo),
          rvwork(c, QStringLiteral("IPI0.I_RVWORK"),
                 {"I_ZUVO", "H_I_ZUVO", "I_RVWORK", "C_RWORK", "C_ELEM", "N_EL", "D_VP", "VAL", "PRIM", "DATE_ND",
                  "DATE_KD"},
                 zuvo)
    {
    }

    // Writes the elements of one structure version; GenerateDemoData calls it for the live
    // version, so past versions have none from here. Kind 85 is tested before the tree root, which
    // keeps it out of the railway bridge branch whatever its root is. A kind that matches no
    // branch gets no rows and makes no draws.
    void add(int id, const Variant& key, int kind, int built, int mainTrack, const Variant& nd, const Variant& kd)
    {
        int volume = 0;
        auto detail = [&](int cDet, int nDet, const QString& name) {
            details.add({Variant(id), key, Variant(cDet), Variant(nDet), Variant(name), nd, kd});
        };
        if (kind == 85) {
            for (int n = 1; n <= 2; ++n) {
                detail(20, n, QStringLiteral("пролет %1").arg(n));
                adps.add({Variant(id), key, Variant(n), Variant(30), Variant(rnd.between(120, 330) / 10.0), nd, kd});
            }
        } else if (treeRootOfKind(kind) == 101) {
            const int spans = rnd.between(1, 3);
            for (int n = 1; n <= spans; ++n) {
                // Kind 20 is steel without a draw, because the right side is not evaluated then.
                // The number of draws thus depends on the kind, and changing this test would shift
                // the values of later structures.
                const bool steel = kind == 20 || rnd.chance(15);
                const double length = rnd.between(60, 660) / 10.0;
                // Odd spans have deck type 10 and even ones 40. Only type 10 gets a row in I_MP_MB
                // below, tied to the main track, so the two tables agree about which spans have
                // that deck.
                const int deck = n % 2 ? 10 : 40;
                detail(20, n, QStringLiteral("пролет %1").arg(n));
                // The span is made in the year the bridge was built and set the year after. The
                // two shorter lengths are taken off the full one; with the shortest span of 6.0
                // they are 5.4 and 4.8, so they stay positive.
                ps.add({Variant(id), key, Variant(n), Variant(DemoSpanType(steel, length)), Variant(steel ? 10 : 30),
                        Variant(1), Variant(1), Variant(1), Variant(1), Variant(deck), Variant(1), Variant(built),
                        Variant(built + 1), Variant(length), Variant(length - 0.6), Variant(length - 1.2), nd, kd});
                if (deck == 10)
                    mpmb.add({Variant(id), key, Variant(20), Variant(n), Variant(mainTrack), Variant(1), Variant(2), nd,
                              kd});
                const double quant = rnd.between(200, 9000) / 100.0;
                vmat.add({Variant(id), key, Variant(++volume), Variant(20), Variant(n), Variant(steel ? 10 : 30),
                          Variant(quant), nd, kd});
                if (steel && rnd.chance(60)) {
                    // Day 15 exists in every month, so no drawn year and month can make an invalid
                    // date.
                    const TDateTime done = EncodeDate(rnd.between(2000, 2022), rnd.between(1, 12), 15);
                    // The painted amount is 30 to 100 percent of the span's own quantity, so it
                    // does not exceed it apart from rounding. A quantity of 45.5 at 40 percent
                    // gives 1820 hundredths, stored as 18.2.
                    rvwork.add({Variant(id), key, Variant(++works), Variant(kPaintingWork),
                                Variant(double(kSteelSpanElement)), Variant(n), Variant::fromDate(done),
                                Variant(std::round(quant * rnd.between(30, 100)) / 100.0), null(), nd, kd});
                }
            }
            // A bridge has one support more than it has spans, and they are numbered from 0: with
            // two spans these are 0, 1 and 2. Passing the span count as the last number makes
            // supports 0 and 2 the end types and 1 an intermediate one.
            for (int n = 0; n <= spans; ++n) {
                detail(30, n, QStringLiteral("опора %1").arg(n));
                op.add({Variant(id), key, Variant(n), Variant(built), Variant(1), Variant(DemoPierType(n, spans)),
                        Variant(rnd.between(20, 150) / 10.0), Variant(rnd.between(10, 40) / 10.0), nd, kd});
            }
        } else if (kind == 165) {
            for (int n = 0; n <= 2; ++n) {
                detail(30, n, QStringLiteral("опора %1").arg(n));
                peop.add({Variant(id), key, Variant(n), Variant(built), Variant(1), Variant(DemoPierType(n, 2)),
                          Variant(30), Variant(10), Variant(1.2), Variant(1.2), Variant(0.8), Variant(0.8),
                          Variant(rnd.between(30, 90) / 10.0), nd, kd});
            }
        }
    }

    void flush()
    {
        for (BatchInsert* b : {&details, &ps, &op, &peop, &adps, &mpmb, &vmat, &rvwork})
            b->flush();
    }

    Random rnd;
    // Not reset between calls, so the numbers of painting records run on through the whole data
    // set. The volume counter in add starts again for each structure version instead.
    int works = 0;
    BatchInsert details, ps, op, peop, adps, mpmb, vmat, rvwork;
};

}  // namespace

// Gives 20 for the first support, 30 for the last and 10 for those between. The first test wins
// when both hold, so a lone support numbered 0 has type 20.
int DemoPierType(int n, int last)
{
    return n == 0 ? 20 : n == last ? 30 : 10;
}

QString DemoStationName(int dorKod, int index)
{
    return stationOf(dorKod, index);
}

// Builds a 13-byte key: the id in four bytes with the highest first, the version in one, and eight
// generated bytes. Id 1700005 with version 0 starts with 00 19 F0 A5 00. The first five bytes
// already tell apart versions below 256, and the same arguments give the same key, so it can be
// computed again instead of being read.
QByteArray DemoVersionKey(uint64_t seed, int id, int version)
{
    QByteArray key(13, '\0');
    const uint32_t u = uint32_t(id);
    key[0] = char(u >> 24);
    key[1] = char(u >> 16);
    key[2] = char(u >> 8);
    key[3] = char(u);
    key[4] = char(version);
    // The id is shifted by 8 bits so that the version has the lowest byte to itself. Without the
    // shift, different pairs of id and version could meet in the same generator seed, as id 4 with
    // version 1 and id 5 with version 0 would.
    Random r(seed ^ (uint64_t(u) << 8) ^ uint64_t(version) ^ 0x5A17C0DEull);
    uint64_t tail = r.next();
    for (int i = 0; i < 8; ++i)
        key[5 + i] = char(tail >> (8 * i));
    return key;
}

// The parts of the data set that features add, in the order they run (see
// demo_extensions.h). Each may read the rows of the core and of the ones before it.
const std::vector<DemoDataExtension> kDemoExtensions = {
    AddDemoListRows,       AddDemoAssessmentRows, AddDemoElementRows, AddDemoBigBridgeRows,
    AddDemoSpanReasonRows, AddDemoDefectRows,     AddDemoWeakRows,    AddDemoTrackPositionRows,
    AddDemoCheckRows,      AddDemoActRows,        AddDemoSummaryRows, AddDemoLayingRows,
    AddDemoCardRows,       AddDemoCardFormRows,   AddDemoQelRows,     AddDemoSummaryLateRows,
    AddDemoObjectRows,     AddDemoStatformRows,   AddDemoBookRows,
};

// Writes the whole set or throws. The checks come before the lock and the transaction, so bad
// options leave the database untouched. The tables must be free of earlier demo rows, because ids
// are computed and inserted without looking for existing ones; PrepareDatabase makes that check.
DemoDataSummary GenerateDemoData(Connection& c, const DemoDataOptions& o)
{
    if (o.structures < 1 || o.structures > 100000)
        throw Exception(QStringLiteral("Число сооружений демонстрационных данных должно быть от 1 до 100000"));
    if (o.railways < 1 || o.railways > int(sizeof(kRailways) / sizeof(kRailways[0])))
        throw Exception(QStringLiteral("Число дорог демонстрационных данных должно быть от 1 до 8"));
    if (o.adminPassword.isEmpty())
        throw Exception(QStringLiteral("Не задан пароль администратора для демонстрационных данных"));

    DemoDataSummary sum;
    Random rnd(o.seed);
    // The lock is held until the function returns, over the extensions too. Locals are destroyed
    // in reverse order, so the transaction declared after it ends while the lock is still held.
    std::lock_guard lock(c.lock());
    Transaction tx(c);

    // Railways, enterprises and their subordination.
    BatchInsert dor(c, QStringLiteral("IC00.DOR"), {"DOR_KOD", "NAME", "SNAME"});
    const QStringList predColumns = {"PRED_ID", "NAME",  "SNAME", "SNAME2",  "NOM",     "DOR_KOD",
                                     "OTR_KOD", "GR_ID", "VD_ID", "COR_TIP", "DATE_ND", "DATE_KD"};
    BatchInsert hPred(c, QStringLiteral("IC00.H_PRED"), predColumns);
    BatchInsert phPred(c, QStringLiteral("IC01.PH_PRED"), predColumns);
    BatchInsert vert(c, QStringLiteral("IC00.H_VERTSV_MPS"),
                     {"PRED_V_ID", "PRED_N_ID", "COR_TIP", "DATE_ND", "DATE_KD"});
    // Puts the same row into both enterprise tables, which keeps them identical. The first add
    // copies the row and the second may take it over, so their order matters.
    auto pred = [&](std::vector<Variant> row) {
        hPred.add(row);
        phPred.add(std::move(row));
    };

    // The division rounds up so that the railways together have room for the requested number:
    // 1000 structures on 3 railways give 334 each. The distances then follow from the size: 334 /
    // 150 is 2, and the clamp keeps the count from 2 to 20, so there is at least a second distance
    // for insertTracks to map.
    const int perRailway = (o.structures + o.railways - 1) / o.railways;
    const int distancesPerRailway = std::clamp(perRailway / 150, 2, 20);
    std::vector<std::vector<Distance>> distances(size_t(o.railways));
    for (int r = 0; r < o.railways; ++r) {
        const Railway& rw = kRailways[r];
        dor.add({Variant(rw.code), Variant(QString::fromUtf8(rw.name)), Variant(QString::fromUtf8(rw.shortName))});
        // The railway's own enterprise takes the round number and its distances the numbers after
        // it: 17000, then 17001 and on. With at most 20 distances they stay well inside the
        // thousand.
        const int unitId = rw.code * 1000;
        pred({Variant(unitId), Variant(QStringLiteral("%1 железная дорога").arg(QString::fromUtf8(rw.name))),
              Variant(QString::fromUtf8(rw.shortName)), Variant(QString()), Variant(0), Variant(rw.code), Variant(1),
              Variant(12), Variant(12), Variant("I"), date(1990, 1, 1), live()});
        for (int k = 1; k <= distancesPerRailway; ++k) {
            const int id = unitId + k;
            // The distance is named after the first station of its own first section: distance 2
            // takes index 5. The sum agrees with sectionStation for section 1.
            const QString st = stationOf(rw.code, (k - 1) * kSectionsPerDistance);
            const Variant vd = Variant(k % 2 ? 802 : 804);
            // A past version under the old name, then the current one.
            pred({Variant(id), Variant(QStringLiteral("ПЧ-%1 %2 (до реорганизации)").arg(k).arg(st)),
                  Variant(QStringLiteral("ПЧ-%1").arg(k)), Variant(st), Variant(k), Variant(rw.code), Variant(1),
                  Variant(25), vd, Variant("I"), date(1990, 1, 1), date(2010, 1, 1)});
            pred({Variant(id), Variant(QStringLiteral("ПЧ-%1 %2").arg(k).arg(st)),
                  Variant(QStringLiteral("ПЧ-%1").arg(k)), Variant(st), Variant(k), Variant(rw.code), Variant(1),
                  Variant(25), vd, Variant("I"), date(2010, 1, 1), live()});
            vert.add({Variant(rw.code), Variant(id), Variant("I"), date(1990, 1, 1), live()});
            distances[size_t(r)].push_back({id, k, rw.code});
        }
    }
    dor.flush();
    hPred.flush();
    phPred.flush();
    vert.flush();
    sum.railways = o.railways;
    sum.enterprises = hPred.total();

    // The order matters here: insertTracks needs the ids returned by the dictionary step, as well
    // as the distances collected above.
    const TrackPurposes purposes = insertDictionaries(c);
    insertCatalogues(c);
    insertTracks(c, distances, purposes);
    insertStatementPreferences(c, distances.front().front());

    // The span catalogues the bridges' spans name.
    InsertDemoSpanCatalogues(c);

    // The administrator of the local mode.
    c.execute(QStringLiteral("INSERT INTO IPI0.I_USERS (USER_ID, \"PASSWORD\", \"LOGIN\", LEVEL_ID, STATUS_ID, KEM_3, "
                             "KEM_4, L_NAME, F_NAME, S_NAME, EMAIL, ERRORS_COUNT, BLOCKED, REG_DATE) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {Variant(1), Variant(MakePasswordHash(o.adminPassword)), Variant(o.adminLogin), Variant(10), Variant(30),
               Variant(1), Variant(0), Variant(QStringLiteral("Администратор")), Variant(QString()), Variant(QString()),
               null(), Variant(0), Variant(0), Variant::fromDate(EncodeDateTime(2024, 1, 1, 9, 0, 0, 0))});

    // Structures.
    BatchInsert zuvo(c, QStringLiteral("IPI0.I_ZUVO"),
                     {"I_ZUVO",   "H_I_ZUVO", "N_ZUVO", "C_ZUVO",     "DOR_KOD",      "PRED_ID", "OLD_PK",
                      "N_DIST",   "UP_ID",    "C_KP",   "SPC_PUT_ID", "LOCATION",     "KM",      "PKT",
                      "M",        "PUT",      "T_PR",   "DAT_EXP",    "GODR",         "GOD_END", "C_MAT_ZUVO",
                      "TEMPORAL", "OWNER",    "G_OTS",  "DOP_INF",    "SPCSTANP_KOD", "DATE_ND", "DATE_KD"});
    BatchInsert put(c, QStringLiteral("IPI0.I_PUT_ZUVO"),
                    {"I_ZUVO", "H_I_ZUVO", "N", "C_DET", "N_DET", "PUTGL_ID", "UP_ID", "KM", "PKT", "M", "NOM",
                     "DATE_ND", "DATE_KD"},
                    &zuvo);
    BatchInsert mosttr(c, QStringLiteral("IPI0.I_MOSTTR"),
                       {"I_ZUVO", "H_I_ZUVO", "YEARTR", "KOL_OTV", "OTV", "H_NAS", "SX", "L_TR", "DATE_ND", "DATE_KD"},
                       &zuvo);
    BatchInsert mvod(c, QStringLiteral("IPI0.I_MVOD"),
                     {"I_ZUVO", "H_I_ZUVO", "UBB", "UMB", "DELT", "G_R", "V", "NAL", "DATE_ND", "DATE_KD"}, &zuvo);
    BatchInsert def(c, QStringLiteral("IPI0.I_DEF"),
                    {"I_ZUVO", "H_I_ZUVO", "I_DEF", "KAT", "KAT_1991", "N_EL", "N_PUT", "MESTO", "D_OBNAR", "D_VYP",
                     "D_REM", "PRZ", "B_OTS", "D_OTS", "G_OTS", "R_OTS", "C_ELEM", "C_DEF"},
                    &zuvo);
    BatchInsert files(c, QStringLiteral("IPI0.I_FILE"),
                      {"I_ZUVO", "H_I_ZUVO", "N", "C_PART", "N_DOC_PART", "N_FOLD", "FOLDER", "N_DOC_FOLD", "DOC_DESC",
                       "C_DOC_KIND", "DOCUMENT", "DATE_ND", "DATE_KD"},
                      &zuvo);
    // These two batches are tied to the defects' batch instead of the structures', because their
    // rows describe a defect and carry its number in I_DEF.
    BatchInsert qualH(c, QStringLiteral("IPI0.I_QUAL"), {"I_ZUVO", "H_I_ZUVO", "I_DEF", "N", "C_QUAL", "DATA"}, &def);
    BatchInsert steprH(c, QStringLiteral("IPI0.I_STEPR"),
                       {"I_ZUVO", "H_I_ZUVO", "I_DEF", "N", "C_STEPR", "VAL", "DATA"}, &def);

    // It gets the seed and not rnd, so changing how elements are drawn leaves the structures and
    // defects as they are.
    ElementRows elements(c, &zuvo, o.seed);
    DemoDataContext context;
    context.seed = o.seed;

    static const int kDefectCodes[] = {205, 255, 505, 3700};
    // Counts structures over all the railways, and the outer loop stops once the number is
    // reached. With 10 structures on 3 railways the shares are 4, 4 and 2. With 5 on 4 railways
    // they are 2, 2 and 1, and the fourth railway has none.
    int made = 0;
    for (int r = 0; r < o.railways && made < o.structures; ++r) {
        const std::vector<Distance>& ds = distances[size_t(r)];
        const int count = std::min(perRailway, o.structures - made);
        for (int seq = 1; seq <= count; ++seq, ++made) {
            // Deals structures out to the distances in turn: with two distances, odd numbers go to
            // the first and even ones to the second.
            const Distance& dist = ds[size_t((seq - 1) % int(ds.size()))];
            // Railway 17 starts at 1700001. The sequence reaches 100000 just when a single railway
            // is made, so the ranges of two railways do not meet.
            const int id = dist.dorKod * 100000 + seq;
            // The first 11 structures take the fixed list without drawing, and the rest use the
            // weighted pick. The index counts over all railways, so the list is not repeated for
            // each of them.
            const int kind = made < int(std::size(kOnePerTemplate)) ? kOnePerTemplate[made] : pickKind(rnd);
            const Kind& k = kindByCode(kind);
            const int km = (dist.number - 1) * 100 + rnd.between(1, 100);
            const int pkt = rnd.between(1, 10);
            const double m = rnd.below(10000) / 100.0;
            // Finds the section that covers the kilometre, matching the ranges insertTracks
            // stores. Kilometre 240 gives 239 % 100 = 39, 39 / 20 = 1, and so section 2, which
            // covers 221 to 240. Subtracting 1 first keeps the last kilometre of a section, such
            // as 240, out of the next one.
            const int section = (km - 1) % 100 / 20 + 1;
            const int upId = dist.predId * 10 + section;
            const int tracks = rnd.chance(30) ? 2 : 1;
            const QString location =
                sectionStation(dist, section) + QStringLiteral(" - ") + sectionStation(dist, section + 1);
            const int built = rnd.between(1890, 1995);
            const bool retired = rnd.chance(2);
            const bool temporal = rnd.chance(1);
            // Only kind 85 makes this draw, and about half of those get owner 0. Other kinds start
            // with 1 and can lose it through the flag owned below.
            const int owner = kind == 85 && rnd.chance(50) ? 0 : 1;
            const int versions = [&] {
                // Of ten equally likely values, six give one version, three give two and one gives
                // three.
                const int v = rnd.below(10);
                return v < 6 ? 1 : v < 9 ? 2 : 3;
            }();
            // Drawn from nothing random, so that the rest of the data stays as it was: a
            // structure on a marshalling track, one on a siding of another owner, and
            // one of another owner that is no road overpass.
            const Variant special = seq % 41 == 5   ? Variant(kNoStatementTrack)
                                    : seq % 41 == 9 ? Variant(otherSectionId(dist.dorKod, 1))
                                                    : null();
            // False for the numbers 7, 60, 113 and so on, which are then stored with owner 0. Kind
            // 85 is excluded, as its owner was drawn above.
            const bool owned = !(seq % 53 == 7 && kind != 85);
            int year = rnd.between(1995, 2012);
            int dayOfYear = rnd.between(0, 360);
            for (int v = 0; v < versions; ++v) {
                const QByteArray key = DemoVersionKey(o.seed, id, v);
                const Variant hKey = Variant::fromBytes(key);
                const Variant nd = Variant::fromDate(EncodeDate(year, 1, 1) + dayOfYear);
                Variant kd = live();
                // The start of the next version is drawn already and used as the end of this one;
                // year and dayOfYear then carry over into the next pass. If a version starts on
                // 2001-01-11 and the draws are 3 years and day 31, it ends on 2004-02-01 and the
                // next one starts that day. A step of at least two years keeps the dates in order
                // even if the day drawn is earlier in the year.
                if (v + 1 < versions) {
                    year += rnd.between(2, 6);
                    dayOfYear = rnd.between(0, 360);
                    kd = Variant::fromDate(EncodeDate(year, 1, 1) + dayOfYear);
                }
                const bool current = v + 1 == versions;
                // Versions are recorded from oldest to live for each structure, and this list is
                // how the extensions learn the keys and dates. The dates go in as the values
                // stored in the tables.
                context.versions.push_back(
                    {id, key, kind, built, tracks, dist.dorKod, dist.predId, upId, nd.toDate(), kd.toDate(), current});
                const QString putText = tracks == 2 ? QStringLiteral("1, 2") : QStringLiteral("1");
                // The place, kind, material and build years are fixed before the loop, so versions
                // of a structure differ just in their key, dates, closing year and note. The
                // closing year goes to the live version of a retired structure, and the
                // reconstruction note to versions after the first. The values are matched to the
                // column list by position.
                zuvo.add({Variant(id),
                          hKey,
                          Variant(QString::number(seq)),
                          Variant(kind),
                          Variant(dist.dorKod),
                          Variant(dist.predId),
                          Variant(dist.predId),
                          Variant(dist.number),
                          Variant(upId),
                          Variant(upId * 10 + 1),
                          Variant(1),
                          Variant(location),
                          Variant(km),
                          Variant(pkt),
                          Variant(m),
                          Variant(putText),
                          Variant(QString::fromUtf8(k.obstacle)),
                          Variant(built + 1),
                          Variant(built),
                          retired && current ? Variant(2015 + rnd.below(8)) : null(),
                          materialOfKind(kind),
                          Variant(temporal ? 1 : 0),
                          Variant(owned ? owner : 0),
                          Variant(double(tracks)),
                          v > 0 ? Variant(QStringLiteral("Реконструкция %1 г.").arg(YearOf(nd.toDate()))) : null(),
                          special,
                          nd,
                          kd});
                ++sum.versions;
                // One link for each track the structure lies on. The track ids are those
                // insertTracks made for the unit, which has tracks 1 and 2, so the drawn number of
                // tracks must not exceed two. C_DET 10 is the dictionary code for the structure as
                // a whole.
                for (int t = 1; t <= tracks; ++t)
                    put.add({Variant(id), hKey, Variant(t), Variant(10), Variant(0), Variant(upId * 10 + t),
                             Variant(upId), Variant(km), Variant(pkt), Variant(m), Variant(QString::number(t)), nd,
                             kd});
                if (current)
                    elements.add(id, hKey, kind, built, upId * 10 + 1, nd, kd);
                // Every tenth structure keeps a short passport note among its documents
                // (drawn from nothing random, so the rest of the data stays as it was).
                if (current && seq % 10 == 1)
                    files.add({Variant(id), hKey, Variant(1), Variant(10), Variant(0), Variant(0),
                               Variant(QStringLiteral("Паспорт")), Variant(0),
                               Variant(QStringLiteral("Паспорт сооружения")), Variant(10),
                               Variant::fromBytes(toCp1251(QStringLiteral("Паспорт сооружения № %1, %2, %3 км\r\n")
                                                               .arg(seq)
                                                               .arg(QString::fromUtf8(k.obstacle))
                                                               .arg(km))),
                               nd, kd});
                if (kind == 270)
                    mosttr.add({Variant(id), hKey, Variant(built), Variant(1 + rnd.below(3)),
                                Variant(rnd.between(10, 60) / 10.0), Variant(rnd.between(20, 150) / 10.0),
                                Variant(QStringLiteral("1x%1").arg(rnd.between(2, 6))),
                                Variant(rnd.between(100, 600) / 10.0), nd, kd});
                // The draw comes last, so it is made just for live structures of trees 101 and
                // 103. Moving it forward would shift the values of everything generated after it.
                if (current && (treeRootOfKind(kind) == 101 || treeRootOfKind(kind) == 103) && rnd.chance(25)) {
                    const double low = rnd.between(100, 2000) / 100.0;
                    // The first level is the second plus 0.5 to 4.0, which keeps UBB above UMB in
                    // each row.
                    mvod.add({Variant(id), hKey, Variant(low + rnd.between(50, 400) / 100.0), Variant(low),
                              Variant(rnd.between(0, 80) / 100.0), Variant(rnd.between(20, 300) / 100.0),
                              Variant(rnd.between(5, 30) / 10.0), Variant(rnd.below(2)), nd, kd});
                }
                if (current && rnd.chance(20)) {
                    const int defects = rnd.between(1, 3);
                    const qint64 root = treeRootOfKind(kind);
                    for (int d = 1; d <= defects; ++d) {
                        const int code = kDefectCodes[rnd.below(int(std::size(kDefectCodes)))];
                        const int kat = rnd.between(1, 3);
                        // After the version pass, year is still the starting year of the live
                        // version, so a defect dates from that year or up to ten years later. The
                        // year is then capped at 2023.
                        const int found = year + rnd.between(0, 10);
                        const TDateTime foundDate = EncodeDate(std::min(found, 2023), rnd.between(1, 12), 1);
                        const bool removed = rnd.chance(30);
                        // The same layout as elementCode, written out: root 101 with element 2
                        // gives 101020000000000. For that root the four possible elements are the
                        // ones insertCatalogues links to defects.
                        const qint64 elem = root * 1000000000000ll + qint64(rnd.between(1, 4)) * 10000000000ll;
                        // The second category is the first or one lower, with 1 as the floor:
                        // category 1 stays 1, category 3 becomes 3 or 2. The target date lies 365
                        // days after discovery, and the repair date is filled for about three
                        // defects in ten.
                        def.add({Variant(id), hKey, Variant(d), Variant(kat), Variant(std::max(1, kat - rnd.below(2))),
                                 Variant(rnd.between(1, 3)), Variant(rnd.between(1, tracks)),
                                 Variant(QStringLiteral("пролет %1").arg(rnd.between(1, 3))),
                                 Variant::fromDate(foundDate), Variant::fromDate(foundDate + 365),
                                 removed ? Variant::fromDate(foundDate + rnd.between(30, 700)) : null(),
                                 code == 505 ? Variant("Н") : null(), Variant(rnd.between(1, 5)),
                                 Variant(rnd.between(1, 5)), Variant(rnd.between(1, 5)), Variant(rnd.between(1, 5)),
                                 Variant(double(elem)), Variant(code)});
                        ++sum.defects;
                        // A quality and a measured parameter of the defect's own kind,
                        // the value within the parameter's range (drawn as before).
                        const DefectAssessment& a = assessmentOf(code);
                        // The draw has a fixed range and is folded into the list by the remainder,
                        // so the length of the list does not change how the generator moves on.
                        // With two qualities the numbers 0 to 4 give the first one three times and
                        // the second twice.
                        const int quality = a.qualities[size_t(rnd.between(1, 5) - 1) % a.qualities.size()];
                        const StepRange& step = a.steps[size_t(rnd.between(1, 7) - 1) % a.steps.size()];
                        // The share is above 0 and at most 1, and places the value inside the
                        // chosen range. For the range 0.3 to 1 a share of 0.5 gives 0.65. Rounding
                        // to hundredths can bring a tiny share back to the lower bound: 0.3 / 300
                        // is stored as 0.
                        const double share = rnd.between(1, 300) / 300.0;
                        qualH.add({Variant(id), hKey, Variant(d), Variant(1), Variant(quality),
                                   Variant::fromDate(foundDate)});
                        steprH.add({Variant(id), hKey, Variant(d), Variant(1), Variant(step.code),
                                    Variant(std::round((step.lo + (step.hi - step.lo) * share) * 100) / 100),
                                    Variant::fromDate(foundDate)});
                    }
                }
            }
            ++sum.structures;
        }
    }
    // Structures are written first, then the rows that refer to them, and defects before their
    // qualities and measurements. A child table flushed ahead of its parent would refer to rows
    // not stored yet.
    zuvo.flush();
    put.flush();
    mosttr.flush();
    mvod.flush();
    def.flush();
    files.flush();
    qualH.flush();
    steprH.flush();
    elements.flush();
    // The extensions run inside the same lock and transaction, after the flushes above, because
    // several of them query or update core rows through the connection and could not see rows
    // still waiting in a batch.
    for (DemoDataExtension extension : kDemoExtensions)
        extension(c, context);
    InsertDemoDictionaryNames(c);
    CopyWeakDefectNames(c);
    // The extensions add defects and track links of their own.
    auto rows = [&](const char* table) {
        // The table name goes into the text of the query, as a name cannot be a parameter; the
        // callers pass literals.
        Query q(c);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table)));
        q.open();
        return q.field(0).value().toInt();
    };
    // Replaces the count kept during generation, which covers the core's defects alone. The counts
    // are read before the commit, on the same connection, so they include the uncommitted rows.
    sum.defects = rows("IPI0.I_DEF");
    sum.trackLinks = rows("IPI0.I_PUT_ZUVO");
    tx.commit();
    return sum;
}

// Tells whether either the railways or the structures have rows; it stops at the first table that
// does. One Query object serves both statements, so it is closed before the next text is set.
bool DatabaseHasData(Connection& c)
{
    Query q(c);
    for (const char* table : {"IC00.DOR", "IPI0.I_ZUVO"}) {
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
        q.open();
        const bool has = q.field(0).asInteger() > 0;
        q.close();
        if (has)
            return true;
    }
    return false;
}

// Installs the schema in any case, then generates the demo set only when the database has no data.
// It returns true if it generated one and false if it left existing data alone. The install result
// is handed over before that test, so a caller gets it either way, and a null pointer means it is
// not wanted.
bool PrepareDatabase(Connection& c, const DemoDataOptions& options, SchemaInstallResult* installed)
{
    SchemaInstallResult result = InstallSchema(c);
    if (installed)
        *installed = std::move(result);
    if (DatabaseHasData(c))
        return false;
    GenerateDemoData(c, options);
    return true;
}
