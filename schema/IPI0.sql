-- Schema IPI0: the application tables of the register.
--
-- Written in the DB2 dialect; the engine adapter renders it for SQLite and PostgreSQL.
-- Layout rules (see docs/schema.md):
--   * each table is one CREATE TABLE statement; the statements after it up to the next
--     CREATE TABLE (indexes, its IPI0.S_NAMES captions, seed rows) belong to it and run
--     only when the installer creates that table;
--   * foreign keys stay inside the schema; those that delete with their parent say
--     ON DELETE CASCADE, which the change log follows through SYSCAT.REFERENCES;
--   * versioned rows carry DATE_ND (valid from) and DATE_KD (valid until,
--     9999-12-31 for the live version).

-- Metadata of the tables and fields shown to users: captions, references to
-- dictionaries, the hidden marker 'НЕ ИСПОЛЬЗУЕТСЯ'. One row per field and period.
CREATE TABLE IPI0.S_NAMES (
    TABLE_ID     INTEGER      NOT NULL,
    TABLE_NAME   VARCHAR(64)  NOT NULL,
    TABLE_DESC   VARCHAR(254),
    FIELD_ID     INTEGER      NOT NULL,
    FIELD_NAME   VARCHAR(64)  NOT NULL,
    FIELD_DESC   VARCHAR(254),
    FIELD_SDESC  VARCHAR(64),
    NSI_NAME     VARCHAR(64),
    NSI_FIELD    VARCHAR(64),
    NSI_LOOK     VARCHAR(64),
    SPC_COND     VARCHAR(254),
    DATE_ND      DATE         NOT NULL,
    DATE_KD      DATE         NOT NULL,
    PRIMARY KEY (TABLE_ID, FIELD_ID, DATE_ND)
);
CREATE INDEX IPI0.XS_NAMES_NAME ON IPI0.S_NAMES (TABLE_NAME);

-- Session tables described for the generic table module (they are declared per
-- user at login; here only their captions live).
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (100, 'SESS.I_DEF_H', 'История дефектов', 1,  'I_ZUVO',   'Код сооружения',     'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (100, 'SESS.I_DEF_H', 'История дефектов', 2,  'H_I_ZUVO', 'Ключ версии',        'Версия',   'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (100, 'SESS.I_DEF_H', 'История дефектов', 3,  'I_DEF',    'Номер дефекта',      '№ деф.',   NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (100, 'SESS.I_DEF_H', 'История дефектов', 4,  'C_DEF',    'Код дефекта',        'Дефект',   NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (100, 'SESS.I_DEF_H', 'История дефектов', 5,  'C_ELEM',   'Код элемента',       'Элемент',  NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (100, 'SESS.I_DEF_H', 'История дефектов', 6,  'KAT',      'Категория дефекта',  'Кат.',     NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Kinds of structures. K_ZUVO groups the kinds (80 railway bridges, 85 road
-- overpasses, 320 pipes and structures in embankments, 340 pedestrian bridges,
-- 390 tunnels and galleries, 450 retaining walls, 460 tunnel-type overpasses,
-- 490 bridge-pipes, 500 aqueducts).
CREATE TABLE IPI0.S_ZUVO (
    C_ZUVO   INTEGER     NOT NULL,
    N_ZUVO   VARCHAR(25) NOT NULL,
    K_ZUVO   INTEGER     NOT NULL,
    DATE_ND  DATE        NOT NULL,
    DATE_KD  DATE        NOT NULL,
    PRIMARY KEY (C_ZUVO, DATE_ND)
);
INSERT INTO IPI0.S_ZUVO (C_ZUVO, N_ZUVO, K_ZUVO, DATE_ND, DATE_KD) VALUES
    (10,  'Железобетонный мост',      80,  '1900-01-01', '9999-12-31'),
    (20,  'Металлический мост',       80,  '1900-01-01', '9999-12-31'),
    (30,  'Каменный мост',            80,  '1900-01-01', '9999-12-31'),
    (40,  'Смешанный мост',           80,  '1900-01-01', '9999-12-31'),
    (50,  'Деревянный мост',          80,  '1900-01-01', '9999-12-31'),
    (55,  'Бетонный мост',            80,  '1900-01-01', '9999-12-31'),
    (60,  'Пешеходный мост',          340, '1900-01-01', '9999-12-31'),
    (80,  'Большой мост',             80,  '1900-01-01', '9999-12-31'),
    (85,  'Автодорожный путепровод',  85,  '1900-01-01', '9999-12-31'),
    (90,  'Технологический мост',     80,  '1900-01-01', '9999-12-31'),
    (100, 'Путепровод',               80,  '1900-01-01', '9999-12-31'),
    (110, 'Железобетонная труба',     320, '1900-01-01', '9999-12-31'),
    (120, 'Каменная труба',           320, '1900-01-01', '9999-12-31'),
    (130, 'Бетонная труба',           320, '1900-01-01', '9999-12-31'),
    (140, 'Смешанная труба',          320, '1900-01-01', '9999-12-31'),
    (150, 'Металлическая труба',      320, '1900-01-01', '9999-12-31'),
    (160, 'Деревянная труба',         320, '1900-01-01', '9999-12-31'),
    (165, 'Пешеходный тоннель',       320, '1900-01-01', '9999-12-31'),
    (170, 'Лоток',                    320, '1900-01-01', '9999-12-31'),
    (180, 'Коллектор',                320, '1900-01-01', '9999-12-31'),
    (182, 'Водопропускной лоток',     320, '1900-01-01', '9999-12-31'),
    (184, 'Дюкер',                    320, '1900-01-01', '9999-12-31'),
    (190, 'Путепр. тоннельного типа', 460, '1900-01-01', '9999-12-31'),
    (210, 'Железнодорожный тоннель',  390, '1900-01-01', '9999-12-31'),
    (230, 'Подпорная стенка',         450, '1900-01-01', '9999-12-31'),
    (240, 'Галерея',                  390, '1900-01-01', '9999-12-31'),
    (250, 'Фильтрующая насыпь',       320, '1900-01-01', '9999-12-31'),
    (260, 'Селеспуск',                320, '1900-01-01', '9999-12-31'),
    (270, 'Мост-труба',               490, '1900-01-01', '9999-12-31'),
    (280, 'Быстроток',                320, '1900-01-01', '9999-12-31'),
    (290, 'Акведук мостового типа',   500, '1900-01-01', '9999-12-31'),
    (500, 'Акведук',                  500, '1900-01-01', '9999-12-31');

-- Structures: one row per structure version. I_ZUVO is the structure's id
-- (DOR_KOD * 100000 + number), H_I_ZUVO the 13-byte key of the version.
CREATE TABLE IPI0.I_ZUVO (
    I_ZUVO        INTEGER      NOT NULL,
    H_I_ZUVO      CHAR(13) FOR BIT DATA NOT NULL,
    N_ZUVO        VARCHAR(7),
    C_ZUVO        INTEGER      NOT NULL,
    DOR_KOD       INTEGER,
    PRED_ID       INTEGER,
    OLD_PK        INTEGER,
    N_DIST        INTEGER,
    UP_ID         INTEGER,
    PCHM          INTEGER,
    C_KP          INTEGER,
    SPC_PUT_ID    INTEGER,
    SPCSTANP_KOD  INTEGER,
    LOCATION      VARCHAR(64),
    KM            INTEGER,
    PKT           INTEGER,
    M             DECIMAL(5, 2),
    PUT           VARCHAR(15),
    T_PR          VARCHAR(100),
    DAT_EXP       INTEGER,
    GODR          INTEGER,
    GOD_END       INTEGER,
    C_TYPPREP     INTEGER,
    C_MAT_ZUVO    INTEGER,
    TEMPORAL      SMALLINT,
    OWNER         SMALLINT,
    B_OTS         DECIMAL(8, 3),
    D_OTS         DECIMAL(8, 3),
    G_OTS         DECIMAL(8, 3),
    R_OTS         DECIMAL(15, 3),
    BAL_SOD       DOUBLE,
    BAL_OTS       DOUBLE,
    DAT_KOR       DATE,
    DOP_INF       VARCHAR(254),
    DATE_ND       DATE         NOT NULL,
    DATE_KD       DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO)
);
CREATE INDEX IPI0.XI_ZUVO_DATES ON IPI0.I_ZUVO (I_ZUVO, DATE_ND, DATE_KD);
CREATE INDEX IPI0.XI_ZUVO_PRED ON IPI0.I_ZUVO (DOR_KOD, PRED_ID);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (1, 'I_ZUVO', 'Общие данные', 1,  'I_ZUVO',       'Код сооружения',                      'Код ЗУВО',     NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (1, 'I_ZUVO', 'Общие данные', 2,  'N_ZUVO',       'Номер сооружения',                    '№',            NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (1, 'I_ZUVO', 'Общие данные', 3,  'C_ZUVO',       'Тип сооружения',                      'Тип',          'IPI0.S_ZUVO', 'C_ZUVO', 'N_ZUVO', NULL, '1900-01-01', '9999-12-31'),
    (1, 'I_ZUVO', 'Общие данные', 4,  'DOR_KOD',      'Железная дорога',                     'Дорога',       'IC00.DOR', 'DOR_KOD', 'NAME', NULL, '1900-01-01', '9999-12-31'),
    (1, 'I_ZUVO', 'Общие данные', 5,  'PRED_ID',      'Дистанция пути',                      'ПЧ',           'IC01.PH_PRED', 'PRED_ID', 'NAME', NULL, '1900-01-01', '9999-12-31'),
    (1, 'I_ZUVO', 'Общие данные', 6,  'OLD_PK',       'Предприятие, содержащее сооружение',  'Предприятие',  'IC01.PH_PRED', 'PRED_ID', 'SNAME', NULL, '1900-01-01', '9999-12-31'),
    (1, 'I_ZUVO', 'Общие данные', 7,  'N_DIST',       'Номер дистанции пути',                '№ ПЧ',         NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (1, 'I_ZUVO', 'Общие данные', 8,  'LOCATION',     'Участок (перегон, станция)',          'Участок',      NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (1, 'I_ZUVO', 'Общие данные', 9,  'KM',           'Километр',                            'Км',           NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (1, 'I_ZUVO', 'Общие данные', 10, 'PKT',          'Пикет',                               'ПК',           NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (1, 'I_ZUVO', 'Общие данные', 11, 'M',            'Метр',                                'м',            NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (1, 'I_ZUVO', 'Общие данные', 12, 'PUT',          'Пути',                                'Путь',         NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (1, 'I_ZUVO', 'Общие данные', 13, 'T_PR',         'Тип препятствия',                     'Препятствие',  NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (1, 'I_ZUVO', 'Общие данные', 14, 'SPC_PUT_ID',   'Специализация пути',                  'Спец. пути',   '33', 'OBJECT_KOD', 'OBJECT_NAME', NULL, '1900-01-01', '9999-12-31'),
    (1, 'I_ZUVO', 'Общие данные', 15, 'DAT_EXP',      'Год ввода в эксплуатацию',            'Ввод',         NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (1, 'I_ZUVO', 'Общие данные', 16, 'GODR',         'Год постройки',                       'Постройка',    NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (1, 'I_ZUVO', 'Общие данные', 17, 'GOD_END',      'Год завершения эксплуатации',         'Завершение',   NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (1, 'I_ZUVO', 'Общие данные', 18, 'TEMPORAL',     'Временное сооружение',                'Временное',    NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (1, 'I_ZUVO', 'Общие данные', 19, 'OWNER',        'На балансе дороги',                   'Баланс',       NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (1, 'I_ZUVO', 'Общие данные', 20, 'DOP_INF',      'Дополнительная информация',           'Доп. инф.',    NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (1, 'I_ZUVO', 'Общие данные', 21, 'H_I_ZUVO',     'Ключ версии',                         'Версия',       'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (1, 'I_ZUVO', 'Общие данные', 22, 'DATE_ND',      'Дата начала действия',                'С',            NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (1, 'I_ZUVO', 'Общие данные', 23, 'DATE_KD',      'Дата окончания действия',             'По',           NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Links of a structure and its elements to the tracks (C_DET 10: the structure itself).
CREATE TABLE IPI0.I_PUT_ZUVO (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N         INTEGER      NOT NULL,
    C_DET     INTEGER      NOT NULL,
    N_DET     INTEGER,
    PUTGL_ID  INTEGER,
    PUTST_ID  INTEGER,
    UP_ID     INTEGER,
    STAN_ID   INTEGER,
    KM        INTEGER,
    PKT       INTEGER,
    M         DECIMAL(6, 2),
    MS        DECIMAL(10, 2),
    NOM       VARCHAR(20),
    R_KRIV    INTEGER,
    UKL_VAL   DECIMAL(8, 2),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N),
    CONSTRAINT FK_PUT_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
CREATE INDEX IPI0.XI_PUT_ZUVO_TRACK ON IPI0.I_PUT_ZUVO (PUTGL_ID, PUTST_ID);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (2, 'I_PUT_ZUVO', 'Привязка к путям', 1,  'I_ZUVO',   'Код сооружения',        'Код ЗУВО',  NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (2, 'I_PUT_ZUVO', 'Привязка к путям', 2,  'N',        'Номер записи',          '№',         NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (2, 'I_PUT_ZUVO', 'Привязка к путям', 3,  'C_DET',    'Тип элемента',          'Элемент',   '1413', 'OBJECT_KOD', 'OBJECT_NAME', NULL, '1900-01-01', '9999-12-31'),
    (2, 'I_PUT_ZUVO', 'Привязка к путям', 4,  'N_DET',    'Номер элемента',        '№ эл.',     NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (2, 'I_PUT_ZUVO', 'Привязка к путям', 5,  'PUTGL_ID', 'Главный путь',          'Гл. путь',  NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (2, 'I_PUT_ZUVO', 'Привязка к путям', 6,  'PUTST_ID', 'Станционный путь',      'Ст. путь',  NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (2, 'I_PUT_ZUVO', 'Привязка к путям', 7,  'KM',       'Километр',              'Км',        NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (2, 'I_PUT_ZUVO', 'Привязка к путям', 8,  'PKT',      'Пикет',                 'ПК',        NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (2, 'I_PUT_ZUVO', 'Привязка к путям', 9,  'M',        'Метр',                  'м',         NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (2, 'I_PUT_ZUVO', 'Привязка к путям', 10, 'NOM',      'Номер пути',            'Путь',      NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (2, 'I_PUT_ZUVO', 'Привязка к путям', 11, 'H_I_ZUVO', 'Ключ версии',           'Версия',    'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (2, 'I_PUT_ZUVO', 'Привязка к путям', 12, 'DATE_ND',  'Дата начала действия',  'С',         NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (2, 'I_PUT_ZUVO', 'Привязка к путям', 13, 'DATE_KD',  'Дата окончания действия', 'По',      NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Bridge-pipes: the main-part row of structures of kind 270.
CREATE TABLE IPI0.I_MOSTTR (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    YEARTR    INTEGER,
    KOL_OTV   INTEGER,
    OTV       DECIMAL(6, 2),
    C_TYP     INTEGER,
    H_NAS     DECIMAL(6, 2),
    SX        VARCHAR(60),
    UKLON     DECIMAL(6, 2),
    R         DECIMAL(8, 2),
    C_GRUNT   INTEGER,
    L_TR      DECIMAL(8, 2),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, DATE_ND),
    CONSTRAINT FK_MOSTTR_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (40, 'I_MOSTTR', 'Мост-труба', 1,  'I_ZUVO',   'Код сооружения',           'Код ЗУВО',  NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (40, 'I_MOSTTR', 'Мост-труба', 2,  'YEARTR',   'Год постройки трубы',      'Год',       NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (40, 'I_MOSTTR', 'Мост-труба', 3,  'KOL_OTV',  'Количество отверстий',     'Отв.',      NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (40, 'I_MOSTTR', 'Мост-труба', 4,  'OTV',      'Отверстие, м',             'Отв., м',   NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (40, 'I_MOSTTR', 'Мост-труба', 5,  'H_NAS',    'Высота насыпи, м',         'Насыпь',    NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (40, 'I_MOSTTR', 'Мост-труба', 6,  'SX',       'Схема',                    'Схема',     NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (40, 'I_MOSTTR', 'Мост-труба', 7,  'L_TR',     'Длина трубы, м',           'Длина',     NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (40, 'I_MOSTTR', 'Мост-труба', 8,  'H_I_ZUVO', 'Ключ версии',              'Версия',    'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (40, 'I_MOSTTR', 'Мост-труба', 9,  'DATE_ND',  'Дата начала действия',     'С',         NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (40, 'I_MOSTTR', 'Мост-труба', 10, 'DATE_KD',  'Дата окончания действия',  'По',        NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Small watercourse under a structure.
CREATE TABLE IPI0.I_MVOD (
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
    CONSTRAINT FK_MVOD_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (60, 'I_MVOD', 'Малый водоток', 1, 'I_ZUVO',   'Код сооружения',                 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (60, 'I_MVOD', 'Малый водоток', 2, 'UBB',      'Уровень высокой воды',           'УВВ',      NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (60, 'I_MVOD', 'Малый водоток', 3, 'UMB',      'Уровень воды в межень',          'УМВ',      NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (60, 'I_MVOD', 'Малый водоток', 4, 'DELT',     'Толщина льда, м',                'Лёд',      NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (60, 'I_MVOD', 'Малый водоток', 5, 'G_R',      'Глубина русла, м',               'Глубина',  NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (60, 'I_MVOD', 'Малый водоток', 6, 'V',        'Скорость течения, м/с',          'Скорость', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (60, 'I_MVOD', 'Малый водоток', 7, 'NAL',      'Наличие наледи',                 'Наледь',   NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (60, 'I_MVOD', 'Малый водоток', 8, 'H_I_ZUVO', 'Ключ версии',                    'Версия',   'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (60, 'I_MVOD', 'Малый водоток', 9, 'DATE_ND',  'Дата начала действия',           'С',        NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (60, 'I_MVOD', 'Малый водоток', 10, 'DATE_KD', 'Дата окончания действия',        'По',       NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Defects of a structure version (key-bound: they follow H_I_ZUVO, not dates).
CREATE TABLE IPI0.I_DEF (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    I_DEF     INTEGER      NOT NULL,
    KAT       SMALLINT,
    KAT_1991  SMALLINT,
    N_EL      INTEGER,
    N_PUT     INTEGER,
    MESTO     VARCHAR(255),
    D_OBNAR   DATE,
    D_VYP     DATE,
    D_REM     DATE,
    PRZ       VARCHAR(1),
    REM       SMALLINT,
    B_OTS     INTEGER,
    D_OTS     INTEGER,
    G_OTS     INTEGER,
    R_OTS     INTEGER,
    C_ELEM    DECIMAL(15, 0),
    C_DEF     INTEGER,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, I_DEF),
    CONSTRAINT FK_DEF_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (20, 'I_DEF', 'Дефекты', 1,  'I_ZUVO',   'Код сооружения',             'Код ЗУВО',   NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (20, 'I_DEF', 'Дефекты', 2,  'I_DEF',    'Номер дефекта',              '№ деф.',     NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (20, 'I_DEF', 'Дефекты', 3,  'C_ELEM',   'Код элемента',               'Элемент',    NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (20, 'I_DEF', 'Дефекты', 4,  'N_EL',     'Номер элемента',             '№ эл.',      NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (20, 'I_DEF', 'Дефекты', 5,  'N_PUT',    'Путь',                       'Путь',       NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (20, 'I_DEF', 'Дефекты', 6,  'C_DEF',    'Код дефекта',                'Дефект',     NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (20, 'I_DEF', 'Дефекты', 7,  'KAT',      'Категория дефекта',          'Кат.',       NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (20, 'I_DEF', 'Дефекты', 8,  'KAT_1991', 'Категория (руководство 1991 г.)', 'Кат. 1991', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (20, 'I_DEF', 'Дефекты', 9,  'MESTO',    'Место расположения',         'Место',      NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (20, 'I_DEF', 'Дефекты', 10, 'D_OBNAR',  'Дата обнаружения',           'Обнаружен',  NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (20, 'I_DEF', 'Дефекты', 11, 'D_VYP',    'Плановая дата устранения',   'План',       NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (20, 'I_DEF', 'Дефекты', 12, 'D_REM',    'Дата устранения',            'Устранён',   NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (20, 'I_DEF', 'Дефекты', 13, 'PRZ',      'Не мостовой дефект',         'Не мост.',   NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (20, 'I_DEF', 'Дефекты', 14, 'B_OTS',    'Оценка по безопасности',     'Б',          NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (20, 'I_DEF', 'Дефекты', 15, 'D_OTS',    'Оценка по долговечности',    'Д',          NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (20, 'I_DEF', 'Дефекты', 16, 'G_OTS',    'Оценка по грузоподъемности', 'Г',          NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (20, 'I_DEF', 'Дефекты', 17, 'R_OTS',    'Оценка по ремонтопригодности', 'Р',        NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (20, 'I_DEF', 'Дефекты', 18, 'H_I_ZUVO', 'Ключ версии',                'Версия',     'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Characteristic history of a defect.
CREATE TABLE IPI0.I_QUAL (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    I_DEF     INTEGER      NOT NULL,
    N         INTEGER      NOT NULL,
    C_QUAL    INTEGER,
    DATA      DATE,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, I_DEF, N),
    CONSTRAINT FK_QUAL_DEF FOREIGN KEY (I_ZUVO, H_I_ZUVO, I_DEF)
        REFERENCES IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF) ON DELETE CASCADE
);
-- The latest characteristics of a structure's defects up to a date are read from this
-- index alone: a defect's rows by date, with their characteristic.
CREATE INDEX IPI0.XI_QUAL_DATES ON IPI0.I_QUAL (I_ZUVO, H_I_ZUVO, I_DEF, DATA, C_QUAL);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (21, 'I_QUAL', 'Характеристики дефектов', 1, 'I_ZUVO',   'Код сооружения',    'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (21, 'I_QUAL', 'Характеристики дефектов', 2, 'I_DEF',    'Номер дефекта',     '№ деф.',   NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (21, 'I_QUAL', 'Характеристики дефектов', 3, 'N',        'Номер записи',      '№',        NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (21, 'I_QUAL', 'Характеристики дефектов', 4, 'C_QUAL',   'Характеристика',    'Хар-ка',   'IPI0.S_QUAL', 'C_QUAL', 'N_QUAL', NULL, '1900-01-01', '9999-12-31'),
    (21, 'I_QUAL', 'Характеристики дефектов', 5, 'DATA',     'Дата',              'Дата',     NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (21, 'I_QUAL', 'Характеристики дефектов', 6, 'H_I_ZUVO', 'Ключ версии',       'Версия',   'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Measurement history of a defect.
CREATE TABLE IPI0.I_STEPR (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    I_DEF     INTEGER      NOT NULL,
    N         INTEGER      NOT NULL,
    C_STEPR   INTEGER,
    VAL       DECIMAL(12, 3),
    DATA      DATE,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, I_DEF, N),
    CONSTRAINT FK_STEPR_DEF FOREIGN KEY (I_ZUVO, H_I_ZUVO, I_DEF)
        REFERENCES IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF) ON DELETE CASCADE
);
-- The same for the measurements: a defect's rows by date, with their degree.
CREATE INDEX IPI0.XI_STEPR_DATES ON IPI0.I_STEPR (I_ZUVO, H_I_ZUVO, I_DEF, DATA, C_STEPR);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (22, 'I_STEPR', 'Измерения дефектов', 1, 'I_ZUVO',   'Код сооружения',      'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (22, 'I_STEPR', 'Измерения дефектов', 2, 'I_DEF',    'Номер дефекта',       '№ деф.',   NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (22, 'I_STEPR', 'Измерения дефектов', 3, 'N',        'Номер записи',        '№',        NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (22, 'I_STEPR', 'Измерения дефектов', 4, 'C_STEPR',  'Степень развития',    'Степень',  'IPI0.S_STEPR', 'C_STEPR', 'N_STEPR', NULL, '1900-01-01', '9999-12-31'),
    (22, 'I_STEPR', 'Измерения дефектов', 5, 'VAL',      'Измеренное значение', 'Знач.',    NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (22, 'I_STEPR', 'Измерения дефектов', 6, 'DATA',     'Дата',                'Дата',     NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (22, 'I_STEPR', 'Измерения дефектов', 7, 'H_I_ZUVO', 'Ключ версии',         'Версия',   'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Characteristics of defects (dictionary).
CREATE TABLE IPI0.S_QUAL (
    C_QUAL    INTEGER      NOT NULL,
    N_QUAL    VARCHAR(254),
    KAT       SMALLINT,
    KAT_1991  SMALLINT,
    B_OTS     INTEGER,
    D_OTS     INTEGER,
    G_OTS     INTEGER,
    R_OTS     INTEGER,
    C_DEF     INTEGER,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (C_QUAL, DATE_ND)
);
CREATE INDEX IPI0.XS_QUAL_DEF ON IPI0.S_QUAL (C_DEF);

-- Measured degrees of defects (dictionary). KAT_1991 is the category by the 1991
-- guide; its presence switches that assessment method on.
CREATE TABLE IPI0.S_STEPR (
    C_STEPR   INTEGER      NOT NULL,
    N_STEPR   VARCHAR(80),
    C_RAZ     INTEGER,
    MIN       DECIMAL(12, 3),
    MAX       DECIMAL(12, 3),
    KAT       SMALLINT,
    KAT_1991  SMALLINT,
    B_OTS     INTEGER,
    D_OTS     INTEGER,
    G_OTS     INTEGER,
    R_OTS     INTEGER,
    C_DEF     INTEGER,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (C_STEPR, DATE_ND)
);
CREATE INDEX IPI0.XS_STEPR_DEF ON IPI0.S_STEPR (C_DEF);

-- Condition scores of structure versions, written by the score calculation.
CREATE TABLE IPI0.I_ZUVO_BAL (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    KS_1991   DECIMAL(6, 3),
    KM_1991   DECIMAL(6, 3),
    QS_1991   INTEGER,
    QM_1991   INTEGER,
    KS_2003   DECIMAL(6, 3),
    KM_2003   DECIMAL(6, 3),
    QS_2003   INTEGER,
    QM_2003   INTEGER,
    KBS       DECIMAL(6, 3),
    KBM       DECIMAL(6, 3),
    KDS       INTEGER,
    KDM       INTEGER,
    KGS       INTEGER,
    KGM       INTEGER,
    KRS       DECIMAL(6, 3),
    KRM       DECIMAL(6, 3),
    DEF3      INTEGER,
    DEF3M     INTEGER,
    B_OTS     DECIMAL(6, 3),
    D_OTS     INTEGER,
    G_OTS     INTEGER,
    R_OTS     DECIMAL(6, 3),
    DATE_ND   DATE         DEFAULT '1900-01-01' NOT NULL,
    DATE_KD   DATE         DEFAULT '9999-12-31' NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO),
    CONSTRAINT FK_ZUVO_BAL_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (15, 'IPI0.I_ZUVO_BAL', 'Балльная оценка состояния', 1,  'I_ZUVO',  'Код сооружения',                 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (15, 'IPI0.I_ZUVO_BAL', 'Балльная оценка состояния', 2,  'KS_1991', 'Ксост (руководство 1991 г.)',    'Ксост 91', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (15, 'IPI0.I_ZUVO_BAL', 'Балльная оценка состояния', 3,  'KM_1991', 'Ксод (руководство 1991 г.)',     'Ксод 91',  NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (15, 'IPI0.I_ZUVO_BAL', 'Балльная оценка состояния', 4,  'KS_2003', 'Ксост (инструкция)',             'Ксост',    NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (15, 'IPI0.I_ZUVO_BAL', 'Балльная оценка состояния', 5,  'KM_2003', 'Ксод (инструкция)',              'Ксод',     NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (15, 'IPI0.I_ZUVO_BAL', 'Балльная оценка состояния', 6,  'DEF3',    'Дефекты 3-й категории',          'Деф. 3',   NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (15, 'IPI0.I_ZUVO_BAL', 'Балльная оценка состояния', 7,  'H_I_ZUVO', 'Ключ версии',                   'Версия',   'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Documents of a structure version: files kept by folder and part (the saved element
-- tree among them), their contents in DOCUMENT. Clients write and read DOCUMENT in
-- packets (StartDocumentSave ... CommitDocument, StartDocumentLoad ... FinalizeDocumentLoad).
CREATE TABLE IPI0.I_FILE (
    I_ZUVO      INTEGER      NOT NULL,
    H_I_ZUVO    CHAR(13) FOR BIT DATA NOT NULL,
    N           INTEGER      NOT NULL,
    C_PART      INTEGER,
    N_DOC_PART  INTEGER,
    N_FOLD      INTEGER,
    FOLDER      VARCHAR(254),
    N_DOC_FOLD  INTEGER,
    DOC_DESC    VARCHAR(254),
    C_DOC_KIND  INTEGER,
    DOCUMENT    BLOB,
    DATE_ND     DATE         NOT NULL,
    DATE_KD     DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N),
    CONSTRAINT FK_FILE_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (70, 'I_FILE', 'Документы сооружения', 1, 'I_ZUVO',     'Код сооружения',     'Код ЗУВО',  NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (70, 'I_FILE', 'Документы сооружения', 2, 'N',          'Номер документа',    '№',         NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (70, 'I_FILE', 'Документы сооружения', 3, 'FOLDER',     'Папка',              'Папка',     NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (70, 'I_FILE', 'Документы сооружения', 4, 'DOC_DESC',   'Описание документа', 'Документ',  NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (70, 'I_FILE', 'Документы сооружения', 5, 'C_DOC_KIND', 'Вид документа',      'Вид',       NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (70, 'I_FILE', 'Документы сооружения', 6, 'DOCUMENT',   'Содержимое',         'Файл',      NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (70, 'I_FILE', 'Документы сооружения', 7, 'H_I_ZUVO',   'Ключ версии',        'Версия',    'НЕ ИСПОЛЬЗУЕТСЯ', NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Users of the local mode and the directory's users seen by this database.
CREATE TABLE IPI0.I_USERS (
    USER_ID       INTEGER       NOT NULL,
    "PASSWORD"    VARCHAR(128),
    "LOGIN"       VARCHAR(64),
    LEVEL_ID      INTEGER,
    STATUS_ID     INTEGER,
    KEM_3         SMALLINT,
    KEM_4         SMALLINT,
    L_NAME        VARCHAR(64),
    F_NAME        VARCHAR(64),
    S_NAME        VARCHAR(64),
    EMAIL         VARCHAR(128),
    ERRORS_COUNT  INTEGER,
    BLOCKED       SMALLINT,
    REG_DATE      TIMESTAMP,
    PRIMARY KEY (USER_ID)
);

-- Levels of users: 10 is the whole railway; a larger level id is an enterprise.
CREATE TABLE IPI0.S_LEVEL (
    LEVEL_ID    INTEGER     NOT NULL,
    LEVEL_NAME  VARCHAR(64),
    PRIMARY KEY (LEVEL_ID)
);
INSERT INTO IPI0.S_LEVEL (LEVEL_ID, LEVEL_NAME) VALUES
    (10, 'Управление дороги');

-- Statuses (rights) of users: 30 may change the settings common to all users.
CREATE TABLE IPI0.S_STATUS (
    STATUS_ID    INTEGER     NOT NULL,
    STATUS_NAME  VARCHAR(64),
    PRIMARY KEY (STATUS_ID)
);
INSERT INTO IPI0.S_STATUS (STATUS_ID, STATUS_NAME) VALUES
    (10, 'Просмотр'),
    (20, 'Редактирование'),
    (30, 'Администратор');

-- A user's desktop: the saved list of structures.
CREATE TABLE IPI0.I_DESKTOP (
    USER_ID   DECIMAL(16, 0) NOT NULL,
    I_ZUVO    INTEGER        NOT NULL,
    N_ZUVO    VARCHAR(7),
    ZUVO      VARCHAR(24),
    KM        INTEGER,
    PK        INTEGER,
    M         DECIMAL(5, 2),
    UP        VARCHAR(64),
    PUT       VARCHAR(15),
    T_PR      VARCHAR(25),
    C_ZUVO    INTEGER,
    D_NUM     INTEGER,
    D_DESC    VARCHAR(32),
    H_I_ZUVO  CHAR(13) FOR BIT DATA,
    PRIMARY KEY (USER_ID, I_ZUVO)
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (90, 'I_DESKTOP', 'Рабочий стол', 1, 'I_ZUVO', 'Код сооружения',   'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (90, 'I_DESKTOP', 'Рабочий стол', 2, 'N_ZUVO', 'Номер сооружения', '№',        NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (90, 'I_DESKTOP', 'Рабочий стол', 3, 'ZUVO',   'Тип сооружения',   'Тип',      NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Selections of structures: rows of a user under a selection number (MODIFIER).
-- Queries name a selection TEMPO.IL_JULY; the document modules rewrite that name.
CREATE TABLE IPI0.I_USER_EXT (
    USER_ID   INTEGER      NOT NULL,
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    MODIFIER  INTEGER      NOT NULL
);
CREATE INDEX IPI0.XI_USER_EXT ON IPI0.I_USER_EXT (USER_ID, MODIFIER, I_ZUVO);

-- Sessions: one row per admitted login.
CREATE TABLE IPI0.I_SESSIONS (
    SESSION_ID      INTEGER      NOT NULL,
    USER_ID         INTEGER,
    USER_LOGIN      TIMESTAMP,
    USER_LOGOUT     TIMESTAMP,
    APPLICATION_ID  BIGINT,
    HOST_NAME       VARCHAR(64),
    IP_ADDRESS      VARCHAR(64),
    PRIMARY KEY (SESSION_ID)
);
CREATE INDEX IPI0.XI_SESSIONS_APP ON IPI0.I_SESSIONS (APPLICATION_ID);

-- Events: what a user did and to which structures (I_ZUVO: 32-bit ids, in order).
-- C_EVENT holds the negated thread id while the row is being written.
CREATE TABLE IPI0.I_EVENTS (
    EVENT_ID    INTEGER      NOT NULL,
    SESSION_ID  INTEGER,
    C_EVENT     BIGINT,
    EVENT_TIME  TIMESTAMP,
    I_ZUVO      BLOB,
    E_MESSAGE   VARCHAR(2000),
    PRIMARY KEY (EVENT_ID)
);
CREATE INDEX IPI0.XI_EVENTS_CODE ON IPI0.I_EVENTS (C_EVENT);

-- Tables and fields whose changes the change log records.
CREATE TABLE IPI0.I_TABLES (
    TAB_ID    INTEGER      NOT NULL,
    TAB_NAME  VARCHAR(64)  NOT NULL,
    PRIMARY KEY (TAB_ID)
);

CREATE TABLE IPI0.I_FIELDS (
    FIELD_ID    INTEGER      NOT NULL,
    TAB_ID      INTEGER      NOT NULL,
    FIELD_NAME  VARCHAR(64)  NOT NULL,
    DATA_TYPE   VARCHAR(18),
    PK          SMALLINT,
    PRIMARY KEY (FIELD_ID),
    CONSTRAINT FK_FIELDS_TABLES FOREIGN KEY (TAB_ID)
        REFERENCES IPI0.I_TABLES (TAB_ID) ON DELETE CASCADE
);
CREATE INDEX IPI0.XI_FIELDS_TAB ON IPI0.I_FIELDS (TAB_ID, FIELD_NAME);

-- Change log: one row per written record; C_CHANGE is 10 insert, 20 delete,
-- 30 update (the negated thread id while the row is being written).
CREATE TABLE IPI0.I_CHANGE_LOG (
    CHANGE_ID  INTEGER      NOT NULL,
    EVENT_ID   INTEGER,
    TAB_ID     INTEGER,
    C_CHANGE   BIGINT,
    PK_VALUES  VARCHAR(1024),
    PRIMARY KEY (CHANGE_ID)
);
CREATE INDEX IPI0.XI_CHANGE_LOG_KIND ON IPI0.I_CHANGE_LOG (C_CHANGE);

-- Field values of a logged record.
CREATE TABLE IPI0.I_CHANGE_DATA (
    CHANGE_ID  INTEGER      NOT NULL,
    N          INTEGER      NOT NULL,
    FIELD_ID   INTEGER,
    OLD_NUM    DOUBLE,
    OLD_BLOB   BLOB,
    NEW_NUM    DOUBLE,
    NEW_BLOB   BLOB,
    PRIMARY KEY (CHANGE_ID, N),
    CONSTRAINT FK_CHANGE_DATA_LOG FOREIGN KEY (CHANGE_ID)
        REFERENCES IPI0.I_CHANGE_LOG (CHANGE_ID) ON DELETE CASCADE
);

-- Numeric preferences: USER_ID 0 for those common to all users, -1 for the global
-- lists (special tracks, configured sections).
CREATE TABLE IPI0.I_PREF_OTHER (
    USER_ID  INTEGER  NOT NULL,
    PREF_ID  INTEGER  NOT NULL,
    ZAPUSH   DOUBLE,
    PRIMARY KEY (USER_ID, PREF_ID)
);

-- Units of the measured extents of defects (the degrees of IPI0.S_STEPR name theirs
-- by C_RAZ).
CREATE TABLE IPI0.S_RAZ (
    C_RAZ    INTEGER      NOT NULL,
    N_RAZ    VARCHAR(20)  NOT NULL,
    DATE_ND  DATE         NOT NULL,
    DATE_KD  DATE         NOT NULL,
    PRIMARY KEY (C_RAZ, DATE_ND)
);
INSERT INTO IPI0.S_RAZ (C_RAZ, N_RAZ, DATE_ND, DATE_KD) VALUES
    (10, 'мм',  '1900-01-01', '9999-12-31'),
    (20, 'см',  '1900-01-01', '9999-12-31'),
    (30, 'м',   '1900-01-01', '9999-12-31'),
    (40, 'м2',  '1900-01-01', '9999-12-31'),
    (50, '%',   '1900-01-01', '9999-12-31'),
    (60, 'шт.', '1900-01-01', '9999-12-31');

-- Classifiers of the passport tables: a code C_<X> and its name N_<X>, valid from
-- DATE_ND until DATE_KD. Clients read them as named lookups ("SELECT C_X, N_X FROM
-- IPI0.S_X" at the current date); their rows come with the railway's reference data.
CREATE TABLE IPI0.S_KONST (
    C_KONST INTEGER      NOT NULL,
    N_KONST VARCHAR(100),
    DATE_ND DATE         NOT NULL,
    DATE_KD DATE         NOT NULL,
    PRIMARY KEY (C_KONST, DATE_ND)
);

CREATE TABLE IPI0.S_KONTR (
    C_KONTR INTEGER      NOT NULL,
    N_KONTR VARCHAR(100),
    DATE_ND DATE         NOT NULL,
    DATE_KD DATE         NOT NULL,
    PRIMARY KEY (C_KONTR, DATE_ND)
);

CREATE TABLE IPI0.S_NAPREG (
    C_NAPREG INTEGER      NOT NULL,
    N_NAPREG VARCHAR(100),
    DATE_ND  DATE         NOT NULL,
    DATE_KD  DATE         NOT NULL,
    PRIMARY KEY (C_NAPREG, DATE_ND)
);

CREATE TABLE IPI0.S_PODXOD (
    C_PODXOD INTEGER      NOT NULL,
    N_PODXOD VARCHAR(100),
    DATE_ND  DATE         NOT NULL,
    DATE_KD  DATE         NOT NULL,
    PRIMARY KEY (C_PODXOD, DATE_ND)
);

CREATE TABLE IPI0.S_RNNM (
    C_RNNM  INTEGER      NOT NULL,
    N_RNNM  VARCHAR(100),
    DATE_ND DATE         NOT NULL,
    DATE_KD DATE         NOT NULL,
    PRIMARY KEY (C_RNNM, DATE_ND)
);

CREATE TABLE IPI0.S_RUS_P (
    C_RUS_P INTEGER      NOT NULL,
    N_RUS_P VARCHAR(100),
    DATE_ND DATE         NOT NULL,
    DATE_KD DATE         NOT NULL,
    PRIMARY KEY (C_RUS_P, DATE_ND)
);

CREATE TABLE IPI0.S_SECHOP (
    C_SECHOP INTEGER      NOT NULL,
    N_SECHOP VARCHAR(100),
    DATE_ND  DATE         NOT NULL,
    DATE_KD  DATE         NOT NULL,
    PRIMARY KEY (C_SECHOP, DATE_ND)
);

CREATE TABLE IPI0.S_SISTPS (
    C_SISTPS INTEGER      NOT NULL,
    N_SISTPS VARCHAR(100),
    DATE_ND  DATE         NOT NULL,
    DATE_KD  DATE         NOT NULL,
    PRIMARY KEY (C_SISTPS, DATE_ND)
);

CREATE TABLE IPI0.S_SMOTR (
    C_SMOTR INTEGER      NOT NULL,
    N_SMOTR VARCHAR(100),
    DATE_ND DATE         NOT NULL,
    DATE_KD DATE         NOT NULL,
    PRIMARY KEY (C_SMOTR, DATE_ND)
);

CREATE TABLE IPI0.S_STOEK (
    C_STOEK INTEGER      NOT NULL,
    N_STOEK VARCHAR(100),
    DATE_ND DATE         NOT NULL,
    DATE_KD DATE         NOT NULL,
    PRIMARY KEY (C_STOEK, DATE_ND)
);

CREATE TABLE IPI0.S_TIP_F (
    C_TIP_F INTEGER      NOT NULL,
    N_TIP_F VARCHAR(100),
    DATE_ND DATE         NOT NULL,
    DATE_KD DATE         NOT NULL,
    PRIMARY KEY (C_TIP_F, DATE_ND)
);

CREATE TABLE IPI0.S_TIP_MP (
    C_TIP_MP INTEGER      NOT NULL,
    N_TIP_MP VARCHAR(100),
    DATE_ND  DATE         NOT NULL,
    DATE_KD  DATE         NOT NULL,
    PRIMARY KEY (C_TIP_MP, DATE_ND)
);

CREATE TABLE IPI0.S_TIP_OCH (
    C_TIP_OCH INTEGER      NOT NULL,
    N_TIP_OCH VARCHAR(100),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (C_TIP_OCH, DATE_ND)
);

CREATE TABLE IPI0.S_TIP_OXR (
    C_TIP_OXR INTEGER      NOT NULL,
    N_TIP_OXR VARCHAR(100),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (C_TIP_OXR, DATE_ND)
);

CREATE TABLE IPI0.S_TIP_PRK (
    C_TIP_PRK INTEGER      NOT NULL,
    N_TIP_PRK VARCHAR(100),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (C_TIP_PRK, DATE_ND)
);

CREATE TABLE IPI0.S_TIP_PRN (
    C_TIP_PRN INTEGER      NOT NULL,
    N_TIP_PRN VARCHAR(100),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (C_TIP_PRN, DATE_ND)
);

CREATE TABLE IPI0.S_TIP_YP (
    C_TIP_YP INTEGER      NOT NULL,
    N_TIP_YP VARCHAR(100),
    DATE_ND  DATE         NOT NULL,
    DATE_KD  DATE         NOT NULL,
    PRIMARY KEY (C_TIP_YP, DATE_ND)
);

CREATE TABLE IPI0.S_TR (
    C_TR    INTEGER      NOT NULL,
    N_TR    VARCHAR(100),
    DATE_ND DATE         NOT NULL,
    DATE_KD DATE         NOT NULL,
    PRIMARY KEY (C_TR, DATE_ND)
);

CREATE TABLE IPI0.S_TV (
    C_TV    INTEGER      NOT NULL,
    N_TV    VARCHAR(100),
    DATE_ND DATE         NOT NULL,
    DATE_KD DATE         NOT NULL,
    PRIMARY KEY (C_TV, DATE_ND)
);

CREATE TABLE IPI0.S_TYP (
    C_TYP   INTEGER      NOT NULL,
    N_TYP   VARCHAR(100),
    DATE_ND DATE         NOT NULL,
    DATE_KD DATE         NOT NULL,
    PRIMARY KEY (C_TYP, DATE_ND)
);

CREATE TABLE IPI0.S_TYPFTR (
    C_TYPFTR INTEGER      NOT NULL,
    N_TYPFTR VARCHAR(100),
    DATE_ND  DATE         NOT NULL,
    DATE_KD  DATE         NOT NULL,
    PRIMARY KEY (C_TYPFTR, DATE_ND)
);

CREATE TABLE IPI0.S_TYPFTR_K (
    C_TYPFTR_K INTEGER      NOT NULL,
    N_TYPFTR_K VARCHAR(100),
    DATE_ND    DATE         NOT NULL,
    DATE_KD    DATE         NOT NULL,
    PRIMARY KEY (C_TYPFTR_K, DATE_ND)
);

CREATE TABLE IPI0.S_TYPFTR_N (
    C_TYPFTR_N INTEGER      NOT NULL,
    N_TYPFTR_N VARCHAR(100),
    DATE_ND    DATE         NOT NULL,
    DATE_KD    DATE         NOT NULL,
    PRIMARY KEY (C_TYPFTR_N, DATE_ND)
);

CREATE TABLE IPI0.S_TYPOCH (
    C_TYPOCH INTEGER      NOT NULL,
    N_TYPOCH VARCHAR(100),
    DATE_ND  DATE         NOT NULL,
    DATE_KD  DATE         NOT NULL,
    PRIMARY KEY (C_TYPOCH, DATE_ND)
);

CREATE TABLE IPI0.S_TYPPRCH (
    C_TYPPRCH INTEGER      NOT NULL,
    N_TYPPRCH VARCHAR(100),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (C_TYPPRCH, DATE_ND)
);

CREATE TABLE IPI0.S_TYPPREP (
    C_TYPPREP INTEGER      NOT NULL,
    N_TYPPREP VARCHAR(100),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (C_TYPPREP, DATE_ND)
);

-- Typical projects: I_TYPPRO the project's number, AVTOR its design institute,
-- G_TYPPRO its year.
CREATE TABLE IPI0.S_TYPPRO (
    C_TYPPRO INTEGER      NOT NULL,
    N_TYPPRO VARCHAR(100),
    I_TYPPRO INTEGER,
    AVTOR    VARCHAR(100),
    G_TYPPRO INTEGER,
    DATE_ND  DATE         NOT NULL,
    DATE_KD  DATE         NOT NULL,
    PRIMARY KEY (C_TYPPRO, DATE_ND)
);

CREATE TABLE IPI0.S_TYPPROOP (
    C_TYPPROOP INTEGER      NOT NULL,
    N_TYPPROOP VARCHAR(100),
    I_TYPPROOP INTEGER,
    DATE_ND    DATE         NOT NULL,
    DATE_KD    DATE         NOT NULL,
    PRIMARY KEY (C_TYPPROOP, DATE_ND)
);

CREATE TABLE IPI0.S_TYPPS (
    C_TYPPS INTEGER      NOT NULL,
    N_TYPPS VARCHAR(100),
    DATE_ND DATE         NOT NULL,
    DATE_KD DATE         NOT NULL,
    PRIMARY KEY (C_TYPPS, DATE_ND)
);

CREATE TABLE IPI0.S_TYPREG (
    C_TYPREG INTEGER      NOT NULL,
    N_TYPREG VARCHAR(100),
    DATE_ND  DATE         NOT NULL,
    DATE_KD  DATE         NOT NULL,
    PRIMARY KEY (C_TYPREG, DATE_ND)
);

CREATE TABLE IPI0.S_TYPUKL (
    C_TYPUKL INTEGER      NOT NULL,
    N_TYPUKL VARCHAR(100),
    DATE_ND  DATE         NOT NULL,
    DATE_KD  DATE         NOT NULL,
    PRIMARY KEY (C_TYPUKL, DATE_ND)
);

CREATE TABLE IPI0.S_TYP_OG_K (
    C_TYP_OG_K INTEGER      NOT NULL,
    N_TYP_OG_K VARCHAR(100),
    DATE_ND    DATE         NOT NULL,
    DATE_KD    DATE         NOT NULL,
    PRIMARY KEY (C_TYP_OG_K, DATE_ND)
);

CREATE TABLE IPI0.S_TYP_OG_N (
    C_TYP_OG_N INTEGER      NOT NULL,
    N_TYP_OG_N VARCHAR(100),
    DATE_ND    DATE         NOT NULL,
    DATE_KD    DATE         NOT NULL,
    PRIMARY KEY (C_TYP_OG_N, DATE_ND)
);

CREATE TABLE IPI0.S_T_K (
    C_T_K   INTEGER      NOT NULL,
    N_T_K   VARCHAR(100),
    DATE_ND DATE         NOT NULL,
    DATE_KD DATE         NOT NULL,
    PRIMARY KEY (C_T_K, DATE_ND)
);

CREATE TABLE IPI0.S_U_EZD (
    C_U_EZD INTEGER      NOT NULL,
    N_U_EZD VARCHAR(100),
    DATE_ND DATE         NOT NULL,
    DATE_KD DATE         NOT NULL,
    PRIMARY KEY (C_U_EZD, DATE_ND)
);

CREATE TABLE IPI0.S_YKR (
    C_YKR   INTEGER      NOT NULL,
    N_YKR   VARCHAR(100),
    DATE_ND DATE         NOT NULL,
    DATE_KD DATE         NOT NULL,
    PRIMARY KEY (C_YKR, DATE_ND)
);

CREATE TABLE IPI0.S_ZACH (
    C_ZACH  INTEGER      NOT NULL,
    N_ZACH  VARCHAR(100),
    DATE_ND DATE         NOT NULL,
    DATE_KD DATE         NOT NULL,
    PRIMARY KEY (C_ZACH, DATE_ND)
);

-- Track sections of other owners (sidings, access tracks) by railway.
CREATE TABLE IPI0.UP_OTHER (
    DOR_KOD  INTEGER      NOT NULL,
    UP_ID    INTEGER      NOT NULL,
    PRED_ID  INTEGER,
    NAME     VARCHAR(100),
    PRIMARY KEY (DOR_KOD, UP_ID)
);

-- Main tracks of another distance's operating unit that a distance also serves
-- (the kilometres KMN/MN to KMK/MK).
CREATE TABLE IPI0.PRED_UPM (
    PRED_ID       INTEGER  NOT NULL,
    MAP_PRED_ID   INTEGER  NOT NULL,
    MAP_UP_ID     INTEGER  NOT NULL,
    MAP_PUTGL_ID  INTEGER  NOT NULL,
    KMN           INTEGER,
    MN            INTEGER,
    KMK           INTEGER,
    MK            INTEGER,
    DATE_ND       DATE     NOT NULL,
    DATE_KD       DATE     NOT NULL,
    PRIMARY KEY (PRED_ID, MAP_PRED_ID, MAP_UP_ID, MAP_PUTGL_ID, DATE_ND)
);

-- Which element tables (C_NMD2, a table of IPI0.S_NAMES) belong to which kind of
-- structure (C_NMD1, the K_ZUVO of IPI0.S_ZUVO); CNCT is the kind of link.
CREATE TABLE IPI0.CNCT (
    CNCT     INTEGER  NOT NULL,
    C_NMD1   INTEGER  NOT NULL,
    C_NMD2   INTEGER  NOT NULL,
    DATE_ND  DATE     NOT NULL,
    DATE_KD  DATE     NOT NULL,
    PRIMARY KEY (CNCT, C_NMD1, C_NMD2, DATE_ND)
);
-- Every kind shows its common data, track links, defects and documents; the kinds
-- with spans, supports, watercourses or a bridge-pipe part show those tables too.
INSERT INTO IPI0.CNCT (CNCT, C_NMD1, C_NMD2, DATE_ND, DATE_KD) VALUES
    (1, 80, 1, '1900-01-01', '9999-12-31'),
    (1, 80, 2, '1900-01-01', '9999-12-31'),
    (1, 80, 20, '1900-01-01', '9999-12-31'),
    (1, 80, 70, '1900-01-01', '9999-12-31'),
    (1, 85, 1, '1900-01-01', '9999-12-31'),
    (1, 85, 2, '1900-01-01', '9999-12-31'),
    (1, 85, 20, '1900-01-01', '9999-12-31'),
    (1, 85, 70, '1900-01-01', '9999-12-31'),
    (1, 320, 1, '1900-01-01', '9999-12-31'),
    (1, 320, 2, '1900-01-01', '9999-12-31'),
    (1, 320, 20, '1900-01-01', '9999-12-31'),
    (1, 320, 70, '1900-01-01', '9999-12-31'),
    (1, 340, 1, '1900-01-01', '9999-12-31'),
    (1, 340, 2, '1900-01-01', '9999-12-31'),
    (1, 340, 20, '1900-01-01', '9999-12-31'),
    (1, 340, 70, '1900-01-01', '9999-12-31'),
    (1, 390, 1, '1900-01-01', '9999-12-31'),
    (1, 390, 2, '1900-01-01', '9999-12-31'),
    (1, 390, 20, '1900-01-01', '9999-12-31'),
    (1, 390, 70, '1900-01-01', '9999-12-31'),
    (1, 450, 1, '1900-01-01', '9999-12-31'),
    (1, 450, 2, '1900-01-01', '9999-12-31'),
    (1, 450, 20, '1900-01-01', '9999-12-31'),
    (1, 450, 70, '1900-01-01', '9999-12-31'),
    (1, 460, 1, '1900-01-01', '9999-12-31'),
    (1, 460, 2, '1900-01-01', '9999-12-31'),
    (1, 460, 20, '1900-01-01', '9999-12-31'),
    (1, 460, 70, '1900-01-01', '9999-12-31'),
    (1, 490, 1, '1900-01-01', '9999-12-31'),
    (1, 490, 2, '1900-01-01', '9999-12-31'),
    (1, 490, 20, '1900-01-01', '9999-12-31'),
    (1, 490, 70, '1900-01-01', '9999-12-31'),
    (1, 500, 1, '1900-01-01', '9999-12-31'),
    (1, 500, 2, '1900-01-01', '9999-12-31'),
    (1, 500, 20, '1900-01-01', '9999-12-31'),
    (1, 500, 70, '1900-01-01', '9999-12-31'),
    (2, 80, 30, '1900-01-01', '9999-12-31'),
    (2, 80, 31, '1900-01-01', '9999-12-31'),
    (2, 80, 32, '1900-01-01', '9999-12-31'),
    (2, 80, 36, '1900-01-01', '9999-12-31'),
    (2, 80, 60, '1900-01-01', '9999-12-31'),
    (2, 500, 30, '1900-01-01', '9999-12-31'),
    (2, 500, 31, '1900-01-01', '9999-12-31'),
    (2, 500, 32, '1900-01-01', '9999-12-31'),
    (2, 85, 30, '1900-01-01', '9999-12-31'),
    (2, 85, 34, '1900-01-01', '9999-12-31'),
    (2, 340, 33, '1900-01-01', '9999-12-31'),
    (2, 320, 60, '1900-01-01', '9999-12-31'),
    (2, 490, 40, '1900-01-01', '9999-12-31'),
    (2, 490, 60, '1900-01-01', '9999-12-31');

-- Defects (dictionary).
CREATE TABLE IPI0.S_DEF (
    C_DEF    INTEGER       NOT NULL,
    N_DEF    VARCHAR(254),
    DATE_ND  DATE          NOT NULL,
    DATE_KD  DATE          NOT NULL,
    PRIMARY KEY (C_DEF, DATE_ND)
);

-- Elements of structures (dictionary); C_ELEM is a decimal code.
CREATE TABLE IPI0.S_ELEM (
    C_ELEM   DECIMAL(15, 0)  NOT NULL,
    N_ELEM   VARCHAR(254),
    DATE_ND  DATE            NOT NULL,
    DATE_KD  DATE            NOT NULL,
    PRIMARY KEY (C_ELEM, DATE_ND)
);
-- The element names of the structure kinds' trees.
INSERT INTO IPI0.S_ELEM (C_ELEM, N_ELEM, DATE_ND, DATE_KD) VALUES
    (101010000000000, 'Мостовое полотно ж.д. моста', '1900-01-01', '9999-12-31'),
    (101010100000000, 'Рельсовый путь', '1900-01-01', '9999-12-31'),
    (101010200000000, 'Мостовое полотно на балласте', '1900-01-01', '9999-12-31'),
    (101010300000000, 'Мостовое полотно на деревянных поперечинах', '1900-01-01', '9999-12-31'),
    (101010400000000, 'Мостовое полотно на металлических поперечинах', '1900-01-01', '9999-12-31'),
    (101010500000000, 'Мостовое полотно на железобетонных поперечинах', '1900-01-01', '9999-12-31'),
    (101010600000000, 'Мостовое полотно на железобетонной плите', '1900-01-01', '9999-12-31'),
    (101010700000000, 'Уравнительные приборы', '1900-01-01', '9999-12-31'),
    (101010800000000, 'Контрприспособления', '1900-01-01', '9999-12-31'),
    (101010900000000, 'Тротуары', '1900-01-01', '9999-12-31'),
    (101011000000000, 'Тип не определен', '1900-01-01', '9999-12-31'),
    (101020000000000, 'Мостовое полотно а.д. моста', '1900-01-01', '9999-12-31'),
    (101020100000000, 'Одежда ездового полотна', '1900-01-01', '9999-12-31'),
    (101020200000000, 'Водоотвод', '1900-01-01', '9999-12-31'),
    (101020300000000, 'Деформационные швы', '1900-01-01', '9999-12-31'),
    (101020400000000, 'Ограждение ездового полотна', '1900-01-01', '9999-12-31'),
    (101020500000000, 'Тротуары', '1900-01-01', '9999-12-31'),
    (101030000000000, 'Пролетные строения', '1900-01-01', '9999-12-31'),
    (101030100000000, 'Железобетонные пролетные строения', '1900-01-01', '9999-12-31'),
    (101030101000000, 'Плита балластного корыта', '1900-01-01', '9999-12-31'),
    (101030102000000, 'Главные балки', '1900-01-01', '9999-12-31'),
    (101030102010000, 'Обычный железобетон', '1900-01-01', '9999-12-31'),
    (101030102020000, 'Преднапряженный железобетон', '1900-01-01', '9999-12-31'),
    (101030300000000, 'Металлические пролетные строения', '1900-01-01', '9999-12-31'),
    (101030301000000, 'Главные фермы', '1900-01-01', '9999-12-31'),
    (101030301010000, 'Элементы главных ферм', '1900-01-01', '9999-12-31'),
    (101030301020000, 'Узлы и прикрепления', '1900-01-01', '9999-12-31'),
    (101030301030000, 'Связи главных ферм', '1900-01-01', '9999-12-31'),
    (101030302000000, 'Главные балки', '1900-01-01', '9999-12-31'),
    (101030302010000, 'Клепаные', '1900-01-01', '9999-12-31'),
    (101030302020000, 'Сварные', '1900-01-01', '9999-12-31'),
    (101030302030000, 'Связи главных балок', '1900-01-01', '9999-12-31'),
    (101030303000000, 'Тип не определен', '1900-01-01', '9999-12-31'),
    (101030304000000, 'Проезжая часть', '1900-01-01', '9999-12-31'),
    (101030304010000, 'Клепаные балки ПЧ', '1900-01-01', '9999-12-31'),
    (101030304020000, 'Сварные балки ПЧ', '1900-01-01', '9999-12-31'),
    (101030304030000, 'Прикрепления', '1900-01-01', '9999-12-31'),
    (101030304040000, 'Связи ПЧ', '1900-01-01', '9999-12-31'),
    (101030400000000, 'Сталежелезобетонные пролетные строения', '1900-01-01', '9999-12-31'),
    (101030401000000, 'Главные балки', '1900-01-01', '9999-12-31'),
    (101030401010000, 'Клепаные', '1900-01-01', '9999-12-31'),
    (101030401020000, 'Сварные', '1900-01-01', '9999-12-31'),
    (101030402000000, 'Плита сталежелезобетонного пролетного строения', '1900-01-01', '9999-12-31'),
    (101030403000000, 'Элементы объединения плиты с гл.балками', '1900-01-01', '9999-12-31'),
    (101030404000000, 'Связи', '1900-01-01', '9999-12-31'),
    (101030500000000, 'Деревянные пролетные строения', '1900-01-01', '9999-12-31'),
    (101030600000000, 'Массивные (каменные) пролетные строения', '1900-01-01', '9999-12-31'),
    (101030700000000, 'Тип не определен', '1900-01-01', '9999-12-31'),
    (101040000000000, 'Опорные части', '1900-01-01', '9999-12-31'),
    (101050000000000, 'Опоры мостов', '1900-01-01', '9999-12-31'),
    (101050100000000, 'Тело  опоры', '1900-01-01', '9999-12-31'),
    (101050101000000, 'Оголовок опоры', '1900-01-01', '9999-12-31'),
    (101050102000000, 'Каменная, бетонная опора', '1900-01-01', '9999-12-31'),
    (101050103000000, 'Ж.б. опора', '1900-01-01', '9999-12-31'),
    (101050104000000, 'Деревянная опора', '1900-01-01', '9999-12-31'),
    (101050105000000, 'Металлическая опора', '1900-01-01', '9999-12-31'),
    (101050106000000, 'Тип не определен', '1900-01-01', '9999-12-31'),
    (101050107000000, 'Элементы устоев', '1900-01-01', '9999-12-31'),
    (101060000000000, 'Пересекаемое препятствие', '1900-01-01', '9999-12-31'),
    (101060100000000, 'Периодический водоток', '1900-01-01', '9999-12-31'),
    (101060200000000, 'Малый водоток', '1900-01-01', '9999-12-31'),
    (101060300000000, 'Большой водоток', '1900-01-01', '9999-12-31'),
    (101060400000000, 'Железная дорога', '1900-01-01', '9999-12-31'),
    (101060500000000, 'Автомобильная дорога', '1900-01-01', '9999-12-31'),
    (101070000000000, 'Регуляционные сооружения', '1900-01-01', '9999-12-31'),
    (101080000000000, 'Укрепления', '1900-01-01', '9999-12-31'),
    (101090000000000, 'Смотровые приспособления', '1900-01-01', '9999-12-31'),
    (101100000000000, 'Эксплуатационные обустройства', '1900-01-01', '9999-12-31'),
    (101110000000000, 'Подходы', '1900-01-01', '9999-12-31'),
    (101120000000000, 'Контрприспособления', '1900-01-01', '9999-12-31'),
    (101130000000000, 'Сходы', '1900-01-01', '9999-12-31'),
    (101130100000000, 'Косоуры металлические', '1900-01-01', '9999-12-31'),
    (101130200000000, 'Косоуры железобетонные', '1900-01-01', '9999-12-31'),
    (101130300000000, 'Ступени', '1900-01-01', '9999-12-31'),
    (103010000000000, 'Тело трубы', '1900-01-01', '9999-12-31'),
    (103010100000000, 'Участок железобетонной трубы', '1900-01-01', '9999-12-31'),
    (103010200000000, 'Участок каменной или бетонной  трубы', '1900-01-01', '9999-12-31'),
    (103010300000000, 'Участок металлической трубы', '1900-01-01', '9999-12-31'),
    (103010400000000, 'Участок деревянной трубы', '1900-01-01', '9999-12-31'),
    (103020000000000, 'Оголовок', '1900-01-01', '9999-12-31'),
    (103030000000000, 'Русло', '1900-01-01', '9999-12-31'),
    (103040000000000, 'Пересекаемое препятствие', '1900-01-01', '9999-12-31'),
    (103040100000000, 'Малый водоток', '1900-01-01', '9999-12-31'),
    (103040200000000, 'Автомобильная дорога', '1900-01-01', '9999-12-31'),
    (103050000000000, 'Укрепления', '1900-01-01', '9999-12-31'),
    (103060000000000, 'Регуляционные сооружения', '1900-01-01', '9999-12-31'),
    (105010000000000, 'Пролетные строения', '1900-01-01', '9999-12-31'),
    (105010100000000, 'Железобетонные пролетные строения', '1900-01-01', '9999-12-31'),
    (105010101000000, 'Плита', '1900-01-01', '9999-12-31'),
    (105010102000000, 'Главные балки', '1900-01-01', '9999-12-31'),
    (105010102010000, 'Балки из обычного железобетона', '1900-01-01', '9999-12-31'),
    (105010102020000, 'Балки из преднапряженного железобетона', '1900-01-01', '9999-12-31'),
    (105010103000000, 'Несущие конструкции прохожей части', '1900-01-01', '9999-12-31'),
    (105010104000000, 'Настил прохожей части', '1900-01-01', '9999-12-31'),
    (105010200000000, 'Металлические пролетные строения', '1900-01-01', '9999-12-31'),
    (105010201000000, 'Главные балки, прогоны', '1900-01-01', '9999-12-31'),
    (105010201010000, 'Сварные и прокатные', '1900-01-01', '9999-12-31'),
    (105010201020000, 'Клепаные', '1900-01-01', '9999-12-31'),
    (105010201030000, 'Связи главных балок', '1900-01-01', '9999-12-31'),
    (105010202000000, 'Главные фермы', '1900-01-01', '9999-12-31'),
    (105010202010000, 'Элементы главных ферм', '1900-01-01', '9999-12-31'),
    (105010202020000, 'Узлы и прикрепления', '1900-01-01', '9999-12-31'),
    (105010202030000, 'Связи и прикрепления', '1900-01-01', '9999-12-31'),
    (105010203000000, 'Тип не определен', '1900-01-01', '9999-12-31'),
    (105010204000000, 'Несущие конструкции прохожей части', '1900-01-01', '9999-12-31'),
    (105010204010000, 'Деревянные несущие конструкции прохожей части', '1900-01-01', '9999-12-31'),
    (105010204020000, 'Железобетонная плита прохожей части', '1900-01-01', '9999-12-31'),
    (105010204030000, 'Прохожая часть на металлических поперечинах', '1900-01-01', '9999-12-31'),
    (105010204040000, 'Ортотропная плита прохожей части', '1900-01-01', '9999-12-31'),
    (105010204050000, 'Металлическая балочная клетка прохожей части', '1900-01-01', '9999-12-31'),
    (105010205000000, 'Настил прохожей части', '1900-01-01', '9999-12-31'),
    (105020000000000, 'Опорные части', '1900-01-01', '9999-12-31'),
    (105040000000000, 'Опоры', '1900-01-01', '9999-12-31'),
    (105040100000000, 'Тело опоры', '1900-01-01', '9999-12-31'),
    (105040101000000, 'Оголовок опоры', '1900-01-01', '9999-12-31'),
    (105040102000000, 'Каменная, бетонная опора', '1900-01-01', '9999-12-31'),
    (105040103000000, 'Ж.б. опора', '1900-01-01', '9999-12-31'),
    (105040104000000, 'Деревянная опора', '1900-01-01', '9999-12-31'),
    (105040105000000, 'Металлическая опора', '1900-01-01', '9999-12-31'),
    (105040106000000, 'Тип не определен', '1900-01-01', '9999-12-31'),
    (105050000000000, 'Сходы', '1900-01-01', '9999-12-31'),
    (105050100000000, 'Косоуры металлические', '1900-01-01', '9999-12-31'),
    (105050200000000, 'Косоуры железобетонные', '1900-01-01', '9999-12-31'),
    (105050300000000, 'Ступени', '1900-01-01', '9999-12-31'),
    (105060000000000, 'Подходы к пешеходному мосту', '1900-01-01', '9999-12-31'),
    (105070000000000, 'Эксплуатационные обустройства', '1900-01-01', '9999-12-31'),
    (105080000000000, 'Укрепления', '1900-01-01', '9999-12-31'),
    (105090000000000, 'Пересекаемое препятствие', '1900-01-01', '9999-12-31'),
    (105090100000000, 'Железная дорога', '1900-01-01', '9999-12-31'),
    (105090200000000, 'Автомобильная дорога', '1900-01-01', '9999-12-31'),
    (105090300000000, 'Малый водоток', '1900-01-01', '9999-12-31'),
    (106010000000000, 'Железнодорожный путь', '1900-01-01', '9999-12-31'),
    (106010100000000, 'Контрприспособления', '1900-01-01', '9999-12-31'),
    (106020000000000, 'Конструкция тоннеля', '1900-01-01', '9999-12-31'),
    (106020100000000, 'Участок с монолитной обделкой', '1900-01-01', '9999-12-31'),
    (106020200000000, 'Участок со сборной  обделкой', '1900-01-01', '9999-12-31'),
    (106030000000000, 'Водоотвод', '1900-01-01', '9999-12-31'),
    (106040000000000, 'Вентиляция', '1900-01-01', '9999-12-31'),
    (106050000000000, 'Порталы', '1900-01-01', '9999-12-31'),
    (106060000000000, 'Подходы и надтоннельные сооружения, портальные выемки', '1900-01-01', '9999-12-31'),
    (106070000000000, 'Эксплуатационные обустройства', '1900-01-01', '9999-12-31'),
    (106080000000000, 'Укрепления', '1900-01-01', '9999-12-31'),
    (106090000000000, 'Контрприспособления', '1900-01-01', '9999-12-31'),
    (107010000000000, 'Мостовое полотно', '1900-01-01', '9999-12-31'),
    (107010100000000, 'Рельсовый путь', '1900-01-01', '9999-12-31'),
    (107010200000000, 'Мостовое полотно на балласте', '1900-01-01', '9999-12-31'),
    (107010300000000, 'Уравнительные приборы', '1900-01-01', '9999-12-31'),
    (107010400000000, 'Контрприспособления', '1900-01-01', '9999-12-31'),
    (107010500000000, 'Тротуары', '1900-01-01', '9999-12-31'),
    (107020000000000, 'Свод, плиты перекрытия, пролетные строения', '1900-01-01', '9999-12-31'),
    (107030000000000, 'Опорные части', '1900-01-01', '9999-12-31'),
    (107040000000000, 'Опора-стенка', '1900-01-01', '9999-12-31'),
    (107040100000000, 'Оголовок', '1900-01-01', '9999-12-31'),
    (107040200000000, 'Каменная, бетонная опора', '1900-01-01', '9999-12-31'),
    (107040300000000, 'Железобетонная опора', '1900-01-01', '9999-12-31'),
    (107040400000000, 'Крылья, портальная часть', '1900-01-01', '9999-12-31'),
    (107050000000000, 'Пересекаемое препятствие', '1900-01-01', '9999-12-31'),
    (107050100000000, 'Автомобильная дорога', '1900-01-01', '9999-12-31'),
    (107050200000000, 'Железная дорога', '1900-01-01', '9999-12-31'),
    (107060000000000, 'Регуляционные сооружения', '1900-01-01', '9999-12-31'),
    (107070000000000, 'Укрепления', '1900-01-01', '9999-12-31'),
    (108010000000000, 'Тело тоннеля', '1900-01-01', '9999-12-31'),
    (108010100000000, 'Железобетонный участок', '1900-01-01', '9999-12-31'),
    (108010200000000, 'Каменный, бетонный участок', '1900-01-01', '9999-12-31'),
    (108020000000000, 'Оголовок (портал)', '1900-01-01', '9999-12-31'),
    (108030000000000, 'Сходы', '1900-01-01', '9999-12-31'),
    (108040000000000, 'Прохожая часть', '1900-01-01', '9999-12-31'),
    (108050000000000, 'Эксплуатационные обустройства', '1900-01-01', '9999-12-31'),
    (108060000000000, 'Укрепления', '1900-01-01', '9999-12-31'),
    (108070000000000, 'Регуляционные сооружения', '1900-01-01', '9999-12-31'),
    (111010000000000, 'Мостовое полотно', '1900-01-01', '9999-12-31'),
    (111010100000000, 'Рельсовый путь', '1900-01-01', '9999-12-31'),
    (111010200000000, 'Мостовое полотно на балласте', '1900-01-01', '9999-12-31'),
    (111020000000000, 'Тело трубы', '1900-01-01', '9999-12-31'),
    (111030000000000, 'Крылья-оголовоки', '1900-01-01', '9999-12-31'),
    (111040000000000, 'Русло', '1900-01-01', '9999-12-31'),
    (111050000000000, 'Укрепления', '1900-01-01', '9999-12-31'),
    (111060000000000, 'Регуляционные сооружения', '1900-01-01', '9999-12-31'),
    (112010000000000, 'Тело лотка (коллектора)', '1900-01-01', '9999-12-31'),
    (112010100000000, 'Железобетонный участок', '1900-01-01', '9999-12-31'),
    (112010200000000, 'Каменный, бетонный участок', '1900-01-01', '9999-12-31'),
    (112010300000000, 'Металлический участок', '1900-01-01', '9999-12-31'),
    (112010400000000, 'Деревянный участок', '1900-01-01', '9999-12-31'),
    (112020000000000, 'Оголовок', '1900-01-01', '9999-12-31'),
    (112030000000000, 'Русло', '1900-01-01', '9999-12-31'),
    (112040000000000, 'Укрепления', '1900-01-01', '9999-12-31'),
    (112050000000000, 'Регуляционные сооружения', '1900-01-01', '9999-12-31'),
    (113010000000000, 'Тело', '1900-01-01', '9999-12-31'),
    (113010100000000, 'Монолитный бетонный участок', '1900-01-01', '9999-12-31'),
    (113010200000000, 'Сборный бетонный участок', '1900-01-01', '9999-12-31'),
    (113010300000000, 'Каменная кладка', '1900-01-01', '9999-12-31'),
    (113010400000000, 'Железобетонный участок', '1900-01-01', '9999-12-31'),
    (113010500000000, 'Деревянный участок', '1900-01-01', '9999-12-31'),
    (115010000000000, 'Железнодорожный путь', '1900-01-01', '9999-12-31'),
    (115010100000000, 'Контрприспособления', '1900-01-01', '9999-12-31'),
    (115020000000000, 'Перекрывающие конструкции', '1900-01-01', '9999-12-31'),
    (115020100000000, 'Балки перекрытия', '1900-01-01', '9999-12-31'),
    (115020101000000, 'Балки  перекрытия (обычный железобетон)', '1900-01-01', '9999-12-31'),
    (115020102000000, 'Балки перекрытия (предварительно напряженный железобетон)', '1900-01-01', '9999-12-31'),
    (115020103000000, 'Балки перекрытия (металл)', '1900-01-01', '9999-12-31'),
    (115030000000000, 'Опоры', '1900-01-01', '9999-12-31'),
    (115030100000000, 'Оголовок, ригель', '1900-01-01', '9999-12-31'),
    (115030200000000, 'Бетонная опора', '1900-01-01', '9999-12-31'),
    (115030300000000, 'Ж.б. опора', '1900-01-01', '9999-12-31'),
    (115040000000000, 'Откосные стенки', '1900-01-01', '9999-12-31'),
    (115040100000000, 'Монолитный бетонный участок', '1900-01-01', '9999-12-31'),
    (115040200000000, 'Сборный бетонный участок', '1900-01-01', '9999-12-31'),
    (115040300000000, 'Железобетонный участок', '1900-01-01', '9999-12-31'),
    (115040400000000, 'Каменная кладка', '1900-01-01', '9999-12-31'),
    (115050000000000, 'Лотки', '1900-01-01', '9999-12-31'),
    (115060000000000, 'Контрприспособления', '1900-01-01', '9999-12-31');

-- The defects an element can have.
CREATE TABLE IPI0.ELDEF (
    N        INTEGER         NOT NULL,
    C_ELEM   DECIMAL(15, 0)  NOT NULL,
    C_DEF    INTEGER         NOT NULL,
    DATE_ND  DATE            NOT NULL,
    DATE_KD  DATE            NOT NULL,
    PRIMARY KEY (N, DATE_ND)
);
CREATE INDEX IPI0.XELDEF_DEF ON IPI0.ELDEF (C_DEF, C_ELEM);

-- The catalogue of works: labour TRUD, grade RAZR, wages O_ZPL, cost STOIM, chapter
-- N_GL, unit C_RAZ (IPI0.S_RAZ).
CREATE TABLE IPI0.S_RWORK (
    C_RWORK  INTEGER         NOT NULL,
    N_RWORK  VARCHAR(500),
    TRUD     DECIMAL(10, 2),
    RAZR     DECIMAL(4, 1),
    O_ZPL    DECIMAL(12, 2),
    STOIM    DECIMAL(12, 2),
    PRIM     VARCHAR(254),
    N_GL     VARCHAR(100),
    C_RAZ    INTEGER,
    PRZ      SMALLINT,
    DATE_ND  DATE            NOT NULL,
    DATE_KD  DATE            NOT NULL,
    PRIMARY KEY (C_RWORK, DATE_ND)
);

-- Works suggested for a defect code, per user (USER_ID 0: for every user).
CREATE TABLE IPI0.WORKDEF (
    C_DEF    INTEGER  NOT NULL,
    C_RWORK  INTEGER  NOT NULL,
    USER_ID  INTEGER  NOT NULL,
    PRIMARY KEY (C_DEF, C_RWORK, USER_ID)
);

-- The elements of a structure version: kind C_DET (class 1413), number N_DET and the
-- element's own designation DET.
CREATE TABLE IPI0.I_DETAILS (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    C_DET     INTEGER      NOT NULL,
    N_DET     INTEGER      NOT NULL,
    DET       VARCHAR(30),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, C_DET, N_DET, DATE_ND),
    CONSTRAINT FK_DETAILS_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (30, 'I_DETAILS', 'Элементы сооружения', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (30, 'I_DETAILS', 'Элементы сооружения', 2, 'C_DET', 'Тип элемента', 'Элемент', '1413', 'OBJECT_KOD', 'OBJECT_NAME', NULL, '1900-01-01', '9999-12-31'),
    (30, 'I_DETAILS', 'Элементы сооружения', 3, 'N_DET', 'Номер элемента', '№ эл.', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (30, 'I_DETAILS', 'Элементы сооружения', 4, 'DET', 'Обозначение элемента', 'Обозн.', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Spans of railway bridges (C_MT_PS the material, 10 and 170 steel; C_TIP_MP the deck;
-- KOD_PS the span type of the catalogues IPI0.KGPS and IPI0.S_MPSPH; C_R_RN the design
-- norm code, 140 and above the norms up to 1884; C_MS the joints, 30, 50 and 60 welded;
-- KLASS and KLASS_PCH the load classes by the design and by the distance's assessment,
-- GODR the year of a later reconstruction or strengthening).
CREATE TABLE IPI0.I_PS (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N_DET     INTEGER      NOT NULL,
    KOD_PS    VARCHAR(20),
    C_MT_PS   INTEGER,
    C_SISTPS  INTEGER,
    C_NESK    INTEGER,
    C_R_NAGR  INTEGER,
    C_R_RN    INTEGER,
    C_TIP_MP  INTEGER,
    C_MS      INTEGER,
    C_U_EZD   INTEGER,
    DATA_IZG  INTEGER,
    DATA_UST  INTEGER,
    DLINA_P   DECIMAL(8, 2),
    DLINA_R   DECIMAL(8, 2),
    DLINA_C   DECIMAL(8, 2),
    KATEGOR   INTEGER,
    B0        DECIMAL(6, 2),
    HSTR      DECIMAL(6, 2),
    HSTRO     DECIMAL(6, 2),
    KLASS     DECIMAL(6, 2),
    KLASS_PCH DECIMAL(6, 2),
    GODR      INTEGER,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND),
    CONSTRAINT FK_PS_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (31, 'I_PS', 'Пролетные строения', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (31, 'I_PS', 'Пролетные строения', 2, 'N_DET', 'Номер пролетного строения', '№ ПС', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (31, 'I_PS', 'Пролетные строения', 3, 'C_MT_PS', 'Материал пролетного строения', 'Материал', '1420', 'OBJECT_KOD', 'OBJECT_NAME', NULL, '1900-01-01', '9999-12-31'),
    (31, 'I_PS', 'Пролетные строения', 4, 'DLINA_P', 'Полная длина, м', 'Длина', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (31, 'I_PS', 'Пролетные строения', 5, 'KATEGOR', 'Категория по грузоподъемности', 'Категория', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Supports of railway bridges (GODP the year built, GODR the year of a later reconstruction).
CREATE TABLE IPI0.I_OP (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N_DET     INTEGER      NOT NULL,
    GODP      INTEGER,
    GODR      INTEGER,
    C_KONST   INTEGER,
    C_TIP_OP  INTEGER,
    H         DECIMAL(6, 2),
    H_F       DECIMAL(6, 2),
    C_TIP_F   INTEGER,
    C_MAT_F   INTEGER,
    H_N_DET   CHAR(13) FOR BIT DATA,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND),
    CONSTRAINT FK_OP_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (32, 'I_OP', 'Опоры', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (32, 'I_OP', 'Опоры', 2, 'N_DET', 'Номер опоры', '№ оп.', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (32, 'I_OP', 'Опоры', 3, 'GODP', 'Год постройки', 'Постройка', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (32, 'I_OP', 'Опоры', 4, 'C_KONST', 'Конструкция опоры', 'Конструкция', 'IPI0.S_KONST', 'C_KONST', 'N_KONST', NULL, '1900-01-01', '9999-12-31');

-- Supports of pedestrian bridges: materials of cap C_MAT_O, body C_MAT_T and footing
-- C_MAT_POD, height H and foundation depth H_F, sizes A1, A2, B1, B2 (m).
CREATE TABLE IPI0.I_PEOP (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N_DET     INTEGER      NOT NULL,
    GODP      INTEGER,
    C_KONST   INTEGER,
    C_TIP_OP  INTEGER,
    C_MAT_O   INTEGER,
    C_MAT_T   INTEGER,
    C_MAT_POD INTEGER,
    H         DECIMAL(6, 2),
    A1        DECIMAL(6, 2),
    A2        DECIMAL(6, 2),
    B1        DECIMAL(6, 2),
    B2        DECIMAL(6, 2),
    H_F       DECIMAL(6, 2),
    C_TIP_F   INTEGER,
    C_MAT_F   INTEGER,
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND),
    CONSTRAINT FK_PEOP_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (33, 'I_PEOP', 'Опоры пешеходного моста', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (33, 'I_PEOP', 'Опоры пешеходного моста', 2, 'N_DET', 'Номер опоры', '№ оп.', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (33, 'I_PEOP', 'Опоры пешеходного моста', 3, 'GODP', 'Год постройки', 'Постройка', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (33, 'I_PEOP', 'Опоры пешеходного моста', 4, 'C_MAT_POD', 'Материал фундамента', 'Мат. фунд.', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (33, 'I_PEOP', 'Опоры пешеходного моста', 5, 'H', 'Высота опоры, м', 'Высота', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Spans of road bridges over the railway: material C_MT_PS, static system C_SISTPS,
-- bearing structure C_NESK, years made DATA_IZG and set DATA_UST, full DLINA_P, design
-- DLINA_R and clear DLINA_C lengths (m).
CREATE TABLE IPI0.I_ADPS (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N_DET     INTEGER      NOT NULL,
    C_MT_PS   INTEGER,
    C_SISTPS  INTEGER,
    C_NESK    INTEGER,
    DATA_IZG  INTEGER,
    DATA_UST  INTEGER,
    DLINA_P   DECIMAL(8, 2),
    DLINA_R   DECIMAL(8, 2),
    DLINA_C   DECIMAL(8, 2),
    C_RNNM    INTEGER,
    C_TYPPRCH INTEGER,
    HSTR      DECIMAL(6, 2),
    HSTRO     DECIMAL(6, 2),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N_DET, DATE_ND),
    CONSTRAINT FK_ADPS_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (34, 'I_ADPS', 'Пролетные строения путепровода', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (34, 'I_ADPS', 'Пролетные строения путепровода', 2, 'N_DET', 'Номер пролетного строения', '№ ПС', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (34, 'I_ADPS', 'Пролетные строения путепровода', 3, 'DLINA_P', 'Полная длина, м', 'Длина', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (34, 'I_ADPS', 'Пролетные строения путепровода', 4, 'C_SISTPS', 'Статическая схема', 'Схема', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (34, 'I_ADPS', 'Пролетные строения путепровода', 5, 'C_NESK', 'Несущая конструкция', 'Несущ. констр.', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (34, 'I_ADPS', 'Пролетные строения путепровода', 6, 'DATA_IZG', 'Год изготовления', 'Изготовление', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (34, 'I_ADPS', 'Пролетные строения путепровода', 7, 'DATA_UST', 'Год установки', 'Установка', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (34, 'I_ADPS', 'Пролетные строения путепровода', 8, 'DLINA_R', 'Расчетная длина, м', 'L расч.', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (34, 'I_ADPS', 'Пролетные строения путепровода', 9, 'DLINA_C', 'Длина в свету, м', 'L в свету', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Deck on sleepers of a span (N_DET) over a track (ID_PUT: a main or station track).
CREATE TABLE IPI0.I_MP_MB (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    C_DET     INTEGER      NOT NULL,
    N_DET     INTEGER      NOT NULL,
    ID_PUT    INTEGER      NOT NULL,
    C_TIP_YP  INTEGER,
    K_YP      INTEGER,
    C_TIP_OXR INTEGER,
    S_OXR     VARCHAR(20),
    V_OXR     DECIMAL(8, 2),
    DATE_ND   DATE         NOT NULL,
    DATE_KD   DATE         NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, C_DET, N_DET, ID_PUT, DATE_ND),
    CONSTRAINT FK_MP_MB_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (35, 'I_MP_MB', 'Мостовое полотно', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (35, 'I_MP_MB', 'Мостовое полотно', 2, 'N_DET', 'Номер пролетного строения', '№ ПС', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (35, 'I_MP_MB', 'Мостовое полотно', 3, 'ID_PUT', 'Путь', 'Путь', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Material volumes of elements (C_MAT class 1420, 10 steel; QUANT in the material's
-- unit, tonnes for steel).
CREATE TABLE IPI0.I_V_MAT (
    I_ZUVO    INTEGER         NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    N         INTEGER         NOT NULL,
    C_DET     INTEGER         NOT NULL,
    N_DET     INTEGER,
    C_MAT     INTEGER,
    QUANT     DECIMAL(12, 3),
    C_UNIT    INTEGER,
    DATE_ND   DATE            NOT NULL,
    DATE_KD   DATE            NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, N, DATE_ND),
    CONSTRAINT FK_V_MAT_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
-- A structure's volumes read without their rows: the key's columns first (the rows come
-- in the key's order, and the sums of their quantities with them), then those the
-- summaries test and add up.
CREATE INDEX IPI0.XI_V_MAT_ELEMENTS ON IPI0.I_V_MAT (I_ZUVO, H_I_ZUVO, N, DATE_ND, C_DET, C_MAT, N_DET, QUANT, DATE_KD);
INSERT INTO IPI0.S_NAMES (TABLE_ID, TABLE_NAME, TABLE_DESC, FIELD_ID, FIELD_NAME, FIELD_DESC, FIELD_SDESC, NSI_NAME, NSI_FIELD, NSI_LOOK, SPC_COND, DATE_ND, DATE_KD) VALUES
    (36, 'I_V_MAT', 'Объемы материалов', 1, 'I_ZUVO', 'Код сооружения', 'Код ЗУВО', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31'),
    (36, 'I_V_MAT', 'Объемы материалов', 2, 'C_MAT', 'Материал', 'Материал', '1420', 'OBJECT_KOD', 'OBJECT_NAME', NULL, '1900-01-01', '9999-12-31'),
    (36, 'I_V_MAT', 'Объемы материалов', 3, 'QUANT', 'Количество', 'Кол-во', NULL, NULL, NULL, NULL, '1900-01-01', '9999-12-31');

-- Repair works done on a structure's elements (key-bound, no history): the work
-- C_RWORK (IPI0.S_RWORK) on element C_ELEM (its kind * 10^10 + its own code), element
-- number N_EL, done on D_VP, amount VAL in the work's unit.
CREATE TABLE IPI0.I_RVWORK (
    I_ZUVO     INTEGER         NOT NULL,
    H_I_ZUVO   CHAR(13) FOR BIT DATA NOT NULL,
    I_RVWORK   INTEGER         NOT NULL,
    C_RWORK    INTEGER         NOT NULL,
    C_ELEM     DECIMAL(15, 0),
    N_EL       INTEGER,
    D_VP       DATE,
    VAL        DECIMAL(12, 3),
    PRIM       VARCHAR(254),
    D_PL       DATE,
    EL_LOCATION VARCHAR(254),
    QEL_DOC_ID BIGINT,
    DATE_ND    DATE            NOT NULL,
    DATE_KD    DATE            NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, I_RVWORK),
    CONSTRAINT FK_RVWORK_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);

-- Coverings of spans (classifier of the span catalogues).
CREATE TABLE IPI0.S_POKPS (
    C_POKPS INTEGER      NOT NULL,
    N_POKPS VARCHAR(100),
    DATE_ND DATE         NOT NULL,
    DATE_KD DATE         NOT NULL,
    PRIMARY KEY (C_POKPS, DATE_ND)
);

-- The catalogue of typical reinforced-concrete spans: KOD_PS the span type, L_P its
-- full length and L_R its design span (m), C_MAT its material (dictionary class 1420),
-- the design norm C_R_RN (class 1437) and load C_R_NAGR (class 1436), the typical
-- project C_TYPPRO; the construction (C_TYPKO, class 1450), drainage (C_TYPVO, class
-- 1452), ride (C_U_EZD), static system (C_SISTPS), bearing structure (C_NESK, class
-- 1429) and covering (C_POKPS); beam height H_B and width B_B (m), concrete V_GB (m3)
-- and weight VES (t).
CREATE TABLE IPI0.KGPS (
    KOD_PS    VARCHAR(20)   NOT NULL,
    L_P       DECIMAL(6, 2),
    L_R       DECIMAL(6, 2),
    C_MAT     INTEGER,
    C_TYPPRO  INTEGER,
    C_R_RN    INTEGER,
    C_R_NAGR  INTEGER,
    C_TYPKO   INTEGER,
    C_TYPVO   INTEGER,
    C_U_EZD   INTEGER,
    C_SISTPS  INTEGER,
    C_NESK    INTEGER,
    C_POKPS   INTEGER,
    H_B       DECIMAL(6, 2),
    B_B       DECIMAL(6, 2),
    V_GB      DECIMAL(8, 2),
    VES       DECIMAL(8, 2),
    PRIM      VARCHAR(254),
    PRIMARY KEY (KOD_PS)
);

-- The catalogue of typical metal spans: KOD_PS the span type, LR its design span and
-- LP its full length (m), NP the number of panels, DPK and DPS the panel lengths, HO,
-- HS, BF, BB, HB and HP the heights and widths of the main girders, trusses and deck
-- (m), VES the weight of metal (t), C_TR the kind of girder (IPI0.S_TR), LSXEMA_PS the
-- span's scheme, H_STR_OP and H_STR_PR the construction heights; the design norm and
-- load, typical project, ride, metal (C_MET, class 1426), shop and site joints (C_ZS,
-- C_MS, class 1427), unit of measure (C_RAZ), static system, bearing structure, the
-- pedestrian walkways (C_PCH, yes or no) and the ride position (C_POES, class 1432).
CREATE TABLE IPI0.S_MPSPH (
    KOD        INTEGER       NOT NULL,
    KOD_PS     VARCHAR(20)   NOT NULL,
    LR         DECIMAL(6, 2),
    LP         DECIMAL(6, 2),
    NP         INTEGER,
    DPK        DECIMAL(6, 2),
    DPS        DECIMAL(6, 2),
    HO         DECIMAL(6, 2),
    HS         DECIMAL(6, 2),
    BF         DECIMAL(6, 2),
    BB         DECIMAL(6, 2),
    HB         DECIMAL(6, 2),
    HP         DECIMAL(6, 2),
    VES        DECIMAL(8, 2),
    C_TR       INTEGER,
    LSXEMA_PS  VARCHAR(100),
    H_STR_OP   DECIMAL(6, 2),
    H_STR_PR   DECIMAL(6, 2),
    PRIM       VARCHAR(254),
    C_R_RN     INTEGER,
    C_R_NAGR   INTEGER,
    C_TYPPRO   INTEGER,
    C_U_EZD    INTEGER,
    C_MET      INTEGER,
    C_ZS       INTEGER,
    C_MS       INTEGER,
    C_RAZ      INTEGER,
    C_SISTPS   INTEGER,
    C_NESK     INTEGER,
    C_PCH      INTEGER,
    C_POES     INTEGER,
    DATE_ND    DATE          NOT NULL,
    DATE_KD    DATE          NOT NULL,
    PRIMARY KEY (KOD)
);
CREATE INDEX IPI0.XS_MPSPH_KOD_PS ON IPI0.S_MPSPH (KOD_PS);

-- The list of span types of the metal catalogue: its name N_KATPS, material C_MT_PS
-- (class 1420) and full length L_P (m).
CREATE TABLE IPI0.KATPS (
    KOD_PS   VARCHAR(20)   NOT NULL,
    N_KATPS  VARCHAR(254),
    C_MT_PS  INTEGER,
    L_P      DECIMAL(6, 2),
    PRIM     VARCHAR(254),
    PRIMARY KEY (KOD_PS)
);

-- The tracks of structure elements, one track id whichever kind of track it is.
CREATE VIEW IPI0.I_PUT_ZUVO_V AS
    SELECT I_ZUVO, H_I_ZUVO, N, C_DET, N_DET, COALESCE(PUTGL_ID, PUTST_ID) AS PUT_ID, NOM, DATE_ND, DATE_KD
    FROM IPI0.I_PUT_ZUVO;
