-- Hands a register database that an earlier set-up filled as a superuser to the
-- server's role zuvo_server (pg_server_role.sql): its schemas and everything in them,
-- so that the server, logging in as that role, can go on maintaining them. Run by a
-- superuser inside the database; a database the server filled as zuvo_server has
-- nothing to hand over.
DO $$
DECLARE
  s record;
  o record;
BEGIN
  FOR s IN SELECT n.oid, n.nspname FROM pg_namespace n
           WHERE n.nspname NOT IN ('pg_catalog', 'information_schema', 'public')
             AND n.nspname NOT LIKE 'pg\_%' LOOP
    EXECUTE format('ALTER SCHEMA %I OWNER TO zuvo_server', s.nspname);
    -- Tables first: a sequence that belongs to a column moves with its table.
    FOR o IN SELECT c.relname, c.relkind FROM pg_class c
             WHERE c.relnamespace = s.oid AND c.relkind IN ('r', 'v', 'm', 'p', 'f') LOOP
      EXECUTE format('ALTER %s %I.%I OWNER TO zuvo_server',
                     CASE o.relkind WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'MATERIALIZED VIEW'
                                    WHEN 'S' THEN 'SEQUENCE' WHEN 'f' THEN 'FOREIGN TABLE' ELSE 'TABLE' END,
                     s.nspname, o.relname);
    END LOOP;
    FOR o IN SELECT c.relname, c.relkind FROM pg_class c
             WHERE c.relnamespace = s.oid AND c.relkind = 'S' AND c.relowner <> 'zuvo_server'::regrole LOOP
      EXECUTE format('ALTER SEQUENCE %I.%I OWNER TO zuvo_server', s.nspname, o.relname);
    END LOOP;
    FOR o IN SELECT p.oid::regprocedure AS sig, p.prokind FROM pg_proc p WHERE p.pronamespace = s.oid LOOP
      EXECUTE format('ALTER %s %s OWNER TO zuvo_server', CASE o.prokind WHEN 'p' THEN 'PROCEDURE'
                     WHEN 'a' THEN 'AGGREGATE' ELSE 'FUNCTION' END, o.sig);
    END LOOP;
    FOR o IN SELECT t.oid::regtype AS typ FROM pg_type t
             WHERE t.typnamespace = s.oid AND t.typtype IN ('c', 'd', 'e') AND t.typrelid = 0 LOOP
      EXECUTE format('ALTER TYPE %s OWNER TO zuvo_server', o.typ);
    END LOOP;
  END LOOP;
END $$;
