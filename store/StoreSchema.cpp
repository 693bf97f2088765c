#include "store/StoreSchema.h"

// No question mark may stand in these texts but as a parameter: the driver takes every one for a marker.

namespace StoreSchema {

const std::vector<const char*>& CreateStatements() {
    static const std::vector<const char*> statements = {
        // Two inits at once would race on the catalog; the second waits for the first and finds it all made.
        "SELECT pg_advisory_xact_lock(4711)",
        "CREATE SCHEMA IF NOT EXISTS quelm",
        // One row: the line's serial space. only_row keeps it one.
        R"(CREATE TABLE IF NOT EXISTS quelm.space (
            id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
            next_serial integer NOT NULL CHECK (next_serial BETWEEN 2 AND 65532 AND next_serial % 2 = 0),
            turns bigint NOT NULL DEFAULT 0 CHECK (turns >= 0),
            created timestamptz NOT NULL DEFAULT now(),
            only_row boolean NOT NULL DEFAULT true UNIQUE CHECK (only_row)))",
        R"(CREATE TABLE IF NOT EXISTS quelm.leases (
            store_id uuid NOT NULL REFERENCES quelm.space (id),
            station text NOT NULL,
            first_serial integer NOT NULL,
            last_serial integer NOT NULL,
            count integer NOT NULL CHECK (count BETWEEN 1 AND 32766),
            turn bigint NOT NULL,
            taken_at timestamptz NOT NULL DEFAULT now()))",
        "CREATE INDEX IF NOT EXISTS leases_by_station ON quelm.leases (store_id, station)",
        "CREATE INDEX IF NOT EXISTS leases_by_time ON quelm.leases (taken_at)",
        // The station's production record lines as it kept them; a resent line hits the primary key.
        R"(CREATE TABLE IF NOT EXISTS quelm.records (
            store_id uuid NOT NULL REFERENCES quelm.space (id),
            station text NOT NULL,
            sequence bigint NOT NULL CHECK (sequence >= 0),
            time timestamp NOT NULL,
            computer text NOT NULL,
            page text NOT NULL,
            models text NOT NULL,
            model_ids text NOT NULL,
            serial integer NOT NULL CHECK (serial BETWEEN 0 AND 65535),
            date_written date NOT NULL,
            pair text NOT NULL,
            receiver text NOT NULL,
            outcome text NOT NULL CHECK (outcome IN ('done', 'declined', 'failed', 'refused')),
            failed_register smallint CHECK (failed_register BETWEEN 0 AND 255),
            received_at timestamptz NOT NULL DEFAULT now(),
            PRIMARY KEY (store_id, station, sequence)))",
        // The serial rule, as a station counting alone follows it (ModelTable::nextRfid): the value + 2 as a
        // 16-bit number, or the first serial when that is outside 2..65533. Every 16-bit value, odd ones too.
        R"(CREATE OR REPLACE FUNCTION quelm.next_serial(v integer) RETURNS integer
            LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
            RETURN CASE WHEN (v + 2) & 65535 BETWEEN 2 AND 65533 THEN (v + 2) & 65535 ELSE 2 END)",
        // A lease: count serials from the space's next one by the rule, the space advanced past them and the
        // lease recorded, in one statement under the space's row lock. A turn is counted each time the rule
        // wraps to the first serial. Security definer: the station role has no right on the tables.
        R"(CREATE OR REPLACE FUNCTION quelm.take_serials(station text, count integer)
            RETURNS TABLE (store_id uuid, first_serial integer, last_serial integer, turn bigint)
            LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
        AS $body$
        DECLARE
            held quelm.space%ROWTYPE;
            serial integer;
            wraps bigint;
        BEGIN
            IF station IS NULL OR station = '' THEN
                RAISE EXCEPTION 'a lease needs the station''s name' USING ERRCODE = '22023';
            END IF;
            IF count IS NULL OR count NOT BETWEEN 1 AND 32766 THEN
                RAISE EXCEPTION 'a lease takes 1 to 32766 serials, not %', count USING ERRCODE = '22023';
            END IF;
            SELECT * INTO held FROM quelm.space FOR UPDATE;
            IF NOT FOUND THEN
                RAISE EXCEPTION 'the store has no serial space yet: run quelmtool store init' USING ERRCODE = '55000';
            END IF;
            serial := held.next_serial;
            wraps := held.turns;
            FOR k IN 2 .. count LOOP
                serial := quelm.next_serial(serial);
                IF serial = 2 THEN wraps := wraps + 1; END IF;
            END LOOP;
            last_serial := serial;
            serial := quelm.next_serial(serial);
            IF serial = 2 THEN wraps := wraps + 1; END IF;
            UPDATE quelm.space AS s SET next_serial = serial, turns = wraps WHERE s.id = held.id;
            INSERT INTO quelm.leases (store_id, station, first_serial, last_serial, count, turn)
                VALUES (held.id, take_serials.station, held.next_serial, last_serial, take_serials.count, held.turns);
            store_id := held.id;
            first_serial := held.next_serial;
            turn := held.turns;
            RETURN NEXT;
        END
        $body$)",
    };
    return statements;
}

const char CreateSpace[] =
    "INSERT INTO quelm.space (next_serial) VALUES (CAST(? AS integer)) ON CONFLICT (only_row) DO NOTHING RETURNING id";
const char ReadSpace[] = "SELECT id::text, next_serial, turns FROM quelm.space";

const std::vector<const char*>& RoleStatements() {
    static const std::vector<const char*> statements = {
        // The role is the login stations use, not a group: a role's settings apply to the role logged in as.
        R"(DO $body$
        BEGIN
            IF NOT EXISTS (SELECT FROM pg_catalog.pg_roles WHERE rolname = 'quelm_station') THEN
                CREATE ROLE quelm_station LOGIN;
            END IF;
        END
        $body$)",
        // A station that stalls inside a transaction would hold the space's row lock; the server ends it.
        "ALTER ROLE quelm_station SET idle_in_transaction_session_timeout = '10s'",
        "ALTER ROLE quelm_station SET statement_timeout = '30s'",
        "REVOKE ALL ON ALL TABLES IN SCHEMA quelm FROM PUBLIC, quelm_station",
        "REVOKE ALL ON ALL FUNCTIONS IN SCHEMA quelm FROM PUBLIC, quelm_station",
        "REVOKE ALL ON SCHEMA quelm FROM PUBLIC",
        "GRANT USAGE ON SCHEMA quelm TO quelm_station",
        "GRANT EXECUTE ON FUNCTION quelm.take_serials(text, integer) TO quelm_station",
        "GRANT INSERT ON quelm.records TO quelm_station",
    };
    return statements;
}

const char StationPasswordStatement[] = "SELECT format('ALTER ROLE quelm_station PASSWORD %L', CAST(? AS text))";

const char TakeLease[] =
    "SELECT store_id::text, first_serial, last_serial, turn FROM quelm.take_serials(?, CAST(? AS integer))";

// No conflict target: naming one would need the right to read the table, which stations lack.
const char AddRecord[] = R"(INSERT INTO quelm.records (store_id, station, sequence, time, computer, page, models,
        model_ids, serial, date_written, pair, receiver, outcome, failed_register)
    VALUES (CAST(? AS uuid), ?, CAST(? AS bigint), CAST(? AS timestamp), ?, ?, ?, ?, CAST(? AS integer),
        CAST(? AS date), ?, ?, ?, CAST(? AS smallint))
    ON CONFLICT DO NOTHING)";

// The rate counts the last 7 days, or the store's age when it is younger, but never less than an hour:
// the first lease of a new store would otherwise promise a turn in minutes.
const char SpaceStatus[] = R"(SELECT s.id::text, to_char(s.created, 'YYYY-MM-DD HH24:MI:SSOF'), s.next_serial, s.turns,
        (SELECT coalesce(sum(l.count), 0) FROM quelm.leases AS l
            WHERE l.store_id = s.id AND l.taken_at > now() - interval '7 days'),
        extract(epoch FROM greatest(interval '1 hour', least(interval '7 days', now() - s.created)))
    FROM quelm.space AS s)";

const char StationStatus[] = R"(WITH
        l AS (SELECT station, count(*) AS leases, sum(count) AS serials FROM quelm.leases GROUP BY station),
        r AS (SELECT station, count(*) AS records, count(*) FILTER (WHERE outcome = 'done') AS written
              FROM quelm.records GROUP BY station)
    SELECT station, coalesce(l.leases, 0), coalesce(l.serials, 0), coalesce(r.written, 0), coalesce(r.records, 0)
    FROM l FULL JOIN r USING (station) ORDER BY station)";

}  // namespace StoreSchema
