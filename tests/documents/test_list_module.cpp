// The register's statement ("Перечень"): headings for the railway, the distance (or
// workshop) and the section whenever they change, the inventory number or its text, the
// place written as kilometre, picket and metres, and the portrait page setup; on both
// engines.
#include "documents/support/list_fixture.h"
#include "support/qt_print.h"

#include "core/schema/demo_data.h"
#include "documents/common/doc_sheets.h"
#include "documents/common/record_set.h"
#include "documents/lists/list_module.h"
#include "documents/lists/list_sql.h"
#include "platform/db/query.h"
#include "xlsheet/biff8/biff8_page.h"
#include "xlsheet/xlcell.h"
#include "xlsheet/xlsection.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>

using namespace zuvo_test;

namespace {

class RegisterList : public ::testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        addRailway(c, 1, QStringLiteral("Северная"));
        addWorkshop(c, 500, QStringLiteral("Мостовой"));
    }

    FixedMeasurerScope measurer;
    testenv::TestDatabase db{GetParam(), testenv::Start::Schema};
    Connection& c = db.connection;
};

TEST_P(RegisterList, HeadingsWhereRailwayDistanceOrSectionChange)
{
    // By card number: 101 and 102 of distance 12, 103 of distance 13, 104 of a workshop;
    // all of one railway and one section.
    PlacedStructure s{101, 10, 1, 123, 4, 56};
    s.nDist = 12;
    s.location = QStringLiteral("Озерная - Полевая");
    addPlaced(c, s);
    addKindRow(c, "IPI0.I_GDP", 101, "CHEMA", "1x9", "DLINA_P", 10);
    addInventoryNumber(c, 101, 555, QStringLiteral("555"));
    s.id = 102;
    addPlaced(c, s);
    addKindRow(c, "IPI0.I_GDP", 102, "CHEMA", "1x12", "DLINA_P", 13);
    addInventoryNumber(c, 102, 0, QStringLiteral("Б-7"));
    s.id = 103;
    s.kind = 110;
    s.nDist = 13;
    addPlaced(c, s);
    addKindRow(c, "IPI0.I_TRUBA", 103, "SX", "1x1", "L_TR", 20);
    s.id = 104;
    s.kind = 230;
    s.rOts = Variant(500);
    addPlaced(c, s);
    addKindRow(c, "IPI0.I_POD_ST", 104, "", "", "DL", 40);

    TListDataModule m(DocumentContext{&c, 7, listDate()});
    TDocRecordSet out;
    ASSERT_TRUE(m.BuildDocument(structureArray({104, 103, 102, 101}), out));
    ASSERT_EQ(out.RecordCount(), 1);
    // The selection is cleared once the sheet is stored.
    EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT")).toInt(), 0);
    EXPECT_EQ(out.Records()[0].DocName, QStringLiteral("Ведомость сооружений"));
    TXLSheet& sheet = m.ListSheet;
    EXPECT_EQ(sheet.GetCellAsString(5, 2), QStringLiteral("на 15.03.2024 г."));
    const struct {
        int row;
        const char* first;  // column 1
        int fontSize;       // of a heading, 0 for a structure row
    } rows[] = {
        {5, "1 - Северная", 10},
        {6, "ПЧ - 12", 9},
        {7, "Озерная - Полевая", 8},
        {8, "1 ", 0},
        {9, "2 ", 0},
        {10, "ПЧ - 13", 9},
        {11, "Озерная - Полевая", 8},
        {12, "3 ", 0},
        {13, "Цех: Мостовой", 9},
        {14, "Озерная - Полевая", 8},
        {15, "4 ", 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(sheet.GetCellAsString(1, r.row), QString::fromUtf8(r.first)) << r.row;
        if (r.fontSize) {
            EXPECT_EQ(sheet.GetCell(1, r.row)->GetWidth(), 9) << r.row;
            EXPECT_EQ(sheet.GetCell(1, r.row)->GetFont().GetSize(), r.fontSize) << r.row;
        }
    }
    EXPECT_EQ(sheet.GetCellAsString(1, 16), QString());
    // Every row framed on the left, the right and below: a heading one merged cell over
    // the nine columns with no line inside, a structure row nine cells of the template's
    // layout (the number to the right, the others to the left, wrapped, at the top).
    const TXLBorder line = MakeXLBorder(clBlack, 1);
    for (const auto& r : rows) {
        TXLCell* first = sheet.GetCell(1, r.row);
        for (int col = 1; col <= 9; ++col) {
            TXLCell* cell = sheet.FindCell(col, r.row);
            ASSERT_NE(cell, nullptr) << r.row << ", " << col;
            EXPECT_EQ(cell == first, r.fontSize > 0 || col == 1) << r.row << ", " << col;
            EXPECT_EQ(cell->GetBorder(sBottom), line) << r.row << ", " << col;
            if (r.fontSize == 0) {
                EXPECT_EQ(cell->GetBorder(sLeft), line) << r.row << ", " << col;
                EXPECT_EQ(cell->GetLayout(), (TXLLayout{col == 1 ? haRight : haLeft, vaTop, 0, wmWrapWords}))
                    << r.row << ", " << col;
            }
        }
        EXPECT_EQ(first->GetBorder(sLeft), line) << r.row;
        EXPECT_EQ(sheet.FindCell(9, r.row)->GetBorder(sRight), line) << r.row;
        if (r.fontSize) {
            bool uniform = true;
            EXPECT_EQ(first->GetSection()->GetRectAttr(first->GetBounds(), xaVInside, uniform), 0) << r.row;
            EXPECT_EQ(first->GetLayout(), (TXLLayout{haCenter, vaTop, 0, wmWrapWords})) << r.row;
        }
    }
    // 101: its number, card, place, track, kind, scheme, year, length.
    QStringList first;
    for (int col = 1; col <= 9; ++col)
        first << sheet.GetCellAsString(col, 8);
    EXPECT_EQ(first,
              (QStringList{"1 ", "555", "101", "123, пк4, 56м", "1", " Железобетонный мост", "1x9", "1960", "10 "}));
    EXPECT_EQ(sheet.GetCellAsString(2, 9), QStringLiteral("Б-7"));  // INV_NUM 0: its text
    EXPECT_EQ(sheet.GetCellAsString(2, 12), QString());             // no inventory number
    EXPECT_EQ(sheet.GetCellAsString(6, 15), QStringLiteral(" Подпорная стенка"));

    const TDocumentPageSetup p = TDocumentPageSetup::fromBytes(out.Records()[0].PageSetup.value());
    EXPECT_EQ(p.OPTIONS, 2);
    EXPECT_EQ(p.FitPageCountW, 1);
    EXPECT_EQ(p.FitPageCountH, 65535);
    EXPECT_TRUE(out.Records()[0].VPageBreaks.has_value());
}

TEST_P(RegisterList, ASelectionWithoutVersionsIsTheNoDataError)
{
    addPlaced(c, {101});
    TListDataModule m(DocumentContext{&c, 7, listDate()});
    TDocRecordSet out;
    EXPECT_THROW(m.BuildDocument(structureArray({101}, 1, true), out), ENoActualDataError);
    EXPECT_EQ(out.RecordCount(), 0);
    EXPECT_EQ(SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_USER_EXT")).toInt(), 0);
}

// Over the demo register the structure rows' texts repeat in some columns (kind, track,
// scheme, year) and hardly in others (numbers, places): each structure row is as tall as
// its tallest text needs, or as its fitted height when that is more, whichever column its
// tallest text is in.
class DemoRegisterList : public ::testing::TestWithParam<DbEngine> {
protected:
    FixedMeasurerScope measurer;
    testenv::TestDatabase db{GetParam(), testenv::Start::Schema};
    Connection& c = db.connection;

    void generate(int structures, int railways)
    {
        DemoDataOptions o;
        o.structures = structures;
        o.railways = railways;
        o.adminPassword = QStringLiteral("демо");
        GenerateDemoData(c, o);
    }
};

TEST_P(DemoRegisterList, EveryStructureRowIsAsTallAsItsTallestText)
{
    generate(600, 1);
    Query q(c);
    q.setSql(QStringLiteral("SELECT I_ZUVO, H_I_ZUVO FROM IPI0.I_ZUVO WHERE DATE_ND <= '2024-03-15' AND "
                            "DATE_KD > '2024-03-15' ORDER BY I_ZUVO"));
    q.open();
    Variant ids = Variant::createArray(varVariant, {{1, q.recordCount()}, {1, 2}});
    int n = 1;
    for (q.first(); !q.eof(); q.next(), ++n) {
        ids.set(n, 1, q.field(0).value());
        ids.set(n, 2, q.field(1).value());
    }
    q.close();

    TListDataModule m(DocumentContext{&c, 7, listDate()});
    TDocRecordSet out;
    ASSERT_TRUE(m.BuildDocument(ids, out));
    TXLSheet& sheet = m.ListSheet;
    int structures = 0;
    QSet<int> heights;
    for (int row = 5; row < sheet.RowCount(); ++row) {
        const QString first = sheet.GetCellAsString(1, row);
        if (!QRegularExpression(QStringLiteral("^\\d+ $")).match(first).hasMatch())
            continue;  // a heading ("1 - Октябрьская", "ПЧ - 3", a section), or the row after the last structure
        ++structures;
        int need = sheet.FitSize(row, 1);
        for (int col = 1; col <= 9; ++col) {
            TXLCell* cell = sheet.GetCell(col, row);
            need = std::max(need, CalcCellTextHeight(*cell, cell->GetDisplayText()));
        }
        // As tall as its tallest text needs, grown where LibreOffice lays a text out on
        // more lines (FitRowToTexts when the sheet is stored), and no taller.
        const int stored = sheet.GetSize(row, 1);
        EXPECT_GE(stored, need) << "row " << row << ": " << first.toStdString();
        sheet.SetSize(row, 1, need);
        FitRowToTexts(sheet, row, 0, sheet.ColCount() - 1);
        EXPECT_EQ(sheet.GetSize(row, 1), stored) << "row " << row << ": " << first.toStdString();
        sheet.SetSize(row, 1, stored);
        heights.insert(stored);
    }
    EXPECT_EQ(structures, ids.highBound(1));
    // Some rows wrap a text onto more lines than others.
    EXPECT_GE(heights.size(), 2);
}

// The register's statement read kind table first (as on SQLite) gives the rows and the
// order of the statement as every engine plans it, over a selection of every demo
// structure.
TEST_P(DemoRegisterList, ScanningTheKindTablesReadsTheSameRows)
{
    generate(300, 2);
    auto rows = [&](bool scanKinds) {
        QString sql = RegisterListSql(scanKinds).join(u'\n') + QStringLiteral("\nORDER BY 16, 1");
        sql.replace(QStringLiteral("TEMPO.IL_JULY"),
                    QStringLiteral("(SELECT I_ZUVO, H_I_ZUVO FROM IPI0.I_ZUVO WHERE DATE_ND <= '15.03.2024' AND "
                                   "DATE_KD > '15.03.2024')"));
        sql.replace(QStringLiteral(":CURR_DATE"), QStringLiteral("'15.03.2024'"));
        Query q(c);
        q.setSql(sql);
        q.open();
        QStringList read;
        for (q.first(); !q.eof(); q.next()) {
            QStringList row;
            for (int i = 0; i < q.fieldCount(); ++i)
                row << q.field(i).asString();
            read << row.join(u'|');
        }
        return read;
    };
    const QStringList asWritten = rows(false);
    EXPECT_EQ(asWritten.size(), 300);
    EXPECT_EQ(rows(true), asWritten);
}

// The current defects of a railway's structures read with the structures joined first,
// as PostgreSQL runs the statement (in its written join order), are those of the same
// joins written as a plain list of tables, over the demo register of two railways.
TEST_P(DemoRegisterList, RailwayDefectsInTheirWrittenJoinOrderReadTheSameRows)
{
    generate(300, 2);
    auto rows = [&](const QString& sql, int dorKod) {
        if (c.engine() == DbEngine::PostgreSQL)
            ExecuteStatement(c, QStringLiteral("SET join_collapse_limit = 1"));
        Query q(c);
        q.setSql(QString(sql)
                     .replace(QStringLiteral(":CURR_DATE"), QStringLiteral("'15.03.2024'"))
                     .replace(QStringLiteral(":DOR_KOD"), QString::number(dorKod)));
        q.open();
        QStringList read;
        for (q.first(); !q.eof(); q.next()) {
            QStringList row;
            for (int i = 0; i < q.fieldCount(); ++i)
                row << (q.field(i).isNull() ? QStringLiteral("null") : q.field(i).asString());
            read << row.join(u'|');
        }
        if (c.engine() == DbEngine::PostgreSQL)
            ExecuteStatement(c, QStringLiteral("RESET join_collapse_limit"));
        read.sort();
        return read;
    };
    const QString current = QStringLiteral("%1.DATE_ND <= :CURR_DATE AND %1.DATE_KD > :CURR_DATE");
    const QString plain =
        QStringLiteral(
            "SELECT D.I_ZUVO, D.H_I_ZUVO, D.I_DEF, SD.N_DEF, SQ.N_QUAL, SS.N_STEPR, ST.VAL, D.MESTO, D.KAT, D.PRZ, "
            "SR.N_RAZ, SE.N_ELEM, SG.N_ELEM AS EL2, D.N_EL FROM IPI0.I_DEF D "
            "LEFT OUTER JOIN IPI0.S_DEF SD ON (SD.C_DEF = D.C_DEF AND %1) "
            "LEFT OUTER JOIN IPI0.I_QUAL Q ON (Q.I_ZUVO = D.I_ZUVO AND Q.H_I_ZUVO = D.H_I_ZUVO AND Q.I_DEF = D.I_DEF "
            "AND Q.N = (SELECT MAX(Q2.N) FROM IPI0.I_QUAL Q2 WHERE Q2.I_ZUVO = D.I_ZUVO AND Q2.H_I_ZUVO = D.H_I_ZUVO "
            "AND Q2.I_DEF = D.I_DEF AND Q2.DATA = (SELECT MAX(Q3.DATA) FROM IPI0.I_QUAL Q3 WHERE Q3.I_ZUVO = D.I_ZUVO "
            "AND Q3.H_I_ZUVO = D.H_I_ZUVO AND Q3.I_DEF = D.I_DEF AND Q3.DATA <= :CURR_DATE))) "
            "LEFT OUTER JOIN IPI0.S_QUAL SQ ON (SQ.C_QUAL = Q.C_QUAL AND %2) "
            "LEFT OUTER JOIN IPI0.I_STEPR ST ON (ST.I_ZUVO = D.I_ZUVO AND ST.H_I_ZUVO = D.H_I_ZUVO AND ST.I_DEF = "
            "D.I_DEF AND ST.DATA = (SELECT MAX(S2.DATA) FROM IPI0.I_STEPR S2 WHERE S2.I_ZUVO = D.I_ZUVO AND "
            "S2.H_I_ZUVO = D.H_I_ZUVO AND S2.I_DEF = D.I_DEF AND S2.DATA <= :CURR_DATE)) "
            "LEFT OUTER JOIN IPI0.S_STEPR SS ON (SS.C_STEPR = ST.C_STEPR AND %3) "
            "LEFT OUTER JOIN IPI0.S_RAZ SR ON (SR.C_RAZ = SS.C_RAZ AND %4) "
            "LEFT OUTER JOIN IPI0.S_ELEM SE ON (SE.C_ELEM = D.C_ELEM AND %5) "
            "LEFT OUTER JOIN IPI0.S_ELEM SG ON (SG.C_ELEM = D.C_ELEM - MOD(D.C_ELEM, 10000000000) AND %6), "
            "IPI0.I_ZUVO Z WHERE Z.I_ZUVO = D.I_ZUVO AND Z.H_I_ZUVO = D.H_I_ZUVO AND Z.DOR_KOD = :DOR_KOD AND %7 "
            "AND D.D_OBNAR <= :CURR_DATE AND (D.D_REM IS NULL OR D.D_REM > :CURR_DATE)")
            .arg(current.arg(u"SD"), current.arg(u"SQ"), current.arg(u"SS"), current.arg(u"SR"), current.arg(u"SE"),
                 current.arg(u"SG"), current.arg(u"Z"));
    int described = 0;
    std::vector<int> railways;
    {
        Query q(c);
        q.setSql(QStringLiteral("SELECT DISTINCT DOR_KOD FROM IPI0.I_ZUVO ORDER BY 1"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            railways.push_back(q.field(0).asInteger());
    }
    ASSERT_EQ(railways.size(), 2u);
    for (const int dorKod : railways) {
        const QStringList read = rows(CurrentDefectsSql().join(u'\n'), dorKod);
        EXPECT_EQ(read, rows(plain, dorKod)) << "railway " << dorKod;
        // Defects with a current assessment and a degree among them.
        for (const QString& r : read)
            described += r.split(u'|')[4] != u"null" && r.split(u'|')[5] != u"null";
        EXPECT_GT(read.size(), 20) << "railway " << dorKod;
    }
    EXPECT_GT(described, 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, RegisterList, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);
INSTANTIATE_TEST_SUITE_P(Engines, DemoRegisterList, ::testing::ValuesIn(testenv::engines()), testenv::engineLabel);

}  // namespace
