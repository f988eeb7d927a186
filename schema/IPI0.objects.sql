-- Schema IPI0, part objects: what the automation objects of clients keep and read.
--
-- The experts of the inspections, their groups and the groups' members; the works
-- catalogue of repair and maintenance works (S_WORKS, chapters by code range: 0-999
-- maintenance, 2000-2999 major repair, 3000-3999 track maintenance, 4000-4999 repair by
-- analogues, 5000-5999 typical works), and the norms of those works that the norms
-- editor keeps: elementary works (atoms) of the basic norms and of the TNV norms,
-- technological cards, materials, machines, workplaces and labour groups.

-- Experts: surname, name, patronymic, enterprise (IC00.H_PRED) and post (IC00.DOL).
CREATE TABLE IPI0.I_EXPERTS (
    I_EXPERT  INTEGER      NOT NULL,
    E_NAME1   VARCHAR(64),
    E_NAME2   VARCHAR(64),
    E_NAME3   VARCHAR(64),
    PRED_ID   INTEGER,
    DOL_ID    INTEGER,
    DATE_ND   DATE,
    DATE_KD   DATE,
    PRIMARY KEY (I_EXPERT)
);
CREATE INDEX IPI0.XI_EXPERTS_PRED ON IPI0.I_EXPERTS (PRED_ID);

-- Expert groups: caption ACOMMENT and the leader I_EXPERT (null: none).
CREATE TABLE IPI0.I_EXPERT_GROUPS (
    I_GROUP   INTEGER       NOT NULL,
    ACOMMENT  VARCHAR(128),
    I_EXPERT  INTEGER,
    PRIMARY KEY (I_GROUP)
);

-- The members of the groups: a row per group and expert, gone with either of them.
CREATE TABLE IPI0.I_EXPERT_ROSTER (
    I_GROUP   INTEGER  NOT NULL,
    I_EXPERT  INTEGER  NOT NULL,
    PRIMARY KEY (I_GROUP, I_EXPERT),
    CONSTRAINT FK_ROSTER_GROUP FOREIGN KEY (I_GROUP) REFERENCES IPI0.I_EXPERT_GROUPS (I_GROUP) ON DELETE CASCADE,
    CONSTRAINT FK_ROSTER_EXPERT FOREIGN KEY (I_EXPERT) REFERENCES IPI0.I_EXPERTS (I_EXPERT) ON DELETE CASCADE
);
CREATE INDEX IPI0.XI_EXPERT_ROSTER_EXPERT ON IPI0.I_EXPERT_ROSTER (I_EXPERT);

-- Inspections: an enterprise's planned survey of structures by an expert group
-- (I_GROUP, -1: none) from DATE_START to DATE_END, with its caption ACOMMENT.
CREATE TABLE IPI0.I_INSPECTIONS (
    I_INSPECTION  INTEGER       NOT NULL,
    PRED_ID       INTEGER,
    DATE_START    DATE,
    DATE_END      DATE,
    ACOMMENT      VARCHAR(254),
    I_GROUP       INTEGER,
    PRIMARY KEY (I_INSPECTION)
);
CREATE INDEX IPI0.XI_INSPECTIONS_PRED ON IPI0.I_INSPECTIONS (PRED_ID);

-- The structures of an inspection: the day each was inspected (null: the inspection's
-- first day) and its sixteen assessment points (the 2003 method's coefficients and
-- grades and the 1991 guide's), gone with the inspection.
CREATE TABLE IPI0.I_INSPECTED (
    I_INSPECTION  INTEGER                NOT NULL,
    I_ZUVO        INTEGER                NOT NULL,
    H_I_ZUVO      CHAR(13) FOR BIT DATA  NOT NULL,
    INSP_DATE     DATE,
    KS_2003       DOUBLE,
    KM_2003       DOUBLE,
    QS_2003       DOUBLE,
    QM_2003       DOUBLE,
    KBS           DOUBLE,
    KBM           DOUBLE,
    KDS           DOUBLE,
    KDM           DOUBLE,
    KGS           DOUBLE,
    KGM           DOUBLE,
    KRS           DOUBLE,
    KRM           DOUBLE,
    KS_1991       DOUBLE,
    KM_1991       DOUBLE,
    QS_1991       DOUBLE,
    QM_1991       DOUBLE,
    PRIMARY KEY (I_INSPECTION, I_ZUVO, H_I_ZUVO),
    CONSTRAINT FK_INSPECTED_INSPECTION FOREIGN KEY (I_INSPECTION) REFERENCES IPI0.I_INSPECTIONS (I_INSPECTION)
        ON DELETE CASCADE
);
CREATE INDEX IPI0.XI_INSPECTED_ZUVO ON IPI0.I_INSPECTED (I_ZUVO);

-- The works: name, unit (IPI0.S_RAZ), wages, machines, machine operators' wages,
-- materials, cost, labour (hours), codes of the norms they come from, comment, the
-- average grade and labour of the TNV norms, a short name and the technological card.
CREATE TABLE IPI0.S_WORKS (
    I_WORK           INTEGER       NOT NULL,
    N_WORK           VARCHAR(128),
    C_RAZ            INTEGER,
    SALARY           DOUBLE,
    MACHINES         DOUBLE,
    MACHINES_SALARY  DOUBLE,
    MATERIALS        DOUBLE,
    COST             DOUBLE,
    WORK_TIME        DOUBLE,
    CODES_REF        VARCHAR(64),
    W_COMMENT        VARCHAR(128),
    AVG_WCLASS_TNV   DOUBLE,
    WORK_TIME_TNV    DOUBLE,
    N_WORK_SH        VARCHAR(40),
    TC_ID            SMALLINT,
    TC_SUBID         SMALLINT,
    PRIMARY KEY (I_WORK)
);

-- Elementary works of the TNV norms: labour and people per unit.
CREATE TABLE IPI0.S_WORK_ATOMS_TNV (
    I_WORKA_TNV   INTEGER       NOT NULL,
    N_WORKA_TNV   VARCHAR(128),
    C_RAZ         INTEGER,
    WORK_TIME     DOUBLE,
    PEOPLE_COUNT  INTEGER,
    W_COMMENT     VARCHAR(128),
    PRIMARY KEY (I_WORKA_TNV)
);

-- Elementary works of the basic norms: costs and labour per unit, labour group
-- (IPI0.S_WGROUPS), grade, workplace of the works-management service and workers.
CREATE TABLE IPI0.S_WORK_ATOMS (
    I_WORKA               INTEGER       NOT NULL,
    N_WORKA               VARCHAR(128),
    UNIT_SALARY           DOUBLE,
    UNIT_MACHINES         DOUBLE,
    UNIT_MACHINES_SALARY  DOUBLE,
    UNIT_MATERIALS        DOUBLE,
    UNIT_COST             DOUBLE,
    UNIT_WORK_TIME        DOUBLE,
    CODES_REF             VARCHAR(64),
    C_RAZ                 INTEGER,
    I_WGROUP              INTEGER,
    W_COMMENT             VARCHAR(128),
    AVG_WCLASS            DOUBLE,
    VEXA_WORKPLACE        VARCHAR(8),
    WORKER_COUNT          INTEGER,
    PRIMARY KEY (I_WORKA)
);

-- Labour groups: overheads and estimated profit (per cent).
CREATE TABLE IPI0.S_WGROUPS (
    I_WGROUP     INTEGER       NOT NULL,
    N_WGROUP     VARCHAR(128),
    NAKLAD_RASX  DOUBLE,
    SMET_PRIB    DOUBLE,
    PRIMARY KEY (I_WGROUP)
);

-- Materials of a TNV elementary work (I_WORK: its I_WORKA_TNV), per unit.
CREATE TABLE IPI0.S_WVOLUME_TNV (
    I_WORK      INTEGER         NOT NULL,
    I_MATERIAL  DECIMAL(15, 0)  NOT NULL,
    QUANTITY    DOUBLE,
    C_RAZ       INTEGER,
    PRIMARY KEY (I_WORK, I_MATERIAL)
);

-- Materials of a basic elementary work (I_WORK: its I_WORKA), per unit, with cost.
CREATE TABLE IPI0.S_WVOLUME (
    I_WORK      INTEGER         NOT NULL,
    I_MATERIAL  DECIMAL(15, 0)  NOT NULL,
    QUANTITY    DOUBLE,
    QUANT_COST  DOUBLE,
    C_RAZ       INTEGER,
    PRIMARY KEY (I_WORK, I_MATERIAL)
);

-- Materials and machines (the catalogue of material and technical resources): group,
-- name, brand, standard, assortment and unit (class 1453).
CREATE TABLE IPI0.S_SKMTR (
    I_MATERIAL  DECIMAL(15, 0)  NOT NULL,
    I_MATGROUP  INTEGER,
    N_MATERIAL  VARCHAR(128),
    MARKA       VARCHAR(64),
    GOST        VARCHAR(64),
    ASORT       VARCHAR(64),
    C_EDIZM     INTEGER,
    PRIMARY KEY (I_MATERIAL)
);

-- Workplaces of the works-management service and the kinds of work done there (the
-- column of the workplace is spelled WORPLACE_ID).
CREATE TABLE IPI0.S_WORKPLACES (
    WORK_KIND       VARCHAR(6)   NOT NULL,
    WORK_DESC       VARCHAR(40),
    WORPLACE_ID     VARCHAR(8)   NOT NULL,
    WORKPLACE_DESC  VARCHAR(40),
    PRIMARY KEY (WORK_KIND, WORPLACE_ID)
);

-- Machines of a basic elementary work (I_WORK: its I_WORKA; I_MATERIAL: the machine in
-- IPI0.S_SKMTR): hours, cost, operators' wages, count, machine and operator time.
CREATE TABLE IPI0.S_WMACHINES (
    I_WORK          INTEGER         NOT NULL,
    I_MATERIAL      DECIMAL(15, 0)  NOT NULL,
    QUANTITY        DOUBLE,
    QUANT_COST      DOUBLE,
    QUANT_SALARY    DOUBLE,
    MACHINE_COUNT   INTEGER,
    MACHINE_TIME    DOUBLE,
    OPERATOR_TIME   DOUBLE,
    VEXA_WORKPLACE  VARCHAR(8),
    VEXA_WORKER     VARCHAR(6),
    PRIMARY KEY (I_WORK, I_MATERIAL)
);

-- Machines of a TNV elementary work (I_WORK: its I_WORKA_TNV).
CREATE TABLE IPI0.S_WMACHINES_TNV (
    I_WORK          INTEGER         NOT NULL,
    I_MACHINE       DECIMAL(15, 0)  NOT NULL,
    MACHINE_TIME    DOUBLE,
    OPERATOR_TIME   DOUBLE,
    CNT             INTEGER,
    VEXA_WORKPLACE  VARCHAR(8),
    PRIMARY KEY (I_WORK, I_MACHINE)
);

-- Technological cards: the basic elementary works of a work and their quantities.
CREATE TABLE IPI0.S_WTECH_CARDS (
    I_WORK         INTEGER  NOT NULL,
    I_WORKA        INTEGER  NOT NULL,
    ATOM_QUANTITY  DOUBLE,
    PRIMARY KEY (I_WORK, I_WORKA)
);

-- Technological cards of the TNV norms.
CREATE TABLE IPI0.S_WTECH_CARDS_TNV (
    I_WORK         INTEGER  NOT NULL,
    I_WORKA_TNV    INTEGER  NOT NULL,
    UNIT_QUANTITY  DOUBLE,
    PRIMARY KEY (I_WORK, I_WORKA_TNV)
);
