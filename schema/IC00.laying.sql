-- Schema IC00, part "laying": the railway's dictionary of main tracks, which the laying
-- and painting statements name the tracks of spans by. Same layout rules as
-- schema/IC00.sql.

-- Main tracks (PUTGL_ID) of an operating unit, with their numbers: the railway's
-- dictionary, of which IC01.PH_PUTGL is the track service's copy. KOL_SHIR_ID: the
-- track's gauge kind, 1 to 4 (the transfer to the AGO-1 server sends each apart).
CREATE TABLE IC00.H_PUTGL (
    PUTGL_ID  INTEGER      NOT NULL,
    UP_ID     INTEGER      NOT NULL,
    NOM       VARCHAR(10),
    KOL_SHIR_ID INTEGER,
    COR_TIP   CHAR(1)      DEFAULT 'I' NOT NULL,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (PUTGL_ID, DATE_ND)
);
CREATE INDEX IC00.XH_PUTGL_UP ON IC00.H_PUTGL (UP_ID);
