-- Schema IPI0, part "laying": the wearing parts of bridges whose laying the track
-- service plans (guard devices, decking) and the repainting periods of steel elements.
-- Same layout rules as schema/IPI0.sql.

-- Guard devices on span N_DET over track ID_PUT (a main track's PUTGL_ID or a station
-- track's PUTST_ID): kind C_TIP_OXR (30 wooden guard timber, any other a guard angle),
-- length L_OXR (running metres); N numbers the devices of a span and track. A record
-- is valid from its laying (DATE_ND). For the books' blank 19: the device's number N_OXR,
-- section N_SECTION, material C_MAT_OXR (IPI0.S_MAT_ELEM) and its property C_MAT_PROP
-- (class 1434), the year it was replaced, and the documentation service's document that
-- carried the replacement (QEL_DOC_ID, empty until it was sent).
CREATE TABLE IPI0.I_OXR (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N_DET     INTEGER      NOT NULL,
    ID_PUT    INTEGER      NOT NULL,
    N         INTEGER      NOT NULL,
    C_TIP_OXR INTEGER,
    L_OXR     DECIMAL(8, 2),
    N_OXR     INTEGER,
    N_SECTION VARCHAR(40),
    C_MAT_OXR INTEGER,
    C_MAT_PROP INTEGER,
    YEAR_REPLACED INTEGER,
    QEL_DOC_ID BIGINT,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, ID_PUT, N, DATE_ND),
    CONSTRAINT FK_OXR_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (240, 'I_OXR', 'Охранные приспособления', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (240, 'I_OXR', 'Охранные приспособления', 2, 'N_DET', 'Номер пролетного строения', '№ ПС', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (240, 'I_OXR', 'Охранные приспособления', 3, 'ID_PUT', 'Путь', 'Путь', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (240, 'I_OXR', 'Охранные приспособления', 4, 'C_TIP_OXR', 'Вид охранного приспособления', 'Вид', 'IPI0.S_TIP_OXR', 'C_TIP_OXR', 'N_TIP_OXR', NULL, '1900-01-01', '9999-12-31'),
    (240, 'I_OXR', 'Охранные приспособления', 5, 'L_OXR', 'Длина, пог. м', 'Длина', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (240, 'I_OXR', 'Охранные приспособления', 6, 'H_I_ZUVO', 'Ключ версии', 'Версия', 'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (240, 'I_OXR', 'Охранные приспособления', 7, 'N', 'Номер записи', '№', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (240, 'I_OXR', 'Охранные приспособления', 8, 'N_OXR', 'Номер охранного приспособления', '№ ОП', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (240, 'I_OXR', 'Охранные приспособления', 9, 'N_SECTION', 'Сечение (профиль)', 'Сечение', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (240, 'I_OXR', 'Охранные приспособления', 10, 'C_MAT_OXR', 'Материал (порода, марка стали)', 'Материал', 'IPI0.S_MAT_ELEM', 'C_MAT_ELEM', 'N_MAT_ELEM', NULL, '1900-01-01', '9999-12-31'),
    (240, 'I_OXR', 'Охранные приспособления', 11, 'C_MAT_PROP', 'Свойство материала', 'Свойство', '1434', 'OBJECT_KOD', 'OBJECT_NAME', NULL, '1900-01-01', '9999-12-31'),
    (240, 'I_OXR', 'Охранные приспособления', 12, 'YEAR_REPLACED', 'Год замены', 'Год замены', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (240, 'I_OXR', 'Охранные приспособления', 13, 'QEL_DOC_ID', 'Номер документа КЭЛ', 'Документ КЭЛ', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (240, 'I_OXR', 'Охранные приспособления', 14, 'DATE_ND', 'Дата начала действия', 'С', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (240, 'I_OXR', 'Охранные приспособления', 15, 'DATE_KD', 'Дата окончания действия', 'По', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Decking of element N_DET of kind C_DET (20 span, 30 pier, 50 stairs): type
-- C_TIP_NAST (1 sidewalk, 2 between the rails), material C_MAT_N (10 wood, 20 and 40
-- reinforced concrete, 30 steel), area S (m2); N numbers the records of an element. A
-- record is valid from its laying (DATE_ND). For the books' blank 19: the track ID_PUT,
-- the deck's number N_NASTIL and section N_SECTION, the species or steel of its planks
-- C_MAT (IPI0.S_MAT_ELEM, not the materials' class 1420 that other C_MAT columns name)
-- and their property C_MAT_PROP (class 1434), the year they were replaced, and the
-- documentation service's document that carried the replacement (QEL_DOC_ID).
CREATE TABLE IPI0.I_NASTIL (
    I_ZUVO     INTEGER      NOT NULL,
    H_I_ZUVO   CHAR(13) FOR BIT DATA NOT NULL,
    C_DET      INTEGER      NOT NULL,
    N_DET      INTEGER      NOT NULL,
    N          INTEGER      NOT NULL,
    C_TIP_NAST INTEGER,
    C_MAT_N    INTEGER,
    S          DECIMAL(10, 2),
    C_MAT      INTEGER,
    C_MAT_PROP INTEGER,
    N_SECTION  VARCHAR(40),
    ID_PUT     INTEGER,
    N_NASTIL   INTEGER,
    YEAR_REPLACED INTEGER,
    QEL_DOC_ID BIGINT,
    DATE_ND    DATE         NOT NULL,
    DATE_KD    DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, C_DET, N_DET, N, DATE_ND),
    CONSTRAINT FK_NASTIL_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (241, 'I_NASTIL', 'Мостовой настил', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (241, 'I_NASTIL', 'Мостовой настил', 2, 'C_DET', 'Тип элемента', 'Элемент', '1413', 'OBJECT_KOD', 'OBJECT_NAME', NULL, '1900-01-01', '9999-12-31'),
    (241, 'I_NASTIL', 'Мостовой настил', 3, 'N_DET', 'Номер элемента', '№ эл.', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (241, 'I_NASTIL', 'Мостовой настил', 4, 'C_TIP_NAST', 'Тип настила', 'Тип', 'IPI0.S_TIP_NAST', 'C_TIP_NAST', 'N_TIP_NAST', NULL, '1900-01-01', '9999-12-31'),
    (241, 'I_NASTIL', 'Мостовой настил', 5, 'C_MAT_N', 'Материал настила', 'Материал', '1423', 'OBJECT_KOD', 'OBJECT_NAME', NULL, '1900-01-01', '9999-12-31'),
    (241, 'I_NASTIL', 'Мостовой настил', 6, 'S', 'Площадь, кв. м', 'Площадь', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (241, 'I_NASTIL', 'Мостовой настил', 7, 'H_I_ZUVO', 'Ключ версии', 'Версия', 'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (241, 'I_NASTIL', 'Мостовой настил', 8, 'N', 'Номер записи', '№', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (241, 'I_NASTIL', 'Мостовой настил', 9, 'ID_PUT', 'Путь', 'Путь', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (241, 'I_NASTIL', 'Мостовой настил', 10, 'N_NASTIL', 'Номер настила', '№ настила', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (241, 'I_NASTIL', 'Мостовой настил', 11, 'N_SECTION', 'Сечение (размеры)', 'Сечение', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (241, 'I_NASTIL', 'Мостовой настил', 12, 'C_MAT', 'Материал (порода, марка стали)', 'Порода', 'IPI0.S_MAT_ELEM', 'C_MAT_ELEM', 'N_MAT_ELEM', NULL, '1900-01-01', '9999-12-31'),
    (241, 'I_NASTIL', 'Мостовой настил', 13, 'C_MAT_PROP', 'Свойство материала', 'Свойство', '1434', 'OBJECT_KOD', 'OBJECT_NAME', NULL, '1900-01-01', '9999-12-31'),
    (241, 'I_NASTIL', 'Мостовой настил', 14, 'YEAR_REPLACED', 'Год замены', 'Год замены', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (241, 'I_NASTIL', 'Мостовой настил', 15, 'QEL_DOC_ID', 'Номер документа КЭЛ', 'Документ КЭЛ', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (241, 'I_NASTIL', 'Мостовой настил', 16, 'DATE_ND', 'Дата начала действия', 'С', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (241, 'I_NASTIL', 'Мостовой настил', 17, 'DATE_KD', 'Дата окончания действия', 'По', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- The paint coat of steel element N_DET of kind C_DET (20 span, 30 pier, 50 stairs):
-- its repainting period T in years (999: the coat needs no repainting). An element
-- without a record takes the user's default period.
CREATE TABLE IPI0.I_OKR (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    C_DET     INTEGER      NOT NULL,
    N_DET     INTEGER      NOT NULL,
    T         INTEGER,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, C_DET, N_DET, DATE_ND),
    CONSTRAINT FK_OKR_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (242, 'I_OKR', 'Окрасочный слой', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (242, 'I_OKR', 'Окрасочный слой', 2, 'C_DET', 'Тип элемента', 'Элемент', '1413', 'OBJECT_KOD', 'OBJECT_NAME', NULL, '1900-01-01', '9999-12-31'),
    (242, 'I_OKR', 'Окрасочный слой', 3, 'N_DET', 'Номер элемента', '№ эл.', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (242, 'I_OKR', 'Окрасочный слой', 4, 'T', 'Период перекраски, лет', 'Период', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Types of bridge decking (classifier of IPI0.I_NASTIL).
CREATE TABLE IPI0.S_TIP_NAST (
    C_TIP_NAST INTEGER      NOT NULL,
    N_TIP_NAST VARCHAR(100),
    DATE_ND    DATE         NOT NULL,
    DATE_KD    DATE         NOT NULL,
    PRIMARY KEY (C_TIP_NAST, DATE_ND)
);
INSERT INTO IPI0.S_TIP_NAST (C_TIP_NAST, N_TIP_NAST, DATE_ND, DATE_KD) VALUES
    (1, 'тротуарный', '1900-01-01', '9999-12-31'),
    (2, 'межколейный', '1900-01-01', '9999-12-31');

-- Types of bridge timber (classifier of C_T_B of IPI0.I_BEAM).
CREATE TABLE IPI0.S_T_B (
    C_T_B    INTEGER      NOT NULL,
    N_T_B    VARCHAR(100),
    DATE_ND  DATE         NOT NULL,
    DATE_KD  DATE         NOT NULL,
    PRIMARY KEY (C_T_B, DATE_ND)
);
INSERT INTO IPI0.S_T_B (C_T_B, N_T_B, DATE_ND, DATE_KD) VALUES
    (10, 'мостовой брус', '1900-01-01', '9999-12-31'),
    (20, 'мауэрлатный брус', '1900-01-01', '9999-12-31');
