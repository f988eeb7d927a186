-- Exports of the register: one row per export a user asked for. The server writes
-- the id, the user and the description; the export program writes FILENAME (the name
-- of its result files in the exports folder, without extension) and FILECOUNT when
-- its files are ready.
CREATE TABLE IPI0.I_EXPORTS (
    EXPORT_ID   INTEGER      NOT NULL,
    USER_ID     INTEGER,
    NAME        VARCHAR(254),
    FILENAME    VARCHAR(254),
    FILECOUNT   INTEGER,
    PRIMARY KEY (EXPORT_ID)
);
CREATE INDEX IPI0.XI_EXPORTS_USER ON IPI0.I_EXPORTS (USER_ID);
