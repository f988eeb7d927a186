// The card report base: the page, the signature band and the footer of every card, in
// both deployments, printed for a structure of the register.
#include "card_db.h"

#include "passport/cards/card_report.h"
#include "passport/cards/pu_data_module.h"
#include "support/qt_fonts_app.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

namespace card_report_test {

using fixtures::addRow;
using fixtures::Values;
using fixtures::operator+;

// The version key is exactly 13 bytes long. Together with kId it ties the passport row to the
// structure, and the pair is what SetStructure and PrintCard are given.
const QByteArray kKey("CARDREPORT001", 13);
constexpr int kId = 7600042;

// Both tests share one structure that points at two units through two columns: PRED_ID 501 is
// "ПЧ-7 Егоршино" and OLD_PK 900 is "ТЧУ-3 Север". The names differ, so the printed text shows
// which unit a deployment used.
class CardReportTest : public CardDbTest {
protected:
    void SetUp() override
    {
        CardDbTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so this check keeps the rows
        // below from being added for a skipped test.
        if (IsSkipped())
            return;
        const Values dates{{QStringLiteral("DATE_ND"), QStringLiteral("2000-01-01")},
                           {QStringLiteral("DATE_KD"), QStringLiteral("9999-12-31")}};
        addRow(conn(), QStringLiteral("IC01.PH_PRED"),
               Values{{QStringLiteral("PRED_ID"), 501},
                      {QStringLiteral("SNAME"), QStringLiteral("ПЧ-7")},
                      {QStringLiteral("SNAME2"), QStringLiteral("Егоршино")}} +
                   dates);
        addRow(conn(), QStringLiteral("IC00.H_PRED"),
               Values{{QStringLiteral("PRED_ID"), 900}, {QStringLiteral("SNAME"), QStringLiteral("ТЧУ-3 Север")}} +
                   dates);
        fixtures::addStructure(conn(), kId,
                               {{kKey,
                                 QStringLiteral("2000-01-01"),
                                 QStringLiteral("9999-12-31"),
                                 {{QStringLiteral("C_ZUVO"), 10},
                                  {QStringLiteral("N_ZUVO"), QStringLiteral("42")},
                                  {QStringLiteral("PRED_ID"), 501},
                                  {QStringLiteral("OLD_PK"), 900}}}});
        addRow(conn(), QStringLiteral("IPI0.I_GDP"),
               Values{{QStringLiteral("I_ZUVO"), kId}, {QStringLiteral("H_I_ZUVO"), Variant::fromBytes(kKey)}} + dates);
    }

    // Prints the base card in a deployment with a road line and an approval note of the
    // form's own, and returns the PDF's text.
    QString printed(int deployment, TPU15DataModule& module)
    {
        TCardReport card(deployment);
        // Band is the alias declared at the end of the class; the body may use it because member
        // function bodies see the complete class.
        Band& title = card.Form().addBand(report::BandKind::Title, QStringLiteral("Title"), 20);
        auto& road = title.add<report::DataText>(QStringLiteral("RoadDBText"), QRectF(0, 0, 100, 6));
        road.field = QStringLiteral("DOR_NAME");
        // Both tests look for this label's text: deployment 1 prints it, deployment 2 has to leave
        // it out although the form contains it.
        title.add<report::Label>(QStringLiteral("TextTile2"), QRectF(0, 8, 100, 6)).caption =
            QStringLiteral("УТВЕРЖДАЮ");
        card.DataModule = &module;
        card.MasterText = QStringLiteral("Иванов И.И.");
        card.ManagerText = QStringLiteral("Петров П.П.");
        module.SetStructure(kId, kKey);
        // QueryCommon is the one query opened here. If QueryKTL is active after printing, the card
        // opened it itself, and the tests tell the deployments apart by that.
        module.Open({QStringLiteral("QueryCommon")});
        card.PrintCard(kId, kKey);
        const report::PreparedReport pages = card.Prepare();
        EXPECT_EQ(pages.pageCount(), 1);
        EXPECT_EQ(card.Form().page.leftMargin, 20);
        EXPECT_EQ(card.Form().page.rightMargin, 10);
        EXPECT_EQ(card.Form().page.topMargin, 10);
        EXPECT_EQ(card.Form().page.bottomMargin, 10);
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("card.pdf")));
        f.open(QIODevice::WriteOnly);
        f.write(pages.toPdf());
        // Closing flushes the buffered bytes; pdftotext opens the file by name and would otherwise
        // read a partial PDF.
        f.close();
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {f.fileName(), QStringLiteral("-")});
        // The directory is removed when dir leaves scope, so the converter has to finish before
        // the return. The limit is 60000 ms, one minute.
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    using Band = report::Band;
};

TEST_P(CardReportTest, TheFirstDeploymentPrintsItsBrandAndTheRailway)
{
    TPU15DataModule module(context());
    const QString text = printed(1, module);
    for (const char* expected :
         {"Карточка №42. Железобетонный мост", "ПЧ-7 Егоршино", "Сформировано в КЕМ ЗУВО", "Карточку составил:",
          "Проверил:", "Мостовой мастер:", "Начальник дистанции пути:", "Иванов И.И.", "Петров П.П.", "УТВЕРЖДАЮ"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // The first deployment takes its unit from PRED_ID, so the query for the other unit stays
    // closed and the name stored under 900 does not appear.
    EXPECT_FALSE(module.QueryKTL().isActive());
    EXPECT_FALSE(text.contains(QStringLiteral("ТЧУ-3 Север")));
}

TEST_P(CardReportTest, TheSecondDeploymentPrintsTheUnitAndNoApprovalNote)
{
    TPU15DataModule module(context());
    const QString text = printed(2, module);
    EXPECT_TRUE(module.QueryKTL().isActive());
    for (const char* expected : {"ТЧУ-3 Север", "Сформировано в ПМР ЗУВО", "Карточка №42. Железобетонный мост"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("УТВЕРЖДАЮ")));
    // A form without a road line or an approval note prints as well.
    TCardReport plain(2);
    // The module still has the structure and the open QueryCommon from printed(), so this second
    // card needs no SetStructure or Open of its own.
    plain.DataModule = &module;
    EXPECT_NO_THROW(plain.PrintCard(kId, kKey));
    EXPECT_EQ(plain.Prepare().pageCount(), 1);
}

}  // namespace card_report_test

using card_report_test::CardReportTest;
// A TEST_P body runs only once its suite is instantiated. The using line above brings the class
// out of its namespace for this.
ZUVO_CARD_DB_TEST_P(CardReportTest);
