#pragma once
// Saved history of structure data: a save closes the current rows of the selected
// structures at a date and copies them into a new version, with an event row of
// IPI0.I_EVENTS as its mark. GetHistoryData lists the dates at which versions of the
// selected structures begin; RestoreSavedHistory returns them to the state saved at a
// date.
#include "platform/variant.h"

#include <QString>

class TableDataSession;

// GetHistoryData: one date "yyyy.mm.dd" per line, sorted, without repeats; empty for a
// selection that is no array.
QString GetHistoryData(TableDataSession& s, const Variant& zuvo);

// RestoreSavedHistory: "<status> <text>": 0 nothing to restore, 1 a later save exists
// (its dates listed), 5 done, 9 failed (nothing changed). The rows recorded after the
// save (begun at or after dateH) go, the rows closed at dateH are live again, and the
// save's event row goes, all in one transaction. Only a user who may change structure
// data (status 20 and above) may restore.
QString RestoreSavedHistory(TableDataSession& s, const Variant& zuvo, TDateTime dateH, int eventId);
