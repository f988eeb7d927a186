-- Schema IPI0, part "checks": the passport tables that the data checks and the data-integrity
-- report read and that no other part brings. Read after IPI0.sql and the parts before it
-- (see docs/schema.md). Every table carries the structure version (I_ZUVO, H_I_ZUVO)
-- and the validity dates.

-- The railway bridge crossing as a whole: full length DLINA_P and opening DLINA_C (m),
-- guard OXR and out-of-gauge GAB flags (0 or 1).
CREATE TABLE IPI0.I_GDP (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    CHEMA     VARCHAR(60),
    DLINA_P   DECIMAL(8, 2),
    DLINA_C   DECIMAL(8, 2),
    OXR       SMALLINT,
    GAB       SMALLINT,
    HPR       DECIMAL(6, 2),
    L_BACKWALL DECIMAL(8, 2),
    UKLON     DECIMAL(8, 2),
    R         DECIMAL(8, 2),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, DATE_ND),
    CONSTRAINT FK_GDP_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- The massive part of a support N_DET: materials of body, cap, footing and crossbeam, body
-- height H_TELAM and sizes A1, A2, B1, B2 (m).
CREATE TABLE IPI0.I_OP_M (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N_DET     INTEGER NOT NULL,
    C_MAT_T   INTEGER,
    C_MAT_O   INTEGER,
    C_MAT_POD INTEGER,
    C_MAT_R   INTEGER,
    H_TELAM   DECIMAL(8, 2),
    A1        DECIMAL(8, 2),
    A2        DECIMAL(8, 2),
    B1        DECIMAL(8, 2),
    B2        DECIMAL(8, 2),
    H_N_DET   CHAR(13) FOR BIT DATA,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND),
    CONSTRAINT FK_OP_M_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- The post part of a support N_DET: materials of crossbar and posts, post height H_TELAS,
-- number of posts N_ST, sizes of posts and crossbar (m).
CREATE TABLE IPI0.I_OP_S (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N_DET     INTEGER NOT NULL,
    C_MAT_RIG INTEGER,
    C_MAT_ST  INTEGER,
    H_TELAS   DECIMAL(8, 2),
    N_ST      INTEGER,
    A_STOEK   DECIMAL(8, 2),
    B_STOEKN  DECIMAL(8, 2),
    A_RIG     DECIMAL(8, 2),
    B_RIG     DECIMAL(8, 2),
    H_RIG     DECIMAL(8, 2),
    H_N_DET   CHAR(13) FOR BIT DATA,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND),
    CONSTRAINT FK_OP_S_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Distances DST (m) between the axes of two tracks ID_PUT and ID_PUT1 on the structure.
CREATE TABLE IPI0.I_DST (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N         INTEGER NOT NULL,
    ID_PUT    INTEGER,
    ID_PUT1   INTEGER,
    DST       DECIMAL(8, 2),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N, DATE_ND),
    CONSTRAINT FK_DST_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Sleepers (bars) of the deck of span N_DET over track ID_PUT: year laid G_B1, length D_B1
-- (m), number of bars N_B1 and their material C_MAT_P (50 timber), their type C_T_B (10
-- bridge timber, any other wall-plate timber) and section S_B1 (text, "20х22"). For the
-- books' blank 19: the species or steel of the bars C_MAT (IPI0.S_MAT_ELEM, not the
-- materials' class 1420 of C_MAT_P), their property C_PROP (class 1434), the year they
-- were replaced and the documentation service's document that carried it (QEL_DOC_ID).
CREATE TABLE IPI0.I_BEAM (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N_DET     INTEGER NOT NULL,
    ID_PUT    INTEGER NOT NULL,
    N         INTEGER NOT NULL,
    G_B1      INTEGER,
    D_B1      DECIMAL(8, 2),
    N_B1      INTEGER,
    C_MAT_P   INTEGER,
    C_T_B     INTEGER,
    S_B1      VARCHAR(20),
    C_MAT     INTEGER,
    C_PROP    INTEGER,
    YEAR_REPLACED INTEGER,
    QEL_DOC_ID BIGINT,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, ID_PUT, N, DATE_ND),
    CONSTRAINT FK_BEAM_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Deck on a reinforced-concrete slab of span N_DET over track ID_PUT, with its equalising
-- devices C_TIP_YP, K_YP.
CREATE TABLE IPI0.I_MP_GBP (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    C_DET     INTEGER NOT NULL,
    N_DET     INTEGER NOT NULL,
    ID_PUT    INTEGER NOT NULL,
    C_TIP_YP  INTEGER,
    K_YP      INTEGER,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, C_DET, N_DET, ID_PUT, DATE_ND),
    CONSTRAINT FK_MP_GBP_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Supports of a road overpass.
CREATE TABLE IPI0.I_ADOP (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N_DET     INTEGER NOT NULL,
    GODP      INTEGER,
    C_KONST   INTEGER,
    C_TIP_OP  INTEGER,
    H         DECIMAL(6, 2),
    H_F       DECIMAL(6, 2),
    C_TIP_F   INTEGER,
    C_MAT_F   INTEGER,
    C_MAT_T   INTEGER,
    C_MAT_POD INTEGER,
    C_MAT_O   INTEGER,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND),
    CONSTRAINT FK_ADOP_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- A road overpass as a whole: full length DLINA_P (m).
CREATE TABLE IPI0.I_ADP (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    CXEMA     VARCHAR(60),
    L_POL     DECIMAL(8, 2),
    H_M       DECIMAL(6, 2),
    DLINA_P   DECIMAL(8, 2),
    I         INTEGER,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, DATE_ND),
    CONSTRAINT FK_ADP_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- An aqueduct as a whole: full length DLINA_P (m).
CREATE TABLE IPI0.I_AQUED (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    CXEMA     VARCHAR(60),
    L_POL     DECIMAL(8, 2),
    H_M       DECIMAL(6, 2),
    DLINA_P   DECIMAL(8, 2),
    I         INTEGER,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, DATE_ND),
    CONSTRAINT FK_AQUED_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Spans of an aqueduct.
CREATE TABLE IPI0.I_AQUEDPS (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N_DET     INTEGER NOT NULL,
    C_MT_PS   INTEGER,
    C_SISTPS  INTEGER,
    C_NESK    INTEGER,
    C_RNNM    INTEGER,
    C_TYPPRCH INTEGER,
    DATA_IZG  INTEGER,
    DATA_UST  INTEGER,
    DLINA_P   DECIMAL(8, 2),
    DLINA_R   DECIMAL(8, 2),
    DLINA_C   DECIMAL(8, 2),
    HSTR      DECIMAL(6, 2),
    HSTRO     DECIMAL(6, 2),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND),
    CONSTRAINT FK_AQUEDPS_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Supports of an aqueduct.
CREATE TABLE IPI0.I_AQUEDOP (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N_DET     INTEGER NOT NULL,
    GODP      INTEGER,
    C_KONST   INTEGER,
    C_TIP_OP  INTEGER,
    H         DECIMAL(6, 2),
    H_F       DECIMAL(6, 2),
    C_TIP_F   INTEGER,
    C_MAT_F   INTEGER,
    C_MAT_T   INTEGER,
    C_MAT_POD INTEGER,
    C_MAT_O   INTEGER,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND),
    CONSTRAINT FK_AQUEDOP_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- The channel of an aqueduct: width B and depth H (m).
CREATE TABLE IPI0.I_AQUEDRUS (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    B         DECIMAL(8, 2),
    H         DECIMAL(8, 2),
    N_DET     INTEGER,
    C_TYP     INTEGER,
    C_TGI     INTEGER,
    C_MATGI   INTEGER,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, DATE_ND),
    CONSTRAINT FK_AQUEDRUS_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Stairs N_DET of a pedestrian tunnel: year built DATA_IZG, projection length DL_PR (m),
-- steps N_ST, deck material C_MAT_N, year laid D_U, deck area S_SX (sq. m).
CREATE TABLE IPI0.I_PETSXK (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N_DET     INTEGER NOT NULL,
    DATA_IZG  INTEGER,
    DL_PR     DECIMAL(8, 2),
    N_ST      INTEGER,
    C_MAT_N   INTEGER,
    D_U       INTEGER,
    S_SX      DECIMAL(8, 2),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND),
    CONSTRAINT FK_PETSXK_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Distances of support N_DET of a pedestrian bridge from the axis of track ID_PUT: SU_DIST
-- across, H_DIST above (m).
CREATE TABLE IPI0.I_SU_DIS (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N_DET     INTEGER NOT NULL,
    ID_PUT    INTEGER NOT NULL,
    SU_DIST   DECIMAL(8, 2),
    H_DIST    DECIMAL(8, 2),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, ID_PUT, DATE_ND),
    CONSTRAINT FK_SU_DIS_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Drainage of a tunnel: kind TW, length L_W (m).
CREATE TABLE IPI0.I_TONW (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N         INTEGER NOT NULL,
    TW        INTEGER,
    L_W       DECIMAL(8, 2),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N, DATE_ND),
    CONSTRAINT FK_TONW_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Restrictions on the structure or its element C_DET, N_DET over main track PUTGL_ID:
-- reason WHY, load NAG, speed V, introduced DATE_N, cancelled DATE_A.
CREATE TABLE IPI0.I_OGR (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N         INTEGER NOT NULL,
    C_DET     INTEGER,
    N_DET     INTEGER,
    PUTGL_ID  INTEGER,
    WHY       VARCHAR(254),
    NAG       DECIMAL(8, 2),
    V         INTEGER,
    DATE_N    DATE,
    DATE_A    DATE,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N, DATE_ND),
    CONSTRAINT FK_OGR_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Registered observations: event C_EVENT on DT, value PAR.
CREATE TABLE IPI0.I_WATER (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N         INTEGER NOT NULL,
    C_EVENT   INTEGER,
    DT        DATE,
    PAR       DECIMAL(12, 3),
    PRIM      VARCHAR(254),
    QEL_DOC_ID BIGINT,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N, DATE_ND),
    CONSTRAINT FK_WATER_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
