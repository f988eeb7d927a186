#pragma once
// The parts of the demo data set that each feature adds to it. The generator writes
// the register's core (railways, tracks, dictionaries, structures and their versions)
// and then runs every extension in the order of the list in demo_data.cpp, inside the
// same transaction. An extension draws from its own generator seeded from the data
// set's seed, so that adding one leaves the rows of the others as they were.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

class Connection;

// One structure version the core wrote.
struct DemoStructureVersion {
    int id = 0;      // I_ZUVO
    QByteArray key;  // H_I_ZUVO (13 bytes)
    int kind = 0;    // C_ZUVO
    int built = 0;   // year of construction
    int tracks = 1;  // tracks over the structure
    int dorKod = 0;
    int predId = 0;     // the distance of track
    int upId = 0;       // the operating unit of the distance
    double dateNd = 0;  // DATE_ND, a TDateTime
    double dateKd = 0;  // DATE_KD, a TDateTime (9999-12-31 for the live version)
    bool current = false;
};

struct DemoDataContext {
    uint64_t seed = 0;
    // Every version the core wrote, in the order written; the live version of a
    // structure is the last of its versions.
    std::vector<DemoStructureVersion> versions;
};

// The index-th station (from 0) along the line of the railway's distances, named as the
// core names its stations and operating units.
QString DemoStationName(int dorKod, int index);

// The type of pier n of a structure whose piers are numbered 0 to last (dictionary class
// 1445): an abutment at either end (20 at the start, 30 at the end), an intermediate
// pier (10) between.
int DemoPierType(int n, int last);

// An extension of the demo data set. It raises EDatabaseError when a statement fails
// (nothing of the data set is kept then).
using DemoDataExtension = void (*)(Connection& connection, const DemoDataContext& context);
