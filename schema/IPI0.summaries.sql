-- Schema IPI0, part "summaries": what the summary statements read over all structure
-- kinds. Same layout rules as schema/IPI0.sql.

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
