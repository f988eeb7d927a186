-- Schema TEMPO: per-user work tables.
--
-- Written in the DB2 dialect; the engine adapter renders it for SQLite and PostgreSQL.
-- Layout rules: see schema/IPI0.sql and docs/schema.md.

-- The selection placeholder. Query texts name the user's selection TEMPO.IL_JULY and
-- the document modules rewrite that name to the user's rows of IPI0.I_USER_EXT
-- before the text runs; the table itself stays empty. It exists so that a text can
-- be prepared and described before the rewrite (the query designer, SYSCAT reads).
CREATE TABLE TEMPO.IL_JULY (
    I_ZUVO    INTEGER NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO)
);
