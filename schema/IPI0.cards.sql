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

-- The parts of a gallery (kind 240), numbered N_PART: length L_PART (m), the
-- superstructure's type (S_TIP_SUPERS) and material, the waterproofing's type (class
-- 1443) and material (class 1425), the support's type (S_TIP_SUPPORT) and material,
-- the wall's type (class 1448) and material (materials: class 1420).
CREATE TABLE IPI0.I_GALLERY_PARTS (
    I_ZUVO         INTEGER      NOT NULL,
    H_I_ZUVO       CHAR(13) FOR BIT DATA NOT NULL,
    N_PART         INTEGER      NOT NULL,
    L_PART         DECIMAL(8, 2),
    C_SUPERS       INTEGER,
    C_SUPER_MAT    INTEGER,
    C_TIP_GI       INTEGER,
    C_MAT_GI       INTEGER,
    C_TIP_SUPPORT  INTEGER,
    C_MAT_SUPPORT  INTEGER,
    C_TIP_WALL     INTEGER,
    C_MAT_WALL     INTEGER,
    DATE_ND        DATE         NOT NULL,
    DATE_KD        DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_PART, DATE_ND),
    CONSTRAINT FK_GALLERY_PARTS_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (250, 'I_GALLERY_PARTS', 'Части галереи', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (250, 'I_GALLERY_PARTS', 'Части галереи', 2, 'H_I_ZUVO', 'Ключ версии', 'Версия', 'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (250, 'I_GALLERY_PARTS', 'Части галереи', 3, 'N_PART', 'Номер части галереи', '№', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (250, 'I_GALLERY_PARTS', 'Части галереи', 4, 'L_PART', 'Длина части, м', 'Длина', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (250, 'I_GALLERY_PARTS', 'Части галереи', 5, 'C_SUPERS', 'Тип пролетного строения', 'Тип ПС', 'S_TIP_SUPERS', 'C_TIP_SUPERS', 'N_TIP_SUPERS', NULL, '1900-01-01', '9999-12-31'),
    (250, 'I_GALLERY_PARTS', 'Части галереи', 6, 'C_SUPER_MAT', 'Материал пролетного строения', 'Материал ПС', '1420', 'OBJECT_KOD', 'OBJECT_NAME', NULL, '1900-01-01', '9999-12-31'),
    (250, 'I_GALLERY_PARTS', 'Части галереи', 7, 'C_TIP_GI', 'Тип гидроизоляции', 'Тип ГИ', '1443', 'OBJECT_KOD', 'OBJECT_NAME', NULL, '1900-01-01', '9999-12-31'),
    (250, 'I_GALLERY_PARTS', 'Части галереи', 8, 'C_MAT_GI', 'Материал гидроизоляции', 'Материал ГИ', '1425', 'OBJECT_KOD', 'OBJECT_NAME', NULL, '1900-01-01', '9999-12-31'),
    (250, 'I_GALLERY_PARTS', 'Части галереи', 9, 'C_TIP_SUPPORT', 'Тип опоры', 'Тип опоры', 'S_TIP_SUPPORT', 'C_TIP_SUPPORT', 'N_TIP_SUPPORT', NULL, '1900-01-01', '9999-12-31'),
    (250, 'I_GALLERY_PARTS', 'Части галереи', 10, 'C_MAT_SUPPORT', 'Материал опоры', 'Материал опоры', '1420', 'OBJECT_KOD', 'OBJECT_NAME', NULL, '1900-01-01', '9999-12-31'),
    (250, 'I_GALLERY_PARTS', 'Части галереи', 11, 'C_TIP_WALL', 'Тип стены', 'Тип стены', '1448', 'OBJECT_KOD', 'OBJECT_NAME', NULL, '1900-01-01', '9999-12-31'),
    (250, 'I_GALLERY_PARTS', 'Части галереи', 12, 'C_MAT_WALL', 'Материал стены', 'Материал стены', '1420', 'OBJECT_KOD', 'OBJECT_NAME', NULL, '1900-01-01', '9999-12-31'),
    (250, 'I_GALLERY_PARTS', 'Части галереи', 13, 'DATE_ND', 'Дата начала действия', 'С', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (250, 'I_GALLERY_PARTS', 'Части галереи', 14, 'DATE_KD', 'Дата окончания действия', 'По', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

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
