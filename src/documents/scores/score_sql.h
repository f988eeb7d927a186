#pragma once
// The structure queries of the score statements. Texts name the user's selection
// TEMPO.IL_JULY (rewritten by PrepareSql) and take the document date as :CURR_DATE.
#include <QStringList>

// The monthly statements' structures (16 columns: I_ZUVO, H_I_ZUVO, N_ZUVO, KM, PKT, M,
// PUT, UP_NAME, ZUVO, SPC_PUT_ID, N_ZUVO1, C_ZUVO, SNAME, N_DIST, DOR_KOD, DOR_NAME).
QStringList BallListSql();

// The current statements' structures: every kind table, the current rows (22 columns:
// I_ZUVO, N_ZUVO, KM, PKT, M, PUT, ZUVO, CHEMA, DAT_EXP, DLINA_P, UP_NAME, HPR, DATE_ND,
// DATE_KD, H_I_ZUVO, N_ZUVO1, INV_NUM, SNAME, N_DIST, DOR_KOD, DOR_NAME, SPC_PUT_ID).
QStringList BallCurrentSql();
