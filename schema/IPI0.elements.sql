-- Schema IPI0, the element records of structures: the rows under which the element tree
-- of a structure repeats its elements (bearings, decks, approaches, stairs, pipe and
-- tunnel sections, inspection devices ...), the crossed obstacles, regulation works and
-- reinforcements, and the weak-defect table the statements of weak structures join.
--
-- Every table belongs to a structure version (I_ZUVO, H_I_ZUVO) and is versioned by
-- DATE_ND/DATE_KD. A table whose rows the element tree repeats carries N_DET (the number
-- the tree's node and a defect's N_EL name) and NAME_DET (the node's text; empty shows
-- "Нет имени"); ID_PUT where a row lies on a track. Demo rows in
-- src/core/schema/demo_elements.cpp.

-- Bearings of bridge spans: per span (N_DET) one row per bearing group N, with its
-- type (C_TYPOPCH; 10 needs no count) and number of bearings.
CREATE TABLE IPI0.I_OCH (
    I_ZUVO     INTEGER      NOT NULL,
    H_I_ZUVO   CHAR(13) FOR BIT DATA NOT NULL,
    N_DET      INTEGER      NOT NULL,
    N          INTEGER      NOT NULL,
    NAME_DET   VARCHAR(64),
    ID_PUT     INTEGER,
    C_TYPOPCH  INTEGER,
    K_OPCH     INTEGER,
    DATE_ND    DATE         NOT NULL,
    DATE_KD    DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, N, DATE_ND),
    CONSTRAINT FK_OCH_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (201, 'I_OCH', 'Опорные части', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (201, 'I_OCH', 'Опорные части', 2, 'H_I_ZUVO', 'Ключ версии', 'Версия', 'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (201, 'I_OCH', 'Опорные части', 3, 'N_DET', 'Номер пролетного строения', '№ ПС', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (201, 'I_OCH', 'Опорные части', 4, 'N', 'Номер записи', '№', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (201, 'I_OCH', 'Опорные части', 5, 'NAME_DET', 'Наименование в дереве элементов', 'Элемент', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (201, 'I_OCH', 'Опорные части', 6, 'ID_PUT', 'Путь', 'Путь', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (201, 'I_OCH', 'Опорные части', 7, 'C_TYPOPCH', 'Тип опорных частей', 'Тип', 'IPI0.S_TYPOCH', 'C_TYPOCH', 'N_TYPOCH', NULL, '1900-01-01', '9999-12-31'),
    (201, 'I_OCH', 'Опорные части', 8, 'K_OPCH', 'Количество опорных частей', 'Кол-во', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (201, 'I_OCH', 'Опорные части', 9, 'DATE_ND', 'Дата начала действия', 'С', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (201, 'I_OCH', 'Опорные части', 10, 'DATE_KD', 'Дата окончания действия', 'По', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Guard rails and guard angles on a track of a structure (C_KONTR the kind, V_KP the
-- length in metres, S_KP the section), on span N_DET where they lie on one.
CREATE TABLE IPI0.I_KONTR (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N         INTEGER      NOT NULL,
    N_DET     INTEGER,
    NAME_DET  VARCHAR(64),
    ID_PUT    INTEGER,
    C_KONTR   INTEGER,
    S_KP      VARCHAR(25),
    V_KP      DECIMAL(8, 2),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N, DATE_ND),
    CONSTRAINT FK_KONTR_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (202, 'I_KONTR', 'Контрприспособления', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (202, 'I_KONTR', 'Контрприспособления', 2, 'H_I_ZUVO', 'Ключ версии', 'Версия', 'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (202, 'I_KONTR', 'Контрприспособления', 3, 'N', 'Номер записи', '№', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (202, 'I_KONTR', 'Контрприспособления', 4, 'N_DET', 'Номер пролетного строения (участка)', '№ ПС', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (202, 'I_KONTR', 'Контрприспособления', 5, 'NAME_DET', 'Наименование в дереве элементов', 'Элемент', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (202, 'I_KONTR', 'Контрприспособления', 6, 'ID_PUT', 'Путь', 'Путь', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (202, 'I_KONTR', 'Контрприспособления', 7, 'C_KONTR', 'Вид контрприспособления', 'Вид', 'IPI0.S_KONTR', 'C_KONTR', 'N_KONTR', NULL, '1900-01-01', '9999-12-31'),
    (202, 'I_KONTR', 'Контрприспособления', 8, 'S_KP', 'Сечение (профиль)', 'Сечение', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (202, 'I_KONTR', 'Контрприспособления', 9, 'V_KP', 'Длина, м', 'Длина', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (202, 'I_KONTR', 'Контрприспособления', 10, 'DATE_ND', 'Дата начала действия', 'С', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (202, 'I_KONTR', 'Контрприспособления', 11, 'DATE_KD', 'Дата окончания действия', 'По', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Walkways of a span or support (C_DET 20 or 30, N_DET): widths left and right in
-- centimetres.
CREATE TABLE IPI0.I_TR (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N         INTEGER      NOT NULL,
    C_DET     INTEGER      NOT NULL,
    N_DET     INTEGER      NOT NULL,
    ID_PUT    INTEGER,
    C_TR      INTEGER,
    B_L       INTEGER,
    B_P       INTEGER,
    C_MAT_N   INTEGER,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N, DATE_ND),
    CONSTRAINT FK_TR_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
CREATE INDEX IPI0.X_TR_DET ON IPI0.I_TR (I_ZUVO, H_I_ZUVO, C_DET, N_DET);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (203, 'I_TR', 'Тротуары', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (203, 'I_TR', 'Тротуары', 2, 'H_I_ZUVO', 'Ключ версии', 'Версия', 'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (203, 'I_TR', 'Тротуары', 3, 'N', 'Номер записи', '№', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (203, 'I_TR', 'Тротуары', 4, 'C_DET', 'Вид элемента', 'Элемент', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (203, 'I_TR', 'Тротуары', 5, 'N_DET', 'Номер элемента', '№ эл.', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (203, 'I_TR', 'Тротуары', 6, 'ID_PUT', 'Путь', 'Путь', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (203, 'I_TR', 'Тротуары', 7, 'C_TR', 'Тип тротуаров', 'Тип', 'IPI0.S_TR', 'C_TR', 'N_TR', NULL, '1900-01-01', '9999-12-31'),
    (203, 'I_TR', 'Тротуары', 8, 'B_L', 'Ширина левого тротуара, см', 'Слева', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (203, 'I_TR', 'Тротуары', 9, 'B_P', 'Ширина правого тротуара, см', 'Справа', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (203, 'I_TR', 'Тротуары', 10, 'DATE_ND', 'Дата начала действия', 'С', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (203, 'I_TR', 'Тротуары', 11, 'DATE_KD', 'Дата окончания действия', 'По', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- The road deck of a span (N_DET): lanes, carriageway width B in metres, the least
-- distance to the bridge's structures MIN_B in centimetres, clearance H_NK in centimetres.
CREATE TABLE IPI0.I_MP_AD (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N_DET     INTEGER      NOT NULL,
    NAME_DET  VARCHAR(64),
    C_KAT     INTEGER,
    K_POL     INTEGER,
    B         DECIMAL(8, 2),
    MIN_B     INTEGER,
    H_NK      INTEGER,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND),
    CONSTRAINT FK_MP_AD_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (204, 'I_MP_AD', 'Мостовое полотно а.д. моста', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (204, 'I_MP_AD', 'Мостовое полотно а.д. моста', 2, 'H_I_ZUVO', 'Ключ версии', 'Версия', 'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (204, 'I_MP_AD', 'Мостовое полотно а.д. моста', 3, 'N_DET', 'Номер пролетного строения', '№ ПС', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (204, 'I_MP_AD', 'Мостовое полотно а.д. моста', 4, 'NAME_DET', 'Наименование в дереве элементов', 'Элемент', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (204, 'I_MP_AD', 'Мостовое полотно а.д. моста', 5, 'C_KAT', 'Категория дороги', 'Категория', '1421', 'OBJECT_KOD', 'OBJECT_NAME', NULL, '1900-01-01', '9999-12-31'),
    (204, 'I_MP_AD', 'Мостовое полотно а.д. моста', 6, 'K_POL', 'Количество полос движения', 'Полос', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (204, 'I_MP_AD', 'Мостовое полотно а.д. моста', 7, 'B', 'Ширина проезжей части, м', 'Ширина', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (204, 'I_MP_AD', 'Мостовое полотно а.д. моста', 8, 'MIN_B', 'Расстояние до конструкций моста, см', 'До конструкций', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (204, 'I_MP_AD', 'Мостовое полотно а.д. моста', 9, 'H_NK', 'Габарит по высоте, см', 'Габарит', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (204, 'I_MP_AD', 'Мостовое полотно а.д. моста', 10, 'DATE_ND', 'Дата начала действия', 'С', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (204, 'I_MP_AD', 'Мостовое полотно а.д. моста', 11, 'DATE_KD', 'Дата окончания действия', 'По', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- The ballasted deck of a span or of a bridge-pipe (C_DET, N_DET) on a track: ballast and
-- sleeper kinds, eccentricities E1, E2 and ballast depths HB, HB1 in centimetres, the
-- raising of the ballast trough's sides HBK1, HBK2.
CREATE TABLE IPI0.I_MP_B (
    I_ZUVO         INTEGER      NOT NULL,
    H_I_ZUVO       CHAR(13) FOR BIT DATA NOT NULL,
    C_DET          INTEGER      NOT NULL,
    N_DET          INTEGER      NOT NULL,
    ID_PUT         INTEGER      NOT NULL,
    NAME_DET       VARCHAR(64),
    ID_RODBALLAST  INTEGER,
    ID_SPAL        INTEGER,
    E1             INTEGER,
    E2             INTEGER,
    HB             INTEGER,
    HB1            INTEGER,
    HBK1           INTEGER,
    HBK2           INTEGER,
    C_MAT_N        INTEGER,
    DATE_ND        DATE         NOT NULL,
    DATE_KD        DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, C_DET, N_DET, ID_PUT, DATE_ND),
    CONSTRAINT FK_MP_B_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (205, 'I_MP_B', 'Мостовое полотно на балласте', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (205, 'I_MP_B', 'Мостовое полотно на балласте', 2, 'H_I_ZUVO', 'Ключ версии', 'Версия', 'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (205, 'I_MP_B', 'Мостовое полотно на балласте', 3, 'C_DET', 'Вид элемента', 'Элемент', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (205, 'I_MP_B', 'Мостовое полотно на балласте', 4, 'N_DET', 'Номер элемента', '№ эл.', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (205, 'I_MP_B', 'Мостовое полотно на балласте', 5, 'ID_PUT', 'Путь', 'Путь', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (205, 'I_MP_B', 'Мостовое полотно на балласте', 6, 'NAME_DET', 'Наименование в дереве элементов', 'Элемент', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (205, 'I_MP_B', 'Мостовое полотно на балласте', 7, 'ID_RODBALLAST', 'Род балласта', 'Балласт', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (205, 'I_MP_B', 'Мостовое полотно на балласте', 8, 'ID_SPAL', 'Тип шпал', 'Шпалы', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (205, 'I_MP_B', 'Мостовое полотно на балласте', 9, 'E1', 'Эксцентриситет слева, мм', 'E1', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (205, 'I_MP_B', 'Мостовое полотно на балласте', 10, 'E2', 'Эксцентриситет справа, мм', 'E2', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (205, 'I_MP_B', 'Мостовое полотно на балласте', 11, 'HB', 'Толщина балласта под левым рельсом, см', 'HB', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (205, 'I_MP_B', 'Мостовое полотно на балласте', 12, 'HB1', 'Толщина балласта под правым рельсом, см', 'HB1', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (205, 'I_MP_B', 'Мостовое полотно на балласте', 13, 'HBK1', 'Наращение левого бортика, см', 'HBK1', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (205, 'I_MP_B', 'Мостовое полотно на балласте', 14, 'HBK2', 'Наращение правого бортика, см', 'HBK2', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (205, 'I_MP_B', 'Мостовое полотно на балласте', 15, 'C_MAT_N', 'Материал настила', 'Настил', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (205, 'I_MP_B', 'Мостовое полотно на балласте', 16, 'DATE_ND', 'Дата начала действия', 'С', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (205, 'I_MP_B', 'Мостовое полотно на балласте', 17, 'DATE_KD', 'Дата окончания действия', 'По', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- A periodic watercourse crossed by the structure (one row per version).
CREATE TABLE IPI0.I_MINVOD (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    UBB       DECIMAL(8, 2),
    UMB       DECIMAL(8, 2),
    DELT      DECIMAL(8, 2),
    G_R       DECIMAL(8, 2),
    V         DECIMAL(8, 2),
    NAL       SMALLINT,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, DATE_ND),
    CONSTRAINT FK_MINVOD_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (206, 'I_MINVOD', 'Периодический водоток', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (206, 'I_MINVOD', 'Периодический водоток', 2, 'H_I_ZUVO', 'Ключ версии', 'Версия', 'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (206, 'I_MINVOD', 'Периодический водоток', 3, 'UBB', 'Уровень высокой воды', 'УВВ', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (206, 'I_MINVOD', 'Периодический водоток', 4, 'UMB', 'Уровень воды в межень', 'УМВ', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (206, 'I_MINVOD', 'Периодический водоток', 5, 'DELT', 'Толщина льда, м', 'Лёд', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (206, 'I_MINVOD', 'Периодический водоток', 6, 'G_R', 'Глубина русла, м', 'Глубина', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (206, 'I_MINVOD', 'Периодический водоток', 7, 'V', 'Скорость течения, м/с', 'Скорость', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (206, 'I_MINVOD', 'Периодический водоток', 8, 'NAL', 'Наличие наледи', 'Наледь', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (206, 'I_MINVOD', 'Периодический водоток', 9, 'DATE_ND', 'Дата начала действия', 'С', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (206, 'I_MINVOD', 'Периодический водоток', 10, 'DATE_KD', 'Дата окончания действия', 'По', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- A large (navigable) watercourse crossed by the structure: signalling SIG (0 or 1) and
-- the navigation class K_SYD (1 to 7).
CREATE TABLE IPI0.I_BVOD (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    UBB       DECIMAL(8, 2),
    UMB       DECIMAL(8, 2),
    DELT      DECIMAL(8, 2),
    G_R       DECIMAL(8, 2),
    V         DECIMAL(8, 2),
    SIG       SMALLINT,
    K_SYD     SMALLINT,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, DATE_ND),
    CONSTRAINT FK_BVOD_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (207, 'I_BVOD', 'Большой водоток', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (207, 'I_BVOD', 'Большой водоток', 2, 'H_I_ZUVO', 'Ключ версии', 'Версия', 'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (207, 'I_BVOD', 'Большой водоток', 3, 'UBB', 'Уровень высокой воды', 'УВВ', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (207, 'I_BVOD', 'Большой водоток', 4, 'UMB', 'Уровень воды в межень', 'УМВ', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (207, 'I_BVOD', 'Большой водоток', 5, 'DELT', 'Толщина льда, м', 'Лёд', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (207, 'I_BVOD', 'Большой водоток', 6, 'G_R', 'Глубина русла, м', 'Глубина', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (207, 'I_BVOD', 'Большой водоток', 7, 'V', 'Скорость течения, м/с', 'Скорость', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (207, 'I_BVOD', 'Большой водоток', 8, 'SIG', 'Наличие сигнализации', 'Сигнализация', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (207, 'I_BVOD', 'Большой водоток', 9, 'K_SYD', 'Класс реки по судоходству', 'Класс', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (207, 'I_BVOD', 'Большой водоток', 10, 'DATE_ND', 'Дата начала действия', 'С', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (207, 'I_BVOD', 'Большой водоток', 11, 'DATE_KD', 'Дата окончания действия', 'По', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- The railway that the structure crosses: its name, number of tracks, clearances in
-- metres, electrification L_EL and special track SPC_PUT_ID.
CREATE TABLE IPI0.I_GD (
    I_ZUVO      INTEGER      NOT NULL,
    H_I_ZUVO    CHAR(13) FOR BIT DATA NOT NULL,
    NAME        VARCHAR(100),
    N_PT        INTEGER,
    H_K         DECIMAL(8, 2),
    H_PR_NK     DECIMAL(8, 2),
    MIN_S       DECIMAL(8, 2),
    L_EL        SMALLINT,
    SPC_PUT_ID  INTEGER,
    DATE_ND     DATE         NOT NULL,
    DATE_KD     DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, DATE_ND),
    CONSTRAINT FK_GD_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (208, 'I_GD', 'Железная дорога под путепроводом', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (208, 'I_GD', 'Железная дорога под путепроводом', 2, 'H_I_ZUVO', 'Ключ версии', 'Версия', 'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (208, 'I_GD', 'Железная дорога под путепроводом', 3, 'NAME', 'Название дороги', 'Дорога', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (208, 'I_GD', 'Железная дорога под путепроводом', 4, 'N_PT', 'Количество путей', 'Путей', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (208, 'I_GD', 'Железная дорога под путепроводом', 5, 'H_K', 'Высота до контактного провода, м', 'До провода', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (208, 'I_GD', 'Железная дорога под путепроводом', 6, 'H_PR_NK', 'Габарит по высоте, м', 'Габарит', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (208, 'I_GD', 'Железная дорога под путепроводом', 7, 'MIN_S', 'Расстояние до опор, м', 'До опор', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (208, 'I_GD', 'Железная дорога под путепроводом', 8, 'L_EL', 'Электрификация', 'Электр.', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (208, 'I_GD', 'Железная дорога под путепроводом', 9, 'SPC_PUT_ID', 'Специализация пути', 'Специализация', '33', 'OBJECT_KOD', 'OBJECT_SNAME', NULL, '1900-01-01', '9999-12-31'),
    (208, 'I_GD', 'Железная дорога под путепроводом', 10, 'DATE_ND', 'Дата начала действия', 'С', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (208, 'I_GD', 'Железная дорога под путепроводом', 11, 'DATE_KD', 'Дата окончания действия', 'По', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- The road that the structure carries or crosses: gate and fence flags (0 or 1),
-- lanes, clearance H_NK in centimetres, road category and gauge.
CREATE TABLE IPI0.I_AD (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N_VOR     SMALLINT,
    N_OGR     SMALLINT,
    K_POL     INTEGER,
    H_NK      INTEGER,
    C_KAT     INTEGER,
    C_GAB     INTEGER,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, DATE_ND),
    CONSTRAINT FK_AD_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (209, 'I_AD', 'Автомобильная дорога', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (209, 'I_AD', 'Автомобильная дорога', 2, 'H_I_ZUVO', 'Ключ версии', 'Версия', 'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (209, 'I_AD', 'Автомобильная дорога', 3, 'N_VOR', 'Наличие габаритных ворот', 'Ворота', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (209, 'I_AD', 'Автомобильная дорога', 4, 'N_OGR', 'Наличие ограждений', 'Ограждения', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (209, 'I_AD', 'Автомобильная дорога', 5, 'K_POL', 'Количество полос', 'Полос', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (209, 'I_AD', 'Автомобильная дорога', 6, 'H_NK', 'Габарит по высоте, см', 'Габарит', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (209, 'I_AD', 'Автомобильная дорога', 7, 'C_KAT', 'Категория дороги', 'Категория', '1421', 'OBJECT_KOD', 'OBJECT_NAME', NULL, '1900-01-01', '9999-12-31'),
    (209, 'I_AD', 'Автомобильная дорога', 8, 'C_GAB', 'Габарит', 'Габарит', '1417', 'OBJECT_KOD', 'OBJECT_NAME', NULL, '1900-01-01', '9999-12-31'),
    (209, 'I_AD', 'Автомобильная дорога', 9, 'DATE_ND', 'Дата начала действия', 'С', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (209, 'I_AD', 'Автомобильная дорога', 10, 'DATE_KD', 'Дата окончания действия', 'По', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Regulation works at a structure: type, placement, length or volume and its unit.
CREATE TABLE IPI0.I_REG (
    I_ZUVO      INTEGER      NOT NULL,
    H_I_ZUVO    CHAR(13) FOR BIT DATA NOT NULL,
    N           INTEGER      NOT NULL,
    C_TYPREG    INTEGER,
    C_NAPREG    INTEGER,
    REG_LEN     DECIMAL(8, 2),
    C_UNIT_REG  INTEGER,
    DATE_ND     DATE         NOT NULL,
    DATE_KD     DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N, DATE_ND),
    CONSTRAINT FK_REG_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (210, 'I_REG', 'Регуляционные сооружения', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (210, 'I_REG', 'Регуляционные сооружения', 2, 'H_I_ZUVO', 'Ключ версии', 'Версия', 'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (210, 'I_REG', 'Регуляционные сооружения', 3, 'N', 'Номер записи', '№', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (210, 'I_REG', 'Регуляционные сооружения', 4, 'C_TYPREG', 'Тип регуляционного сооружения', 'Тип', 'IPI0.S_TYPREG', 'C_TYPREG', 'N_TYPREG', NULL, '1900-01-01', '9999-12-31'),
    (210, 'I_REG', 'Регуляционные сооружения', 5, 'C_NAPREG', 'Расположение', 'Расположение', 'IPI0.S_NAPREG', 'C_NAPREG', 'N_NAPREG', NULL, '1900-01-01', '9999-12-31'),
    (210, 'I_REG', 'Регуляционные сооружения', 6, 'REG_LEN', 'Объем (протяженность)', 'Объем', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (210, 'I_REG', 'Регуляционные сооружения', 7, 'C_UNIT_REG', 'Единицы измерения', 'Ед.', '1453', 'OBJECT_KOD', 'OBJECT_SNAME', NULL, '1900-01-01', '9999-12-31'),
    (210, 'I_REG', 'Регуляционные сооружения', 8, 'DATE_ND', 'Дата начала действия', 'С', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (210, 'I_REG', 'Регуляционные сооружения', 9, 'DATE_KD', 'Дата окончания действия', 'По', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Reinforcements of a structure: the reinforced element W_YKR, the kind C_YKR (120 needs
-- nothing else), the quantity and its unit.
CREATE TABLE IPI0.I_YKR (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N         INTEGER      NOT NULL,
    W_YKR     VARCHAR(30),
    C_YKR     INTEGER,
    QUANT     DECIMAL(8, 2),
    C_UNIT    INTEGER,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N, DATE_ND),
    CONSTRAINT FK_YKR_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (211, 'I_YKR', 'Укрепления', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (211, 'I_YKR', 'Укрепления', 2, 'H_I_ZUVO', 'Ключ версии', 'Версия', 'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (211, 'I_YKR', 'Укрепления', 3, 'N', 'Номер записи', '№', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (211, 'I_YKR', 'Укрепления', 4, 'W_YKR', 'Укрепленный элемент', 'Элемент', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (211, 'I_YKR', 'Укрепления', 5, 'C_YKR', 'Вид укрепления', 'Вид', 'IPI0.S_YKR', 'C_YKR', 'N_YKR', NULL, '1900-01-01', '9999-12-31'),
    (211, 'I_YKR', 'Укрепления', 6, 'QUANT', 'Объем укрепления', 'Объем', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (211, 'I_YKR', 'Укрепления', 7, 'C_UNIT', 'Единицы измерения', 'Ед.', '1453', 'OBJECT_KOD', 'OBJECT_SNAME', NULL, '1900-01-01', '9999-12-31'),
    (211, 'I_YKR', 'Укрепления', 8, 'DATE_ND', 'Дата начала действия', 'С', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (211, 'I_YKR', 'Укрепления', 9, 'DATE_KD', 'Дата окончания действия', 'По', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- The approaches of a bridge (N_DET 1 before, 2 after it): length L_PODXOD and width of
-- the formation B_ZP in metres (0 when not measured).
CREATE TABLE IPI0.I_PODXOD (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N_DET     INTEGER      NOT NULL,
    NAME_DET  VARCHAR(64),
    C_PODXOD  INTEGER,
    L_PODXOD  DECIMAL(8, 2),
    B_ZP      DECIMAL(8, 2),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND),
    CONSTRAINT FK_PODXOD_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (212, 'I_PODXOD', 'Подходы', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (212, 'I_PODXOD', 'Подходы', 2, 'H_I_ZUVO', 'Ключ версии', 'Версия', 'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (212, 'I_PODXOD', 'Подходы', 3, 'N_DET', 'Номер подхода', '№ подх.', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (212, 'I_PODXOD', 'Подходы', 4, 'NAME_DET', 'Наименование в дереве элементов', 'Элемент', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (212, 'I_PODXOD', 'Подходы', 5, 'C_PODXOD', 'Тип подхода', 'Тип', 'IPI0.S_PODXOD', 'C_PODXOD', 'N_PODXOD', NULL, '1900-01-01', '9999-12-31'),
    (212, 'I_PODXOD', 'Подходы', 6, 'L_PODXOD', 'Длина подхода, м', 'Длина', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (212, 'I_PODXOD', 'Подходы', 7, 'B_ZP', 'Ширина основной площадки, м', 'Ширина', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (212, 'I_PODXOD', 'Подходы', 8, 'DATE_ND', 'Дата начала действия', 'С', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (212, 'I_PODXOD', 'Подходы', 9, 'DATE_KD', 'Дата окончания действия', 'По', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Stairs of a bridge: material of the stringers C_MT_PS (10 and 170 steel, 30 and 40
-- reinforced concrete) and the length DL_KS in metres.
CREATE TABLE IPI0.I_GDP_SX (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N_DET     INTEGER      NOT NULL,
    NAME_DET  VARCHAR(64),
    C_MT_PS   INTEGER,
    DL_KS     DECIMAL(8, 2),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND),
    CONSTRAINT FK_GDP_SX_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (213, 'I_GDP_SX', 'Сходы', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (213, 'I_GDP_SX', 'Сходы', 2, 'H_I_ZUVO', 'Ключ версии', 'Версия', 'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (213, 'I_GDP_SX', 'Сходы', 3, 'N_DET', 'Номер схода', '№ сх.', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (213, 'I_GDP_SX', 'Сходы', 4, 'NAME_DET', 'Наименование в дереве элементов', 'Элемент', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (213, 'I_GDP_SX', 'Сходы', 5, 'C_MT_PS', 'Материал косоуров', 'Материал', '1420', 'OBJECT_KOD', 'OBJECT_NAME', NULL, '1900-01-01', '9999-12-31'),
    (213, 'I_GDP_SX', 'Сходы', 6, 'DL_KS', 'Длина косоура, м', 'Длина', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (213, 'I_GDP_SX', 'Сходы', 7, 'DATE_ND', 'Дата начала действия', 'С', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (213, 'I_GDP_SX', 'Сходы', 8, 'DATE_KD', 'Дата окончания действия', 'По', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Inspection devices: N the device's number (defects name it as their element number),
-- C_SMOTR its kind, and the element it serves: C_DET (20 span, 30 support) and N_DET.
CREATE TABLE IPI0.I_LOOK (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N         INTEGER      NOT NULL,
    C_SMOTR   INTEGER,
    C_DET     INTEGER,
    N_DET     INTEGER,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N, DATE_ND),
    CONSTRAINT FK_LOOK_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (214, 'I_LOOK', 'Смотровые приспособления', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (214, 'I_LOOK', 'Смотровые приспособления', 2, 'H_I_ZUVO', 'Ключ версии', 'Версия', 'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (214, 'I_LOOK', 'Смотровые приспособления', 3, 'N', 'Номер смотрового приспособления', '№', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (214, 'I_LOOK', 'Смотровые приспособления', 4, 'C_SMOTR', 'Тип смотрового приспособления', 'Тип', 'IPI0.S_SMOTR', 'C_SMOTR', 'N_SMOTR', NULL, '1900-01-01', '9999-12-31'),
    (214, 'I_LOOK', 'Смотровые приспособления', 5, 'C_DET', 'Вид элемента', 'Элемент', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (214, 'I_LOOK', 'Смотровые приспособления', 6, 'N_DET', 'Номер элемента', '№ эл.', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (214, 'I_LOOK', 'Смотровые приспособления', 7, 'DATE_ND', 'Дата начала действия', 'С', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (214, 'I_LOOK', 'Смотровые приспособления', 8, 'DATE_KD', 'Дата окончания действия', 'По', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Sections of a tunnel or gallery: radius, slope, length L in metres, lining rings KKOL,
-- opening sizes, lining type C_TKOL and material C_MKOL, waterproofing, invert, section type.
CREATE TABLE IPI0.I_YCHTON (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N_DET     INTEGER      NOT NULL,
    NAME_DET  VARCHAR(64),
    RAD       DECIMAL(8, 2),
    YKL       DECIMAL(8, 2),
    L         DECIMAL(8, 2),
    KKOL      INTEGER,
    H_OTVT    DECIMAL(8, 2),
    B_OTVT    DECIMAL(8, 2),
    C_TKOL    INTEGER,
    C_MKOL    INTEGER,
    C_TGI     INTEGER,
    C_MATGI   INTEGER,
    C_ZACH    INTEGER,
    C_TYP     INTEGER,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND),
    CONSTRAINT FK_YCHTON_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (215, 'I_YCHTON', 'Участки тоннеля (галереи)', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (215, 'I_YCHTON', 'Участки тоннеля (галереи)', 2, 'H_I_ZUVO', 'Ключ версии', 'Версия', 'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (215, 'I_YCHTON', 'Участки тоннеля (галереи)', 3, 'N_DET', 'Номер участка', '№ уч.', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (215, 'I_YCHTON', 'Участки тоннеля (галереи)', 4, 'NAME_DET', 'Наименование в дереве элементов', 'Элемент', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (215, 'I_YCHTON', 'Участки тоннеля (галереи)', 5, 'RAD', 'Радиус кривой, м', 'Радиус', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (215, 'I_YCHTON', 'Участки тоннеля (галереи)', 6, 'YKL', 'Уклон, ‰', 'Уклон', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (215, 'I_YCHTON', 'Участки тоннеля (галереи)', 7, 'L', 'Длина участка, м', 'Длина', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (215, 'I_YCHTON', 'Участки тоннеля (галереи)', 8, 'KKOL', 'Количество колец обделки', 'Колец', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (215, 'I_YCHTON', 'Участки тоннеля (галереи)', 9, 'H_OTVT', 'Высота отверстия, м', 'Высота', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (215, 'I_YCHTON', 'Участки тоннеля (галереи)', 10, 'B_OTVT', 'Ширина отверстия, м', 'Ширина', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (215, 'I_YCHTON', 'Участки тоннеля (галереи)', 11, 'C_TKOL', 'Тип обделки', 'Обделка', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (215, 'I_YCHTON', 'Участки тоннеля (галереи)', 12, 'C_MKOL', 'Материал обделки', 'Материал', '1420', 'OBJECT_KOD', 'OBJECT_NAME', NULL, '1900-01-01', '9999-12-31'),
    (215, 'I_YCHTON', 'Участки тоннеля (галереи)', 13, 'C_TGI', 'Тип гидроизоляции', 'Гидроизоляция', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (215, 'I_YCHTON', 'Участки тоннеля (галереи)', 14, 'C_MATGI', 'Материал гидроизоляции', 'Мат. г/и', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (215, 'I_YCHTON', 'Участки тоннеля (галереи)', 15, 'C_ZACH', 'Тип обратного свода', 'Обр. свод', 'IPI0.S_ZACH', 'C_ZACH', 'N_ZACH', NULL, '1900-01-01', '9999-12-31'),
    (215, 'I_YCHTON', 'Участки тоннеля (галереи)', 16, 'C_TYP', 'Тип поперечного сечения', 'Сечение', 'IPI0.S_TYP', 'C_TYP', 'N_TYP', NULL, '1900-01-01', '9999-12-31'),
    (215, 'I_YCHTON', 'Участки тоннеля (галереи)', 17, 'DATE_ND', 'Дата начала действия', 'С', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (215, 'I_YCHTON', 'Участки тоннеля (галереи)', 18, 'DATE_KD', 'Дата окончания действия', 'По', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Sections of a pipe (or of a pedestrian tunnel, a tray or a collector): year, length
-- L_TR in metres, track, scheme, openings KOL_OTV of width OTV and height H_TR in metres,
-- section type C_TYP and wall material C_MAT.
CREATE TABLE IPI0.I_YCHTR (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N_DET     INTEGER      NOT NULL,
    NAME_DET  VARCHAR(64),
    N_PUT     INTEGER,
    YEARTR    INTEGER,
    L_TR      DECIMAL(8, 2),
    SXEMA_T   VARCHAR(30),
    KOL_OTV   INTEGER,
    OTV       DECIMAL(8, 2),
    H_TR      DECIMAL(8, 2),
    C_TYP     INTEGER,
    C_MAT     INTEGER,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND),
    CONSTRAINT FK_YCHTR_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (216, 'I_YCHTR', 'Участки трубы (сооружения)', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (216, 'I_YCHTR', 'Участки трубы (сооружения)', 2, 'H_I_ZUVO', 'Ключ версии', 'Версия', 'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (216, 'I_YCHTR', 'Участки трубы (сооружения)', 3, 'N_DET', 'Номер участка', '№ уч.', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (216, 'I_YCHTR', 'Участки трубы (сооружения)', 4, 'NAME_DET', 'Наименование в дереве элементов', 'Элемент', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (216, 'I_YCHTR', 'Участки трубы (сооружения)', 5, 'N_PUT', 'Путь', 'Путь', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (216, 'I_YCHTR', 'Участки трубы (сооружения)', 6, 'YEARTR', 'Год постройки участка', 'Год', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (216, 'I_YCHTR', 'Участки трубы (сооружения)', 7, 'L_TR', 'Длина участка, м', 'Длина', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (216, 'I_YCHTR', 'Участки трубы (сооружения)', 8, 'SXEMA_T', 'Схема', 'Схема', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (216, 'I_YCHTR', 'Участки трубы (сооружения)', 9, 'KOL_OTV', 'Количество отверстий', 'Отверстий', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (216, 'I_YCHTR', 'Участки трубы (сооружения)', 10, 'OTV', 'Ширина отверстия, м', 'Отверстие', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (216, 'I_YCHTR', 'Участки трубы (сооружения)', 11, 'H_TR', 'Высота отверстия, м', 'Высота', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (216, 'I_YCHTR', 'Участки трубы (сооружения)', 12, 'C_TYP', 'Тип поперечного сечения', 'Сечение', 'IPI0.S_TYP', 'C_TYP', 'N_TYP', NULL, '1900-01-01', '9999-12-31'),
    (216, 'I_YCHTR', 'Участки трубы (сооружения)', 13, 'C_MAT', 'Материал стен', 'Материал', '1420', 'OBJECT_KOD', 'OBJECT_NAME', NULL, '1900-01-01', '9999-12-31'),
    (216, 'I_YCHTR', 'Участки трубы (сооружения)', 14, 'DATE_ND', 'Дата начала действия', 'С', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (216, 'I_YCHTR', 'Участки трубы (сооружения)', 15, 'DATE_KD', 'Дата окончания действия', 'По', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Defect codes that make a structure weak or defective, by group: 2 deformations
-- (settlement, tilt, bending, dents, bulging), 3 defects that weaken a load-bearing
-- element (cracks, corrosion, rot, spalls, weak or missing rivets and bolts), 9 water and
-- channel (scour, undermining, drainage). KAT is the lowest category of a defect that
-- counts (2 or 3); N_DEF a copy of the defect's name in IPI0.S_DEF: the server copies the
-- dictionary's names over these at every installation (CopyWeakDefectNames), and a code
-- the dictionary does not name keeps the name given here (the statements join IPI0.S_DEF
-- for names and read only N_GROUP, C_DEF and KAT here). The rows: every code of the
-- reference classification (48 codes of group 2, 154 of group 3, 14 of group 9) and the
-- two of group 9 that the classification's older statements held besides (3320, 3900);
-- KAT 3 unless those statements gave 2. A database installed before holds the rows it
-- was given then.
CREATE TABLE IPI0.I_DEFWEAK (
    N_GROUP  INTEGER      NOT NULL,
    C_DEF    INTEGER      NOT NULL,
    N_DEF    VARCHAR(255),
    KAT      INTEGER,
    PRIMARY KEY (N_GROUP, C_DEF)
);
INSERT INTO IPI0.I_DEFWEAK (N_GROUP, C_DEF, N_DEF, KAT) VALUES
    (2, 795, 'Смещение (или крен) тротуарных ж.б.блоков', 2),
    (2, 1115, NULL, 3),
    (2, 1130, NULL, 3),
    (2, 1465, NULL, 3),
    (2, 1650, NULL, 3),
    (2, 1685, NULL, 3),
    (2, 1690, NULL, 2),
    (2, 1695, NULL, 3),
    (2, 1810, NULL, 3),
    (2, 1815, NULL, 3),
    (2, 1880, NULL, 3),
    (2, 1885, NULL, 3),
    (2, 1895, NULL, 3),
    (2, 1900, NULL, 3),
    (2, 2500, NULL, 3),
    (2, 2505, NULL, 3),
    (2, 2510, NULL, 3),
    (2, 2520, NULL, 3),
    (2, 2525, NULL, 3),
    (2, 2645, NULL, 3),
    (2, 2925, NULL, 3),
    (2, 3025, NULL, 3),
    (2, 3035, NULL, 3),
    (2, 3100, NULL, 3),
    (2, 3400, NULL, 3),
    (2, 3695, NULL, 3),
    (2, 3950, NULL, 3),
    (2, 3955, NULL, 3),
    (2, 3960, NULL, 3),
    (2, 3965, NULL, 3),
    (2, 4060, NULL, 3),
    (2, 4100, NULL, 3),
    (2, 4120, NULL, 3),
    (2, 4135, NULL, 3),
    (2, 4155, NULL, 3),
    (2, 4160, NULL, 3),
    (2, 4165, NULL, 3),
    (2, 4170, NULL, 3),
    (2, 4210, NULL, 3),
    (2, 4220, NULL, 3),
    (2, 4565, NULL, 3),
    (2, 4570, NULL, 3),
    (2, 4600, NULL, 3),
    (2, 4850, NULL, 3),
    (2, 5050, NULL, 3),
    (2, 5060, NULL, 3),
    (2, 5665, NULL, 3),
    (2, 5735, NULL, 3),
    (3, 1055, NULL, 3),
    (3, 1060, NULL, 3),
    (3, 1065, NULL, 2),
    (3, 1075, NULL, 3),
    (3, 1210, NULL, 3),
    (3, 1215, NULL, 3),
    (3, 1220, NULL, 3),
    (3, 1255, NULL, 3),
    (3, 1260, NULL, 3),
    (3, 1265, NULL, 3),
    (3, 1270, NULL, 3),
    (3, 1275, NULL, 2),
    (3, 1280, NULL, 3),
    (3, 1335, NULL, 3),
    (3, 1340, NULL, 3),
    (3, 1350, NULL, 3),
    (3, 1355, NULL, 3),
    (3, 1365, NULL, 3),
    (3, 1440, NULL, 3),
    (3, 1445, NULL, 3),
    (3, 1450, NULL, 3),
    (3, 1460, NULL, 3),
    (3, 1470, NULL, 3),
    (3, 1520, NULL, 3),
    (3, 1575, NULL, 3),
    (3, 1700, NULL, 3),
    (3, 1705, NULL, 3),
    (3, 1710, NULL, 3),
    (3, 1715, NULL, 3),
    (3, 1720, NULL, 3),
    (3, 1725, NULL, 3),
    (3, 1730, NULL, 3),
    (3, 1740, NULL, 3),
    (3, 1745, NULL, 3),
    (3, 1760, NULL, 3),
    (3, 1765, NULL, 3),
    (3, 1780, NULL, 3),
    (3, 1805, NULL, 3),
    (3, 1820, NULL, 2),
    (3, 1830, NULL, 3),
    (3, 1835, NULL, 3),
    (3, 1840, NULL, 3),
    (3, 1855, NULL, 3),
    (3, 1860, NULL, 3),
    (3, 1865, NULL, 3),
    (3, 1870, NULL, 3),
    (3, 1875, NULL, 3),
    (3, 1890, NULL, 3),
    (3, 1905, NULL, 3),
    (3, 1910, NULL, 3),
    (3, 1915, NULL, 3),
    (3, 1920, NULL, 3),
    (3, 1925, NULL, 3),
    (3, 1930, NULL, 3),
    (3, 1940, NULL, 3),
    (3, 1955, NULL, 3),
    (3, 1960, NULL, 3),
    (3, 1965, NULL, 3),
    (3, 1970, NULL, 3),
    (3, 2060, NULL, 3),
    (3, 2100, NULL, 3),
    (3, 2110, NULL, 3),
    (3, 2115, NULL, 3),
    (3, 2120, NULL, 3),
    (3, 2125, NULL, 3),
    (3, 2130, NULL, 3),
    (3, 2135, NULL, 3),
    (3, 2140, 'Коррозия "рыбки"', 3),
    (3, 2145, NULL, 3),
    (3, 2150, NULL, 3),
    (3, 2155, NULL, 3),
    (3, 2160, NULL, 3),
    (3, 2205, NULL, 3),
    (3, 2220, NULL, 3),
    (3, 2240, NULL, 3),
    (3, 2265, NULL, 3),
    (3, 2300, NULL, 3),
    (3, 2305, NULL, 3),
    (3, 2310, NULL, 3),
    (3, 2340, NULL, 3),
    (3, 2525, NULL, 3),
    (3, 2550, NULL, 3),
    (3, 2555, NULL, 3),
    (3, 2560, NULL, 3),
    (3, 2565, NULL, 3),
    (3, 2570, NULL, 3),
    (3, 2575, NULL, 3),
    (3, 2580, NULL, 3),
    (3, 2590, NULL, 3),
    (3, 2630, NULL, 3),
    (3, 2635, NULL, 3),
    (3, 2640, NULL, 3),
    (3, 2650, NULL, 2),
    (3, 2655, NULL, 3),
    (3, 2660, NULL, 3),
    (3, 2665, NULL, 3),
    (3, 2670, NULL, 3),
    (3, 2680, NULL, 3),
    (3, 2685, NULL, 3),
    (3, 2695, NULL, 3),
    (3, 2725, NULL, 3),
    (3, 2730, NULL, 3),
    (3, 2760, NULL, 3),
    (3, 2770, NULL, 3),
    (3, 2785, NULL, 3),
    (3, 2830, NULL, 2),
    (3, 2840, NULL, 3),
    (3, 2880, NULL, 3),
    (3, 2885, NULL, 3),
    (3, 2890, NULL, 3),
    (3, 2895, NULL, 3),
    (3, 2900, NULL, 2),
    (3, 2905, NULL, 3),
    (3, 2910, NULL, 3),
    (3, 2915, NULL, 3),
    (3, 2920, NULL, 3),
    (3, 2930, NULL, 3),
    (3, 2955, NULL, 3),
    (3, 2960, NULL, 3),
    (3, 2965, NULL, 3),
    (3, 2970, NULL, 3),
    (3, 2990, NULL, 3),
    (3, 3020, NULL, 3),
    (3, 3030, NULL, 3),
    (3, 3040, NULL, 3),
    (3, 3045, NULL, 3),
    (3, 3050, NULL, 3),
    (3, 3060, NULL, 3),
    (3, 3105, NULL, 3),
    (3, 3110, NULL, 3),
    (3, 3115, NULL, 2),
    (3, 3120, NULL, 2),
    (3, 3245, NULL, 3),
    (3, 3250, NULL, 3),
    (3, 3265, NULL, 3),
    (3, 3930, NULL, 2),
    (3, 4000, NULL, 3),
    (3, 4010, NULL, 3),
    (3, 4065, NULL, 3),
    (3, 4110, NULL, 3),
    (3, 4125, NULL, 3),
    (3, 4135, NULL, 3),
    (3, 4155, NULL, 3),
    (3, 4420, NULL, 3),
    (3, 4450, NULL, 3),
    (3, 4530, NULL, 3),
    (3, 4540, NULL, 3),
    (3, 4550, NULL, 3),
    (3, 4555, NULL, 3),
    (3, 4610, NULL, 3),
    (3, 4630, NULL, 3),
    (3, 4660, NULL, 3),
    (3, 5105, NULL, 3),
    (3, 5110, NULL, 3),
    (9, 3305, NULL, 3),
    (9, 3310, NULL, 2),
    (9, 3320, NULL, 3),
    (9, 3405, NULL, 2),
    (9, 3455, NULL, 3),
    (9, 3475, NULL, 2),
    (9, 3560, NULL, 3),
    (9, 3580, NULL, 2),
    (9, 3610, NULL, 2),
    (9, 3870, NULL, 3),
    (9, 3900, NULL, 3),
    (9, 3905, NULL, 2),
    (9, 4380, NULL, 3),
    (9, 5015, NULL, 2),
    (9, 5435, NULL, 3),
    (9, 5470, NULL, 2);
