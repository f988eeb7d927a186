-- Schema IC00, part tracks: the track sections between stations and the kilometre
-- posts of the stations on the main tracks, as the location codes of the works
-- reported to the works-management service read them.

-- Track sections (stretches) of an operating unit: from station STAN1_ID to STAN2_ID.
CREATE TABLE IC00.H_PEREG_MS (
    PEREG_MS_ID  INTEGER      NOT NULL,
    UP_ID        INTEGER,
    STAN1_ID     INTEGER,
    STAN2_ID     INTEGER,
    COR_TIP      CHAR(1)      DEFAULT 'I' NOT NULL,
    DATE_ND      DATE         NOT NULL,
    DATE_KD      DATE         NOT NULL,
    PRIMARY KEY (PEREG_MS_ID, DATE_ND)
);
CREATE INDEX IC00.XH_PEREG_MS_UP ON IC00.H_PEREG_MS (UP_ID);

-- A station's kilometre on a main track (PUTGL_ID), with the first and last kilometre
-- of its range.
CREATE TABLE IC00.H_STANKM (
    STAN_ID   INTEGER      NOT NULL,
    PUTGL_ID  INTEGER      NOT NULL,
    KM        INTEGER,
    KMN       INTEGER,
    KMK       INTEGER,
    COR_TIP   CHAR(1)      DEFAULT 'I' NOT NULL,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (STAN_ID, PUTGL_ID, DATE_ND)
);
