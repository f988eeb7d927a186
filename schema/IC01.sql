-- Schema IC01: the track service's view of the railway's dictionaries.
--
-- Written in the DB2 dialect; the engine adapter renders it for SQLite and PostgreSQL.
-- Layout rules: see schema/IPI0.sql and docs/schema.md.

-- Enterprises of the track service (distances of track and their units).
CREATE TABLE IC01.PH_PRED (
    PRED_ID  INTEGER      NOT NULL,
    NAME     VARCHAR(50),
    SNAME    VARCHAR(30),
    SNAME2   VARCHAR(20),
    NOM      INTEGER,
    DOR_KOD  INTEGER,
    OTR_KOD  INTEGER,
    GR_ID    INTEGER,
    VD_ID    INTEGER,
    COR_TIP  CHAR(1)      DEFAULT 'I' NOT NULL,
    DATE_ND  DATE         NOT NULL,
    DATE_KD  DATE         NOT NULL,
    PRIMARY KEY (PRED_ID, DATE_ND)
);
CREATE INDEX IC01.XPH_PRED_DOR ON IC01.PH_PRED (DOR_KOD);

-- Main tracks (PUTGL_ID) of an operating unit, with their numbers.
CREATE TABLE IC01.PH_PUTGL (
    PUTGL_ID  INTEGER      NOT NULL,
    UP_ID     INTEGER      NOT NULL,
    NOM       VARCHAR(10),
    COR_TIP   CHAR(1)      DEFAULT 'I' NOT NULL,
    BOOL_DEL  SMALLINT     DEFAULT 0,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (PUTGL_ID, DATE_ND)
);
CREATE INDEX IC01.XPH_PUTGL_UP ON IC01.PH_PUTGL (UP_ID);
