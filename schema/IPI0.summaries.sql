-- Schema IPI0, part "summaries": what the summary statements read over all structure
-- kinds. Same layout rules as schema/IPI0.sql.

-- Stairs N_DET of a pedestrian bridge (footbridge): the stair's length L_SX (m) along
-- its flights, which the developed length of the footbridge adds to its full length.
CREATE TABLE IPI0.PEM_L_SXOD (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N_DET     INTEGER      NOT NULL,
    L_SX      DECIMAL(8, 2),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND),
    CONSTRAINT FK_PEM_L_SXOD_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- The structure list: one row per version of a structure's kind record (the table its
-- kind keeps, see schema/IPI0.lists.sql) with the structure's full length DLINA_P (m)
-- as that table keeps it, and the record's own validity.
CREATE VIEW IPI0.LIST_VIEW AS
    SELECT I_ZUVO, H_I_ZUVO, DLINA_P, DATE_ND, DATE_KD FROM IPI0.I_GDP
    UNION ALL SELECT I_ZUVO, H_I_ZUVO, L_POL, DATE_ND, DATE_KD FROM IPI0.I_ADP
    UNION ALL SELECT I_ZUVO, H_I_ZUVO, L_POL, DATE_ND, DATE_KD FROM IPI0.I_AQUED
    UNION ALL SELECT I_ZUVO, H_I_ZUVO, L_TR, DATE_ND, DATE_KD FROM IPI0.I_MOSTTR
    UNION ALL SELECT I_ZUVO, H_I_ZUVO, DLINA_P, DATE_ND, DATE_KD FROM IPI0.I_PEM
    UNION ALL SELECT I_ZUVO, H_I_ZUVO, DL, DATE_ND, DATE_KD FROM IPI0.I_POD_ST
    UNION ALL SELECT I_ZUVO, H_I_ZUVO, LP, DATE_ND, DATE_KD FROM IPI0.I_PTT
    UNION ALL SELECT I_ZUVO, H_I_ZUVO, L_P, DATE_ND, DATE_KD FROM IPI0.I_TONEL
    UNION ALL SELECT I_ZUVO, H_I_ZUVO, L_TR, DATE_ND, DATE_KD FROM IPI0.I_TRUBA;
