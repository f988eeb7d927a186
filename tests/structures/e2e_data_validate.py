#!/usr/bin/python3
"""The data-integrity report end to end, spoken by a WebSocket client that is not ours
(python3-websockets), on SQLite and, when ZUVO_TEST_PG names a server, on PostgreSQL:
the server starts on a temporary home with the demo data, the demo administrator logs
in and requests "Проверка целостности данных" (RequestDocument, polled to its end) over
the structures the demo data made faulty: one structure of each family (the live one of
the lowest id among the family's kinds, not on a siding), found here in the database.
The result's sheet becomes an .xls workbook (the server's conversion,
zuvo-doc-workbooks), which python3-xlrd opens and LibreOffice converts.

On each of those structures one record of each checked table breaks the rules of its
table. The test knows those rules' messages: each faulty record stands in the report's
last section on exactly one line, its messages in the order of the rules joined by
blanks, under the header line of its structure, after the title of its table (the
table's caption from IPI0.S_NAMES in capitals, where it has one). Values the messages
quote come from the database (the name of the element kind, the clock's year). The
deck, required-data and volume sections show the faults those records make there; the
five section titles stand in order; every header line names a selected structure.

Usage: e2e_data_validate.py <zuvo-server executable> <zuvo-doc-workbooks executable>
"""
import asyncio
import datetime
import decimal
import os
import re
import subprocess
import sys
import tempfile

import websockets
import xlrd

from e2e_common import Client, as_bytes, check, run_on_both_engines, structure_array

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "documents"))
from e2e_workbooks import libreoffice_csv  # noqa: E402

PASSWORD = "demo-pw-23"
WORKBOOKS = sys.argv[2] if len(sys.argv) > 2 else None
DOCUMENT = "Проверка целостности данных"
NUM = "{n}"  # a number the message quotes, written as the engine gives it

FAMILIES = {  # family: the kinds (C_ZUVO) of its structures
    "bridge": "10, 20, 30, 40, 50, 55, 90, 100", "footbridge": "60", "overpass": "85",
    "pipe": "110, 120, 130, 140, 150, 160", "tunneloverpass": "190", "tunnel": "210, 240", "wall": "230",
    "bridgepipe": "270",
}

SECTIONS = ["А) Проверка привязки сооружений и их элементов к путям", "Б) Проверка данных о мостовом полотне",
            "В) Проверка наличия необходимых данных",
            "Г) Проверка объемов дефектных элементов для таблицы АГУ-4, 13И (АГО-1, 12И)",
            "Д) Проверка значений полей"]

S_NUM = "Проверьте номер опоры - \r\nзначение не должно быть отрицательным."
S_YEAR = "Проверьте год постройки опоры.\r\nОн должен быть указан в пределах\r\nот 1850 до текущего года."
S_KIND = "Конструкция и тип опоры должны быть\r\nуказаны обязательно!"
S_HEIGHT = "Проверьте высоту опоры.\r\nОна должена быть больше 0."
S_FOUND = "Проверьте глубину заложения фундамента.\r\nОна должена быть больше 0."
S_MISSING = "Проверьте номер опоры - возможно,\r\nуказанная опора не существует"
MATERIALS = "Проверьте материалы - они должны быть указаны обязательно."
SIZES = "Проверьте размеры - они должны\r\nбыть больше 0 и указаны в метрах."
SPAN_NUM = "Проверьте номер пролетного строения - \r\nзначение должно быть больше нуля."
SPAN_MAT = "Проверьте материал пролетного строения - \r\nзначение должно быть указано обязательно"
SPAN_SYS = "Проверьте статическую схему пролетного строения - \r\nзначение должно быть указано обязательно."
SPAN_STR = "Проверьте несущую конструкцию пролетного строения - \r\nзначение должно быть указано обязательно."
SPAN_YEARS = ("Проверьте года установки и изготовления ПС.\r\nГод установки должен быть больше либо равен\r\n"
              "году изготовления в пределах от 1850 до текущего года.")
SPAN_LENGTHS = ("Проверьте длины ПС - полная длина должна быть\r\nбольше нуля и должно соблюдаться условие:\r\n"
                "L полная > L расчетная > L в свету.")
TRACK = "Проверьте идентификатор пути - \r\n- указанный путь на сооружении не найден!"
STAIR_NUM = "Проверьте номер схода - \r\nзначение должно быть больше нуля."
STAIR_YEAR = "Проверьте год постройки схода. Его значение должно\r\nнаходиться в пределах от 1850 до текущего года."
STAIR_STEPS = "Проверьте количество ступеней схода - \r\n- оно должно быть больше нуля."
DECK_AREA_0 = "Проверьте площадь настила. \r\nУказано значение вне допустимых границ (0, 0] кв.м"
HOLE = "Проверьте размеры отверстия - они должны быть\r\nбольше нуля и указаны в метрах!"
SECTION_NUM = "Проверьте номер участка - значение должно быть больше нуля!"


def deck_year(lower):
    return ("Проверьте год укладки настила.\r\nЕго значение должно находиться в переделах\r\nот %d до текущего года."
            % lower)


def faulty_records(year, element_name):
    """table: (family, the messages of the broken rules in the rules' order)."""
    support = [S_NUM, S_YEAR, S_KIND, S_HEIGHT, S_FOUND]
    return {
        "I_GDP": ("bridge", ["Проверьте значения отверстия и полной длины моста.\r\nПолная длина должна быть больше "
                             "отверстия!",
                             "Проверьте реквизиты \"Наличие охраны\" и \"Наличие негабаритности\".\r\nЗначения должны "
                             "быть равны 0 или 1!"]),
        "I_ZUVO": ("bridge", ["Проверьте год ввода в эксплуатацию (завершения эксплуатации)!\r\nЗначения должны "
                              "лежать в пределах от 1850 до %d" % year]),
        "I_PS": ("bridge", [SPAN_NUM, SPAN_MAT, SPAN_SYS, SPAN_STR,
                            "Проверьте расчетную нагрузку пролетного строения - \r\nзначение должно быть указано "
                            "обязательно.",
                            "Проверьте нормы проектирования пролетного строения - \r\nзначение должно быть указано "
                            "обязательно.",
                            "Проверьте тип мостового полотна - \r\nзначение должно быть указано обязательно.",
                            "Проверьте уровень езды - \r\nзначение должно быть указано обязательно.",
                            SPAN_YEARS, SPAN_LENGTHS,
                            "Проверьте тип мостового полотна - для данного ПС\r\nуже имеется информация в таблице "
                            "'Мостовое полотно на ж.б. плите'\r\nПри необходимости смены типа мостового полотна\r\n"
                            "сначала удалите записи о старом МП."]),
        "I_MP_GBP": ("bridge", ["Проверьте номер пролетного строения - возможно,\r\nуказанное ПС не существует или "
                                "имеет\r\nдругой тип мостового полотна.", TRACK,
                                "Проверьте количество уравнительных приборов -\r\n- оно должно быть больше 0!"]),
        "I_MP_MB": ("bridge", ["Проверьте номер ПС - возможно,\r\nуказанное ПС не существует или имеет\r\nдругой тип "
                               "мостового полотна.", TRACK,
                               "Проверьте количество уравнительных приборов -\r\n- оно должно быть больше 0!"]),
        "I_OP": ("bridge", support),
        "I_OP_M": ("bridge", [S_MISSING, MATERIALS,
                              "Проверьте высоту опоры - она должна\r\nбыть больше 0 и указана в метрах.", SIZES]),
        "I_OP_S": ("bridge", [S_MISSING, MATERIALS,
                              "Проверьте высоту стоек - она должна\r\nбыть больше 0 и указана в метрах.",
                              "Проверьте количество стоек - оно должно быть указано обязательно.", SIZES]),
        "I_BEAM": ("bridge", ["Проверьте год укладки бруса - значение \r\nдолжно находиться в пределах от %d до %d."
                              % (year - 50, year),
                              "Проверьте длину бруса - указанное значение неверно.",
                              "Проверьте номер ПС и пути - указанные значения \r\nне идентифицируют ПС с мостовым "
                              "полотном\r\nс ездой на поперечинах или железобетонной плите."]),
        "I_DST": ("bridge", ["Проверьте идентификаторы путей!\r\nОни не должны ссылаться на один и тот же путь,\r\nи "
                             "их значения должны быть указаны обязательно.",
                             "Проверьте расстояние между осми путей!\r\nЗначение должно быть больше нуля."]),
        "I_MVOD": ("bridge", ["Проверьте уровень высокой воды и уровень\r\nводы в межень. УВВ должен быть больше УМВ!",
                              "Проверьте введенные значения - глубина русла, скорость\r\nтечения и толщина льда не "
                              "должны быть отрицательными.",
                              "Проверьте реквизит \"Наличие наледи\"!\r\nЗначение должно быть равно 0 или 1."]),
        "I_OGR": ("bridge", ["Проверьте номер и тип элемента ЗУВО - возможно,\r\nуказанный элемент не существует.",
                             "Проверьте идентификатор пути - указанный\r\nпуть на сооружении не найден!",
                             "Причина введения ограничения, нагрузка и ограничение скорости\r\nдолжны быть указаны "
                             "обязательно!",
                             "Проверьте дату введения и дату отмены ограничения.\r\nДата введения должна быть указана "
                             "обязательно.\r\nДата отмены должна быть пустой или быть больше даты введения."]),
        "I_V_MAT": ("bridge", ["Проверьте тип и (или) номер элемента, для которого\r\nвведен объем - элемент "
                               "сооружения не обнаружен!",
                               "Введено неверное значение объема материала (" + NUM + "\r\nОбъем должен быть больше "
                               "нуля!"]),
        "I_WATER": ("bridge", ["Регистрируемое событие должно быть указано обязательно!",
                               "Проверьте дату наблюдения - она может иметь\r\nпринимать значения между 01.01.1900 и "
                               "текущей датой.",
                               "Величина показателя должна быть указана обязательно!"]),
        "I_BVOD": ("bridge", ["Проверьте реквизит \"Наличие сигнализации\"!\r\nЗначение должно быть равно 0 или 1.",
                              "Проверьте класс реки по судоходству!\r\nЗначение должно лежать в пределах от 1 до 7.",
                              "Проверьте уровень высокой воды и уровень воды\r\nв межень. УВВ должен быть больше УМВ!",
                              "Проверьте введенные значения - они\r\nне должны быть отрицательными."]),
        "I_GD": ("bridge", ["Проверьте введенные значения размеров -\r\n- они должны быть больше нуля!",
                            "Название дороги не может быть пустым!",
                            "Проверьте количество путей -\r\n- оно должно быть больше нуля!"]),
        "I_KONTR": ("bridge", ["Проверьте длину контрприспособлений - \r\n- она должна быть указана обязательно!",
                               TRACK]),
        "I_LOOK": ("bridge", ["Тип смотрового приспособления\r\nдолжен быть указан обязательно!"]),
        "I_MP_B": ("bridge", ["Проверьте номер и тип элемента ЗУВО - возможно,\r\nуказанный элемент не существует или "
                              "имеет\r\nдругой тип мостового полотна.",
                              "Проверьте идентификатор пути - указанный\r\nпуть на сооружении не найден!",
                              "Тип балласта должен быть указан обязательно!", "Тип шпал должен быть указан обязательно!",
                              "Проверьте значения эксцентриситетов -\r\nони должны лежать в разумных пределах!",
                              "Проверьте значения толщины балласта -\r\nони не должны быть меньше нуля!",
                              "Проверьте значения толщины балласта - разница между правым \r\nи левым подрельсовыми "
                              "сечениями не может быть такой большой!",
                              "Проверьте величины наращения бортиков -\r\nони не должны быть меньше нуля!"]),
        "I_OCH": ("bridge", ["Проверьте номер ПС - возможно,\r\nуказанное ПС не существует.",
                             "Тип опорных частей должен быть указан обязательно.",
                             "Проверьте количество опорных частей -\r\nоно должно быть больше нуля."]),
        "I_PODXOD": ("bridge", ["Проверьте номер подхода - значение\r\nдолжно равняться 1 или 2!",
                                "Проверьте размеры - длина подхода и ширина\r\nосновной площадки должны удовлетворять "
                                "условиям: \r\nB > 5.0 м, L >= 0.0 м !"]),
        "I_REG": ("bridge", ["Тип и расположение регуляционного сооружения\r\nдолжны быть указаны обязательно!",
                             "Проверьте объем (протяженность) ругуляционного\r\nсооружения - значение должно быть "
                             "больше нуля.",
                             "Единицы измерения объема (протяженности) регуляционного\r\nсооружения должны быть "
                             "указаны обязательно!"]),
        "I_TR": ("bridge", ["Проверьте номер и тип элемента ЗУВО - возможно,\r\nуказанный элемент не существует или "
                            "не является\r\nпролетным строением или опорой.",
                            "Проверьте ширину тротуаров - значение\r\nдолжно быть указано обязательно (в сантиметрах)!"]),
        "I_YKR": ("bridge", ["Укрепленный элемент и вид укрепления\r\nдолжны быть указаны обязательно!",
                             "Единицы измерения объема укрепления\r\nдолжны быть указаны обязательно!",
                             "Проверьте объем укрепления - \r\nзначение должно быть больше нуля!"]),
        "I_PUT_ZUVO": ("bridge", ["Проверьте тип и (или) номер элемента, на котором\r\nуложен путь - элемент "
                                  "сооружения не обнаружен!\r\nЭлемент: %s №98" % element_name,
                                  "Проверьте идентификаторы путей - одна запись должна\r\nсоответствовать не более (и "
                                  "не менее), чем одному пути!"]),
        "I_PEM": ("footbridge", ["Проверьте значения отверстия и полной длины моста.\r\nПолная длина должна быть "
                                 "больше отверстия!",
                                 "Проверьте расстояние от опоры до оси пути.\r\nОно должно быть больше 0 и указано в "
                                 "метрах.",
                                 "Проверьте расстояние от ПР до НК.\r\nОно должно быть больше 0 и указано в метрах.",
                                 "Проверьте количество пересекаемых путей.\r\nЗначение должно быть указано "
                                 "обязательно."]),
        "I_PEOP": ("footbridge", [S_NUM, S_YEAR, S_KIND, MATERIALS, S_HEIGHT, S_FOUND, SIZES]),
        "I_PEPS": ("footbridge", [SPAN_NUM, SPAN_MAT, SPAN_SYS, SPAN_STR,
                                  "Проверьте расчетную временную нагрузку - \r\nзначение должно быть указано "
                                  "обязательно.",
                                  SPAN_YEARS, "Проверьте полную длину ПС - она должна быть больше 0!", deck_year(1990),
                                  DECK_AREA_0]),
        "I_PESXK": ("footbridge", [STAIR_NUM, "Проверьте материал схода - \r\nзначение должно быть указано обязательно",
                                   "Проверьте конструкцию схода - \r\nзначение должно быть указано обязательно.",
                                   STAIR_YEAR,
                                   "Проверьте длины схода - их значения должны\r\nбольше нуля, и длина по проекции "
                                   "должна быть:\r\nменьше длины по сходу.",
                                   STAIR_STEPS, deck_year(1800), DECK_AREA_0]),
        "I_PETSXK": ("footbridge", [STAIR_NUM, STAIR_YEAR, STAIR_STEPS,
                                    "Год укладки настила при отсутствии настила должен быть равен 0.",
                                    "Площадь настила, при его отсуствии должна быть равна 0 кв.м."]),
        "I_SU_DIS": ("footbridge", [S_MISSING, TRACK,
                                    "Проверьте расстояние от оси пути до опоры - \r\nоно должно быть указано в метрах "
                                    "и быть больше \r\nполовины ширины габарита подвижного состава.",
                                    "Проверьте расстояние от оси пути до опоры - \r\nоно должно быть указано в метрах "
                                    "и быть больше\r\nвысоты габарита подвижного состава."]),
        "I_AD": ("overpass", ["Проверьте реквизиты \"Наличие габ. ворот\" и \"Наличие ограждений\".\r\nЗначения должны "
                              "быть равны 0 или 1!",
                              "Проверьте количество полос автодороги.\r\nЗначение должно быть больше нуля!"]),
        "I_MP_AD": ("overpass", ["Проверьте количество полос движения -\r\nоно должно быть обязательно указано\r\nи "
                                 "иметь допустимое значение!",
                                 "Проверьте ширину проезжей части -\r\nона должна быть обязательно указана\r\nи иметь "
                                 "допустимое значение в пределах от 0 до 100 м!",
                                 "Расстояние до конструкций моста должно быть\r\nбольше нуля и меньше ширины проезжей "
                                 "части!",
                                 "Габарит по высоте не может иметь\r\nстоль малое значение!"]),
        "I_ADOP": ("overpass", support),
        "I_ADPS": ("overpass", [SPAN_NUM, SPAN_MAT, SPAN_SYS, SPAN_STR, SPAN_YEARS, SPAN_LENGTHS]),
        "I_TRUBA": ("pipe", ["Проверьте длину трубы - значение должно быть\r\nбольше нуля и указано в метрах!",
                             "Проверьте высоту насыпи и высоту засыпки - значение\r\nдолжно быть больше нуля и указано "
                             "в метрах!",
                             "Типы оголовков должны быть указаны обязательно.",
                             "Материал входного оголовка должен \r\nбыть указан обязательно!",
                             "Длина входного оголовка должна \r\nбыть указана обязательно!",
                             "Тип фундамента входного оголовка должен \r\nбыть указан обязательно!",
                             "Материал выходного оголовка должен \r\nбыть указан обязательно!",
                             "Длина выходного оголовка должна \r\nбыть указана обязательно!",
                             "Тип фундамента выходного оголовка должен \r\nбыть указан обязательно!"]),
        "I_YCHTR": ("pipe", [SECTION_NUM,
                             "Проверьте длину участка трубы. Ее значение должно быть\r\nбольше 0 и меньше (или равно) "
                             "длине трубы (" + NUM + " м).",
                             "Проверьте год постройки участка - значение должно\r\nнаходиться в пределах от 1850 до %d "
                             "гг." % year,
                             "Проверьте количество отверстий трубы на участке - \r\n - значение должно быть больше "
                             "нуля!",
                             HOLE, "Тип сечения и материал стен участка\r\nдолжны быть указаны обязательно!"]),
        "I_PTT": ("tunneloverpass", ["Проверьте полную длину сооружения - \r\n - она должна быть больше нуля!",
                                     "Проверьте количество отверстий -\r\nзначение должно быть больше 0.",
                                     "Проверьте размеры отверстия - они должны\r\nбыть больше нуля и указаны в метрах.",
                                     "Тип поперечного сечения должен быть указан обязательно.",
                                     "Материалы перекрытия и стен должны\r\nбыть указаны обязательно."]),
        "I_TONEL": ("tunnel", ["Проверьте полную длину сооружения - \r\n - она должна быть больше нуля (в метрах)!",
                               "Проверьте количество ниш и камер - \r\nзначение может быть пустым или быть больше нуля "
                               "и меньше 1000.",
                               "Проверьте категорию по сейсмостойкости - \r\nзначение должно лежать в пределах от 1 до "
                               "12.",
                               "Проверьте реквизиты \"Наличие охраны\", \"Наличие негабаритности\" и\r\n\"Наличие "
                               "смотровых колодцев\". Значения должны быть равны 0 или 1!"]),
        "I_TONW": ("tunnel", ["Тип водоотвода должен быть указан обязательно!",
                              "Длина водоотвода должена быть больше нуля!"]),
        "I_YCHTON": ("tunnel", [SECTION_NUM,
                                "Тип поперечного сечения и тип обратного свода\r\nдолжны быть указаны обязательно!",
                                "Проверьте длину участка тоннеля. Ее значение должно быть\r\nбольше 0 и меньше (или "
                                "равно) длине тоннеля (" + NUM + " м).",
                                "Проверьте количество колец обделки в пределах\r\nучастка - значение должно быть "
                                "больше нуля!",
                                HOLE, "Тип и материал обделки должны быть указаны обязательно!"]),
        "I_POD_ST": ("wall", ["Проверьте материал, тип и сечение подпорной стенки\r\n - значение должно быть указано "
                              "обязательно.",
                              "Проверьте длину подпорной стенки - ее значение\r\nдолжно быть больше 0 и указано в "
                              "метрах.",
                              "Проверьте толщины подпорной стенки. Толщина стенки поверху\r\nдолжна быть меньше или "
                              "равна толщине понизу. Также, значения\r\nдолжны быть больше 0 и указаны в метрах.",
                              "Проверьте высоту подпорной стенки. \r\nОна должна больше 0 и указана в метрах."]),
        "I_MOSTTR": ("bridgepipe", ["Проверьте год постройки моста-трубы.\r\nОн должен быть указан в пределах\r\nот "
                                    "1940 до текущего года.",
                                    "Проверьте полную длину моста-трубы.\r\nЕе значение должно быть больше нуля!",
                                    "Проверьте размеры отверстий моста-трубы.\r\nЗначения размеров должны быть указаны "
                                    "\r\nобязательно и лежать в допустимых пределах!",
                                    "Тип сечения отверстий должен быть\r\nуказан обязательно!",
                                    "Проверьте высоту насыпи - \r\nона должна быть больше нуля!"]),
    }


def line_pattern(messages):
    """The report's line of a record: its messages joined, line breaks as blanks."""
    text = "\r\n".join(messages).replace("\r\n", " ").strip(" ")
    return re.compile("^" + re.escape(text).replace(re.escape(NUM), r"[0-9.,]*") + "$")


async def run_job(a, name, ids):
    answer = await a.result("RequestDocument", name, ids, 0)
    check(answer is None or answer == {"$type": "empty"}, "%s: RequestDocument returns at once" % name)
    for _ in range(60000):
        if await a.result("ThreadProgress") == -9999:
            break
        await asyncio.sleep(0.01)
    else:
        raise AssertionError("%s: the job did not end" % name)
    result = await a.result("ThreadResult")
    check(isinstance(result, dict) and result.get("$type") == "bytes",
          "%s: the result is a record set, not %r" % (name, str(result)[:300]))
    return as_bytes(result)


def workbooks(result, home):
    folder = tempfile.mkdtemp(prefix="validate-", dir=home)
    packet = os.path.join(folder, "result.bin")
    with open(packet, "wb") as f:
        f.write(result)
    out = subprocess.run([WORKBOOKS, packet, folder], check=True, capture_output=True, text=True).stdout
    return [tuple(line.split("\t", 1)) for line in out.splitlines()]


def sheet_lines(sheet):
    """The report's lines: each row's first non-empty cell, as text."""
    lines = []
    for r in range(sheet.nrows):
        texts = [str(sheet.cell_value(r, c)) for c in range(sheet.ncols) if str(sheet.cell_value(r, c)).strip()]
        if texts:
            lines.append(texts[0])
    return lines


PIPE_SUM = "Cумма длин участков не равна длине трубы."


async def pipe_lengths(a, db, home, engine, today):
    """Over every current pipe, the report finds exactly the pipes whose section lengths
    (DECIMAL(8, 2)) do not add up to the pipe's: the same on both engines, added exactly."""
    def cur(t):
        return "%s.DATE_ND <= '%s' AND %s.DATE_KD > '%s'" % (t, today, t, today)

    def exact(v):
        return decimal.Decimal(str(v)).quantize(decimal.Decimal("0.01"))

    pipes = db.rows("SELECT T.I_ZUVO, %s, T.L_TR FROM IPI0.I_TRUBA T, IPI0.I_ZUVO Z WHERE Z.I_ZUVO = T.I_ZUVO AND "
                    "Z.H_I_ZUVO = T.H_I_ZUVO AND %s AND %s" % (db.hex("T.H_I_ZUVO"), cur("T"), cur("Z")))
    sections = {}
    for i, key, length in db.rows("SELECT M.I_ZUVO, %s, M.L_TR FROM IPI0.I_YCHTR M WHERE %s AND M.L_TR IS NOT NULL"
                                  % (db.hex("M.H_I_ZUVO"), cur("M"))):
        sections.setdefault((int(i), key), []).append(exact(length))
    want = sum(1 for i, key, length in pipes
               if length not in (None, "", "None") and (int(i), key) in sections
               and sum(sections[(int(i), key)]) != exact(length))
    fractional = sum(1 for parts in sections.values() if len(parts) > 2 and any(p % 1 for p in parts))
    check(fractional > 0, "%s: the demo pipes have sections of fractional lengths" % engine)
    chosen = sorted(set((int(i), bytes.fromhex(key)) for i, key, _ in pipes))
    sheet = xlrd.open_workbook(workbooks(await run_job(a, DOCUMENT, structure_array(chosen)), home)[0][0],
                               formatting_info=True).sheet_by_index(0)
    got = sum(1 for r in range(sheet.nrows) for c in range(sheet.ncols)
              if str(sheet.cell_value(r, c)).strip() == PIPE_SUM)
    check(got == want, "%s: %d pipes of %d whose sections do not add up, the database says %d"
          % (engine, got, len(pipes), want))


HEADER = re.compile(r"\(код (-?\d+)\)$")

# The lines of sections В and Г that quote a defect's number and its kind's name.
DEFECT_LINES = [re.compile(r'^На сооружении, у дефекта №(\d+) "(.*)" отсутствуют данные о степени развития'),
                re.compile(r'^Дефект №(\d+) "(.*)" отсутствует необходимый объем поврежденного элемента')]


async def defect_names(a, db, home, engine, today):
    """Over structures whose defects lack a damaged volume, each line of the defect
    sections names its own defect's kind as the catalogue of defects names it today
    (several defects of one kind and defects of several kinds among them)."""
    cur = "%%s.DATE_ND <= '%s' AND %%s.DATE_KD > '%s'" % (today, today)
    rows = db.rows("SELECT DISTINCT Z.I_ZUVO, %s FROM IPI0.I_ZUVO Z, IPI0.I_DEF D WHERE D.I_ZUVO = Z.I_ZUVO AND "
                   "D.H_I_ZUVO = Z.H_I_ZUVO AND %s AND NOT EXISTS (SELECT 1 FROM IPI0.I_V_DEF V WHERE "
                   "V.I_ZUVO = D.I_ZUVO AND V.H_I_ZUVO = D.H_I_ZUVO AND V.I_DEF = D.I_DEF AND V.V_DEF > 0) "
                   "ORDER BY 1" % (db.hex("Z.H_I_ZUVO"), cur.replace("%s", "Z")))
    chosen = sorted((int(i), bytes.fromhex(key)) for i, key in rows)[:60]
    ids = ", ".join(str(i) for i, _ in chosen)
    kinds = {(int(i), int(d)): int(c) for i, d, c in db.rows(
        "SELECT D.I_ZUVO, D.I_DEF, D.C_DEF FROM IPI0.I_DEF D, IPI0.I_ZUVO Z WHERE D.I_ZUVO = Z.I_ZUVO AND "
        "D.H_I_ZUVO = Z.H_I_ZUVO AND Z.I_ZUVO IN (%s) AND %s" % (ids, cur.replace("%s", "Z")))}
    names = {}
    for code, name in db.rows("SELECT C_DEF, N_DEF FROM IPI0.S_DEF WHERE %s" % cur.replace("%s", "S_DEF")):
        names.setdefault(int(code), set()).add((name or "").strip())
    sheet = xlrd.open_workbook(workbooks(await run_job(a, DOCUMENT, structure_array(chosen)), home)[0][0],
                               formatting_info=True).sheet_by_index(0)
    lines = sheet_lines(sheet)
    owner, seen = None, []
    for line in lines:
        header = HEADER.search(line)
        if header:
            owner = int(header.group(1))
            continue
        for pattern in DEFECT_LINES:
            m = pattern.match(line.strip(" "))
            if m:
                code = kinds.get((owner, int(m.group(1))))
                check(code is not None, "%s: defect %s of structure %s is in the database" % (engine, m.group(1), owner))
                want = names.get(code, {"пусто"})
                check(m.group(2) in want, "%s: defect %s of structure %s (kind %d) is named %r, the catalogue says %s"
                      % (engine, m.group(1), owner, code, m.group(2), sorted(want)))
                seen.append(code)
    check(len(set(seen)) >= 2 and len(seen) > len(set(seen)),
          "%s: the defect lines name several kinds, some of them more than once: %s" % (engine, seen))


def deck_tracks(db, faulty, today):
    """A bridge besides the faulty ones whose first span gets the same track in two deck
    tables and whose second span two tracks, and the spans of that bridge whose current
    deck records (on ballast of a span, on sleepers, on a slab) name some track more than
    once, as the database counts them: (the bridge, its spans' numbers)."""
    cur = "%%s.DATE_ND <= '%s' AND %%s.DATE_KD > '%s'" % (today, today)
    taken = ", ".join(str(i) for i, _ in faulty.values())
    rows = db.rows("SELECT Z.I_ZUVO, %s FROM IPI0.I_ZUVO Z WHERE Z.C_ZUVO IN (%s) AND Z.I_ZUVO NOT IN (%s) AND "
                   "Z.DATE_KD = '9999-12-31' AND (SELECT COUNT(*) FROM IPI0.I_PS P WHERE P.I_ZUVO = Z.I_ZUVO AND "
                   "P.H_I_ZUVO = Z.H_I_ZUVO AND %s) >= 2 ORDER BY Z.I_ZUVO"
                   % (db.hex("Z.H_I_ZUVO"), FAMILIES["bridge"], taken, cur.replace("%s", "P")))
    check(rows, "the demo data have a bridge of two spans besides the faulty ones")
    bridge = (int(rows[0][0]), bytes.fromhex(rows[0][1]))
    numbers = [int(n) for (n,) in db.rows("SELECT DISTINCT N_DET FROM IPI0.I_PS P WHERE I_ZUVO = %d AND %s ORDER BY 1"
                                          % (bridge[0], cur.replace("%s", "P")))]
    for table, n, track in (("I_MP_MB", numbers[0], 777001), ("I_MP_GBP", numbers[0], 777001),
                            ("I_MP_MB", numbers[1], 777002), ("I_MP_GBP", numbers[1], 777003)):
        db.write("INSERT INTO IPI0.%s (I_ZUVO, H_I_ZUVO, C_DET, N_DET, ID_PUT, DATE_ND, DATE_KD) SELECT I_ZUVO, "
                 "H_I_ZUVO, 20, N_DET, %d, '2000-01-01', '9999-12-31' FROM IPI0.I_PS P WHERE I_ZUVO = %d AND "
                 "N_DET = %d AND %s" % (table, track, bridge[0], n, cur.replace("%s", "P")))
    decks = " UNION ALL ".join(
        "SELECT B.N_DET, B.ID_PUT FROM IPI0.%s B, IPI0.I_ZUVO I WHERE I.I_ZUVO = B.I_ZUVO AND I.H_I_ZUVO = B.H_I_ZUVO "
        "AND B.I_ZUVO = %d%s AND %s AND %s" % (t, bridge[0], " AND B.C_DET = 20" if t == "I_MP_B" else "",
                                               cur.replace("%s", "I"), cur.replace("%s", "B"))
        for t in ("I_MP_B", "I_MP_MB", "I_MP_GBP"))
    tracks = {}
    for n, track in db.rows(decks):
        tracks.setdefault(int(n), []).append(track)
    # A span's records against its distinct tracks (a record without a track counts among the first only).
    spans = sorted(n for n, t in tracks.items() if len(set(x for x in t if x not in (None, ""))) != len(t))
    check(numbers[0] in spans, "the first span of structure %d names a track twice" % bridge[0])
    return bridge, spans


def scenario_on(db, engine):
    async def scenario(url, home):
        db.home = home
        today = datetime.date.today().isoformat()
        year = datetime.date.today().year
        faulty = {}
        for family, kinds in FAMILIES.items():
            rows = db.rows("SELECT I_ZUVO, %s FROM IPI0.I_ZUVO WHERE C_ZUVO IN (%s) AND SPCSTANP_KOD IS NULL AND "
                           "DATE_KD = '9999-12-31' ORDER BY I_ZUVO" % (db.hex("H_I_ZUVO"), kinds))
            check(rows, "%s: the demo data have a structure of the family %s" % (engine, family))
            faulty[family] = (int(rows[0][0]), bytes.fromhex(rows[0][1]))
        names = db.rows("SELECT OBJECT_NAME FROM IC00.H_DIC_OBJECTS WHERE CLASS_ID = 1413 AND OBJECT_KOD = 20 AND "
                        "DATE_ND <= '%s' AND DATE_KD > '%s'" % (today, today))
        element_name = names[0][0] if names else "неизвестный элемент"
        captions = dict((t.upper(), d) for t, d in db.rows("SELECT DISTINCT TABLE_NAME, TABLE_DESC FROM IPI0.S_NAMES"))
        records = faulty_records(year, element_name)
        doubled, spans = deck_tracks(db, faulty, today)

        async with websockets.connect(url, max_size=None) as ws:
            a = Client(ws)
            answer = await a.result("ConnectAs", "admin", PASSWORD, "10.1.2.3", "e2e-validate")
            check(answer["items"][0] == 2, "the demo administrator is admitted")
            chosen = sorted(list(faulty.values()) + [doubled])
            result = await run_job(a, DOCUMENT, structure_array(chosen))
            books = workbooks(result, home)
            check(len(books) == 1 and books[0][1] == DOCUMENT, "%s: one sheet named %s: %s" % (engine, DOCUMENT, books))
            sheet = xlrd.open_workbook(books[0][0], formatting_info=True).sheet_by_index(0)
            table = libreoffice_csv(books[0][0])
            if table is None:
                print("skipped: LibreOffice is not installed")
            else:
                check(any(DOCUMENT in cell for row in table for cell in row),
                      "%s: LibreOffice converts the workbook, its title included" % engine)
            check(await a.result("GetSQLValue", "SELECT COUNT(*) FROM IPI0.I_USER_EXT") == 0,
                  "%s: the report leaves no selection rows" % engine)
            await pipe_lengths(a, db, home, engine, today)
            await defect_names(a, db, home, engine, today)

        lines = sheet_lines(sheet)
        check(lines[0] == DOCUMENT, "%s: the title comes first: %r" % (engine, lines[:2]))
        at = [lines.index(s) if s in lines else -1 for s in SECTIONS]
        check(-1 not in at and at == sorted(at), "%s: the five section titles in order: %s" % (engine, at))
        ids = {i for i, _ in chosen}
        headers = [int(m.group(1)) for m in (HEADER.search(x) for x in lines) if m]
        check(headers and set(headers) <= ids, "%s: every header names a selected structure: %s" % (engine, headers))

        def owner(n):
            """The structure of the header line above line n."""
            for k in range(n, -1, -1):
                m = HEADER.search(lines[k])
                if m:
                    return int(m.group(1))
            return None

        def once(section, pattern, family, label):
            lo, hi = at[section], at[section + 1] if section + 1 < len(at) else len(lines)
            hits = [n for n in range(lo, hi) if pattern.match(lines[n].strip(" "))]
            mine = [n for n in hits if owner(n) == faulty[family][0]]
            check(len(mine) == 1, "%s: %s stands once in section %d under the header of structure %d: %d times "
                  "(%d in all)" % (engine, label, section, faulty[family][0], len(mine), len(hits)))
            return mine[0]

        # The field checks: every faulty record on one line, under its table's title.
        for t, (family, messages) in records.items():
            n = once(4, line_pattern(messages), family, t)
            title = captions.get(t)
            if title:
                above = lines[at[4]:n]
                check(title.upper() in above, "%s: the findings of %s follow its title %r" % (engine, t, title.upper()))
        # What the same records break in the other sections.
        bridge = "bridge"
        once(1, line_pattern(["В данных о мостовом полотне на поперечинах ПС №99, путь пусто отсутствует информация о "
                              "брусе."]), bridge, "a deck on sleepers without sleepers")
        once(1, line_pattern(["В данных о поперечинах (брусе) есть \"фантомная\" запись для ПС №99, путь пусто, не "
                              "соответствующая ни одной записи в таблицах \"Мостовое полотно на поперечинах\" или  "
                              "\"Мостовое полотно на железобетонной плите\""]), bridge, "sleepers without a deck")
        once(2, line_pattern(["У опоры №-1 отсутствуют записи о массивной и (или) стоечной части!"]), bridge,
             "a support without parts")
        # The spans whose deck records name a track twice, of the structure given them.
        twice = re.compile(r"^Для пролетного строения №(-?\d+) в данных о мостовом полотне имеются две записи для "
                           r"одного и того же пути \(в одной или в разных таблицах \"Мостовое полотно\.\.\.\"\)$")
        got = sorted(int(m.group(1)) for n in range(at[1], at[2]) for m in [twice.match(lines[n].strip(" "))]
                     if m and owner(n) == doubled[0])
        check(got == spans, "%s: the spans of structure %d with a track twice in their decks: %s, the database says "
              "%s" % (engine, doubled[0], got, spans))
        print("%s: %d lines, %d faulty records found" % (engine, len(lines), len(records)))
    return scenario


def main():
    run_on_both_engines(sys.argv[1], PASSWORD, "validate", scenario_on, "e2e data-integrity report")


if __name__ == "__main__":
    main()
