-- Schema IC00, part objects: the posts of the railway's staff, which the experts of
-- the inspections hold (IPI0.I_EXPERTS.DOL_ID).

-- Posts: one row per post and period; COR_TIP 'D' marks a deleted row.
CREATE TABLE IC00.DOL (
    DOL_ID   INTEGER       NOT NULL,
    NAME     VARCHAR(100),
    COR_TIP  CHAR(1)       DEFAULT 'I' NOT NULL,
    DATE_ND  DATE          NOT NULL,
    DATE_KD  DATE          NOT NULL,
    PRIMARY KEY (DOL_ID, DATE_ND)
);
