/*
 * Builds a wide register sheet with one row per structure under road, workshop and section
 * headings. FillDocument has OpenAgu12Queries fill the selection, open ListQuery and read the
 * detail tables into maps keyed by structure id. It then walks ListQuery twice, first for the ids
 * that SplitMaterialBatches cuts into batches, then to write headings and rows. WriteStructure
 * combines the current list record with the maps; materials are held one batch at a time, so the
 * batch must match the structure being written. Sort orders and WriteStructure use column
 * positions, which ties them to the statements. FinishBuild drops the maps and stores the sheet.
 */
#include "statforms/agu12_module.h"

#include "core/sql/sql_utils.h"
#include "documents/common/doc_sheets.h"
#include "documents/common/record_set.h"
#include "documents/lists/list_sql.h"
#include "platform/format.h"
#include "xlsheet/xlcell.h"

#include <QScopeGuard>

#include <cmath>

namespace agu12 {

// A row ending on 1 January no longer counts that day, while one beginning then does, so adjoining
// versions do not both join and double a sum.
QString window(const QString& alias)
{
    return QStringLiteral("%1.DATE_ND <= :CURR_DATE AND %1.DATE_KD > :CURR_DATE").arg(alias);
}

// The column headings (client columns 1 to 29): row 1, and rows 2 and 3 where a group
// heading stands above.
struct Heading {
    int col;
    int width;   // columns spanned
    int row;     // 1..3
    int height;  // rows spanned
    const char* text;
};

// The spans of a group must tile its block without overlap. МАТЕРИАЛ covers columns 11 to 14 in
// row 1, two headings of two columns each stand below it in row 2, and four narrow ones in row 3.
// A heading without a group spans rows 1 to 3.
const Heading kHeadings[] = {
    {1, 1, 1, 3, "№№ п/п"},
    {2, 1, 1, 3, "№ карточки"},
    {3, 1, 1, 3, "км, ПК, м"},
    {4, 1, 1, 3, "Путь, левый или правый по ходу км"},
    {5, 1, 1, 3, "Рассто- яние между осями путей, м"},
    {6, 1, 1, 3, "Род сооружений"},
    {7, 1, 1, 3, "Наименование пересекаемого водотока или дороги"},
    {8, 1, 1, 3, "Число и величина расчетных пролетов или отверстий для труб"},
    {9, 1, 1, 3, "Полная длина (для много- путных мостов - развернутая), м"},
    {10, 1, 1, 3, "Высота до ПР от пониж. точки лога или ГМВ, для  труб от низа лотка, м"},
    {11, 4, 1, 1, "МАТЕРИАЛ"},
    {11, 2, 2, 1, "Опор, труб и обделки тоннелей"},
    {13, 2, 2, 1, "Пролетных строений"},
    {11, 1, 3, 1, "Наименование"},
    {12, 1, 3, 1, "Объем, м3 или вес, т"},
    {13, 1, 3, 1, "Наименование"},
    {14, 1, 3, 1, "Объем, м3 или вес, т"},
    {15, 1, 1, 3, "№№ п/п"},
    {16, 2, 1, 1, "Год постройки, переустройства или усиления"},
    {16, 1, 2, 2, "Опор, труб"},
    {17, 1, 2, 2, "Пролетных строений"},
    {18, 1, 1, 3, " Класс или расчетная нагрузка пролетных строений"},
    {19, 6, 1, 1, "МОСТОВОЕ ПОЛОТНО"},
    {19, 1, 2, 2, "Мостовые, подферм., мауэрлат. брусья, п.м"},
    {20, 1, 2, 2, "Ж.б. плиты безбалластного мостового полотна, п.м."},
    {21, 1, 2, 2, "Мостовой настил, кв.м."},
    {22, 1, 2, 2, "Контррельсы или контруголки, п.м."},
    {23, 1, 2, 2, "Охранные брусья или охр. уголки, п.м."},
    {24, 1, 2, 2, "Кол-во и тип уравнит. приборов"},
    {25, 2, 1, 1, "Регуляционные сооружения"},
    {25, 1, 2, 2, "Дамбы входные, водораз- дельные траверсы и т.д. с указанием их количества"},
    {26, 1, 2, 2, "п.м."},
    {27, 2, 1, 1, "Укрепления"},
    {27, 1, 2, 2, "Конусов, берега дна подводящих и отводящих русел"},
    {28, 1, 2, 2, "мощение, кв.м"},
    {29, 1, 1, 3, "ИЗМЕНЕНИЯ В ХАРАКТЕРИСТИКЕ СООРУЖЕНИЙ В ПОСЛЕДУЮЩИЕ ГОДЫ"},
};

// Indexes 0 and 30 are the margins and 1 to 29 the client columns, so the 31 entries have to agree
// with the column count set in the constructor.
const int kWidths[31] = {8,  30, 50, 70, 40, 40, 90, 90, 80, 55, 55, 90, 55, 110, 55, 30,
                         70, 90, 80, 60, 60, 90, 90, 90, 80, 90, 50, 90, 80, 160, 8};

// The structures with a pipe body: their height is the greatest of their sections' plus
// the fill.
const char* const kPipeKinds = "165, 170, 180, 182, 184, 250, 260, 280";
// The kinds whose full length is developed over their tracks.
const char* const kTrackKinds = "10, 20, 30, 40, 50, 55, 80, 90, 100";

QStringList listSql()
{
    QStringList sql;
    bool first = true;
    // Each kind table yields one SELECT of twenty columns, and UNION ALL needs them to agree in
    // number and type. Hence the CASTs, and the empty text or 0 put in where a table names no
    // scheme or height column.
    for (const ListKindTable& k : ListKindTables()) {
        if (!first)
            sql << QStringLiteral("UNION ALL");
        first = false;
        const QString scheme = k.scheme ? QStringLiteral("CAST(K.%1 AS VARCHAR(60))").arg(QLatin1String(k.scheme))
                                        : QStringLiteral("CAST('' AS VARCHAR(60))");
        const QString length = QStringLiteral("CAST(K.%1 AS DECIMAL(8, 2))").arg(QLatin1String(k.length));
        const QString height = k.height ? QStringLiteral("CAST(K.%1 AS DECIMAL(6, 2))").arg(QLatin1String(k.height))
                                        : QStringLiteral("CAST(0 AS DECIMAL(6, 2))");
        // The greatest H_TR plus the greatest H_NAS1: 2.5 and 1.2 give 3.7. If either is missing
        // the sum is null, and COALESCE in the H column falls back to the table's own height.
        const QString pipeHeight =
            QStringLiteral("(SELECT MAX(Y.H_TR) FROM IPI0.I_YCHTR Y WHERE Y.I_ZUVO = Z.I_ZUVO AND Y.H_I_ZUVO = "
                           "Z.H_I_ZUVO AND ") +
            window(QStringLiteral("Y")) +
            QStringLiteral(") + (SELECT MAX(T.H_NAS1) FROM IPI0.I_TRUBA T WHERE T.I_ZUVO = Z.I_ZUVO AND T.H_I_ZUVO = "
                           "Z.H_I_ZUVO AND ") +
            window(QStringLiteral("T")) + QStringLiteral(")");
        // DLINA_EXP multiplies the length by D_OTS for the track kinds: 25.5 with 2 gives 51, and
        // a null D_OTS leaves 25.5. N_ZUVO1 pads the card number to seven characters, 123 becoming
        // 0000123, so that text sorting follows the numbers. The workshop is an outer join, so a
        // structure without one stays in the list with a null SNAME, and FillDocument heads it by
        // N_DIST.
        sql << QStringLiteral("SELECT DISTINCT Z.LOCATION AS UP_NAME, Z.I_ZUVO, Z.N_ZUVO, Z.KM, Z.PKT, Z.M, Z.PUT, "
                              "S.N_ZUVO AS ZUVO, Z.T_PR,")
            << QStringLiteral("  %1 AS CHEMA, %2 AS DLINA_P,").arg(scheme, length)
            << QStringLiteral("  CASE WHEN Z.C_ZUVO IN (%1) THEN COALESCE(%2, %3) ELSE %3 END AS H,")
                   .arg(QLatin1String(kPipeKinds), pipeHeight, height)
            << QStringLiteral("  CASE WHEN Z.C_ZUVO IN (%1) THEN %2 * COALESCE(Z.D_OTS, 1) ELSE %2 END AS DLINA_EXP,")
                   .arg(QLatin1String(kTrackKinds), length)
            << QStringLiteral("  Z.DAT_EXP, SUBSTR('0000000' || Z.N_ZUVO, LENGTH(Z.N_ZUVO) + 1, 7) AS N_ZUVO1, "
                              "Z.DOP_INF, P.SNAME2 AS SNAME, Z.N_DIST, Z.DOR_KOD, D.NAME AS DOR_NAME")
            << QStringLiteral("FROM IPI0.I_ZUVO Z LEFT OUTER JOIN ICP0.H_PODR P ON (") +
                   WorkshopMatchSql(QStringLiteral("Z"), QStringLiteral("P")) + QStringLiteral(" AND ") +
                   window(QStringLiteral("P")) + QStringLiteral("),")
            << QStringLiteral("  %1 K, IPI0.S_ZUVO S, IC00.DOR D, TEMPO.IL_JULY IL").arg(QLatin1String(k.table))
            << QStringLiteral("WHERE K.I_ZUVO = IL.I_ZUVO AND K.H_I_ZUVO = IL.H_I_ZUVO AND Z.I_ZUVO = K.I_ZUVO AND "
                              "Z.H_I_ZUVO = K.H_I_ZUVO AND ") +
                   window(QStringLiteral("K")) + QStringLiteral(" AND ") + window(QStringLiteral("Z"))
            << QStringLiteral("  AND S.C_ZUVO = Z.C_ZUVO AND ") + window(QStringLiteral("S")) +
                   QStringLiteral(" AND D.DOR_KOD = Z.DOR_KOD");
    }
    return sql;
}

// The material names of a dictionary class, by code.
QString dictionary(const QString& alias, int classId, const QString& code)
{
    // The outer join keeps a row whose code is null or not in the dictionary; its name is then
    // null. Both %1 marks take the alias, so one statement can join the table twice, as
    // materialSql does with DM and DD.
    return QStringLiteral("LEFT OUTER JOIN IC00.H_DIC_OBJECTS %1 ON (%1.CLASS_ID = %2 AND %1.OBJECT_KOD = %3 AND ")
               .arg(alias)
               .arg(classId)
               .arg(code) +
           window(alias) + QStringLiteral(")");
}

// The unit of a material's quantity: tonnes of metal, cubic metres of the others.
const char* const kUnit = "CASE WHEN MAT.C_MAT IN (10, 120, 130, 170) THEN 'т' ELSE 'м3' END";

QStringList materialSql()
{
    // Rows with C_DET 20 keep their N_DET, as WriteStructure labels them span by span; the rest
    // are summed over the whole structure with N_DET 0. Both halves carry a %s that ReadMaterials
    // replaces with the ids. Sorting by structure, detail name and N_DET puts the rows of one span
    // together, which the labelling depends on.
    const QString joins = dictionary(QStringLiteral("DM"), 1420, QStringLiteral("MAT.C_MAT"));
    return {
        QStringLiteral("SELECT MAT.I_ZUVO, CAST(DD.OBJECT_NAME AS VARCHAR(254)) AS DETAL, MAT.N_DET, "
                       "DM.OBJECT_NAME AS N_MAT, ") +
            QLatin1String(kUnit) + QStringLiteral(" AS N_UNIT, SUM(MAT.QUANT) AS QUANT, MAT.C_DET"),
        QStringLiteral("FROM IPI0.I_V_MAT MAT ") + joins + QStringLiteral(" ") +
            dictionary(QStringLiteral("DD"), 1413, QStringLiteral("MAT.C_DET")),
        QStringLiteral("WHERE MAT.C_DET = 20 AND MAT.I_ZUVO IN (%s) AND ") + window(QStringLiteral("MAT")),
        QStringLiteral("GROUP BY MAT.I_ZUVO, DD.OBJECT_NAME, MAT.N_DET, DM.OBJECT_NAME, ") + QLatin1String(kUnit) +
            QStringLiteral(", MAT.C_DET"),
        QStringLiteral("UNION ALL"),
        QStringLiteral("SELECT MAT.I_ZUVO, CAST('' AS VARCHAR(254)) AS DETAL, 0 AS N_DET, DM.OBJECT_NAME AS N_MAT, ") +
            QLatin1String(kUnit) + QStringLiteral(" AS N_UNIT, SUM(MAT.QUANT) AS QUANT, MAT.C_DET"),
        QStringLiteral("FROM IPI0.I_V_MAT MAT ") + joins,
        QStringLiteral("WHERE MAT.C_DET <> 20 AND MAT.I_ZUVO IN (%s) AND ") + window(QStringLiteral("MAT")),
        QStringLiteral("GROUP BY MAT.I_ZUVO, DM.OBJECT_NAME, ") + QLatin1String(kUnit) + QStringLiteral(", MAT.C_DET"),
        QStringLiteral("ORDER BY 1, 2, 3, 4, 5, 7, 6")};
}

// The rows of `table` (alias T) of the selection, valid at the date, with `columns`
// (the first is I_ZUVO).
QStringList perStructure(const QString& columns, const QString& from, const QString& tail = QString())
{
    // Callers have to give their table the alias T. The selection table is appended with a comma
    // after the caller's own joins, and the tail lands behind the WHERE conditions, so it must
    // begin with a space and then AND, GROUP BY or ORDER BY.
    return {QStringLiteral("SELECT ") + columns, QStringLiteral("FROM ") + from + QStringLiteral(", TEMPO.IL_JULY IL"),
            QStringLiteral("WHERE T.I_ZUVO = IL.I_ZUVO AND T.H_I_ZUVO = IL.H_I_ZUVO AND ") +
                window(QStringLiteral("T")) + tail};
}

QString text(const Variant& v)
{
    if (v.isClear())
        return QString();
    if (v.isFloat())
        return FloatToStr(v.toDouble());
    return v.toString();
}

// A number as a field reads it: 0 for null.
double asFloat(const Variant& v)
{
    return v.isClear() ? 0.0 : v.toDouble();
}

// A text with its lines, and the lines a cell shows of it.
struct Lines {
    QString text;
    // Not the number of add calls but the height the text is reckoned to need: an entry added with
    // 2 stands for two lines, so two such entries count 4.
    int count = 0;
    void add(const QString& line, int lines = 1)
    {
        text += line + QStringLiteral("\r");
        count += lines;
    }
    // Without the last character (the final line end).
    QString value() const { return text.isEmpty() ? text : text.left(text.size() - 1); }
};

}  // namespace agu12

using namespace agu12;

// Draws the head once: headings in rows 1 to 3, the column numbers in row 4, and the first data
// row 5, whose layout FormatAgu12Row hands down in columns 2 to 29. Column 1 can take over the
// layout of a heading line instead.
TAGU12Datamodule::TAGU12Datamodule(const DocumentContext& context) : TDocumentModule(context)
{
    SheetAGU12.Name = QStringLiteral("SheetAGU12");
    SheetAGU12.SetTitleCount(0, 1);
    SheetAGU12.SetTitleCount(1, 1);
    SheetAGU12.PrintGridLines = false;
    SheetAGU12.SetCount(0, 31);
    SheetAGU12.SetCount(1, 6);
    SheetAGU12.SetDefSize(1, 15);
    for (int c = 0; c < 31; ++c)
        SheetAGU12.SetSize(c, 0, kWidths[c]);
    SheetAGU12.SetSize(1, 1, 30);
    SheetAGU12.SetSize(2, 1, 30);
    SheetAGU12.SetSize(3, 1, 90);
    const TXLBorder line = MakeXLBorder(clBlack, 1);
    auto framed = [&](TXLCell* cell) {
        for (TXLSide side : {sLeft, sTop, sRight, sBottom})
            cell->SetBorder(side, line);
    };
    for (int c = 1; c <= 29; ++c)
        for (int r = 1; r <= 5; ++r) {
            TXLCell* cell = SheetAGU12.GetCell(c, r);
            cell->SetLayout(TXLLayout{haCenter, vaCenter, 1, wmWrapWords});
            cell->GetFont().SetSize(r == 5 ? 8 : 7);
            framed(cell);
        }
    for (const Heading& h : kHeadings) {
        TXLCell* cell = SheetAGU12.GetCell(h.col, h.row);
        cell->SetValue(Variant(QString::fromUtf8(h.text)));
        if (h.width > 1)
            cell->SetWidth(h.width);
        if (h.height > 1)
            cell->SetHeight(h.height);
    }
    for (int c = 1; c <= 29; ++c)
        SheetAGU12.GetCell(c, 4)->SetValue(Variant(QString::number(c)));
    // Columns 1 to 5, 9 and 10 stay centred and the others go left. All start at the top, so that
    // the line lists of neighbouring columns begin level.
    for (int c = 1; c <= 29; ++c)
        SheetAGU12.GetCell(c, 5)->SetLayout(TXLLayout{
            c == 29 || (c >= 6 && c <= 8) || (c >= 11 && c <= 28) ? haLeft : haCenter, vaTop, 1, wmWrapWords});
}

TAGU12Datamodule::~TAGU12Datamodule() = default;

// With a batch size of 3, ids 1 to 7 split into 1-2, 3-5 and 6-7: a batch closes when i reaches 3
// and 6, and the last id closes what remains. FillDocument counts list rows by the same rule to
// know when to load the next batch, so the two must change together. Repeated ids stay in, because
// the rule counts rows, not structures. No ids give an empty list.
QStringList TAGU12Datamodule::SplitMaterialBatches(const std::vector<int>& ids)
{
    // The counter starts at 1, so that the first batch holds one structure fewer.
    QStringList batches;
    QStringList current;
    int i = 1;
    for (size_t k = 0; k < ids.size(); ++k) {
        current << QString::number(ids[k]);
        ++i;
        if (i / kMaterialBatch > batches.size() || k + 1 == ids.size()) {
            batches << current.join(QStringLiteral(", "));
            current.clear();
        }
    }
    return batches;
}

bool TAGU12Datamodule::BeginBuild(const Variant& params)
{
    return !params.isClear();
}

// Runs a statement to its end and keeps the rows in memory under the integer of the first column,
// so a statement passed here must select the structure id first. Rows under one id keep the
// statement's order, on which the printed order of lines rests. Field names are stored in upper
// case for lookup by name.
TAGU12Datamodule::Grouped TAGU12Datamodule::ReadGrouped(const QStringList& sql, bool prepare)
{
    QStringList lines = sql;
    // The material statement names its ids itself and does not join the selection, so
    // ReadMaterials passes false.
    if (prepare)
        PrepareSql(lines);
    Query q(Database());
    HookQuery(q);
    q.setSql(lines);
    q.open();
    Grouped g;
    for (int f = 0; f < q.fieldCount(); ++f)
        g.fields << q.field(f).fieldName().toUpper();
    for (; !q.eof(); q.next()) {
        std::vector<Variant> row;
        row.reserve(size_t(q.fieldCount()));
        for (int f = 0; f < q.fieldCount(); ++f)
            row.push_back(q.field(f).value());
        g.rows[q.field(0).asInteger()].push_back(std::move(row));
    }
    q.close();
    return g;
}

// The selection has to be filled before the first statement runs, since they join it. Apart from
// ListQuery, each statement here is read completely and closed, so WriteStructure later only looks
// up maps; the materials follow in batches.
void TAGU12Datamodule::OpenAgu12Queries(const Variant& params)
{
    ClearAllSelections();
    SetProgress(5);
    FillUserSelection(params);
    SetProgress(15);
    QStringList list = listSql();
    // Positions 15, 2 are the padded card number and the id; 19, 18, 17, 1, 4, 5, 6, 2 are road,
    // N_DIST, workshop, section, KM, PKT, M and id. The second order keeps the structures of one
    // heading together, as FillDocument prints a heading at every change.
    PrepareSql(list);
    // The id last, so that equal keys keep one order on every engine.
    AddUserSortOrder(list, Variant::arrayOf({Variant(QStringLiteral("15, 2")),
                                             Variant(QStringLiteral("19, 18, 17, 1, 4, 5, 6, 2"))}));
    ListQuery = std::make_unique<Query>(Database());
    HookQuery(*ListQuery);
    ListQuery->setSql(list);
    ListQuery->open();

    const QString dic = QStringLiteral("IC00.H_DIC_OBJECTS");
    grouped_[QStringLiteral("DST")] =
        ReadGrouped(perStructure(QStringLiteral("T.I_ZUVO, MIN(T.DST) AS DST"), QStringLiteral("IPI0.I_DST T"),
                                 QStringLiteral(" GROUP BY T.I_ZUVO")));
    {
        // Five sources are brought to one shape: id, N_DET, year and second year. Four of them
        // select no GODR and give -1, which WriteStructure leaves out because it prints only
        // values above 0.
        QStringList sql =
            perStructure(QStringLiteral("T.I_ZUVO, T.N_DET, T.GODP, T.GODR"), QStringLiteral("IPI0.I_OP T"));
        for (const char* table : {"IPI0.I_PEOP T", "IPI0.I_ADOP T", "IPI0.I_AQUEDOP T"})
            sql << QStringLiteral("UNION ALL")
                << perStructure(QStringLiteral("T.I_ZUVO, T.N_DET, T.GODP, -1 AS GODR"), QString::fromLatin1(table));
        sql << QStringLiteral("UNION ALL")
            << perStructure(QStringLiteral("T.I_ZUVO, T.N_DET, T.YEARTR AS GODP, -1 AS GODR"),
                            QStringLiteral("IPI0.I_YCHTR T"))
            << QStringLiteral("ORDER BY 1, 2, 3, 4");
        grouped_[QStringLiteral("GOD_OP")] = ReadGrouped(sql);
    }
    {
        // MAX makes the subquery return a single value even when several dictionary rows fit the
        // code; without it the statement would fail there.
        auto norm = [&](const char* code, int classId) {
            return QStringLiteral(
                       "(SELECT MAX(N.OBJECT_NAME) FROM %1 N WHERE N.CLASS_ID = %2 AND N.OBJECT_KOD = %3 AND ")
                       .arg(dic)
                       .arg(classId)
                       .arg(QString::fromLatin1(code)) +
                   window(QStringLiteral("N")) + QStringLiteral(")");
        };
        // WriteStructure reads these rows by position: 1 is N_DET, 2 the first year, 3 and 4 the
        // classes, 5 the load text and 6 the second year. The three branches added by UNION ALL
        // give 0.0 for both classes, so the load text is shown for them.
        QStringList sql = perStructure(
            QStringLiteral("T.I_ZUVO, T.N_DET, COALESCE(T.DATA_IZG, T.DATA_UST) AS DATA_UST, COALESCE(T.KLASS, 0) AS "
                           "KLASS, COALESCE(T.KLASS_PCH, 0) AS KLASS_PCH, ") +
                norm("T.C_R_NAGR", 1436) + QStringLiteral(" AS N_R_NAGR, T.GODR"),
            QStringLiteral("IPI0.I_PS T"));
        sql << QStringLiteral("UNION ALL")
            << perStructure(QStringLiteral("T.I_ZUVO, T.N_DET, COALESCE(T.DATA_IZG, T.DATA_UST), 0.0, 0.0, "
                                           "(SELECT MAX(R.N_RNNM) FROM IPI0.S_RNNM R WHERE R.C_RNNM = T.C_RNNM AND ") +
                                window(QStringLiteral("R")) + QStringLiteral("), T.DATA_UST"),
                            QStringLiteral("IPI0.I_ADPS T"))
            << QStringLiteral("UNION ALL")
            << perStructure(QStringLiteral("T.I_ZUVO, T.N_DET, COALESCE(T.DATA_IZG, T.DATA_UST), 0.0, 0.0, ") +
                                norm("T.C_NAGR", 1428) + QStringLiteral(", T.DATA_UST"),
                            QStringLiteral("IPI0.I_PEPS T"))
            << QStringLiteral("UNION ALL")
            << perStructure(QStringLiteral("T.I_ZUVO, T.N_DET, COALESCE(T.DATA_IZG, T.DATA_UST), 0.0, 0.0, "
                                           "(SELECT MAX(R.N_RNNM) FROM IPI0.S_RNNM R WHERE R.C_RNNM = T.C_RNNM AND ") +
                                window(QStringLiteral("R")) + QStringLiteral("), T.DATA_UST"),
                            QStringLiteral("IPI0.I_AQUEDPS T"))
            << QStringLiteral("ORDER BY 1, 2, 3, 4, 5, 6, 7");
        grouped_[QStringLiteral("GOD_PS")] = ReadGrouped(sql);
    }
    grouped_[QStringLiteral("BEAM")] =
        ReadGrouped(perStructure(QStringLiteral("T.I_ZUVO, SUM(T.N_B1 * T.D_B1) AS QUANT"),
                                 QStringLiteral("IPI0.I_BEAM T"), QStringLiteral(" GROUP BY T.I_ZUVO")));
    // EXISTS instead of a join, so that a span with several I_MP_GBP rows does not add its DLINA_P
    // more than once.
    grouped_[QStringLiteral("BMP")] = ReadGrouped(perStructure(
        QStringLiteral("T.I_ZUVO, SUM(T.DLINA_P) AS QUANT"), QStringLiteral("IPI0.I_PS T"),
        QStringLiteral(" AND EXISTS (SELECT 1 FROM IPI0.I_MP_GBP G WHERE G.I_ZUVO = T.I_ZUVO AND G.H_I_ZUVO = "
                       "T.H_I_ZUVO AND G.N_DET = T.N_DET AND ") +
            window(QStringLiteral("G")) + QStringLiteral(") GROUP BY T.I_ZUVO")));
    // The kind is sorted right after the id because WriteStructure prints it on a line of its own
    // only when it changes; unsorted rows would repeat it.
    grouped_[QStringLiteral("NASTIL")] = ReadGrouped(perStructure(
        QStringLiteral("T.I_ZUVO, CASE T.C_TIP_NAST WHEN 1 THEN 'ТРОТУАРНЫЙ.' WHEN 2 THEN 'МЕЖКОЛЕЙН.' ELSE '' END AS "
                       "KINDOF, M.OBJECT_NAME AS MAT_N, SUM(T.S) AS QUANT"),
        QStringLiteral("IPI0.I_NASTIL T ") + dictionary(QStringLiteral("M"), 1423, QStringLiteral("T.C_MAT_N")),
        QStringLiteral(" GROUP BY T.I_ZUVO, T.C_TIP_NAST, M.OBJECT_NAME ORDER BY 1, 2, 3, 4")));
    grouped_[QStringLiteral("KONTR")] = ReadGrouped(
        perStructure(QStringLiteral("T.I_ZUVO, K.N_KONTR, TRIM(T.S_KP) AS S_KP, SUM(T.V_KP) AS QUANT"),
                     QStringLiteral("IPI0.I_KONTR T LEFT OUTER JOIN IPI0.S_KONTR K ON (K.C_KONTR = T.C_KONTR AND ") +
                         window(QStringLiteral("K")) + QStringLiteral(")"),
                     QStringLiteral(" GROUP BY T.I_ZUVO, K.N_KONTR, TRIM(T.S_KP) ORDER BY 1, 2, 3, 4")));
    // The same four columns as KONTR, with an empty mark in the third, because one lambda in
    // WriteStructure prints both.
    grouped_[QStringLiteral("OXR")] = ReadGrouped(perStructure(
        QStringLiteral("T.I_ZUVO, O.N_TIP_OXR, CAST('' AS VARCHAR(25)) AS S_OXR, SUM(T.L_OXR) AS QUANT"),
        QStringLiteral("IPI0.I_OXR T LEFT OUTER JOIN IPI0.S_TIP_OXR O ON (O.C_TIP_OXR = T.C_TIP_OXR AND ") +
            window(QStringLiteral("O")) + QStringLiteral(")"),
        QStringLiteral(" GROUP BY T.I_ZUVO, O.N_TIP_OXR ORDER BY 1, 2, 4")));
    {
        // The rows of the two tables are put together before summing, so a type found in both
        // gives one line, 2 and 3 becoming 5.
        QStringList sql = {QStringLiteral("SELECT U.I_ZUVO, Y.N_TIP_YP, SUM(U.K_YP) AS QUANT FROM (")};
        sql << perStructure(QStringLiteral("T.I_ZUVO, T.C_TIP_YP, T.K_YP"), QStringLiteral("IPI0.I_MP_MB T"))
            << QStringLiteral("UNION ALL")
            << perStructure(QStringLiteral("T.I_ZUVO, T.C_TIP_YP, T.K_YP"), QStringLiteral("IPI0.I_MP_GBP T"))
            << QStringLiteral(") U LEFT OUTER JOIN IPI0.S_TIP_YP Y ON (Y.C_TIP_YP = U.C_TIP_YP AND ") +
                   window(QStringLiteral("Y")) + QStringLiteral(")")
            << QStringLiteral("WHERE U.K_YP > 0 GROUP BY U.I_ZUVO, Y.N_TIP_YP ORDER BY 1, 2");
        grouped_[QStringLiteral("KOMP")] = ReadGrouped(sql);
    }
    grouped_[QStringLiteral("REG")] = ReadGrouped(perStructure(
        QStringLiteral("T.I_ZUVO, R.OBJECT_NAME AS N_TYPREG, SUM(T.REG_LEN) AS LEN, COUNT(*) AS CNT"),
        QStringLiteral("IPI0.I_REG T ") + dictionary(QStringLiteral("R"), 1460, QStringLiteral("T.C_TYPREG")),
        QStringLiteral(" GROUP BY T.I_ZUVO, R.OBJECT_NAME ORDER BY 1, 2, 3, 4")));
    grouped_[QStringLiteral("YKR")] = ReadGrouped(
        perStructure(QStringLiteral("T.I_ZUVO, T.W_YKR, Y.N_YKR, SUM(T.QUANT) AS QUANT"),
                     QStringLiteral("IPI0.I_YKR T LEFT OUTER JOIN IPI0.S_YKR Y ON (Y.C_YKR = T.C_YKR AND ") +
                         window(QStringLiteral("Y")) + QStringLiteral(")"),
                     QStringLiteral(" GROUP BY T.I_ZUVO, T.W_YKR, Y.N_YKR ORDER BY 1, 2, 3, 4")));
    // The tracks over each span: the main track's number, else the station track's, else
    // its switches.
    {
        QStringList sql = perStructure(
            QStringLiteral("T.I_ZUVO, T.N_DET, COALESCE(CAST(G.NOM AS VARCHAR(10)), S.NOM, S.N || '-' || S.K) AS NOM"),
            QStringLiteral("IPI0.I_PUT_ZUVO T LEFT OUTER JOIN IC01.PH_PUTGL G ON (G.PUTGL_ID = T.PUTGL_ID AND ") +
                window(QStringLiteral("G")) +
                QStringLiteral(") LEFT OUTER JOIN ICP0.H_PUTST S ON (S.PUTST_ID = T.PUTST_ID AND ") +
                window(QStringLiteral("S")) + QStringLiteral(")"),
            QStringLiteral(" AND T.C_DET = 20 ORDER BY 1, 2, 3"));
        const Grouped tracks = ReadGrouped(sql);
        // One span may carry several tracks, so they are kept as a list of pairs in sorted order.
        // A null N_DET is filed under 0, the number SpanTrackLabel uses for null too.
        for (const auto& [id, rows] : tracks.rows)
            for (const std::vector<Variant>& r : rows)
                spanTracks_[id].emplace_back(r[1].isClear() ? 0 : r[1].toInt(), text(r[2]));
    }
}

void TAGU12Datamodule::CloseAgu12Queries()
{
    if (ListQuery)
        ListQuery->close();
    grouped_.clear();
    materials_ = Grouped();
    spanTracks_.clear();
    ClearSelection();
}

void TAGU12Datamodule::ReadMaterials(const QString& batch)
{
    // Replaces the previous batch entirely: a structure outside the given ids is not found
    // afterwards and would get empty material columns.
    QStringList sql = materialSql();
    for (QString& line : sql)
        line.replace(QStringLiteral("%s"), batch);
    materials_ = ReadGrouped(sql, false);
}

QString TAGU12Datamodule::SpanTrackLabel(int id, const Variant& nDet) const
{
    // Span 2 with tracks 1 and 3 gives "2, п. 1 3", and without tracks just "2".
    const int n = nDet.isClear() ? 0 : nDet.toInt();
    QString tracks;
    const auto it = spanTracks_.find(id);
    if (it != spanTracks_.end())
        for (const auto& [span, number] : it->second)
            if (span == n)
                tracks += QStringLiteral(" ") + number;
    if (!tracks.isEmpty())
        tracks.prepend(QStringLiteral("п."));
    return tracks.isEmpty() ? QString::number(n) : QString::number(n) + QStringLiteral(", ") + tracks;
}

// Layout and font size are copied but not the font style, so the bold of a heading does not pass
// to the row below. The top border is left to the bottom line of the row above. That row must
// already be formatted, which is why NextAgu12Row adds rows one at a time.
void TAGU12Datamodule::FormatAgu12Row(int row)
{
    const TXLBorder line = MakeXLBorder(clBlack, 1);
    for (int c = 1; c <= 29; ++c) {
        TXLCell* above = SheetAGU12.GetCell(c, row - 1);
        TXLCell* cell = SheetAGU12.GetCell(c, row);
        cell->SetLayout(above->GetLayout());
        cell->GetFont().SetSize(above->GetFont().GetSize());
        for (TXLSide side : {sRight, sLeft, sBottom})
            cell->SetBorder(side, line);
    }
}

void TAGU12Datamodule::NextAgu12Row(int& row)
{
    ++row;
    if (SheetAGU12.RowCount() <= row) {
        SheetAGU12.SetCount(1, row + 1);
        FormatAgu12Row(row);
    }
}

// Writes at the given row and then moves on, so that on return the row is a free formatted line
// and up to three headings can follow each other. The width of 29 spans the whole table.
void TAGU12Datamodule::HeadingLine(int& row, const QString& value, int fontSize)
{
    TXLCell* cell = SheetAGU12.GetCell(1, row);
    cell->SetWidth(29);
    cell->SetLayout(TXLLayout{haLeft, vaCenter, 1, wmClip});
    cell->GetFont().SetSize(fontSize);
    cell->GetFont().SetStyle(TFontStyles{fsBold});
    cell->SetValue(Variant(value));
    NextAgu12Row(row);
}

// Fills one row from three sources: the current record of ListQuery, the maps read by
// OpenAgu12Queries and the loaded batch of materials. The caller may advance ListQuery only
// afterwards. The greatest line count of the list columns is gathered in maxLines and decides the
// row height at the end. The running number goes into columns 1 and 15.
void TAGU12Datamodule::WriteStructure(int row, int n)
{
    Query& l = *ListQuery;
    const int id = l.fieldByName(QStringLiteral("I_ZUVO")).asInteger();
    auto field = [&](const char* name) { return text(l.fieldByName(QString::fromLatin1(name)).value()); };
    auto put = [&](int col, const QString& value) { SheetAGU12.GetCell(col, row)->SetValue(Variant(value)); };
    put(1, QString::number(n));
    put(15, QString::number(n));
    put(2, field("N_ZUVO"));
    put(3,
        field("KM") + QStringLiteral(", пк") + field("PKT") + QStringLiteral(", ") + field("M") + QStringLiteral("м"));
    put(4, field("PUT"));
    // A null result means that the structure has no rows of this kind. A list that exists holds at
    // least one row, because ReadGrouped creates it by adding one, so front() is valid on it.
    auto rowsOf = [&](const char* query) -> const Rows* {
        const Grouped& g = grouped_[QString::fromLatin1(query)];
        const auto it = g.rows.find(id);
        return it == g.rows.end() ? nullptr : &it->second;
    };
    if (const Rows* dst = rowsOf("DST"))
        put(5, text(dst->front()[1]));
    put(6, QStringLiteral(" ") + field("ZUVO"));
    put(7, field("T_PR"));
    put(8, field("CHEMA"));
    put(9, field("DLINA_EXP"));
    put(10, field("H"));
    int maxLines = 0;
    // Materials of the supports and of the spans.
    Lines c11, c12, c13, c14;
    const auto mat = materials_.rows.find(id);
    if (mat != materials_.rows.end()) {
        const int cDet = materials_.index("C_DET");
        const int nMat = materials_.index("N_MAT");
        const int quant = materials_.index("QUANT");
        const int nDet = materials_.index("N_DET");
        for (const std::vector<Variant>& r : mat->second) {
            // Kinds 10 and 30 go to columns 11 and 12, and kind 20 to 13 and 14 in the second
            // loop; other kinds are not shown. Name and quantity are added as a pair so that both
            // columns have the same number of entries.
            const int kind = r[size_t(cDet)].isClear() ? 0 : r[size_t(cDet)].toInt();
            if (kind == 10 || kind == 30) {
                c11.add(text(r[size_t(nMat)]));
                c12.add(text(r[size_t(quant)]));
            }
        }
        // The flag is needed beside the last span: a null span number reads as an empty text, just
        // as the unset variable does, and the first row would lose its label. A span with two
        // materials shows the label with the first one and then the second alone.
        bool first = true;
        Variant last;
        for (const std::vector<Variant>& r : mat->second) {
            if (r[size_t(cDet)].isClear() || r[size_t(cDet)].toInt() != 20)
                continue;
            const Variant span = r[size_t(nDet)];
            if (first || text(span) != text(last))
                c13.add(SpanTrackLabel(id, span) + QStringLiteral(": ") + text(r[size_t(nMat)]));
            else
                c13.add(text(r[size_t(nMat)]));
            c14.add(text(r[size_t(quant)]));
            first = false;
            last = span;
        }
    }
    const Lines* materialColumns[4] = {&c11, &c12, &c13, &c14};
    for (int k = 0; k < 4; ++k) {
        put(11 + k, materialColumns[k]->value());
        maxLines = std::max(maxLines, materialColumns[k]->count);
    }
    // The years and the load classes.
    Lines c16, c17, c18;
    // An entry reads "1: 1935/1978", or "1: 1935" when the second year is null, 0 or -1.
    if (const Rows* op = rowsOf("GOD_OP")) {
        for (const std::vector<Variant>& r : *op) {
            QString line = text(r[1]) + QStringLiteral(": ") + text(r[2]);
            if (!r[3].isClear() && r[3].toDouble() > 0)
                line += QStringLiteral("/") + text(r[3]);
            c16.add(line);
        }
    }
    if (const Rows* ps = rowsOf("GOD_PS")) {
        for (const std::vector<Variant>& r : *ps) {
            const QString label = SpanTrackLabel(id, r[1]);
            QString line = label + QStringLiteral(": ") + text(r[2]);
            if (!r[6].isClear() && r[6].toDouble() > 0)
                line += QStringLiteral("/") + text(r[6]);
            c17.add(line);
            const double klass = r[3].isClear() ? 0 : r[3].toDouble();
            const double klassPch = r[4].isClear() ? 0 : r[4].toDouble();
            // The greater class wins: 7.5 and 8 show 8. Only when both are 0 or null does the load
            // text stand in.
            const QString cls = klass == 0 && klassPch == 0 ? text(r[5]) : FloatToStr(std::max(klass, klassPch));
            c18.add(label + QStringLiteral(": ") + cls);
        }
    }
    // A structure without support years shows its own DAT_EXP instead.
    put(16, c16.count > 0 ? c16.value() : field("DAT_EXP"));
    if (c17.count > 0)
        put(17, c17.value());
    if (c18.count > 0)
        put(18, c18.value());
    maxLines = std::max({maxLines, c16.count, c17.count, c18.count});
    // The bridge deck.
    if (const Rows* beam = rowsOf("BEAM"))
        SheetAGU12.GetCell(19, row)->SetValue(Variant(asFloat(beam->front()[1])));
    if (const Rows* bmp = rowsOf("BMP"))
        SheetAGU12.GetCell(20, row)->SetValue(Variant(asFloat(bmp->front()[1])));
    Lines c21, c22, c23, c24, c25, c26, c27, c28;
    if (const Rows* rows = rowsOf("NASTIL")) {
        QString lastKind;
        bool first = true;
        for (const std::vector<Variant>& r : *rows) {
            // The kind is reckoned as 1 line and each covering below it as 2, so one kind with two
            // coverings counts 5. The flag lets an empty kind in the first row get its line too.
            if (first || text(r[1]) != lastKind)
                c21.add(text(r[1]) + QStringLiteral(":"), 1);
            c21.add(text(r[2]) + QStringLiteral(" - ") + text(r[3]), 2);
            lastKind = text(r[1]);
            first = false;
        }
    }
    // Prints "name(mark) - 12.5 м", or "name - 12.5 м" when the mark is empty, as it is throughout
    // OXR.
    auto guards = [&](const char* query, Lines& out) {
        if (const Rows* rows = rowsOf(query))
            for (const std::vector<Variant>& r : *rows) {
                const QString mark = text(r[2]).trimmed();
                out.add(text(r[1]) + (mark.isEmpty() ? QString() : QStringLiteral("(") + mark + QStringLiteral(")")) +
                            QStringLiteral(" - ") + text(r[3]) + QStringLiteral(" м"),
                        2);
            }
    };
    guards("KONTR", c22);
    guards("OXR", c23);
    if (const Rows* rows = rowsOf("KOMP"))
        for (const std::vector<Variant>& r : *rows)
            c24.add(text(r[1]) + QStringLiteral(" - ") + text(r[2]) + QStringLiteral(" шт"), 2);
    if (const Rows* rows = rowsOf("REG"))
        for (const std::vector<Variant>& r : *rows) {
            c25.add(text(r[1]) + QStringLiteral(" - ") + text(r[3]) + QStringLiteral(" шт"), 2);
            c26.add(text(r[2]), 2);
        }
    if (const Rows* rows = rowsOf("YKR"))
        for (const std::vector<Variant>& r : *rows) {
            // The two columns are reckoned at 3 and 4 lines an entry, and the row follows the
            // greater: two entries ask for 8.
            c27.add(text(r[1]), 3);
            c28.add(text(r[2]) + QStringLiteral(", ") + text(r[3]), 4);
        }
    const Lines* deck[8] = {&c21, &c22, &c23, &c24, &c25, &c26, &c27, &c28};
    for (int k = 0; k < 8; ++k) {
        put(21 + k, deck[k]->value());
        maxLines = std::max(maxLines, deck[k]->count);
    }
    const QString changes = field("DOP_INF");
    put(29, changes);
    // The row's height: the lines of its multi-line columns, or what the changes need.
    const int textHeight = CalcCellTextHeight(*SheetAGU12.GetCell(29, row), changes);
    // A line is 15 high: four lines raise a row of 15 to 60, or to 75 when the text of the changes
    // needs 75. A single line raises nothing, and the floor of 30 applies.
    int height = SheetAGU12.GetSize(row, 1);
    if (height < 15 * maxLines)
        height = std::max(15 * maxLines, textHeight);
    height = std::max(height, 30);
    SheetAGU12.SetSize(row, 1, height);
}

// The first pass over ListQuery gathers the ids, the second writes the rows, and the batches fit
// only because both passes see the same order. An empty list returns false before a row is
// written.
bool TAGU12Datamodule::FillDocument(const Variant& params, TDocRecordSet&)
{
    OpenAgu12Queries(params);
    Query& l = *ListQuery;
    std::vector<int> ids;
    for (l.first(); !l.eof(); l.next())
        ids.push_back(l.fieldByName(QStringLiteral("I_ZUVO")).asInteger());
    structureCount_ = int(ids.size());
    const QStringList batches = SplitMaterialBatches(ids);
    if (batches.isEmpty())
        return false;
    int batch = 0;
    ReadMaterials(batches.at(0));
    int row = 5;
    int n = 1;
    // The 1-based place of the structure being written, kept in step with the counter of
    // SplitMaterialBatches. With a batch size of 3, moving to the third structure gives 3 / 3 = 1
    // > 0 and loads the second batch, which begins with exactly that id.
    int k = 1;
    QString lastRoad, lastDist, lastSection;
    // The flags tell "no heading yet" from an empty name, which would equal the empty last text
    // and go unprinted. A change at one level clears the flags below it, so the same section name
    // under a new road is printed again.
    bool haveRoad = false, haveDist = false, haveSection = false;
    for (l.first(); !l.eof();) {
        CheckCancelled();
        const QString road = QStringLiteral("%1 - %2").arg(l.fieldByName(QStringLiteral("DOR_KOD")).asString(),
                                                           l.fieldByName(QStringLiteral("DOR_NAME")).asString());
        const Variant workshop = l.fieldByName(QStringLiteral("SNAME")).value();
        const QString dist = workshop.isClear()
                                 ? QStringLiteral("ПЧ - %1").arg(l.fieldByName(QStringLiteral("N_DIST")).asString())
                                 : QStringLiteral("Цех: %1").arg(workshop.toString());
        const QString section = l.fieldByName(QStringLiteral("UP_NAME")).asString();
        if (!haveRoad || road != lastRoad) {
            HeadingLine(row, road, 10);
            lastRoad = road;
            haveRoad = true;
            haveDist = haveSection = false;
        }
        if (!haveDist || dist != lastDist) {
            HeadingLine(row, dist, 9);
            lastDist = dist;
            haveDist = true;
            haveSection = false;
        }
        if (!haveSection || section != lastSection) {
            HeadingLine(row, section, 8);
            lastSection = section;
            haveSection = true;
        }
        WriteStructure(row, n);
        // The query advances first, so that a further row and batch are prepared only if a
        // structure follows and no empty line is left at the end.
        l.next();
        if (!l.eof()) {
            ++k;
            if (k / kMaterialBatch > batch && batch + 1 < batches.size()) {
                ++batch;
                ReadMaterials(batches.at(batch));
            }
            NextAgu12Row(row);
        }
        // From here n is one ahead, so the progress counts n - 1: the first of 4 structures
        // reports 15 + 21 = 36 and the last 100.
        ++n;
        // The progress over the structures of the statement (also for one structure).
        SetProgress(15 + int(std::nearbyint(85.0 * (n - 1) / std::max(1, structureCount_))));
    }
    return true;
}

void TAGU12Datamodule::FinishBuild(TDocRecordSet& docData, bool)
{
    // The guard stores the sheet when the function is left, also when closing the queries throws.
    auto append = qScopeGuard([&] { AppendSheetRecord(docData, QStringLiteral("АГУ-4, таблица 12"), SheetAGU12); });
    CloseAgu12Queries();
}

void TAGU12Datamodule::SetPageSetup(TDocRecordSet& docData)
{
    SetPrintLayout(95, 2, -1, kLandscape);
    // The break at column 15, which repeats the running number, spans rows 0 to the last, so the
    // sheet has to be complete when this runs.
    VPageBreaks.Add({15, 0, uint16_t(SheetAGU12.RowCount() - 1)});
    StorePageSetup(docData, true, false);
}
