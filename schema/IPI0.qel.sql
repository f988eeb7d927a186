-- Schema IPI0, part "qel": what the server keeps of the documents that the
-- technical-documentation service has accepted. Same layout rules as schema/IPI0.sql.
-- The service's document ids are 64-bit numbers and are kept whole (BIGINT).

-- Exported documents: one row per structure version and form of the service's form
-- list (DOC_KIND 0 to 28: 0-10 the blanks of the bridge book, 11-18 of the tunnel book,
-- 19-26 of the small-structure book, 27 the inspection book, 28 the passport cards);
-- a later export of the same form overwrites the row. DOC_DATE is the date the
-- document stands for, DOC_ID the id the service returned, DOC_XML the XML copy of the
-- request that was sent (at most 655360 characters).
CREATE TABLE IPI0.I_ZUVO_QEL (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    DOC_KIND  INTEGER      NOT NULL,
    DOC_DATE  DATE,
    DOC_ID    BIGINT,
    DOC_XML   CLOB(1M),
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, DOC_KIND),
    CONSTRAINT FK_ZUVO_QEL_ZUVO FOREIGN KEY (I_ZUVO, H_I_ZUVO)
        REFERENCES IPI0.I_ZUVO (I_ZUVO, H_I_ZUVO) ON DELETE CASCADE
);
CREATE INDEX IPI0.XI_ZUVO_QEL_DOC ON IPI0.I_ZUVO_QEL (DOC_ID, DOC_KIND);

-- Exported defects of the two-stage blanks: one row per structure version, defect (I_DEF)
-- and form (DOC_KIND), with the document (DOC_ID) of that form that carried it last and
-- the date it was exported for (DOC_DATE); exporting the defect again with the same form
-- overwrites the row. Several forms may list the same defect (blanks 10 and 20 of a small
-- structure share elements): each keeps its own row, so that one form's export does not
-- make the other send the defect again.
CREATE TABLE IPI0.I_DEF_QEL (
    I_ZUVO    INTEGER      NOT NULL,
    H_I_ZUVO  CHAR(13) FOR BIT DATA NOT NULL,
    I_DEF     INTEGER      NOT NULL,
    DOC_KIND  INTEGER      NOT NULL,
    DOC_DATE  DATE,
    DOC_ID    BIGINT,
    PRIMARY KEY (I_ZUVO, H_I_ZUVO, I_DEF, DOC_KIND),
    CONSTRAINT FK_DEF_QEL_DEF FOREIGN KEY (I_ZUVO, H_I_ZUVO, I_DEF)
        REFERENCES IPI0.I_DEF (I_ZUVO, H_I_ZUVO, I_DEF) ON DELETE CASCADE
);
