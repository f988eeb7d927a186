-- Structures as the track dictionaries know them: one row per structure and main
-- track, with its axis and its extent, kind (ID_TYP = C_ZUVO), distance and railway.
-- Written by UpdateHG_ZUVO from the register's positions (IPI0.I_ZUVO_PUTGL).
CREATE TABLE ICP0.HG_ZUVO (
    ID_ZUVO   INTEGER  NOT NULL,
    PUTGL_ID  INTEGER  NOT NULL,
    KM        INTEGER,
    M         INTEGER,
    KMN       INTEGER,
    MN        INTEGER,
    KMK       INTEGER,
    MK        INTEGER,
    ID_TYP    INTEGER,
    PRED_ID   INTEGER,
    DOR_KOD   INTEGER,
    DATE_ND   DATE     NOT NULL,
    DATE_KD   DATE     NOT NULL,
    PRIMARY KEY (ID_ZUVO, PUTGL_ID, DATE_ND)
);
