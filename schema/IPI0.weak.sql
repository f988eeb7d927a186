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
