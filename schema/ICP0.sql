-- Schema ICP0: the track dictionaries of the railway (operating units, station tracks,
-- track positions of structures). Its tables come with the issues that use them.
--
-- Written in the DB2 dialect; the engine adapter renders it for SQLite and PostgreSQL.
-- Layout rules: see schema/IPI0.sql and docs/schema.md.

-- Stations served by a distance of track.
CREATE TABLE ICP0.HS_PRED (
    STAN_ID  INTEGER  NOT NULL,
    PRED_ID  INTEGER  NOT NULL,
    DOR_KOD  INTEGER,
    DATE_ND  DATE     NOT NULL,
    DATE_KD  DATE     NOT NULL,
    PRIMARY KEY (STAN_ID, PRED_ID, DATE_ND)
);

-- Main tracks served by a distance of track, with the kilometres it holds on them.
CREATE TABLE ICP0.HG_PRED (
    PRED_ID   INTEGER  NOT NULL,
    UP_ID     INTEGER  NOT NULL,
    PUTGL_ID  INTEGER  NOT NULL,
    DOR_KOD   INTEGER,
    KMN       INTEGER,
    KMK       INTEGER,
    DATE_ND   DATE     NOT NULL,
    DATE_KD   DATE     NOT NULL,
    PRIMARY KEY (PRED_ID, UP_ID, PUTGL_ID, DATE_ND)
);

-- Workshops and other divisions of the railway's enterprises (ID_VD the kind of
-- activity, ID_TYPE the kind of division; BOOL_DEL 1 marks a deleted row).
CREATE TABLE ICP0.H_PODR (
    PODR_ID   INTEGER      NOT NULL,
    NAME      VARCHAR(100),
    SNAME2    VARCHAR(50),
    DOR_KOD   INTEGER,
    PRED_ID   INTEGER,
    ID_VD     INTEGER,
    ID_TYPE   INTEGER,
    BOOL_DEL  SMALLINT     DEFAULT 0,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (PODR_ID, DATE_ND)
);

-- Station tracks: number NOM (or the switches N and K it runs between) and purpose
-- (ID_TRA, an object of dictionary class 33); PUTGL_ID the main track it belongs to,
-- ID_KOL its gauge (3700 + the gauge kind 1 to 4 of IC00.H_PUTGL.KOL_SHIR_ID).
CREATE TABLE ICP0.H_PUTST (
    PUTST_ID  INTEGER      NOT NULL,
    STAN_ID   INTEGER      NOT NULL,
    NOM       VARCHAR(10),
    N         VARCHAR(10),
    K         VARCHAR(10),
    ID_TRA    INTEGER,
    PUTGL_ID  INTEGER,
    ID_KOL    INTEGER,
    BOOL_DEL  SMALLINT     DEFAULT 0,
    DOR_KOD   INTEGER,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (PUTST_ID, DATE_ND)
);
CREATE INDEX ICP0.XH_PUTST_STAN ON ICP0.H_PUTST (STAN_ID);

-- Operating units as the distances of track hold them (BOOL_POD 1: an access track).
CREATE TABLE ICP0.H_UP_PRED (
    UP_ID     INTEGER      NOT NULL,
    PRED_ID   INTEGER      NOT NULL,
    NAME      VARCHAR(100),
    DOR_KOD   INTEGER,
    BOOL_POD  SMALLINT     DEFAULT 0,
    BOOL_DEL  SMALLINT     DEFAULT 0,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (UP_ID, PRED_ID, DATE_ND)
);

-- The operating units of the distances as the structure search joins them.
CREATE VIEW ICP0.H_UP AS
    SELECT UP_ID, PRED_ID, NAME, DOR_KOD, DATE_ND, DATE_KD
    FROM ICP0.H_UP_PRED;
