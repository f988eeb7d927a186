// The PostgreSQL side of the engine adapter: the DB2 functions the system's SQL
// calls (as db2_* functions, the names the adapter rewrites calls to) and the DB2
// catalogue views SYSCAT.TABLES, SYSCAT.COLUMNS, SYSCAT.REFERENCES and
// SYSIBM.SYSDUMMY1. The script is idempotent; a connection runs it when the
// database's adapter version differs from kPgAdapterVersion.
//
// The functions are PARALLEL SAFE, so that a statement calling them can still be run
// by parallel workers (one unsafe function in a statement keeps its whole plan on one
// process), except those that catch an error in an EXCEPTION block (a subtransaction,
// which a parallel worker cannot start), db2_num and db2_timestamp of a text, and the
// functions that call them.
#include "platform/db/pg_script.h"

// Supplies the SQL text that gives a PostgreSQL database the DB2-named functions and catalogue
// views, together with the number that marks its revision. Overloads chosen by argument type do
// the conversions. Text meant as a number goes through db2_num, and text read for its date parts
// goes through db2_timestamp, so a malformed value raises SQLSTATE 22018 or 22007 with a message
// quoting it. The catalogue views read pg_class, pg_attribute and pg_constraint live and share
// db2_user_schema as their schema filter. Change the number with each edit of the script, or
// databases already at this version keep the old definitions.
const int kPgAdapterVersion = 7;

// Returns a string literal with static storage, so the caller must not free it. The text holds
// many statements whose dollar-quoted bodies contain semicolons, so it cannot be cut at each
// semicolon. Helpers stand before their callers because PostgreSQL by default checks a LANGUAGE
// sql body when it is created: db2_num precedes db2_int of a text, and db2_user_schema precedes
// the views. CREATE OR REPLACE cannot change a function's return type or rename its parameters,
// nor drop, rename or reorder a view's columns; such an edit needs a DROP first, or the script
// fails on databases that have the earlier form.
const char* pgAdapterScript()
{
    // The raw literal passes backslashes to PostgreSQL unchanged, as the regular expressions and
    // LIKE patterns need; the SQL must not contain the closing delimiter. db2_decimal(123.456, 5,
    // 2) truncates to 123.45, below 10^(5-2), and returns it, while 1000 reaches that limit and
    // raises 22003. db2_locate('b', 'abcb', 3) finds 2 within 'cb' and adds 3 - 1, giving 4.
    // db2_days counts 0001-01-01 as day 1, and db2_date of a bigint reverses it. In
    // syscat.columns, numeric(10,2) has atttypmod 655366; less 4, its high 16 bits give length 10
    // and its low 16 bits scale 2.
    return R"SQL(
CREATE SCHEMA IF NOT EXISTS syscat;
CREATE SCHEMA IF NOT EXISTS sysibm;

-- Numbers -----------------------------------------------------------------------
CREATE OR REPLACE FUNCTION public.db2_num(v text) RETURNS numeric LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
  RETURN btrim(v)::numeric;
EXCEPTION WHEN invalid_text_representation THEN
  RAISE EXCEPTION 'Неверное числовое значение: %', v USING ERRCODE = '22018';
END $$;

CREATE OR REPLACE FUNCTION public.db2_int(v double precision) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT trunc(v)::integer $$;
CREATE OR REPLACE FUNCTION public.db2_int(v bigint) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT v::integer $$;
CREATE OR REPLACE FUNCTION public.db2_int(v numeric) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT trunc(v)::integer $$;
CREATE OR REPLACE FUNCTION public.db2_int(v text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT trunc(public.db2_num(v))::integer $$;
CREATE OR REPLACE FUNCTION public.db2_int(v date) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT to_char(v, 'YYYYMMDD')::integer $$;
CREATE OR REPLACE FUNCTION public.db2_smallint(v double precision) RETURNS smallint LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT trunc(v)::smallint $$;
CREATE OR REPLACE FUNCTION public.db2_smallint(v bigint) RETURNS smallint LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT v::smallint $$;
CREATE OR REPLACE FUNCTION public.db2_smallint(v numeric) RETURNS smallint LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT trunc(v)::smallint $$;
CREATE OR REPLACE FUNCTION public.db2_smallint(v text) RETURNS smallint LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT trunc(public.db2_num(v))::smallint $$;
CREATE OR REPLACE FUNCTION public.db2_bigint(v double precision) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT trunc(v)::bigint $$;
CREATE OR REPLACE FUNCTION public.db2_bigint(v bigint) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION public.db2_bigint(v numeric) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT trunc(v)::bigint $$;
CREATE OR REPLACE FUNCTION public.db2_bigint(v text) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT trunc(public.db2_num(v))::bigint $$;
CREATE OR REPLACE FUNCTION public.db2_double(v double precision) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION public.db2_double(v numeric) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT v::double precision $$;
CREATE OR REPLACE FUNCTION public.db2_double(v text) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT public.db2_num(v)::double precision $$;

-- DECIMAL is one expression the planner writes into the statement (a function of the
-- procedural language is called row by row, at a few microseconds each): the value
-- truncated to the scale, or the range error when its whole part has more digits
-- than the precision leaves. Not STRICT, which would keep it from being written in;
-- a null value, precision or scale gives null all the same (and so for the other
-- types' forms, which are written in with it). The error's function takes the value
-- so that the planner does not call it ahead as a constant.
CREATE OR REPLACE FUNCTION public.db2_decimal_out_of_range(v numeric) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  RAISE EXCEPTION 'Значение вне допустимого диапазона' USING ERRCODE = '22003';
END $$;
CREATE OR REPLACE FUNCTION public.db2_decimal(v numeric, p integer DEFAULT 15, s integer DEFAULT 0) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
SELECT CASE WHEN abs(trunc(v, s)) >= power(10::numeric, p - s) THEN public.db2_decimal_out_of_range(v)
            ELSE trunc(v, s) END $$;
CREATE OR REPLACE FUNCTION public.db2_decimal(v double precision, p integer DEFAULT 15, s integer DEFAULT 0) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.db2_decimal(v::numeric, p, s) $$;
CREATE OR REPLACE FUNCTION public.db2_decimal(v text, p integer DEFAULT 15, s integer DEFAULT 0) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT public.db2_decimal(public.db2_num(v), p, s) $$;

CREATE OR REPLACE FUNCTION public.db2_round(v integer, n integer DEFAULT 0) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT round(v::numeric, n)::integer $$;
CREATE OR REPLACE FUNCTION public.db2_round(v bigint, n integer DEFAULT 0) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT round(v::numeric, n)::bigint $$;
CREATE OR REPLACE FUNCTION public.db2_round(v numeric, n integer DEFAULT 0) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT round(v, n) $$;
CREATE OR REPLACE FUNCTION public.db2_round(v double precision, n integer DEFAULT 0) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT round(v::numeric, n)::double precision $$;
CREATE OR REPLACE FUNCTION public.db2_truncate(v integer, n integer DEFAULT 0) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT trunc(v::numeric, n)::integer $$;
CREATE OR REPLACE FUNCTION public.db2_truncate(v bigint, n integer DEFAULT 0) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT trunc(v::numeric, n)::bigint $$;
CREATE OR REPLACE FUNCTION public.db2_truncate(v numeric, n integer DEFAULT 0) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT trunc(v, n) $$;
CREATE OR REPLACE FUNCTION public.db2_truncate(v double precision, n integer DEFAULT 0) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT trunc(v::numeric, n)::double precision $$;
CREATE OR REPLACE FUNCTION public.db2_mod(a integer, b integer) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT mod(a, b) $$;
CREATE OR REPLACE FUNCTION public.db2_mod(a bigint, b bigint) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT mod(a, b) $$;
CREATE OR REPLACE FUNCTION public.db2_mod(a numeric, b numeric) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT mod(a, b) $$;
CREATE OR REPLACE FUNCTION public.db2_mod(a double precision, b double precision) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT (a - b * trunc(a / b)) $$;

CREATE OR REPLACE FUNCTION public.db2_digits(v bigint) RETURNS varchar LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS
$$ SELECT lpad(abs(v::numeric)::text, CASE WHEN abs(v::numeric) < 10000000000 THEN 10 ELSE 19 END, '0') $$;
CREATE OR REPLACE FUNCTION public.db2_digits(v numeric) RETURNS varchar LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS
$$ SELECT public.db2_digits(trunc(v)::bigint) $$;
CREATE OR REPLACE FUNCTION public.db2_digits(v double precision) RETURNS varchar LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS
$$ SELECT public.db2_digits(trunc(v)::bigint) $$;
CREATE OR REPLACE FUNCTION public.db2_digits(v text) RETURNS varchar LANGUAGE sql IMMUTABLE STRICT AS
$$ SELECT public.db2_digits(trunc(public.db2_num(v))::bigint) $$;

-- Texts -------------------------------------------------------------------------
CREATE OR REPLACE FUNCTION public.db2_char(v text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION public.db2_char(v text, n integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT rpad(v, n) $$;
CREATE OR REPLACE FUNCTION public.db2_char(v bigint, n integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT rpad(v::text, n) $$;
CREATE OR REPLACE FUNCTION public.db2_char(v numeric, n integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT rpad(v::text, n) $$;
CREATE OR REPLACE FUNCTION public.db2_char(v double precision, n integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT rpad(v::text, n) $$;
CREATE OR REPLACE FUNCTION public.db2_char(v date, n integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT rpad(to_char(v, 'YYYY-MM-DD'), n) $$;
CREATE OR REPLACE FUNCTION public.db2_char(v timestamp, n integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT rpad(v::text, n) $$;
CREATE OR REPLACE FUNCTION public.db2_varchar(v bigint, n integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT left(v::text, n) $$;
CREATE OR REPLACE FUNCTION public.db2_varchar(v numeric, n integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT left(v::text, n) $$;
CREATE OR REPLACE FUNCTION public.db2_varchar(v double precision, n integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT left(v::text, n) $$;
CREATE OR REPLACE FUNCTION public.db2_varchar(v date, n integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT left(to_char(v, 'YYYY-MM-DD'), n) $$;
CREATE OR REPLACE FUNCTION public.db2_varchar(v timestamp, n integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT left(v::text, n) $$;
CREATE OR REPLACE FUNCTION public.db2_concat(a text, b text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT a || b $$;
CREATE OR REPLACE FUNCTION public.db2_char(v bigint) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT v::text $$;
CREATE OR REPLACE FUNCTION public.db2_char(v numeric) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT v::text $$;
CREATE OR REPLACE FUNCTION public.db2_char(v double precision) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT v::text $$;
CREATE OR REPLACE FUNCTION public.db2_char(v date) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT to_char(v, 'YYYY-MM-DD') $$;
CREATE OR REPLACE FUNCTION public.db2_char(v timestamp) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT v::text $$;
CREATE OR REPLACE FUNCTION public.db2_char(v date, f text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS
$$ SELECT CASE upper(f) WHEN 'EUR' THEN to_char(v, 'DD.MM.YYYY') WHEN 'LOCAL' THEN to_char(v, 'DD.MM.YYYY')
                         WHEN 'USA' THEN to_char(v, 'MM/DD/YYYY') ELSE to_char(v, 'YYYY-MM-DD') END $$;
CREATE OR REPLACE FUNCTION public.db2_char(v timestamp, f text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS
$$ SELECT public.db2_char(v::date, f) $$;
CREATE OR REPLACE FUNCTION public.db2_varchar(v text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION public.db2_varchar(v text, n integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT left(v, n) $$;
CREATE OR REPLACE FUNCTION public.db2_varchar(v bigint) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT v::text $$;
CREATE OR REPLACE FUNCTION public.db2_varchar(v numeric) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT v::text $$;
CREATE OR REPLACE FUNCTION public.db2_varchar(v double precision) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT v::text $$;
CREATE OR REPLACE FUNCTION public.db2_varchar(v date) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT to_char(v, 'YYYY-MM-DD') $$;
CREATE OR REPLACE FUNCTION public.db2_varchar(v timestamp) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT v::text $$;
CREATE OR REPLACE FUNCTION public.db2_upper(v text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT upper(v) $$;
CREATE OR REPLACE FUNCTION public.db2_lower(v text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT lower(v) $$;
CREATE OR REPLACE FUNCTION public.db2_left(v text, n integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT left(v, greatest(n, 0)) $$;
CREATE OR REPLACE FUNCTION public.db2_right(v text, n integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT right(v, greatest(n, 0)) $$;
CREATE OR REPLACE FUNCTION public.db2_posstr(s text, sub text) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT strpos(s, sub) $$;
CREATE OR REPLACE FUNCTION public.db2_locate(sub text, s text, start integer DEFAULT 1) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS
$$ SELECT CASE WHEN strpos(substr(s, greatest(start, 1)), sub) = 0 THEN 0
               ELSE strpos(substr(s, greatest(start, 1)), sub) + greatest(start, 1) - 1 END $$;
CREATE OR REPLACE FUNCTION public.db2_hex(v bytea) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT upper(encode(v, 'hex')) $$;
CREATE OR REPLACE FUNCTION public.db2_hex(v text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT upper(encode(convert_to(v, 'UTF8'), 'hex')) $$;
CREATE OR REPLACE FUNCTION public.db2_hex(v integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT upper(lpad(to_hex(v), 8, '0')) $$;
CREATE OR REPLACE FUNCTION public.db2_hex(v bigint) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS
$$ SELECT CASE WHEN v BETWEEN -2147483648 AND 2147483647 THEN upper(lpad(to_hex(v::integer), 8, '0'))
               ELSE upper(lpad(to_hex(v), 16, '0')) END $$;

-- Dates -------------------------------------------------------------------------
-- Labelled durations (date + n MONTHS): a month or year that lacks the day gives its last day.
CREATE OR REPLACE FUNCTION public.db2_add_years(v date, n numeric) RETURNS date LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS
$$ SELECT (v + make_interval(years => trunc(n)::integer))::date $$;
CREATE OR REPLACE FUNCTION public.db2_add_years(v timestamp, n numeric) RETURNS timestamp LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS
$$ SELECT v + make_interval(years => trunc(n)::integer) $$;
CREATE OR REPLACE FUNCTION public.db2_add_months(v date, n numeric) RETURNS date LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS
$$ SELECT (v + make_interval(months => trunc(n)::integer))::date $$;
CREATE OR REPLACE FUNCTION public.db2_add_months(v timestamp, n numeric) RETURNS timestamp LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS
$$ SELECT v + make_interval(months => trunc(n)::integer) $$;
CREATE OR REPLACE FUNCTION public.db2_add_days(v date, n numeric) RETURNS date LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS
$$ SELECT v + trunc(n)::integer $$;
CREATE OR REPLACE FUNCTION public.db2_add_days(v timestamp, n numeric) RETURNS timestamp LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS
$$ SELECT v + make_interval(days => trunc(n)::integer) $$;
CREATE OR REPLACE FUNCTION public.db2_add_seconds(v timestamp, n numeric) RETURNS timestamp LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS
$$ SELECT v + make_interval(secs => n::double precision) $$;
CREATE OR REPLACE FUNCTION public.db2_add_seconds(v date, n numeric) RETURNS timestamp LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS
$$ SELECT v::timestamp + make_interval(secs => n::double precision) $$;
CREATE OR REPLACE FUNCTION public.db2_timestamp(v text) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE s text := btrim(v);
BEGIN
  IF s ~ '^\d{1,2}\.\d{1,2}\.\d{4}' THEN
    RETURN to_timestamp(s, 'DD.MM.YYYY HH24:MI:SS')::timestamp;
  END IF;
  IF s ~ '^\d{4}-\d{2}-\d{2}-\d{2}\.\d{2}\.\d{2}' THEN
    s := overlay(overlay(overlay(s placing ' ' from 11 for 1) placing ':' from 14 for 1) placing ':' from 17 for 1);
  END IF;
  RETURN s::timestamp;
EXCEPTION WHEN invalid_datetime_format OR datetime_field_overflow THEN
  RAISE EXCEPTION 'Неверное значение даты или времени: %', v USING ERRCODE = '22007';
END $$;
CREATE OR REPLACE FUNCTION public.db2_timestamp(v timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION public.db2_timestamp(v date) RETURNS timestamp LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT v::timestamp $$;
CREATE OR REPLACE FUNCTION public.db2_timestamp(d date, t text) RETURNS timestamp LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT d + t::time $$;
CREATE OR REPLACE FUNCTION public.db2_timestamp(d text, t text) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT public.db2_timestamp(d)::date + t::time $$;
CREATE OR REPLACE FUNCTION public.db2_date(v text) RETURNS date LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT public.db2_timestamp(v)::date $$;
CREATE OR REPLACE FUNCTION public.db2_date(v date) RETURNS date LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION public.db2_date(v timestamp) RETURNS date LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT v::date $$;
CREATE OR REPLACE FUNCTION public.db2_date(v bigint) RETURNS date LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT date '0001-01-01' + (v - 1)::integer $$;
CREATE OR REPLACE FUNCTION public.db2_time(v text) RETURNS time LANGUAGE sql IMMUTABLE STRICT AS
$$ SELECT CASE WHEN btrim(v) ~ '^\d{4}-' OR btrim(v) ~ '^\d{1,2}\.\d{1,2}\.\d{4}' THEN public.db2_timestamp(v)::time ELSE btrim(v)::time END $$;
CREATE OR REPLACE FUNCTION public.db2_time(v timestamp) RETURNS time LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT v::time $$;
CREATE OR REPLACE FUNCTION public.db2_year(v timestamp) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT extract(year FROM v)::integer $$;
CREATE OR REPLACE FUNCTION public.db2_year(v date) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT extract(year FROM v)::integer $$;
CREATE OR REPLACE FUNCTION public.db2_year(v text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT extract(year FROM public.db2_timestamp(v))::integer $$;
CREATE OR REPLACE FUNCTION public.db2_month(v timestamp) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT extract(month FROM v)::integer $$;
CREATE OR REPLACE FUNCTION public.db2_month(v date) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT extract(month FROM v)::integer $$;
CREATE OR REPLACE FUNCTION public.db2_month(v text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT extract(month FROM public.db2_timestamp(v))::integer $$;
CREATE OR REPLACE FUNCTION public.db2_day(v timestamp) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT extract(day FROM v)::integer $$;
CREATE OR REPLACE FUNCTION public.db2_day(v date) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT extract(day FROM v)::integer $$;
CREATE OR REPLACE FUNCTION public.db2_day(v text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT extract(day FROM public.db2_timestamp(v))::integer $$;
CREATE OR REPLACE FUNCTION public.db2_days(v date) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT (v - date '0001-01-01') + 1 $$;
CREATE OR REPLACE FUNCTION public.db2_days(v timestamp) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT (v::date - date '0001-01-01') + 1 $$;
CREATE OR REPLACE FUNCTION public.db2_days(v text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT public.db2_days(public.db2_timestamp(v)) $$;
CREATE OR REPLACE FUNCTION public.db2_timestamp_format(v text, f text) RETURNS timestamp LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS
$$ SELECT to_timestamp(v, f)::timestamp $$;

-- The DB2 catalogue ---------------------------------------------------------------
CREATE OR REPLACE FUNCTION public.db2_user_schema(nsp name) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS
$$ SELECT nsp NOT IN ('pg_catalog', 'information_schema', 'public', 'syscat', 'sysibm') AND nsp NOT LIKE 'pg\_%' $$;

CREATE OR REPLACE VIEW sysibm.sysdummy1 AS SELECT 'Y'::char(1) AS ibmreqd;

CREATE OR REPLACE VIEW syscat.tables AS
SELECT upper(n.nspname)::varchar(128) AS tabschema,
       upper(c.relname)::varchar(128) AS tabname,
       (CASE WHEN c.relkind = 'v' THEN 'V' ELSE 'T' END)::char(1) AS type,
       (SELECT count(*) FROM pg_attribute a WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped)::smallint AS colcount,
       NULL::varchar(254) AS remarks
FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE c.relkind IN ('r', 'v', 'p') AND public.db2_user_schema(n.nspname);

CREATE OR REPLACE VIEW syscat.columns AS
SELECT upper(n.nspname)::varchar(128) AS tabschema,
       upper(c.relname)::varchar(128) AS tabname,
       upper(a.attname)::varchar(128) AS colname,
       (row_number() OVER (PARTITION BY c.oid ORDER BY a.attnum) - 1)::smallint AS colno,
       'SYSIBM'::varchar(128) AS typeschema,
       (CASE
          WHEN t.typname LIKE 'db2\_char\_bit\_%' THEN 'CHARACTER'
          WHEN t.typname LIKE 'db2\_varchar\_bit\_%' THEN 'VARCHAR'
          WHEN t.typname = 'int4' THEN 'INTEGER'
          WHEN t.typname = 'int2' THEN 'SMALLINT'
          WHEN t.typname = 'int8' THEN 'BIGINT'
          WHEN t.typname IN ('float8', 'float4') THEN 'DOUBLE'
          WHEN t.typname = 'numeric' THEN 'DECIMAL'
          WHEN t.typname = 'varchar' THEN 'VARCHAR'
          WHEN t.typname = 'bpchar' THEN 'CHARACTER'
          WHEN t.typname = 'text' THEN 'CLOB'
          WHEN t.typname = 'bytea' THEN 'BLOB'
          WHEN t.typname = 'date' THEN 'DATE'
          WHEN t.typname = 'timestamp' THEN 'TIMESTAMP'
          WHEN t.typname = 'time' THEN 'TIME'
          WHEN t.typname = 'bool' THEN 'SMALLINT'
          ELSE upper(t.typname) END)::varchar(18) AS typename,
       (CASE
          WHEN t.typname LIKE 'db2\_%char\_bit\_%' THEN substring(t.typname FROM '(\d+)$')::integer
          WHEN t.typname IN ('int4', 'float4') THEN 4
          WHEN t.typname IN ('int2', 'bool') THEN 2
          WHEN t.typname IN ('int8', 'float8') THEN 8
          WHEN t.typname = 'numeric' THEN CASE WHEN a.atttypmod >= 4 THEN ((a.atttypmod - 4) >> 16) & 65535 ELSE 31 END
          WHEN t.typname IN ('varchar', 'bpchar') THEN CASE WHEN a.atttypmod >= 4 THEN a.atttypmod - 4 ELSE 0 END
          WHEN t.typname IN ('text', 'bytea') THEN 1048576
          WHEN t.typname = 'date' THEN 4
          WHEN t.typname = 'timestamp' THEN 10
          WHEN t.typname = 'time' THEN 3
          ELSE 0 END)::integer AS length,
       (CASE
          WHEN t.typname = 'numeric' AND a.atttypmod >= 4 THEN (a.atttypmod - 4) & 65535
          WHEN t.typname = 'timestamp' THEN 6
          ELSE 0 END)::smallint AS scale,
       NULL::varchar(254) AS "default",
       (CASE WHEN a.attnotnull THEN 'N' ELSE 'Y' END)::char(1) AS nulls,
       array_position(pk.conkey, a.attnum)::smallint AS keyseq,
       NULL::varchar(254) AS remarks
FROM pg_attribute a
JOIN pg_class c ON c.oid = a.attrelid
JOIN pg_namespace n ON n.oid = c.relnamespace
JOIN pg_type t ON t.oid = a.atttypid
LEFT JOIN pg_constraint pk ON pk.conrelid = c.oid AND pk.contype = 'p'
WHERE a.attnum > 0 AND NOT a.attisdropped AND c.relkind IN ('r', 'v', 'p') AND public.db2_user_schema(n.nspname);

CREATE OR REPLACE FUNCTION public.db2_colnames(rel oid, keys smallint[], sep text, width integer) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE STRICT AS
$$ SELECT string_agg(CASE WHEN width > 0 THEN ' ' || rpad(upper(a.attname), width) ELSE upper(a.attname) END, sep ORDER BY k.ord)
   FROM unnest(keys) WITH ORDINALITY AS k(att, ord)
   JOIN pg_attribute a ON a.attrelid = rel AND a.attnum = k.att $$;

CREATE OR REPLACE VIEW syscat."references" AS
SELECT (upper(c.relname) || '_' || public.db2_colnames(con.conrelid, con.conkey, '_', 0) || '_FKEY')::varchar(128) AS constname,
       upper(n.nspname)::varchar(128) AS tabschema,
       upper(c.relname)::varchar(128) AS tabname,
       (upper(rc.relname) || '_PKEY')::varchar(128) AS refkeyname,
       upper(rn.nspname)::varchar(128) AS reftabschema,
       upper(rc.relname)::varchar(128) AS reftabname,
       array_length(con.conkey, 1)::smallint AS colcount,
       (CASE con.confdeltype WHEN 'c' THEN 'C' WHEN 'n' THEN 'N' WHEN 'r' THEN 'R' ELSE 'A' END)::char(1) AS deleterule,
       (CASE con.confupdtype WHEN 'r' THEN 'R' ELSE 'A' END)::char(1) AS updaterule,
       public.db2_colnames(con.conrelid, con.conkey, '', 19)::varchar(640) AS fk_colnames,
       public.db2_colnames(con.confrelid, con.confkey, '', 19)::varchar(640) AS pk_colnames
FROM pg_constraint con
JOIN pg_class c ON c.oid = con.conrelid
JOIN pg_namespace n ON n.oid = c.relnamespace
JOIN pg_class rc ON rc.oid = con.confrelid
JOIN pg_namespace rn ON rn.oid = rc.relnamespace
WHERE con.contype = 'f' AND public.db2_user_schema(n.nspname);
)SQL";
}
