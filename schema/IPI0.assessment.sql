-- The division of big bridges into parts: one row per element of a divided bridge
-- version (C_DET 20 span, 30 pier or abutment, 70 approach, 50 stairs), its part N_CH
-- from 1, its length in metres (0 for piers), valid over the element's dates.
CREATE TABLE IPI0.I_BL (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N         INTEGER      NOT NULL,
    N_CH      INTEGER,
    C_DET     INTEGER      NOT NULL,
    N_DET     INTEGER      NOT NULL,
    DLINA     DECIMAL(8, 2),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N),
    CONSTRAINT FK_BL_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
CREATE INDEX IPI0.XI_BL_DET ON IPI0.I_BL (I_ZUVO, H_I_ZUVO, C_DET, N_DET);

-- The division of tunnels into parts: the part N_PART of each tunnel section (N_DET,
-- a section of IPI0.I_YCHTON, whose version key is H_N_DET).
CREATE TABLE IPI0.I_TONEL_PART (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N_DET     INTEGER      NOT NULL,
    N_PART    INTEGER,
    H_N_DET   CHAR(13) FOR BIT DATA,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND),
    CONSTRAINT FK_TONEL_PART_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Reliability figures of structure versions: probability of failure-free operation,
-- residual service life in years, load-capacity category and repair cost.
CREATE TABLE IPI0.I_ZUVO_ABS (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    B_POS     DOUBLE,
    D_TIME    DOUBLE,
    G_KAT     VARCHAR(7),
    R_OTS     DOUBLE,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, DATE_ND),
    CONSTRAINT FK_ZUVO_ABS_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
