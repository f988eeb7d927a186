#pragma once
// The stored queries of the structure book module, in the DB2 dialect the register's
// texts are written in (the engine adapter renders them).

namespace booksql {

extern const char* const kDefectGroups;
extern const char* const kDefects;
extern const char* const kDefectsQel;
extern const char* const kWorks;
extern const char* const kTrack;
extern const char* const kReadXml;
extern const char* const kQelDocs;
extern const char* const kWorksDone;
extern const char* const kWorksMaterials;
extern const char* const kInspectorsRemarks;
extern const char* const kQuery19;

// The inspection book PU-30 of a distance and location.
extern const char* const kPu30Defects;
extern const char* const kPu30DefsToUpdate;
extern const char* const kPu30Track;
extern const char* const kPu30Works;

}  // namespace booksql
