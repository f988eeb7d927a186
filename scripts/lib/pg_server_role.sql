-- The PostgreSQL role the application server logs in with: zuvo_server. It owns the
-- register's database and, through the server's own first start, its schemas and
-- tables, and holds nothing more: no superuser, no role or database creation, no
-- replication, and none of the roles that reach the database server's files and
-- programs (pg_read_server_files, pg_write_server_files, pg_execute_server_program).
-- Clients' SQL texts run on the server's connection, so that this is all a client's
-- text could ever use: COPY ... TO PROGRAM, pg_read_file and lo_import are refused.
--
-- Run by a superuser in one transaction (psql -1 -f, or as one query); it can run again
-- and sets the attributes back when someone changed them. The advisory lock lets test
-- programs that start side by side run it at once.
SELECT pg_advisory_xact_lock(727274001);
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zuvo_server') THEN
    CREATE ROLE zuvo_server LOGIN;
  END IF;
END $$;
ALTER ROLE zuvo_server LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS INHERIT;
DO $$
DECLARE
  r text;
BEGIN
  FOREACH r IN ARRAY ARRAY['pg_read_server_files', 'pg_write_server_files', 'pg_execute_server_program',
                           'pg_signal_backend', 'pg_monitor', 'pg_read_all_settings', 'pg_read_all_stats',
                           'pg_stat_scan_tables', 'pg_read_all_data', 'pg_write_all_data', 'pg_checkpoint'] LOOP
    IF pg_has_role('zuvo_server', r, 'MEMBER') THEN
      EXECUTE format('REVOKE %I FROM zuvo_server', r);
    END IF;
  END LOOP;
END $$;
