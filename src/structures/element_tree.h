#pragma once
// The element tree of one structure version: the template of its kind applied to the
// structure's own records (spans, decks, piers ...), each repeated element carrying the
// record's number N_DET and track ID_PUT. A built tree is saved as a document of the
// version in IPI0.I_FILE ("TDH 1") and reused until the structure's data change.
#include "platform/variant.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

class TableDataSession;

struct ElementTreeNode {
    QString name;  // with one leading tab per level; at most 64 bytes in Windows-1251
    QString code;  // 15 digits
    int32_t nDet = 0;
    int32_t idPut = 0;
};

// The saved tree's binary form and back. Decoding returns false for a document that
// is no tree or that declares more than `maxNodes` nodes or arrays that do not fit.
QByteArray EncodeElementTree(const std::vector<ElementTreeNode>& nodes);
bool DecodeElementTree(const QByteArray& document, std::vector<ElementTreeNode>& nodes, int maxNodes);

// The time of day of a save as the saved row keeps it (N_FOLD): nine digits of the
// day's fraction, leading zeros included; and the fraction it stands for.
int32_t ElementTreeSaveTime(double dayFraction);
double ElementTreeSaveFraction(int32_t saveTime);

// How errors of loading and saving the stored tree are reported (method name, error):
// they never reach the caller.
using ElementTreeErrorReport = std::function<void(const std::exception&, const QString& method)>;

struct ElementTreeOptions {
    int maxNodes = 3001;  // a tree is cut after this many nodes
};

// BuildDefectTree: the tree of structure `zuvoId`, version `key`, at the session's
// current date, as a variant array [0..3, 0..m] (name, code, N_DET, ID_PUT per row, the
// root first); the stored tree unless `rebuild` or the structure's data changed since it
// was saved. Unassigned when the structure's kind has no template or the version is not
// current. Errors of the dictionary and record queries reach the caller.
Variant BuildDefectTree(TableDataSession& s, int32_t zuvoId, bool rebuild, const Variant& key,
                        const ElementTreeErrorReport& report, const ElementTreeOptions& options = {});
