-- The PostgreSQL role the application server logs in with: zuvo_server. It owns the
-- register's database and, through the server's own first start, its schemas and
-- tables, and holds nothing more: no superuser, no role or database creation, no
-- replication, and none of the roles that reach the database server's files and
-- programs (pg_read_server_files, pg_write_server_files, pg_execute_server_program).
-- Clients' SQL texts run on the server's connection, so that this is all a client's
-- text could ever use: COPY ... TO PROGRAM, pg_read_file and lo_import are refused.
--
-- The roles clients' SQL texts run as: zuvo_client_sql ([Database] ClientSqlRole) for
-- every user's texts but the administrator's, and zuvo_admin_sql ([Database]
-- AdminSqlRole) for the administrator's. No login, no rights of their own, members of
-- no role; the server's login is a member of both, so that the server can run clients'
-- texts as them (shut in functions they own) and give them, at every start, the tables
-- of the register: all but the users' password hashes, and to zuvo_client_sql the
-- users' table and the session rows to read, not to write. As these roles a client's
-- text cannot signal, cancel or watch the sessions of zuvo_server, nor make anything the
-- server would run.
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
DO $$
DECLARE
  c text;
  r text;
BEGIN
  FOREACH c IN ARRAY ARRAY['zuvo_client_sql', 'zuvo_admin_sql'] LOOP
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = c) THEN
      EXECUTE format('CREATE ROLE %I NOLOGIN', c);
    END IF;
    EXECUTE format('ALTER ROLE %I NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS NOINHERIT', c);
    FOR r IN SELECT g.rolname FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid
             JOIN pg_roles u ON u.oid = m.member WHERE u.rolname = c LOOP
      EXECUTE format('REVOKE %I FROM %I', r, c);
    END LOOP;
    IF NOT pg_has_role('zuvo_server', c, 'MEMBER') THEN
      EXECUTE format('GRANT %I TO zuvo_server', c);
    END IF;
  END LOOP;
END $$;
