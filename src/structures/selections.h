#pragma once
// Selections of structures that one call of the session fills for itself: a
// selection number that no other selection of the user holds, filled from a
// structure-id array and removed again when the call ends. Another job of the same
// user (a document being built, a table module, another session) keeps its own
// selection meanwhile: nothing here clears the user's other selections.
#include "modules/data_module.h"

#include <QStringList>

class TemporarySelection {
public:
    // Chooses the free selection number (raises when none is found).
    explicit TemporarySelection(const DocumentContext& context);
    // Removes the selection's rows; never raises.
    ~TemporarySelection();
    TemporarySelection(const TemporarySelection&) = delete;
    TemporarySelection& operator=(const TemporarySelection&) = delete;

    int modifier() const { return module_.Modifier; }
    int userId() const { return module_.UserID; }
    // Replaces the selection's rows by the structures of the array.
    void fill(const Variant& zuvo) { module_.FillUserSelection(zuvo); }
    // Rewrites TEMPO.IL_JULY (and its relatives) in the lines to read this selection.
    void prepare(QStringList& lines) const { module_.PrepareSql(lines); }
    // The structures of the selection as a table expression (column I_ZUVO).
    QString idsTable() const;

private:
    TDocDataModule module_;
};

// SetZuvoSelection: replaces selection `modifier` of the user by the structures of the
// array (nothing for another value); the rows stay for later calls.
void SetZuvoSelection(const DocumentContext& context, const Variant& zuvo, int modifier);
