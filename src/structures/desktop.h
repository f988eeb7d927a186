#pragma once
// The user's working list of structures and reads restricted to a set of structures:
//   GetDesktopData   - the structures a list provider of the session serves, as the
//                      desktop lists them (all of them, or those of one distance);
//   GetDesktopData1  - the same for a structure-id array, each structure in its
//                      current version;
//   UpdateDesktop    - the user's saved desktop (IPI0.I_DESKTOP) replaced by the
//                      current versions of the given structures;
//   GetDataForZuvo   - a client's statement read only for the given structures.
// Each fills a selection of its own for the call (TemporarySelection) and removes it
// afterwards.
#include "modules/data_module.h"
#include "platform/variant.h"

#include <QString>

class DataSet;
class TableDataSession;

// A level id above 10 is a distance (PRED_ID): only its structures are listed.
Variant GetDesktopData(TableDataSession& s, const DocumentContext& context, const QString& providerName, int levelId);
// The array's rows are overwritten in order by the current versions of its structures.
Variant GetDesktopData1(TableDataSession& s, const DocumentContext& context, Variant& zuvo, int levelId);
// rows: a dataset with fields I_ZUVO and H_I_ZUVO. The old desktop stays when the new
// one cannot be written.
void UpdateDesktop(TableDataSession& s, const DocumentContext& context, DataSet& rows);
// UpdateDesktopData: the compressed packet of such rows.
void UpdateDesktopData(TableDataSession& s, const DocumentContext& context, const Variant& packet);
Variant GetDataForZuvo(TableDataSession& s, const DocumentContext& context, const Variant& zuvo, const QString& sql,
                       const QString& refTable);
// The rewriting of GetDataForZuvo: every keyword FROM of the text (not inside quotes or
// a longer name) also reads the selection as GDFI_REF, every keyword WHERE ties it to
// refTable's I_ZUVO. Raises when the text has no WHERE.
QString RewriteForSelection(const QString& sql, const QString& selectionTable, const QString& refTable);
