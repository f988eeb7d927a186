/*
 * Builds three lists of weak and defective structures from the user's selection: bridges,
 * culverts, and all kinds together. Opening the queries first narrows the selection to the kind,
 * then classifies it into the login's table and only then joins the list to that table. The bridge
 * module holds this sequence and the reasons column. The culvert module inherits both and changes
 * the filter, the template and the element rows, and the general module is derived from the
 * culvert one in turn.
 */
#include "documents/lists/defect_lists.h"

#include "documents/lists/list_sql.h"
#include "documents/weak/weak_module.h"
#include "documents/weak/weak_sql.h"
#include "xlsheet/xlcell.h"

#include <algorithm>

namespace {

const char* const kBridgesTitle = "Ведомость дефектных мостов";
const char* const kCulvertsTitle = "Ведомость дефектных труб";
const char* const kAllTitle = "Перечень слабых и дефектных сооружений";

// The date range is half open: a record counts from DATE_ND on and no longer on DATE_KD. When one
// record ends on the day its successor begins, only the successor matches.
const char* const kCurrentV = "V.DATE_ND <= :CURR_DATE AND V.DATE_KD > :CURR_DATE";

ListTemplate defectTemplate(bool elements)
{
    ListTemplate t;
    t.colCount = 16;
    t.headerRow = 3;
    t.columns = BridgeListColumns(true);
    t.columns.push_back({"Дефекты", nullptr, 200});
    if (elements) {
        t.columns.push_back({"Наименование", "Элемент", 110});
        t.columns.push_back({"Вес металла, т", "Элемент", 65});
        t.columns.push_back({"Объем ж.б., куб. м", "Элемент", 65});
    } else {
        t.columns.push_back({"№", "Опоры", 35});
        t.columns.push_back({"куб. м", "Опоры", 55});
        t.columns.push_back({"№", "Пролетные строения", 35});
        t.columns.push_back({"Вес металла, т", "Пролетные строения", 65});
        t.columns.push_back({"Объем ж.б., куб. м", "Пролетные строения", 65});
    }
    t.titles = {{1, 1, QStringLiteral("Ведомость мостов, опор и пролетных строений"), int(t.columns.size()), 12, true,
                 haCenter},
                {5, 2, QStringLiteral("на"), 1, 10, false, haLeft}};
    return t;
}

}  // namespace

// ---- bridges ---------------------------------------------------------------------------

TDefBridgeListDataModule::TDefBridgeListDataModule(const DocumentContext& context) : TBridgeListDataModule(context)
{
}

TDefBridgeListDataModule::~TDefBridgeListDataModule() = default;

QString TDefBridgeListDataModule::GetTitle() const
{
    return QString::fromUtf8(kBridgesTitle);
}

ListTemplate TDefBridgeListDataModule::SheetTemplate() const
{
    return defectTemplate(false);
}

QStringList TDefBridgeListDataModule::ListSql() const
{
    // The bridge lists' structures that have a row in the login's table, with their
    // reasons last; section, UP_Q, kilometre, picket, metres.
    QStringList inner = BridgeListSql();
    // Exactly one string is dropped, so BridgeListSql must end with its whole ORDER BY in a single
    // string. The rest becomes the derived table L, where SQL Server, for one, refuses an ORDER BY
    // without TOP.
    inner.removeLast();  // its ORDER BY
    QStringList sql = {QStringLiteral("SELECT L.*, W.REASONS_ALL FROM (")};
    sql << inner;
    sql << QStringLiteral(") L, ") + WeakResultsTableName(UserID, Engine().msSql) + QStringLiteral(" W")
        << QStringLiteral("WHERE W.I_ZUVO = L.I_ZUVO AND W.H_I_ZUVO = L.H_I_ZUVO");
    if (const char* table = ListedTable())
        sql << QStringLiteral("  AND EXISTS (SELECT 1 FROM %1 K WHERE K.I_ZUVO = L.I_ZUVO AND K.H_I_ZUVO = L.H_I_ZUVO "
                              "AND K.DATE_ND <= :CURR_DATE AND K.DATE_KD > :CURR_DATE)")
                   .arg(QLatin1String(table));
    // The numbers are positions in L.*, and REASONS_ALL comes after those columns, so it shifts
    // none. A column added to BridgeListSql before the twelfth would change the sort.
    sql << QStringLiteral("ORDER BY 12, 11, 3, 4, 5, 1");
    return sql;
}

void TDefBridgeListDataModule::ClassifySelection()
{
    ClassifyWeakStructures(*this);
}

// The steps depend on each other: foreign structures leave the selection before it is classified,
// and the classification fills the table before ListSql joins it.
void TDefBridgeListDataModule::OpenQueries()
{
    RemoveForeignStructures();
    ClassifySelection();
    OpenWith(ListQuery, ListSql());
    SetProgress(25);
    OpenIndexed(OPQuery, SupportSql());
    SetProgress(35);
    OpenIndexed(PSQuery, SpanSql());
    SetProgress(45);
}

int TDefBridgeListDataModule::WriteExtraColumns(int offset, int row, const Variant&, int)
{
    const Field& reasons = ListQuery.fieldByName(QStringLiteral("REASONS_ALL"));
    if (!reasons.isNull())
        ListSheet.GetCell(10, row)->SetValue(Variant(reasons.asString()));
    // The offset grows even when the reasons are null, because column 10 is there either way. An
    // incoming offset of 0 becomes 1, and the general list then writes an element's name in column
    // 1 + 10 = 11.
    return offset + 1;
}

void TDefBridgeListDataModule::FinishStructureRows(int firstRow, int lastRow)
{
    // The cell is stretched over the structure's rows: 8 and 11 give a height of 3. Equal bounds,
    // with no element row written, still give 1.
    ListSheet.GetCell(10, firstRow)->SetHeight(std::max(lastRow - firstRow, 1));
}

// ---- culverts --------------------------------------------------------------------------

QString TDefCulvertListDataModule::GetTitle() const
{
    return QString::fromUtf8(kCulvertsTitle);
}

ListTemplate TDefCulvertListDataModule::SheetTemplate() const
{
    return defectTemplate(true);
}

// Deletes from the stored selection itself, for this user and modifier, the structures whose same
// version in IPI0.I_ZUVO has no kind code from 110 to 160, both ends included. A structure absent
// from that table goes too, since its count is 0.
void TDefCulvertListDataModule::RemoveForeignStructures()
{
    const QString foreign = QStringLiteral("USER_ID = :USER_ID AND MODIFIER = :MODIFIER AND (SELECT COUNT(*) FROM "
                                           "IPI0.I_ZUVO G WHERE G.I_ZUVO = IPI0.I_USER_EXT.I_ZUVO AND G.H_I_ZUVO = "
                                           "IPI0.I_USER_EXT.H_I_ZUVO AND G.C_ZUVO BETWEEN 110 AND 160) = 0");
    const SqlParams p{{"USER_ID", UserID}, {"MODIFIER", Modifier}};
    if (SelectValue(QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT WHERE ") + foreign, p).toInt() > 0)
        Execute(QStringLiteral("DELETE FROM IPI0.I_USER_EXT WHERE ") + foreign, p);
}

QStringList TDefCulvertListDataModule::SupportSql() const
{
    return StructureTotalsSql();
}

QStringList TDefCulvertListDataModule::SpanSql() const
{
    return NoSpansSql();
}

int TDefCulvertListDataModule::WriteElementRows(int offset, int row, const Variant&, int iZuvo)
{
    return WriteStructureTotalsRow(offset, row, iZuvo);
}

// ---- every kind ------------------------------------------------------------------------

QString TDefZuvoListDataModule::GetTitle() const
{
    return QString::fromUtf8(kAllTitle);
}

ListTemplate TDefZuvoListDataModule::SheetTemplate() const
{
    return defectTemplate(true);
}

QStringList TDefZuvoListDataModule::SupportSql() const
{
    // One row per element (kind C_DET, number N_DET) of the material records: its metal
    // and its concrete summed apart.
    return {QStringLiteral("SELECT V.I_ZUVO, V.H_I_ZUVO, V.C_DET, V.N_DET, ") + MetalAndConcreteSums() +
                QStringLiteral(","),
            QStringLiteral("  (SELECT MAX(D.OBJECT_NAME) FROM IC00.H_DIC_OBJECTS D WHERE D.CLASS_ID = 1413 AND "
                           "D.OBJECT_KOD = V.C_DET AND D.DATE_ND <= :CURR_DATE AND D.DATE_KD > :CURR_DATE) AS N_ELEM"),
            QStringLiteral("FROM TEMPO.IL_JULY IL, IPI0.I_V_MAT V"),
            QStringLiteral("WHERE V.I_ZUVO = IL.I_ZUVO AND V.H_I_ZUVO = IL.H_I_ZUVO AND ") + QLatin1String(kCurrentV),
            QStringLiteral("GROUP BY V.I_ZUVO, V.H_I_ZUVO, V.C_DET, V.N_DET"),
            QStringLiteral("ORDER BY 1, 2, 3, 4")};
}

int TDefZuvoListDataModule::WriteElementRows(int offset, int row, const Variant&, int iZuvo)
{
    int r = row;
    if (LocateStructure(OPQuery, iZuvo)) {
        const Field& id = OPQuery.fieldByName(QStringLiteral("I_ZUVO"));
        // The rows of one structure must stand together, which the ORDER BY of SupportSql ensures:
        // the loop ends at the first other id. The reference id is taken once and read again after
        // each next().
        for (; !OPQuery.eof() && id.asInteger() == iZuvo; OPQuery.next()) {
            QString name = OPQuery.fieldByName(QStringLiteral("N_ELEM")).asString();
            if (name != QStringLiteral("сход"))
                name += QStringLiteral(" №") + OPQuery.fieldByName(QStringLiteral("N_DET")).asString();
            ListSheet.GetCell(offset + 10, r)->SetValue(Variant(name));
            PutField(offset + 11, r, OPQuery.fieldByName(QStringLiteral("Q_MET")));
            PutField(offset + 12, r, OPQuery.fieldByName(QStringLiteral("Q_GB")));
            NextRow(r);
        }
    }
    return r;
}
