/*
 * Writes a small fixed set of demo rows: posts, experts and their groups, two inspections, and the
 * works with their norms, materials, machines and workplaces. Only the distances and the inspected
 * structures come from the context; the rest is literal, and its tables refer to each other by the
 * numbers written here, so a changed number has to be changed wherever it is used. Rows pass
 * through objRows, which inserts them one by one, and the tables that are referred to are mostly
 * filled before those that name them. With fewer than two distances in the data nothing is
 * written.
 */
#include "core/schema/demo_objects.h"

#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/variant.h"

#include <QStringList>

#include <set>
#include <vector>

namespace demo_objects {

// The literals hold Cyrillic text in UTF-8, so they are decoded explicitly.
Variant objText(const char* s)
{
    return Variant(QString::fromUtf8(s));
}

Variant objDay(int y, int m, int d)
{
    return Variant::fromDate(EncodeDate(y, m, d));
}

// Builds one statement with a placeholder per column and runs it for each row: columns A and B
// give "(A, B) VALUES (?, ?)". Values are matched by position, so every row needs as many as there
// are columns, in the same order. An empty row list executes nothing.
void objRows(Connection& c, const char* table, const QStringList& columns,
             const std::vector<std::vector<Variant>>& rows)
{
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(QString::fromLatin1(table), columns.join(QStringLiteral(", ")),
                                 QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    for (const auto& row : rows)
        c.execute(sql, row);
}

}  // namespace demo_objects

using namespace demo_objects;

void AddDemoObjectRows(Connection& c, const DemoDataContext& context)
{
    // The first two distances of the data set.
    std::vector<int> preds;
    // Keeps the first distance and the next one that differs from it: ids 5, 5, 7, 9 give 5 and 7.
    for (const DemoStructureVersion& v : context.versions)
        if (preds.size() < 2 && (preds.empty() || preds.front() != v.predId))
            preds.push_back(v.predId);
    // The experts below index both entries, so a single distance isn't enough.
    if (preds.size() < 2)
        return;
    // The far end date marks rows that are still valid.
    const Variant live = objDay(9999, 12, 31);

    objRows(c, "IC00.DOL", {"DOL_ID", "NAME", "COR_TIP", "DATE_ND", "DATE_KD"},
            {{Variant(1), objText("Мостовой мастер"), objText("I"), objDay(1990, 1, 1), live},
             {Variant(2), objText("Инженер по искусственным сооружениям"), objText("I"), objDay(1990, 1, 1), live},
             {Variant(3), objText("Начальник дистанции пути"), objText("I"), objDay(1990, 1, 1), live},
             {Variant(4), objText("Бригадир"), objText("D"), objDay(1990, 1, 1), live}});

    const Variant from = Variant::fromDate(EncodeDate(1899, 12, 31));
    struct Expert {
        int id;
        const char* n1;
        const char* n2;
        const char* n3;
        int pred;  // index into preds
        int dol;
    };
    const Expert experts[] = {
        {1, "Иванов", "Петр", "Сергеевич", 0, 2},  {2, "Smith", "John", "Paul", 0, 1},
        {3, "Сидорова", "Анна", "Ивановна", 0, 1}, {4, "Кузнецов", "Олег", "Павлович", 0, 3},
        {5, "Орлов", "Игорь", "Николаевич", 1, 2}, {6, "Белова", "Мария", "Андреевна", 1, 1},
    };
    std::vector<std::vector<Variant>> rows;
    // The pred field is a position, 0 or 1, and is replaced here by the real distance id; dol is a
    // DOL_ID from the posts written above.
    for (const Expert& e : experts)
        rows.push_back({Variant(e.id), objText(e.n1), objText(e.n2), objText(e.n3), Variant(preds[size_t(e.pred)]),
                        Variant(e.dol), from, live});
    objRows(c, "IPI0.I_EXPERTS",
            {"I_EXPERT", "E_NAME1", "E_NAME2", "E_NAME3", "PRED_ID", "DOL_ID", "DATE_ND", "DATE_KD"}, rows);
    // The second group names no expert of its own, which gives the data a group with a null there.
    // Its members come only from the roster.
    objRows(c, "IPI0.I_EXPERT_GROUPS", {"I_GROUP", "ACOMMENT", "I_EXPERT"},
            {{Variant(1), objText("Группа обследования мостов"), Variant(1)},
             {Variant(2), objText("Комиссия дистанции"), Variant::null()}});
    // Group 2 joins experts of both distances: 3 belongs to the first and 5 to the second. Experts
    // 4 and 6 are in no group.
    objRows(c, "IPI0.I_EXPERT_ROSTER", {"I_GROUP", "I_EXPERT"},
            {{Variant(1), Variant(1)}, {Variant(1), Variant(2)}, {Variant(2), Variant(3)}, {Variant(2), Variant(5)}});

    // Two inspections of the first distance, by the two groups, each over live
    // structures of the distance (one structure in both, in periods apart); one
    // structure's inspection day is left to the inspection's first day.
    std::vector<const DemoStructureVersion*> live0;
    // Takes the first four current versions of the first distance, in the order of the data set.
    for (const DemoStructureVersion& v : context.versions)
        if (v.current && v.predId == preds[0] && live0.size() < 4)
            live0.push_back(&v);
    // The inspected rows use positions 0 to 3 of this list, so with fewer structures the
    // inspections are left out, while the works and norms are still written.
    if (live0.size() >= 4) {
        objRows(c, "IPI0.I_INSPECTIONS", {"I_INSPECTION", "PRED_ID", "DATE_START", "DATE_END", "ACOMMENT", "I_GROUP"},
                {{Variant(1), Variant(preds[0]), objDay(2024, 9, 2), objDay(2024, 10, 15),
                  objText("Осенний осмотр 2024"), Variant(2)},
                 {Variant(2), Variant(preds[0]), objDay(2025, 4, 1), objDay(2025, 5, 30),
                  objText("Весенний осмотр 2025"), Variant(1)}});
        // The structure field is a position in live0, not an id; the id and key are looked up when
        // the row is built.
        const struct {
            int inspection;
            size_t structure;
            Variant day;
        } inspected[] = {{1, 0, objDay(2024, 9, 20)},
                         {1, 1, Variant::null()},
                         {2, 1, objDay(2025, 4, 15)},
                         {2, 2, objDay(2025, 5, 5)},
                         {2, 3, objDay(2025, 5, 20)}};
        // The vector still holds the experts' rows and has to be emptied before it is used for
        // another table.
        rows.clear();
        for (const auto& i : inspected) {
            std::vector<Variant> row{Variant(i.inspection), Variant(live0[i.structure]->id),
                                     Variant::fromBytes(live0[i.structure]->key), i.day};
            // Four values identify the inspected structure and its day; sixteen zeros fill the
            // remaining columns, making the twenty named in the insert. A column added there needs
            // another value here.
            for (int p = 0; p < 16; ++p)
                row.push_back(Variant(0.0));
            rows.push_back(std::move(row));
        }
        objRows(c, "IPI0.I_INSPECTED",
                {"I_INSPECTION", "I_ZUVO", "H_I_ZUVO", "INSP_DATE", "KS_2003", "KM_2003", "QS_2003",
                 "QM_2003",      "KBS",    "KBM",      "KDS",       "KDM",     "KGS",     "KGM",
                 "KRS",          "KRM",    "KS_1991",  "KM_1991",   "QS_1991", "QM_1991"},
                rows);
    }

    // The works: every chapter, the painting work of the metal statements (1151, in no
    // chapter) and the works the defect links name.
    struct Work {
        int code;
        const char* name;
        int unit;
        double salary, cost, labour, grade;
    };
    const Work works[] = {
        {5, "Очистка мостового полотна от мусора", 30, 12.5, 40.0, 0.5, 2.0},
        {310, "Инъектирование трещин", 50, 95.0, 312.4, 2.75, 4.0},
        {320, "Восстановление гидроизоляции", 40, 150.6, 880.0, 6.0, 3.0},
        {999, "Осмотр опорных частей", 60, 20.0, 20.0, 1.0, 3.0},
        {1002, "Смазка катков опорных частей", 60, 35.0, 60.5, 1.5, 3.0},
        {1151, "Окраска металлических пролетных строений", 10, 410.2, 1520.75, 12.5, 3.0},
        {2193, "Частичная окраска элементов пролетного строения", 10, 120.35, 450.0, 4.4, 2.5},
        {2500, "Замена мостового бруса", 60, 800.0, 5200.0, 16.0, 4.0},
        {3100, "Выправка пути на подходах", 30, 210.0, 640.0, 5.0, 3.0},
        {4100, "Ремонт опоры по аналогу", 60, 5400.0, 21000.0, 120.0, 5.0},
        {5100, "Типовой ремонт ригеля", 60, 2300.0, 9100.0, 48.0, 4.0},
        {5200, "Типовое устройство гидроизоляции", 40, 1800.0, 7600.0, 30.0, 4.0},
    };
    rows.clear();
    // The columns without a field in Work are derived from those that have one. For work 1151 the
    // salary 410.2 gives machines 102.55 and their salary 41.02, the cost 1520.75 gives materials
    // 760.375, and the labour 12.5 gives 11.25 in WORK_TIME_TNV. Codes below 2000 get TC_ID 1, the
    // others 0.
    for (const Work& w : works)
        rows.push_back({Variant(w.code), objText(w.name), Variant(w.unit), Variant(w.salary), Variant(w.salary / 4),
                        Variant(w.salary / 10), Variant(w.cost / 2), Variant(w.cost), Variant(w.labour),
                        Variant(QStringLiteral("ТНВ-%1").arg(w.code)), Variant::null(), Variant(w.grade),
                        Variant(w.labour * 0.9), Variant::null(), Variant(w.code < 2000 ? 1 : 0), Variant(0)});
    objRows(c, "IPI0.S_WORKS",
            {"I_WORK", "N_WORK", "C_RAZ", "SALARY", "MACHINES", "MACHINES_SALARY", "MATERIALS", "COST", "WORK_TIME",
             "CODES_REF", "W_COMMENT", "AVG_WCLASS_TNV", "WORK_TIME_TNV", "N_WORK_SH", "TC_ID", "TC_SUBID"},
            rows);

    // The norms.
    objRows(c, "IPI0.S_WGROUPS", {"I_WGROUP", "N_WGROUP", "NAKLAD_RASX", "SMET_PRIB"},
            {{Variant(1), objText("Ремонтно-строительные работы"), Variant(112.0), Variant(65.0)},
             {Variant(2), objText("Окрасочные работы"), Variant(95.0), Variant(50.0)}});
    // UNIT_COST is the sum of the four unit amounts before it, for example 30 + 5 + 2 + 10 = 47,
    // and has to be kept in step by hand when one of them changes.
    objRows(c, "IPI0.S_WORK_ATOMS",
            {"I_WORKA", "N_WORKA", "UNIT_SALARY", "UNIT_MACHINES", "UNIT_MACHINES_SALARY", "UNIT_MATERIALS",
             "UNIT_COST", "UNIT_WORK_TIME", "CODES_REF", "C_RAZ", "I_WGROUP", "W_COMMENT", "AVG_WCLASS",
             "VEXA_WORKPLACE", "WORKER_COUNT"},
            {{Variant(101), objText("Очистка поверхности металла"), Variant(30.0), Variant(5.0), Variant(2.0),
              Variant(10.0), Variant(47.0), Variant(0.8), objText("ГЭСН 13-01"), Variant(40), Variant(2),
              Variant::null(), Variant(3.0), objText("T000S001"), Variant(2)},
             {Variant(102), objText("Грунтовка поверхности"), Variant(20.0), Variant(0.0), Variant(0.0), Variant(25.0),
              Variant(45.0), Variant(0.4), objText("ГЭСН 13-03"), Variant(40), Variant(2), Variant::null(),
              Variant(3.0), objText("T000S002"), Variant(1)},
             {Variant(103), objText("Нагнетание раствора в трещины"), Variant(60.0), Variant(12.0), Variant(6.0),
              Variant(80.0), Variant(158.0), Variant(1.5), objText("ГЭСН 46-02"), Variant(50), Variant(1),
              Variant::null(), Variant(4.0), objText("T000S003"), Variant(2)}});
    // This second set of operations has its own table and its own numbers from 201, so the two
    // sets can't be confused.
    objRows(
        c, "IPI0.S_WORK_ATOMS_TNV", {"I_WORKA_TNV", "N_WORKA_TNV", "C_RAZ", "WORK_TIME", "PEOPLE_COUNT", "W_COMMENT"},
        {{Variant(201), objText("Очистка металла (ТНВ)"), Variant(40), Variant(0.9), Variant(2), Variant::null()},
         {Variant(202), objText("Окраска за два раза (ТНВ)"), Variant(40), Variant(1.1), Variant(2), Variant::null()}});
    // Composes works from the operations above: painting work 1151 takes operation 101 once and
    // operation 102 twice. Operation 103 serves two works, at 0.5 and at 3.0.
    objRows(c, "IPI0.S_WTECH_CARDS", {"I_WORK", "I_WORKA", "ATOM_QUANTITY"},
            {{Variant(1151), Variant(101), Variant(1.0)},
             {Variant(1151), Variant(102), Variant(2.0)},
             {Variant(310), Variant(103), Variant(0.5)},
             {Variant(2500), Variant(103), Variant(3.0)}});
    objRows(c, "IPI0.S_WTECH_CARDS_TNV", {"I_WORK", "I_WORKA_TNV", "UNIT_QUANTITY"},
            {{Variant(1151), Variant(201), Variant(1.0)}, {Variant(1151), Variant(202), Variant(1.0)}});
    // The material numbers are written as doubles because they exceed the range of a 32-bit int; a
    // double still holds whole numbers of this size exactly. Machines share the table with the
    // materials, in group 3.
    objRows(c, "IPI0.S_SKMTR", {"I_MATERIAL", "I_MATGROUP", "N_MATERIAL", "MARKA", "GOST", "ASORT", "C_EDIZM"},
            {{Variant(101000000001.0), Variant(1), objText("Грунтовка ГФ-021"), objText("ГФ-021"),
              objText("ГОСТ 25129"), Variant::null(), Variant(10)},
             {Variant(101000000002.0), Variant(1), objText("Эмаль ПФ-115"), objText("ПФ-115"), objText("ГОСТ 6465"),
              Variant::null(), Variant(10)},
             {Variant(102000000001.0), Variant(2), objText("Раствор цементный"), objText("М200"), objText("ГОСТ 28013"),
              Variant::null(), Variant(20)},
             {Variant(301000000001.0), Variant(3), objText("Компрессор передвижной"), Variant::null(), Variant::null(),
              Variant::null(), Variant(210)},
             {Variant(301000000002.0), Variant(3), objText("Агрегат окрасочный"), Variant::null(), Variant::null(),
              Variant::null(), Variant(210)}});
    // I_WORK holds operation numbers here, such as 102 from S_WORK_ATOMS, and not the work codes
    // of S_WORKS.
    objRows(c, "IPI0.S_WVOLUME", {"I_WORK", "I_MATERIAL", "QUANTITY", "QUANT_COST", "C_RAZ"},
            {{Variant(102), Variant(101000000001.0), Variant(0.12), Variant(14.4), Variant(40)},
             {Variant(102), Variant(101000000002.0), Variant(0.15), Variant(21.0), Variant(40)},
             {Variant(103), Variant(102000000001.0), Variant(0.03), Variant(9.6), Variant(40)}});
    // Here I_WORK refers to operation 202 of the second set.
    objRows(c, "IPI0.S_WVOLUME_TNV", {"I_WORK", "I_MATERIAL", "QUANTITY", "C_RAZ"},
            {{Variant(202), Variant(101000000002.0), Variant(0.16), Variant(40)}});
    // I_MATERIAL points at a machine's row in S_SKMTR. The workplace and worker codes must match
    // the T000S004 and MASH01 row of the workplaces written last.
    objRows(c, "IPI0.S_WMACHINES",
            {"I_WORK", "I_MATERIAL", "QUANTITY", "QUANT_COST", "QUANT_SALARY", "MACHINE_COUNT", "MACHINE_TIME",
             "OPERATOR_TIME", "VEXA_WORKPLACE", "VEXA_WORKER"},
            {{Variant(101), Variant(301000000001.0), Variant(0.2), Variant(35.0), Variant(12.0), Variant(1),
              Variant(0.2), Variant(0.2), objText("T000S004"), objText("MASH01")}});
    // The machine number is again a key of S_SKMTR, although the column is named I_MACHINE here.
    objRows(c, "IPI0.S_WMACHINES_TNV",
            {"I_WORK", "I_MACHINE", "MACHINE_TIME", "OPERATOR_TIME", "CNT", "VEXA_WORKPLACE"},
            {{Variant(202), Variant(301000000002.0), Variant(0.3), Variant(0.3), Variant(1), objText("T000S005")}});
    // The codes T000S001 to T000S005 are the ones used by the operations and machines above. The
    // two ADM rows aren't used by them, and the last has no workplace description.
    objRows(
        c, "IPI0.S_WORKPLACES", {"WORK_KIND", "WORK_DESC", "WORPLACE_ID", "WORKPLACE_DESC"},
        {{objText("MOST01"), objText("Монтер пути"), objText("T000S001"), objText("Бригада монтеров пути")},
         {objText("MOST02"), objText("Маляр"), objText("T000S002"), objText("Окрасочная бригада")},
         {objText("MOST03"), objText("Бетонщик"), objText("T000S003"), objText("Бригада бетонщиков")},
         {objText("MASH01"), objText("Машинист компрессора"), objText("T000S004"), objText("Механизированный отряд")},
         {objText("MASH02"), objText("Машинист агрегата"), objText("T000S005"), objText("Окрасочный участок")},
         {objText("ADM001"), objText("Мастер"), objText("T000S009"), objText("Управление дистанции")},
         {objText("ADM002"), objText("Техник"), objText("T000S010"), Variant::null()}});
}
