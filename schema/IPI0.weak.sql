-- Schema IPI0, part "weak": the tables that the classification of weak and defective
-- structures reads besides the passport, span, support, ballast, restriction and defect
-- tables of the other parts.
--
-- Same layout rules as schema/IPI0.sql.

-- Restrictions of speed and load on a structure: the speeds of freight and passenger
-- trains (km/h), the axle load, the weight of a car, the weight in the train (t) and
-- the interval between trains (m). A value 0 means no restriction of that kind.
CREATE TABLE IPI0.I_OGRA (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    OVG       SMALLINT,
    OVA       SMALLINT,
    OPO       DECIMAL(6, 2),
    OPA       SMALLINT,
    OPK       DECIMAL(6, 2),
    O_S       DECIMAL(6, 2),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, DATE_ND),
    CONSTRAINT FK_OGRA_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Materials of the repair works: code C_MAT, name N_MAT and unit C_RAZ (IPI0.S_RAZ).
CREATE TABLE IPI0.S_MAT_DEF (
    C_MAT    INTEGER       NOT NULL,
    N_MAT    VARCHAR(100),
    C_RAZ    INTEGER,
    DATE_ND  DATE          NOT NULL,
    DATE_KD  DATE          NOT NULL,
    PRIMARY KEY (C_MAT, DATE_ND)
);

-- Material norms of the work kinds: VOL_MAT of material C_MAT per unit of work kind
-- C_RWORK (IPI0.S_RWORK).
CREATE TABLE IPI0.S_VOLUME (
    C_RWORK  INTEGER         NOT NULL,
    C_MAT    INTEGER         NOT NULL,
    VOL_MAT  DECIMAL(12, 4),
    DATE_ND  DATE            NOT NULL,
    DATE_KD  DATE            NOT NULL,
    PRIMARY KEY (C_RWORK, C_MAT, DATE_ND)
);
INSERT INTO IPI0.S_MAT_DEF (C_MAT, N_MAT, C_RAZ, DATE_ND, DATE_KD) VALUES
    (1, 'эпоксидный компаунд', 60, '1900-01-01', '9999-12-31'),
    (2, 'рулонная гидроизоляция', 40, '1900-01-01', '9999-12-31'),
    (3, 'грунтовка', 40, '1900-01-01', '9999-12-31'),
    (4, 'краска', 40, '1900-01-01', '9999-12-31');
INSERT INTO IPI0.S_VOLUME (C_RWORK, C_MAT, VOL_MAT, DATE_ND, DATE_KD) VALUES
    (310, 1, 0.25, '1900-01-01', '9999-12-31'),
    (320, 2, 1.15, '1900-01-01', '9999-12-31'),
    (320, 3, 1.0, '1900-01-01', '9999-12-31'),
    (2193, 3, 1.0, '1900-01-01', '9999-12-31'),
    (2193, 4, 1.0, '1900-01-01', '9999-12-31');
