-- Positions of a structure version on the main tracks it crosses: the axis (KM_OS,
-- M_OS) and the start and end (KM_N, M_N, KM_K, M_K) on each main track PUTGL_ID.
-- UpdateHG_ZUVO copies the current ones into the track dictionaries' ICP0.HG_ZUVO.
CREATE TABLE IPI0.I_ZUVO_PUTGL (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    PUTGL_ID  INTEGER      NOT NULL,
    KM_OS     INTEGER,
    M_OS      INTEGER,
    KM_N      INTEGER,
    M_N       INTEGER,
    KM_K      INTEGER,
    M_K       INTEGER,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, PUTGL_ID),
    CONSTRAINT FK_ZUVO_PUTGL FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
