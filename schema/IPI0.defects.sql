-- Schema IPI0, part "defects": what the defect editor keeps beside the defects and their
-- histories (IPI0.I_DEF, I_QUAL, I_STEPR): volumes, photos, the works a structure needs,
-- the works of the plan and which work removes which defect; and the user tables of the
-- regular works and the economic factors. Read after IPI0.sql and the parts before it
-- (see docs/schema.md).
--
-- I_PREF_REGWORKS and I_PREF_ECONOMICS are named by the defects module's statements
-- without a schema. They live in IPI0: the embedded engine finds a table named without a
-- schema in its first attached schema (IPI0), and PostgreSQL connections search IPI0
-- after their own schemas (search_path "$user", public, ipi0).

-- The volume V_DEF of defect I_DEF in unit C_UNIT (IC00.H_DIC_OBJECTS class 1453), valid
-- from DATE_ND to DATE_KD. The column order is the one the editor's INSERT relies on.
CREATE TABLE IPI0.I_V_DEF (
    I_ZUVO    INTEGER      NOT NULL,
    I_DEF     INTEGER      NOT NULL,
    C_UNIT    INTEGER,
    V_DEF     DECIMAL(12, 3),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, I_DEF, DATE_ND),
    CONSTRAINT FK_V_DEF_DEF FOREIGN KEY (I_ZUVO, H_I_ZUVO, I_DEF)
        REFERENCES IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF) ON DELETE CASCADE
);

-- Photos of defect I_DEF: the picture FOTO (JPEG bytes) numbered N within the defect,
-- valid from DATE_ND to DATE_KD.
CREATE TABLE IPI0.I_FOTODEF (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    I_DEF     INTEGER      NOT NULL,
    N         INTEGER      NOT NULL,
    FOTO      BLOB,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, I_DEF, N),
    CONSTRAINT FK_FOTODEF_DEF FOREIGN KEY (I_ZUVO, H_I_ZUVO, I_DEF)
        REFERENCES IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF) ON DELETE CASCADE
);

-- Works a structure needs: work I_RWORK of the catalogue code C_RWORK (IPI0.S_RWORK), of
-- kind TIP, volume VAL, planned for D_PL, done on D_VP; REM repair, W_TYPE the way it is
-- done, PRIM a note.
CREATE TABLE IPI0.I_RWORK (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    I_RWORK   INTEGER      NOT NULL,
    TIP       SMALLINT,
    VAL       DECIMAL(12, 3),
    D_PL      DATE,
    D_VP      DATE,
    C_RWORK   INTEGER,
    REM       SMALLINT,
    W_TYPE    SMALLINT,
    PRIM      VARCHAR(250),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, I_RWORK),
    CONSTRAINT FK_RWORK_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Works of the plan: the columns of I_RWORK; a plan work numbered as a required work
-- plans that work (and removes the defects I_WORKDEF links to that number). I_RWORK2 is
-- the number the plan had the work under before, PRZ marks a work outside the plan's
-- own list.
CREATE TABLE IPI0.I_RPWORK (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    I_RWORK   INTEGER      NOT NULL,
    TIP       SMALLINT,
    VAL       DECIMAL(12, 3),
    D_PL      DATE,
    D_VP      DATE,
    C_RWORK   INTEGER,
    REM       SMALLINT,
    W_TYPE    SMALLINT,
    PRIM      VARCHAR(250),
    I_RWORK2  INTEGER,
    PRZ       SMALLINT,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, I_RWORK),
    CONSTRAINT FK_RPWORK_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Which work (I_RWORK, of I_RWORK and I_RPWORK) removes which defect (I_DEF).
CREATE TABLE IPI0.I_WORKDEF (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    I_DEF     INTEGER      NOT NULL,
    I_RWORK   INTEGER      NOT NULL,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, I_DEF, I_RWORK, DATE_ND),
    CONSTRAINT FK_WORKDEF_DEF FOREIGN KEY (I_ZUVO, H_I_ZUVO, I_DEF)
        REFERENCES IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF) ON DELETE CASCADE
);

-- The regular works a user keeps (codes of IPI0.S_RWORK).
CREATE TABLE IPI0.I_PREF_REGWORKS (
    USER_ID   INTEGER      NOT NULL,
    C_RWORK   INTEGER      NOT NULL,
    PRIMARY KEY (USER_ID, C_RWORK)
);

-- A user's economic factors (per cent and coefficients).
CREATE TABLE IPI0.I_PREF_ECONOMICS (
    USER_ID             INTEGER        NOT NULL,
    UNFORESEEN_COSTS    DECIMAL(10, 3),
    OVERHEAD_CHARGES    DECIMAL(10, 3),
    PLAN_STOCK          DECIMAL(10, 3),
    TERRITORIAL_FACTOR  DECIMAL(10, 3),
    SCALE_FACTOR        DECIMAL(10, 3),
    PRIMARY KEY (USER_ID)
);
