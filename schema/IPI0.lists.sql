-- Schema IPI0, part "lists": the passport tables of each structure kind that the
-- statement lists read (scheme, length, height of the crossing as a whole), the
-- supports, spans and stairs of road overpasses and pedestrian bridges, the inventory
-- numbers, and the priority rail corridors with the structures on them.
--
-- Same layout rules as schema/IPI0.sql. I_GDP, I_ADP, I_AQUED and I_ADOP are in
-- schema/IPI0.checks.sql. The kind a structure's C_ZUVO (IPI0.S_ZUVO)
-- chooses its table: 10 to 55, 80, 90, 100 I_GDP; 60 I_PEM; 85 I_ADP; 110 to 160, 165,
-- 170, 180, 182, 184, 250, 260, 280 I_TRUBA; 190 I_PTT; 210, 240 I_TONEL; 230
-- I_POD_ST; 270 I_MOSTTR; 500 I_AQUED.

-- Pedestrian bridges.
CREATE TABLE IPI0.I_PEM (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    CHEMA     VARCHAR(60),
    DLINA_P   DECIMAL(8, 2),
    LP        DECIMAL(8, 2),
    L_MIN     DECIMAL(8, 2),
    H_NK      DECIMAL(8, 2),
    N_PUT     INTEGER,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, DATE_ND),
    CONSTRAINT FK_PEM_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Retaining walls.
CREATE TABLE IPI0.I_POD_ST (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    C_MAT     INTEGER,
    C_SECH    INTEGER,
    C_TPST    INTEGER,
    BN        DECIMAL(8, 2),
    BV        DECIMAL(8, 2),
    DL        DECIMAL(8, 2),
    H_PST     DECIMAL(8, 2),
    C_TIP_F   INTEGER,
    C_MAT_F   INTEGER,
    C_RASP    INTEGER,
    C_RP      INTEGER,
    GZF       DECIMAL(8, 2),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, DATE_ND),
    CONSTRAINT FK_POD_ST_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Overpasses of the tunnel type.
CREATE TABLE IPI0.I_PTT (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    SX        VARCHAR(60),
    LP        DECIMAL(8, 2),
    GODP      INTEGER,
    C_MAT_PER INTEGER,
    C_MAT_STN INTEGER,
    C_TYP     INTEGER,
    KOL_OTV   INTEGER,
    H_TR      DECIMAL(8, 2),
    OTV       DECIMAL(8, 2),
    C_GRUNT   INTEGER,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, DATE_ND),
    CONSTRAINT FK_PTT_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Railway tunnels and galleries: full length L_P (m), year built GODP, niches and chambers
-- K_KAM, seismic category K_SES, and the flags (0 or 1) out-of-gauge GAB, guard OXP and
-- inspection wells SM_KOL.
CREATE TABLE IPI0.I_TONEL (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    L_P       DECIMAL(8, 2),
    GODP      INTEGER,
    GAB       SMALLINT,
    K_KAM     INTEGER,
    K_SES     INTEGER,
    OXP       SMALLINT,
    SM_KOL    SMALLINT,
    C_GRUNT   INTEGER,
    C_GABF    INTEGER,
    C_TIP_EL  INTEGER,
    C_TIP_V   INTEGER,
    C_TIP_S   INTEGER,
    C_TIP_PRN INTEGER,
    C_MAT_PN  INTEGER,
    C_TIP_PRK INTEGER,
    C_MAT_PK  INTEGER,
    TONNEL_NAME VARCHAR(30),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, DATE_ND),
    CONSTRAINT FK_TONEL_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Culverts, pedestrian tunnels, trays, collectors, siphons, filtering embankments,
-- mudflow and rapid chutes.
CREATE TABLE IPI0.I_TRUBA (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    C_MAT_PN  INTEGER,
    C_MAT_PK  INTEGER,
    C_TYPFTR_N INTEGER,
    C_TYPFTR_K INTEGER,
    C_TYP_OG_N INTEGER,
    C_TYP_OG_K INTEGER,
    SX        VARCHAR(60),
    L_TR      DECIMAL(8, 2),
    L_VP      DECIMAL(8, 2),
    L_VCP     DECIMAL(8, 2),
    H_NAS     DECIMAL(8, 2),
    H_NAS1    DECIMAL(8, 2),
    UKLON     DECIMAL(8, 2),
    R         DECIMAL(8, 2),
    C_GRUNT   INTEGER,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, DATE_ND),
    CONSTRAINT FK_TRUBA_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Spans of pedestrian bridges (PSN the area of the deck, sq. m).
CREATE TABLE IPI0.I_PEPS (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N_DET     INTEGER      NOT NULL,
    C_MT_PS   INTEGER,
    C_NESK    INTEGER,
    C_SISTPS  INTEGER,
    C_NAGR    INTEGER,
    C_MAT_N   INTEGER,
    DATA_IZG  INTEGER,
    DATA_UST  INTEGER,
    DLINA_P   DECIMAL(8, 2),
    D_U       DECIMAL(8, 2),
    PSN       DECIMAL(8, 2),
    C_U_EZD   INTEGER,
    HSTR      DECIMAL(6, 2),
    HSTRO     DECIMAL(6, 2),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND),
    CONSTRAINT FK_PEPS_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Stairs of pedestrian bridges (DL_PR the length of their projection, DL_KS along
-- the flight, S_SX the area of the deck, sq. m).
CREATE TABLE IPI0.I_PESXK (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N_DET     INTEGER      NOT NULL,
    C_KONS_SX INTEGER,
    C_MT_PS   INTEGER,
    C_MAT_N   INTEGER,
    DATA_IZG  INTEGER,
    DL_PR     DECIMAL(8, 2),
    DL_KS     DECIMAL(8, 2),
    D_U       DECIMAL(8, 2),
    N_ST      INTEGER,
    S_SX      DECIMAL(8, 2),
    B_KS      DECIMAL(8, 2),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND),
    CONSTRAINT FK_PESXK_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Inventory numbers of a structure version: INV_NUM the number, INV_NUM_S the text
-- kept where the number is not a plain number (then INV_NUM is 0 or empty).
CREATE TABLE IPI0.I_INV_ZUVO (
    I_ZUVO     INTEGER      NOT NULL,
    H_I_ZUVO   CHAR(13) FOR BIT DATA NOT NULL,
    INV_NUM    BIGINT,
    INV_NUM_S  VARCHAR(30),
    DATE_ND    DATE         NOT NULL,
    DATE_KD    DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, DATE_ND),
    CONSTRAINT FK_INV_ZUVO_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- The priority rail corridors of a railway: the corridor key PRI_TRACK, its heading
-- (NAME; keys of one corridor share it) and the route it runs (ROUTE). Deployment
-- data: the railway's own corridor and station names. The lists per railway on the
-- priority corridors are built for the railways that have rows here.
CREATE TABLE IPI0.S_PRI_TRACK (
    DOR_KOD    INTEGER       NOT NULL,
    PRI_TRACK  INTEGER       NOT NULL,
    NAME       VARCHAR(254),
    ROUTE      VARCHAR(254),
    PRIMARY KEY (DOR_KOD, PRI_TRACK)
);

-- The structure versions that lie on a priority corridor (PRI_TRACK of
-- IPI0.S_PRI_TRACK).
CREATE TABLE IPI0.I_ZUVO_PRI (
    I_ZUVO     INTEGER      NOT NULL,
    H_I_ZUVO   CHAR(13) FOR BIT DATA NOT NULL,
    PRI_TRACK  INTEGER      NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, PRI_TRACK),
    CONSTRAINT FK_ZUVO_PRI_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
