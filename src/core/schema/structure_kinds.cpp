/*
 * Looks a structure code up in one fixed table by linear search: StructureKindOf walks the rows in
 * order and asks each row's holds() whether one of its ranges contains the code.
 */
#include "core/schema/structure_kinds.h"

bool StructureKindRow::holds(int code) const
{
    for (const Codes& c : codes)
        if (code >= c.from && code <= c.to)
            return true;
    return false;
}

const std::vector<StructureKindRow>& StructureKinds()
{
    // Built on the first call and const from then on, so the row pointers StructureKindOf hands
    // out stay valid. Neither table nor root identifies a row: 240 and 260 share root 115 but
    // differ in table.
    static const std::vector<StructureKindRow> kinds = {
        {{{10, 55}, {80, 80}, {90, 90}, {100, 100}}, "I_GDP", 101, "Железнодорожный (автодорожный) переход"},
        {{{85, 85}}, "I_ADP", 101, "Железнодорожный (автодорожный) переход"},
        // No table of its own: a new one gets no row of passport figures.
        {{{290, 290}}, nullptr, 101, "Железнодорожный (автодорожный) переход"},
        {{{60, 60}}, "I_PEM", 105, "Пешеходный мост"},
        {{{110, 160}}, "I_TRUBA", 103, "Водопропускная труба"},
        {{{165, 165}}, "I_TRUBA", 108, "Пешеходный тоннель"},
        {{{170, 170}, {180, 180}, {182, 182}, {184, 184}, {280, 280}},
         "I_TRUBA",
         112,
         "Лоток, коллектор, дюкер, сифон"},
        {{{190, 190}}, "I_PTT", 107, "Путепровод тоннельного типа"},
        {{{210, 210}}, "I_TONEL", 106, "Железнодорожный тоннель"},
        {{{230, 230}}, "I_POD_ST", 113, "Подпорная стенка"},
        {{{240, 240}}, "I_TONEL", 115, "Галереи, селеспуски, акведуки"},
        {{{250, 250}}, "I_TRUBA", 114, "Фильтрующая насыпь"},
        {{{260, 260}}, "I_TRUBA", 115, "Галереи, селеспуски, акведуки"},
        // The bridge-pipe: its own table (a new one gets a row there) and its own tree.
        {{{270, 270}}, "I_MOSTTR", 111, "Мост-труба"},
        {{{500, 500}}, "I_AQUED", 0, "Акведук"},
    };
    return kinds;
}

const StructureKindRow* StructureKindOf(int code)
{
    // The ranges do not overlap, so the order of the rows does not matter now; were a new range to
    // overlap, the earlier row would win. Code 57 lies in no range and gives nullptr.
    for (const StructureKindRow& k : StructureKinds())
        if (k.holds(code))
            return &k;
    return nullptr;
}
