#!/usr/bin/python3
"""The documents on PostgreSQL next to the same documents on SQLite.

Runs each document benchmark of build/bench (its SQLite and PostgreSQL cases, with
their raw references) with the repetitions of all cases interleaved, as the programs
do by default, and prints for each document the median of the paired ratios
PostgreSQL / SQLite (repetition i of the one over repetition i of the other, which ran
at about the same moment), next to the same ratio of the raw references (libpq over the
SQLite C interface reading the document's rows). The goal: no document on PostgreSQL
takes more than twice its time on SQLite.

Usage: engine_ratios.py [BUILD_DIR] [--repetitions N] [--only NAME]
with ZUVO_TEST_PG (or ZUVO_BENCH_PG) naming the PostgreSQL server; run under taskset
as the other benchmarks are (taskset -c 2-7 python3 bench/documents/engine_ratios.py).
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile

# document: (program, SQLite case, PostgreSQL case, SQLite raw reference, PostgreSQL raw reference)
DOCUMENTS = [
    ("score statement of 10,000", "documents/bench_bench_scores", "BM_ScoreStatement/10000",
     "BM_ScoreStatement_PostgreSQL/10000", "BM_RawSqliteRows/10000", "BM_RawPgRows_PostgreSQL/10000"),
    ("score statement of 1,000", "documents/bench_bench_scores", "BM_ScoreStatement/1000",
     "BM_ScoreStatement_PostgreSQL/1000", "BM_RawSqliteRows/1000", "BM_RawPgRows_PostgreSQL/1000"),
    ("\"Перечень\" of 10,000 (pipeline)", "documents/bench_bench_document", "BM_RegisterPipeline/",
     "BM_RegisterPipeline_PostgreSQL/", "BM_RegisterRawSqlite/", "BM_RegisterRawPg_PostgreSQL/"),
    ("bridge list of 10,000", "documents/bench_bench_lists", "BM_BridgeList/", "BM_BridgeList_PostgreSQL/",
     "BM_RawSqliteRows/", "BM_RawPgRows_PostgreSQL/"),
    ("inspection report 2 of 1,000", "documents/bench_bench_reports", "BM_Report2/", "BM_Report2_PostgreSQL/",
     "BM_RawSqliteRows/", "BM_RawPgRows_PostgreSQL/"),
    ("summary statement 2 of 10,000", "documents/bench_bench_summaries", "BM_Summary2/",
     "BM_Summary2_PostgreSQL/", "BM_RawSqliteQueries/", "BM_RawPgQueries_PostgreSQL/"),
    ("summary statement 3 of 10,000", "documents/bench_bench_summaries", "BM_Summary3/",
     "BM_Summary3_PostgreSQL/", "BM_RawSqlite3/", "BM_RawPg3_PostgreSQL/"),
    ("AGU-4 table 13, table И, of 10,000", "documents/bench_bench_statforms", "BM_TableI/",
     "BM_TableI_PostgreSQL/", "BM_RawSqliteRows/", "BM_RawPgRows_PostgreSQL/"),
    ("PU-15 cards of 100", "passport/bench_bench_cards", "BM_Cards/", "BM_Cards_PostgreSQL/",
     "BM_RawSqliteQueries/", "BM_RawPgQueries_PostgreSQL/"),
]


def times(results, name):
    """The real time of each repetition of the case `name` (a prefix of the reported
    name), by repetition index."""
    out = {}
    for b in results["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        if b["name"] == name or b["name"].startswith(name if name.endswith("/") else name + "/"):
            out[b.get("repetition_index", 0)] = b["real_time"]
    return out


def paired(a, b):
    pairs = [a[i] / b[i] for i in a if i in b and b[i] > 0]
    return statistics.median(pairs) if pairs else None


def main():
    args = sys.argv[1:]
    build = "build"
    repetitions = 5
    only = None
    while args:
        a = args.pop(0)
        if a == "--repetitions":
            repetitions = int(args.pop(0))
        elif a == "--only":
            only = args.pop(0)
        else:
            build = a
    if not (os.environ.get("ZUVO_TEST_PG") or os.environ.get("ZUVO_BENCH_PG")):
        sys.exit("ZUVO_TEST_PG or ZUVO_BENCH_PG must name a PostgreSQL server")
    by_program = {}
    for d in DOCUMENTS:
        if only is None or only in d[0] or only in d[1]:
            by_program.setdefault(d[1], []).append(d)
    rows = []
    for program, docs in by_program.items():
        cases = sorted({c for d in docs for c in d[2:]})
        pattern = "|".join("^" + c.rstrip("/") + "(/|$)" for c in cases)
        with tempfile.NamedTemporaryFile(suffix=".json") as out:
            run = subprocess.run([os.path.join(build, "bench", program), "--benchmark_filter=" + pattern,
                                  "--benchmark_repetitions=%d" % repetitions, "--benchmark_out=" + out.name,
                                  "--benchmark_out_format=json"], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
            if run.returncode != 0:
                print("%s failed (%d)" % (program, run.returncode))
                continue
            results = json.load(open(out.name))
        for name, _, lite, pg, raw_lite, raw_pg in docs:
            t = {c: times(results, c) for c in (lite, pg, raw_lite, raw_pg)}
            ratio = paired(t[pg], t[lite])
            raw = paired(t[raw_pg], t[raw_lite])
            med = lambda c: statistics.median(t[c].values()) if t[c] else float("nan")
            rows.append((name, med(lite), med(pg), ratio, raw))
            print("%s: SQLite %.0f ms, PostgreSQL %.0f ms, ratio PostgreSQL/SQLite %s (raw reads %s; goal at most 2)"
                  % (name, med(lite), med(pg), "%.2f" % ratio if ratio else "-", "%.2f" % raw if raw else "-"),
                  flush=True)


if __name__ == "__main__":
    main()
