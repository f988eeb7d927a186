-- Schema IPI0, part "books": what the structure books and the inspection book read
-- besides the other parts. Same layout rules as schema/IPI0.sql.

-- The groups of works of the catalogue (IPI0.S_WORKS): group 2 the repair works that the
-- books' blank 21 reports, group 20 the painting works of blank 18.
CREATE TABLE IPI0.S_WORKGR (
    I_WORKGROUP INTEGER NOT NULL,
    I_WORK      INTEGER NOT NULL,
    PRIMARY KEY (I_WORKGROUP, I_WORK)
);

-- The materials of the elements of decks, guard beams and bridge timber.
CREATE TABLE IPI0.S_MAT_ELEM (
    C_MAT_ELEM INTEGER     NOT NULL,
    N_MAT_ELEM VARCHAR(60),
    PRIMARY KEY (C_MAT_ELEM)
);
INSERT INTO IPI0.S_MAT_ELEM (C_MAT_ELEM, N_MAT_ELEM) VALUES
    (10, 'сосна'),
    (20, 'ель'),
    (30, 'лиственница'),
    (40, 'сталь Ст3');
