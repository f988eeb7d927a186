/*
 * Declares one port as plain data: two operations, each pairing a request class with a response
 * class, and the classes their messages use. A field may take another class of the same list as
 * its type, so PU30Request nests table over table1, and PU30_1Request nests table2 over table3.
 */
#include "passport/qel/qel_ports.h"

// The port of the inspection book PU-30: the book's first sending, whose entries carry
// lists of their own, and its update.

namespace {

// The flags combine with a bitwise or, as row2 does with Rep | Opt.
constexpr unsigned Opt = kQelOptional;
constexpr unsigned Rep = kQelRepeated;
constexpr unsigned Loc = kQelLocal;

const std::vector<QelFieldDecl> kCodeDescriptionDocid = {
    {"code", "Integer"}, {"description", "WideString"}, {"docid", "Int64"}};
// QelResponseDocId reads docid by name; Int64 keeps it whole.
const std::vector<QelFieldDecl> kCodeDocidDescription = {
    {"code", "Integer"}, {"docid", "Int64"}, {"description", "WideString"}};

}  // namespace

std::vector<QelPortDecl> QelInspectionBookPorts()
{
    // StorePu30Results reads row, p7aint7, p4date, StructureKey, row2, row3, p9date and DocId by
    // these names, so a rename here must be made there too. The port name pu30 selects document
    // kind 27.
    return {
        // inspection book PU-30
        {"pu30",
         "pu30/",
         nullptr,
         QelDeployment::Test,
         {{"PU30", nullptr, "PU30Request", "PU30Response"}, {"PU30_1", nullptr, "PU30_1Request", "PU30_1Response"}},
         {
             {"PU30Request",
              {{"p1int2", "int2"},
               {"p2int6", "int6"},
               {"p3str50", "string50"},
               {"row", "table", Rep},
               {"p14int5", "int5"},
               {"p15int5", "int5"},
               {"PredId", "Integer", Loc}}},
             {"table",
              {{"p4date", "date"},
               {"p5int5", "int5"},
               {"p6int2", "int2"},
               {"p7aint7", "int7"},
               {"p7str100", "string100"},
               {"row1", "table1", Rep},
               {"StructureKey", "hexbinary", Loc}}},
             {"table1", {{"p8aint4", "int4"}, {"p8str640", "string640"}}},
             {"PU30_1Request", {{"DocId", "Int64"}, {"row2", "table2", Rep | Opt}}},
             {"table2", {{"p7aint7", "int7"}, {"row3", "table3", Rep}, {"StructureKey", "hexbinary", Loc}}},
             {"table3", {{"p8aint4", "int4"}, {"p9date", "date"}}},
             {"PU30Response", kCodeDocidDescription},
             {"PU30_1Response", kCodeDocidDescription},
         }},
    };
}
