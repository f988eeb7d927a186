-- Schema IC00: the railway's reference dictionaries (railways, enterprises,
-- subordination of enterprises, the dictionary of objects by class).
--
-- Written in the DB2 dialect; the engine adapter renders it for SQLite and PostgreSQL.
-- Layout rules: see schema/IPI0.sql and docs/schema.md. Versioned rows carry DATE_ND,
-- DATE_KD; COR_TIP 'D' marks a row deleted in the dictionary (readers skip it).

-- Railways.
CREATE TABLE IC00.DOR (
    DOR_KOD  INTEGER      NOT NULL,
    NAME     VARCHAR(30)  NOT NULL,
    SNAME    VARCHAR(10),
    PRIMARY KEY (DOR_KOD)
);

-- Enterprises (distances of track, workshops, railway units). GR_ID is the group
-- (12 railway unit, 25 distance), VD_ID the kind of activity.
CREATE TABLE IC00.H_PRED (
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
CREATE INDEX IC00.XH_PRED_DOR ON IC00.H_PRED (DOR_KOD, GR_ID);

-- Subordination of enterprises: PRED_N_ID is subordinate to PRED_V_ID.
CREATE TABLE IC00.H_VERTSV_MPS (
    PRED_V_ID  INTEGER   NOT NULL,
    PRED_N_ID  INTEGER   NOT NULL,
    COR_TIP    CHAR(1)   DEFAULT 'I' NOT NULL,
    DATE_ND    DATE      NOT NULL,
    DATE_KD    DATE      NOT NULL,
    PRIMARY KEY (PRED_V_ID, PRED_N_ID, DATE_ND)
);

-- The dictionary of objects: items of a class (CLASS_ID) by code (OBJECT_KOD).
CREATE TABLE IC00.H_DIC_OBJECTS (
    OBJECT_ID     INTEGER       NOT NULL,
    CLASS_ID      INTEGER       NOT NULL,
    OBJECT_KOD    INTEGER       NOT NULL,
    OBJECT_NAME   VARCHAR(254),
    OBJECT_SNAME  VARCHAR(64),
    OBJECT_VNAME  VARCHAR(64),
    COR_TIP       CHAR(1)       DEFAULT 'I' NOT NULL,
    DATE_ND       DATE          NOT NULL,
    DATE_KD       DATE          NOT NULL,
    PRIMARY KEY (OBJECT_ID, DATE_ND)
);
CREATE INDEX IC00.XH_DIC_OBJECTS_CLASS ON IC00.H_DIC_OBJECTS (CLASS_ID, OBJECT_KOD);

-- Stations (STAN_ID) of a railway; VNAME is the name in the timetable, OKATO_ID the
-- territory code of the station.
CREATE TABLE IC00.H_STAN (
    STAN_ID  INTEGER      NOT NULL,
    NAME     VARCHAR(50),
    VNAME    VARCHAR(50),
    SNAME    VARCHAR(20),
    DOR_KOD  INTEGER,
    OKATO_ID INTEGER,
    COR_TIP  CHAR(1)      DEFAULT 'I' NOT NULL,
    DATE_ND  DATE         NOT NULL,
    DATE_KD  DATE         NOT NULL,
    PRIMARY KEY (STAN_ID, DATE_ND)
);
CREATE INDEX IC00.XH_STAN_DOR ON IC00.H_STAN (DOR_KOD);

-- Operating units of the track (stretches between stations); UP_KOD is the unit's code
-- in the statistical forms (AGO-1 table 26).
CREATE TABLE IC00.H_UP (
    UP_ID    INTEGER      NOT NULL,
    UP_KOD   INTEGER,
    NAME     VARCHAR(100),
    DOR_KOD  INTEGER,
    COR_TIP  CHAR(1)      DEFAULT 'I' NOT NULL,
    DATE_ND  DATE         NOT NULL,
    DATE_KD  DATE         NOT NULL,
    PRIMARY KEY (UP_ID, DATE_ND)
);

-- Station tracks by their display number ("number (purpose)").
CREATE TABLE IC00.PUTST (
    PUTST_ID      INTEGER      NOT NULL,
    STAN_ID       INTEGER,
    PUTST_NOMSTP  VARCHAR(40),
    PRIMARY KEY (PUTST_ID)
);
