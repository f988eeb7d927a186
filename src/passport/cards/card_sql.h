#pragma once
// The short notation the card data modules write their SQL in, and its expansion into
// the DB2-dialect text the queries run. Every card query reads one structure version
// (parameters I_ZUVO and H_I_ZUVO) at the module's date (CURR_DATE), and the same
// conditions, dictionary tables and column lists recur in nearly all of them; the
// notation names each once:
//
//   current(X)            X.DATE_ND<=:CURR_DATE AND X.DATE_KD>:CURR_DATE (current():
//                         the same on the columns without an alias)
//   struct(X)             X.I_ZUVO = :I_ZUVO AND X.H_I_ZUVO = :H_I_ZUVO
//   [dict n: A=COL, ...]  (SELECT COL AS A, ... FROM IC00.H_DIC_OBJECTS WHERE CLASS_ID = n
//                         AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE); a column
//                         without "A=" is selected under its own name, and COL may be an
//                         expression (OBJECT_KOD - 1)
//   [dict n excl. COR_TIP D: ...]   the same with AND COR_TIP <> 'D'
//   [dict n distinct: ...]          the same selected with DISTINCT
//   [track numbers c=N]   the track number, kind and id of every part of type N
//   [name columns] [station name] [unit joins] [card title]   the card header's pieces
//
// The lower-case words current and struct are the notation's; the SQL's own words are
// upper case. A bracket that names nothing of the above is an error in the module's
// text: the expansion raises rather than run a broken statement.
#include <QString>

// Expands every token of `text`. Raises Exception naming the token it cannot read.
QString ExpandCardSql(const QString& text);
