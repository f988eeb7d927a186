-- Schema IPI0, part "cards": what the passport cards read besides the tables of the other
-- parts. Same layout rules as schema/IPI0.sql.

-- Scheme pictures and drawings of a structure version, numbered N (the card prints
-- number 1). CXEMA holds the bytes as the client stored them: a GIF, JPEG, PCX or BMP
-- picture, a Windows metafile (WMF or EMF), a DXF or DWG drawing, any of them possibly
-- wrapped in the "BZIP" compressed form.
CREATE TABLE IPI0.I_CXEMA (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N         INTEGER      NOT NULL,
    CXEMA     BLOB,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N, DATE_ND),
    CONSTRAINT FK_CXEMA_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Mudflow chutes (kind 260): length L (m), the cross and the lengthwise scheme.
CREATE TABLE IPI0.I_SELESPUSK (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    L         DECIMAL(8, 2),
    SX_POPER  VARCHAR(15),
    SX_PROD   VARCHAR(64),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, DATE_ND),
    CONSTRAINT FK_SELESPUSK_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Superstructures and supports of the small structures (galleries, chutes, trays):
-- material (class 1420) and type of each part N_DET.
CREATE TABLE IPI0.I_SUPERSTRUCTURES (
    I_ZUVO        INTEGER      NOT NULL,
    H_I_ZUVO      CHAR(13) FOR BIT DATA NOT NULL,
    N_DET         INTEGER      NOT NULL,
    C_MAT_SUPERS  INTEGER,
    C_TIP_SUPERS  INTEGER,
    DATE_ND       DATE         NOT NULL,
    DATE_KD       DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND),
    CONSTRAINT FK_SUPERSTRUCTURES_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

CREATE TABLE IPI0.I_SUPPORTS (
    I_ZUVO         INTEGER      NOT NULL,
    H_I_ZUVO       CHAR(13) FOR BIT DATA NOT NULL,
    N_DET          INTEGER      NOT NULL,
    C_MAT_SUPPORT  INTEGER,
    C_TIP_SUPPORT  INTEGER,
    DATE_ND        DATE         NOT NULL,
    DATE_KD        DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND),
    CONSTRAINT FK_SUPPORTS_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Classifiers the cards name: tunnel clearances, stair constructions, crossbar
-- materials, superstructure and support types.
CREATE TABLE IPI0.S_GABF (
    C_GABF   INTEGER      NOT NULL,
    N_GABF   VARCHAR(10),
    DATE_ND  DATE         NOT NULL,
    DATE_KD  DATE         NOT NULL,
    PRIMARY KEY (C_GABF, DATE_ND)
);
INSERT INTO IPI0.S_GABF (C_GABF, N_GABF, DATE_ND, DATE_KD) VALUES
    (1, 'С', '1900-01-01', '9999-12-31'),
    (2, 'Т', '1900-01-01', '9999-12-31'),
    (3, 'Сп', '1900-01-01', '9999-12-31');

CREATE TABLE IPI0.S_KONS_SX (
    C_KONS_SX  INTEGER      NOT NULL,
    N_KONS_SX  VARCHAR(10),
    DATE_ND    DATE         NOT NULL,
    DATE_KD    DATE         NOT NULL,
    PRIMARY KEY (C_KONS_SX, DATE_ND)
);
INSERT INTO IPI0.S_KONS_SX (C_KONS_SX, N_KONS_SX, DATE_ND, DATE_KD) VALUES
    (10, 'марши', '1900-01-01', '9999-12-31'),
    (20, 'пандус', '1900-01-01', '9999-12-31');

CREATE TABLE IPI0.S_MAT_RIG (
    C_MAT_RIG  INTEGER      NOT NULL,
    N_MAT_RIG  VARCHAR(40),
    DATE_ND    DATE         NOT NULL,
    DATE_KD    DATE         NOT NULL,
    PRIMARY KEY (C_MAT_RIG, DATE_ND)
);
INSERT INTO IPI0.S_MAT_RIG (C_MAT_RIG, N_MAT_RIG, DATE_ND, DATE_KD) VALUES
    (10, 'железобетон', '1900-01-01', '9999-12-31'),
    (20, 'металл', '1900-01-01', '9999-12-31');

CREATE TABLE IPI0.S_TIP_SUPERS (
    C_TIP_SUPERS  INTEGER      NOT NULL,
    N_TIP_SUPERS  VARCHAR(60),
    DATE_ND       DATE         NOT NULL,
    DATE_KD       DATE         NOT NULL,
    PRIMARY KEY (C_TIP_SUPERS, DATE_ND)
);
INSERT INTO IPI0.S_TIP_SUPERS (C_TIP_SUPERS, N_TIP_SUPERS, DATE_ND, DATE_KD) VALUES
    (10, 'плитное', '1900-01-01', '9999-12-31'),
    (20, 'балочное', '1900-01-01', '9999-12-31');

CREATE TABLE IPI0.S_TIP_SUPPORT (
    C_TIP_SUPPORT  INTEGER      NOT NULL,
    N_TIP_SUPPORT  VARCHAR(60),
    DATE_ND        DATE         NOT NULL,
    DATE_KD        DATE         NOT NULL,
    PRIMARY KEY (C_TIP_SUPPORT, DATE_ND)
);
INSERT INTO IPI0.S_TIP_SUPPORT (C_TIP_SUPPORT, N_TIP_SUPPORT, DATE_ND, DATE_KD) VALUES
    (10, 'стоечная', '1900-01-01', '9999-12-31'),
    (20, 'массивная', '1900-01-01', '9999-12-31');
