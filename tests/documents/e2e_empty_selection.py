#!/usr/bin/python3
"""An empty selection gets one answer from every document kind, on SQLite and, when
ZUVO_TEST_PG names a server, on PostgreSQL: the job of RequestDocument over an array of
no structures ends with the empty result of "no current data" (ThreadResult Empty),
GetAdditionalErrorInfo empty and no error report, whatever the kind (the structure
books answer with the records they collected: none, or a bridge book's template). The additional
error information belongs to one job: a refusal's text is said once, not once more per
earlier job of the session, and a later job that ends well leaves none behind.

Usage: e2e_empty_selection.py <zuvo-server executable>
"""
import sys

import websockets

from e2e_common import Client, as_bytes, check, run_on_both_engines
from e2e_packets import read_packet
from e2e_workbooks import run_document_job

PASSWORD = "demo-pw-69e"
EMPTY = {"$type": "array", "elem": "variant", "bounds": [[1, 0], [1, 2]], "items": []}
# Every kind by a name its rule takes (the book blanks, the card and the inspection book
# of the documentation service in their test form: nothing is sent).
KINDS = [
    "Перечень", "АГУ4_12", "АГУ4_13", "АГУ4_13 А, Б", "АГО-1", "АГО-1 В", "АГО-1, 26", "Сводная ведомость 1",
    "Сводная ведомость 2", "Сводная ведомость 3", "Ведомость окраски", "Ведомость укладки охранных приспособлений",
    "Ведомость укладки мостового бруса", "Ведомость укладки мостового настила", "Акт осмотра", "Отчет об осмотре 2",
    "Отчет об осмотре 1", "Карточка", "Ведомость балльных оценок", "Ведомость оценок краткая",
    "Ведомость оценок текущих", "СДС", "ПланРекРабот", "Подсчет балльности", "Проверка целостности данных",
    "Ведомость универсальных балловых оценок", "Оценка километра пути",
    "Ведомость мостов, опор и пролетных строений", "Ведомость а.д. путепроводов, опор и пролетных строений",
    "Ведомость пеш. мостов, опор и пролетных строений", "Ведомость дефектных мостов", "Ведомость дефектных труб",
    "Перечень слабых и дефектных сооружений", "Карточка КЭЛ тест",
]
# The structure books answer with what they collected: the template record of a bridge
# book, and no record from the blanks of the documentation service or the inspection
# book (which an empty array gives no distance and location).
BOOKS = [("Книга ЗУВО", 1), ("Книга большого и среднего моста КЭЛ, бланк 3 тест", 0),
         ("Книга записи осмотров ЗУВО КЭЛ тест", 0)]
# The lists of the priority corridors and of the weak structures per railway read no
# selection of the client: they are built whatever it holds.
RAILWAY_LISTS = [
    "Мосты с ПС 1907 г.", "Мосты с ПС под Н7 и ниже", "Мосты со сталежелезобетонными ПС",
    "Мосты со преднапряженными плитными ПС", "Перечень а.д. путепроводов на балансе дороги",
    "Перечень пешеходных мостов", "Перечень слабых и дефектных мостов", "Перечень слабых и дефектных труб",
    "Перечень слабых и дефектных ЗУВО",
]
# A one-dimensional array is no table of structures: the inspection report 1 refuses it.
ROW = {"$type": "array", "elem": "variant", "bounds": [[1, 2]], "items": [100001, 100002]}


def records_of(result):
    return read_packet(as_bytes(result))[2]


def scenario_on(db, engine):
    async def scenario(url, home):
        ws = await websockets.connect(url, max_size=None)
        a = Client(ws)
        await a.result("IAmNotATask")
        login = await a.result("ConnectAs", "admin", PASSWORD, "10.69.0.2", "e2e-empty-selection")
        check(login["items"][0] == 2, "%s: the demo administrator is admitted" % engine)
        reports = await a.result("GetLastError")
        answers = {}
        for name in KINDS:
            # An earlier job's text must not come back with this one.
            await a.result("SetAdditionalErrorInfo", "прежний текст")
            result = await run_document_job(a, name, EMPTY)
            empty = result is None or result == {"$type": "empty"}
            answers[name] = ("Empty" if empty else str(result)[:200], await a.result("GetAdditionalErrorInfo"))
        others = {name: answer for name, answer in answers.items() if answer != ("Empty", "")}
        check(not others, "%s: an empty selection ends with the empty result and no additional error information "
              "for every kind; not for %s" % (engine, others))
        check(await a.result("GetLastError") == reports, "%s: no error report for an empty selection" % engine)
        for name, count in BOOKS:
            result = await run_document_job(a, name, EMPTY)
            check(isinstance(result, dict) and len(records_of(result)) == count and
                  await a.result("GetAdditionalErrorInfo") == "",
                  "%s, %s: an empty selection gives %d record(s): %r" % (engine, name, count, str(result)[:200]))
        for name in RAILWAY_LISTS:
            result = await run_document_job(a, name, EMPTY)
            check(isinstance(result, dict) and result.get("$type") == "bytes",
                  "%s, %s: the railways' list is built whatever the selection" % (engine, name))

        # A refusal says its text once, however many jobs came before it.
        texts = []
        for _ in range(3):
            result = await run_document_job(a, "Отчет об осмотре 1", ROW)
            texts.append((result, await a.result("GetAdditionalErrorInfo")))
        first = texts[0][0]
        check(isinstance(first, str) and first.startswith("Не удалось создать документ.\r\n") and
              first.count("Не удалось создать документ.") == 1,
              "%s: a structure row in place of a table is refused once: %r" % (engine, first))
        check(all(t == (first, first) for t in texts),
              "%s: three refusals in a row say the same, as their additional error information: %r"
              % (engine, texts))
        result = await run_document_job(a, "Акт осмотра", EMPTY)
        check(result is None or result == {"$type": "empty"}, "%s: the next job ends as its own" % engine)
        check(await a.result("GetAdditionalErrorInfo") == "",
              "%s: and leaves no earlier job's text behind" % engine)
        await ws.close()
    return scenario


run_on_both_engines(sys.argv[1], PASSWORD, "empty-selection", scenario_on, "e2e_empty_selection")
