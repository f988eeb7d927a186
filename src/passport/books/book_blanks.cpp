// The blanks of the structure books that have builders of their own: the bridge book's
// main data, scheme and watercourse, the tunnel book's scheme and characteristics, the
// small-structure book's characteristics, and the row blanks 18, 19 and 21 that serve
// several books.
#include "passport/books/book_module.h"
#include "passport/books/book_queries.h"
#include "passport/books/texts.h"
#include "passport/cards/pu_data_module.h"
#include "passport/qel/qel_send.h"
#include "platform/db/query.h"
#include "platform/format.h"

#include <cmath>

namespace {

// Fills text fields whose source column gives no text.
const QString kDash = QStringLiteral("-");

// The test for emptiness is made after the cut, so a text that CutText reduces to nothing gets the
// substitute as well. The substitute itself is not cut and must already fit the limit.
QString cutOr(const QString& text, int limit, const QString& substitute)
{
    const QString t = CutText(text, limit);
    return t.isEmpty() ? substitute : t;
}

QString col(const BookRow& r, const char* name)
{
    return RowText(r, QString::fromLatin1(name));
}

// Rounded to two decimals, a half to the even neighbour.
double round2(double v)
{
    // nearbyint follows the current rounding mode, by default to the even neighbour: 0.125 becomes
    // 12.5 hundredths and gives 0.12, while 0.375 becomes 37.5 and gives 0.38.
    return std::nearbyint(v / 0.01) * 0.01;
}

// The date of a row as "dd.mm.yyyy"; empty for none.
QString dottedDate(const BookRow& r, const char* name)
{
    const Variant v = BookValue(r, QString::fromLatin1(name));
    // A clear value is answered with an empty string before toDate is called on it.
    return v.isClear() ? QString() : FormatDateTime(QStringLiteral("dd.mm.yyyy"), v.toDate());
}

// Removes one comma at most, and only as the very last character: "a,b," becomes "a,b", but "a, "
// stays as it is. Callers therefore pass text that has been through CutText.
QString withoutFinalComma(QString t)
{
    if (t.endsWith(QLatin1Char(',')))
        t.chop(1);
    return t;
}

// fillHeader gets these field names by position, so their order must not change; index 2 is the
// entry that buildMainDataBlank replaces.
const QStringList kShortHeader{QStringLiteral("dor_id"), QStringLiteral("dist_id"), QStringLiteral("ychastok"),
                               QStringLiteral("km"),     QStringLiteral("pk"),      QStringLiteral("m"),
                               QStringLiteral("opp"),    QStringLiteral("n_putey"), QStringLiteral("znach_put")};
// The same nine values as kShortHeader in the same order, under the names of other messages.
// buildPaintingBlank relies on this when it copies P_1_int2 to dor_id and so on up to P_9_str20 to
// znach_put.
const QStringList kPHeader{QStringLiteral("P_1_int2"),  QStringLiteral("P_2_int6"),  QStringLiteral("P_3_str50"),
                           QStringLiteral("P_4_int5"),  QStringLiteral("P_5_int2"),  QStringLiteral("P_6_fl3_2"),
                           QStringLiteral("P_7_str65"), QStringLiteral("P_8_str15"), QStringLiteral("P_9_str20")};

}  // namespace

// Fills one message from the common row and three card queries. A query without rows still gives
// its table one filler row, so table17, table18 and table19 each have at least one.
void TBookBigAndMidReport::buildMainDataBlank()
{
    const BookRow c = common();
    auto r = NewQelMessage("PU12docRequest");
    // The reference is taken before r is moved into append. The move hands over the pointer and
    // leaves the object in place, so the message can still be filled through req afterwards.
    SoapObject& req = *r;
    append(std::move(r), prefix() + number() + textOf(BookText::MainDataSuffix));
    QStringList header = kShortHeader;
    // This message spells the field uchastok, the shared list ychastok, so only the local copy is
    // changed.
    header[2] = QStringLiteral("uchastok");
    fillHeader(req, header, cutOr(col(c, "T_PR"), 30, kDash));
    req.setDouble(u"polnaya_dlina", round2(BookFloat(c, QStringLiteral("DLINA_P"))));
    // The product is rounded once, at the end: 12.5 times 1.333 is 16.6625 and is sent as 16.66.
    // Rounding the factors first could change the last digit.
    req.setDouble(u"razv_dlina",
                  round2(BookFloat(c, QStringLiteral("DLINA_P")) * BookFloat(c, QStringLiteral("D_OTS"))));
    req.setText(u"n_rasch_prol", cutOr(col(c, "CHEMA"), 60, kDash));
    const QString absent = textOf(BookText::AbsentPlural);
    const QString noData = textOf(BookText::NoData);
    const BookRows ps = cardRows(QStringLiteral("QueryPS"));
    for (const BookRow& p : ps) {
        SoapObject& row = req.append(u"table17");
        row.setInt(u"t34", BookInt(p, QStringLiteral("N_DET")));
        row.setText(u"t35", cutOr(col(p, "NOM"), 3, kDash));
        row.setText(u"t36", CutText(col(p, "TYPE_PS"), 100));
        row.setText(u"t37", CutText(col(p, "N_R_RN"), 20));
    }
    // The filler row carries number 0, the "absent" wording in the type field and dashes in the
    // others.
    if (ps.empty()) {
        SoapObject& row = req.append(u"table17");
        row.setInt(u"t34", 0);
        row.setText(u"t35", kDash);
        row.setText(u"t36", absent);
        row.setText(u"t37", kDash);
    }
    const BookRows mp = cardRows(QStringLiteral("QueryMP"));
    for (const BookRow& p : mp) {
        SoapObject& row = req.append(u"table18");
        row.setInt(u"t38", BookInt(p, QStringLiteral("N_DET")));
        row.setText(u"t39", cutOr(col(p, "NOM"), 15, kDash));
        row.setText(u"t40", cutOr(col(p, "N_TIP_MP"), 27, noData));
        row.setText(u"t41", cutOr(col(p, "N_U_EZD"), 10, kDash));
    }
    if (mp.empty()) {
        SoapObject& row = req.append(u"table18");
        row.setInt(u"t38", 0);
        row.setText(u"t39", kDash);
        row.setText(u"t40", absent);
        row.setText(u"t41", kDash);
    }
    const BookRows op = cardRows(QStringLiteral("QueryOP"));
    // Each support gives one row; the paired columns are joined first and cut afterwards, so the
    // limit of 105 or 50 covers both parts and the separator together.
    for (const BookRow& p : op) {
        SoapObject& row = req.append(u"table19");
        row.setInt(u"t42", BookInt(p, QStringLiteral("N_DET")));
        row.setText(u"t43", cutOr(col(p, "NOM"), 15, kDash));
        row.setText(u"t44", cutOr(col(p, "N_KONST") + QStringLiteral(", ") + col(p, "N_TIP_OP"), 105, noData));
        row.setText(u"t45", cutOr(col(p, "N_TIP_F"), 40, noData));
        row.setText(u"t46", cutOr(col(p, "N_MAT_T") + QStringLiteral(", ") + col(p, "N_MAT_O"), 50, noData));
        row.setText(u"t47", cutOr(col(p, "N_MAT_POD"), 20, kDash));
    }
    if (op.empty()) {
        SoapObject& row = req.append(u"table19");
        row.setInt(u"t42", 0);
        row.setText(u"t43", kDash);
        row.setText(u"t44", absent);
        for (const char16_t* f : {u"t45", u"t46", u"t47"})
            row.setText(QStringView(f), kDash);
    }
    // These level fields are not read from the card but sent as a constant 0, so a 0 here is no
    // measured level.
    for (const char16_t* f : {u"reper_a", u"reper_y", u"podoshva_a", u"podoshva_y", u"niz_a", u"niz_y", u"nul_a",
                              u"nul_y", u"gmv_a", u"gmv_y", u"gvl_a", u"gvl_y", u"gvv_a", u"gvv_y"})
        req.setDouble(QStringView(f), 0);
    req.setText(u"opo", textOf(BookText::NoDataCapital));
    finish();
}

// Sends the scheme picture of the structure together with a history table that holds one fixed
// row.
void TBookBigAndMidReport::buildSchemeHistoryBlank()
{
    const BookRow c = common();
    auto r = NewQelMessage("PU12_1Request");
    SoapObject& req = *r;
    append(std::move(r), prefix() + number() + textOf(BookText::SchemeHistorySuffix));
    fillHeader(req, kPHeader, obstacle(c, QStringLiteral("("), 65));
    req.setBytes(u"P_10_hBin512", schemeJpeg());
    // The history is not read from the card: the table gets a single "no data" row for every
    // structure.
    req.append(u"Mas1").setText(u"M_P_11_str250", textOf(BookText::NoData));
    finish();
}

// Makes one message per row of QueryWATER, all under the same name. With no rows there is no
// message, except for the test-mode fallback below, and finish is still called.
void TBookBigAndMidReport::buildWatercourseBlank()
{
    const BookRow c = common();
    const BookRows water = cardRows(QStringLiteral("QueryWATER"));
    for (const BookRow& w : water) {
        auto r = NewQelMessage("PU12_20docRequest");
        SoapObject& req = *r;
        append(std::move(r), prefix() + number() + textOf(BookText::WatercourseSuffix));
        fillHeader(req, kShortHeader, obstacle(c, QStringLiteral("("), 65));
        req.setText(u"date1", col(w, "DT"));
        QString event = col(w, "N_EVENT");
        // A PAR of zero or less is left out. With N_EVENT "X", PAR 3 and PRIM "Y" the text becomes
        // "X = 3, Y".
        if (BookFloat(w, QStringLiteral("PAR")) > 0)
            event += QStringLiteral(" = ") + col(w, "PAR");
        // A remark of blanks alone counts as empty; otherwise the text would end in a bare
        // separator.
        if (!col(w, "PRIM").trimmed().isEmpty())
            event += QStringLiteral(", ") + col(w, "PRIM");
        // The cut comes after the parts are joined, so a text that is too long loses the end of
        // the remark first and keeps the event.
        req.setText(u"opisanie_neispr", CutText(event, 250));
        req.setInt(u"WaterN", BookInt(w, QStringLiteral("N")));
    }
    // Only test mode falls back to a previous document, of kind 8 here; the deck, painting and
    // repair blanks follow the same pattern with their own kinds.
    if (TestMode && water.empty())
        addPreviousDocument(previousName(8), 8);
    finish();
}

// The tunnel counterpart of buildSchemeHistoryBlank: the same picture and fixed history row, but
// in a message with other field names.
void TBookBigAndMidReport::buildTunnelSchemeHistoryBlank()
{
    const BookRow c = common();
    auto r = NewQelMessage("PU12a_1docRequest");
    SoapObject& req = *r;
    append(std::move(r), prefix() + number() + textOf(BookText::SchemeHistorySuffix));
    // The header names are written out because this message calls the first two fields vmk_dor_id
    // and vmk_pred_id; the order is still that of kShortHeader. The bracket passed to obstacle has
    // a leading blank here and none in buildSchemeHistoryBlank, so the two calls are not
    // interchangeable.
    fillHeader(req,
               {QStringLiteral("vmk_dor_id"), QStringLiteral("vmk_pred_id"), QStringLiteral("uchastok"),
                QStringLiteral("km"), QStringLiteral("pk"), QStringLiteral("m"), QStringLiteral("opp"),
                QStringLiteral("n_putey"), QStringLiteral("znach")},
               obstacle(c, QStringLiteral(" ("), 65));
    req.setBytes(u"shema_sooruzeniya", schemeJpeg());
    req.append(u"Mas1").setText(u"p1", textOf(BookText::NoData));
    finish();
}

// Fills one message with the tunnel's own values, then table1 from the water rows and table2 from
// the sections. Both tables get a filler row when their query is empty.
void TBookBigAndMidReport::buildTunnelCharacteristicsBlank()
{
    const BookRow c = common();
    auto r = NewQelMessage("PU12a_12docRequest");
    SoapObject& req = *r;
    append(std::move(r), prefix() + number() + textOf(BookText::CharacteristicsSuffix));
    fillHeader(req,
               {QStringLiteral("dor_id"), QStringLiteral("dist_id"), QStringLiteral("uchastok"), QStringLiteral("km"),
                QStringLiteral("pk"), QStringLiteral("m"), QStringLiteral("opp"), QStringLiteral("n_putey"),
                QStringLiteral("znach")},
               obstacle(c, QStringLiteral("("), 65));
    req.setInt(u"god", BookInt(c, QStringLiteral("DAT_EXP")));
    req.setDouble(u"dlina", BookFloat(c, QStringLiteral("L_P")));
    req.setInt(u"chislo_putey", BookInt(c, QStringLiteral("KOL_PUT")));
    // The register keeps one count of niches and chambers together (K_KAM): it is sent
    // once, as the niches, so that the service's total is not doubled.
    req.setInt(u"kol_nish", BookInt(c, QStringLiteral("K_KAM")));
    req.setInt(u"kol_camer", 0);
    req.setText(u"tip_portalov_start", cutOr(col(c, "N_TIP_PRN"), 30, kDash));
    req.setText(u"tip_portalov_end", cutOr(col(c, "N_TIP_PRK"), 30, kDash));
    req.setText(u"mat_portalov_start", cutOr(col(c, "N_MAT_PN"), 30, kDash));
    req.setText(u"mat_portalov_end", cutOr(col(c, "N_MAT_PK"), 30, kDash));
    req.setText(u"osveshenie", cutOr(col(c, "N_TIP_EL"), 50, kDash));
    req.setText(u"ventilyciy", cutOr(col(c, "N_TIP_V"), 50, kDash));
    req.setText(u"signal", cutOr(col(c, "N_TIP_S"), 50, kDash));
    const BookRows water = cardRows(QStringLiteral("QueryWATER"));
    for (const BookRow& w : water) {
        SoapObject& row = req.append(u"table1");
        row.setInt(u"nomer_y4astka", BookInt(w, QStringLiteral("N")));
        row.setText(u"tip_ystr", cutOr(col(w, "N_TV"), 50, kDash));
        row.setText(u"raspoloj_ystr", cutOr(col(w, "W_WHERE"), 100, kDash));
        row.setDouble(u"dlinna_ystr", BookFloat(w, QStringLiteral("L_W")));
    }
    // The filler row sets the same four fields as a real row, with 0 for the numbers.
    if (water.empty()) {
        SoapObject& row = req.append(u"table1");
        row.setInt(u"nomer_y4astka", 0);
        row.setText(u"tip_ystr", textOf(BookText::AbsentPlural));
        row.setText(u"raspoloj_ystr", kDash);
        row.setDouble(u"dlinna_ystr", 0);
    }
    const QString noData = textOf(BookText::NoData);
    const BookRows sections = cardRows(QStringLiteral("QueryYCHTON"));
    for (const BookRow& s : sections) {
        SoapObject& row = req.append(u"table2");
        row.setInt(u"nomer_y4astka", BookInt(s, QStringLiteral("N_DET")));
        row.setText(u"se4enije", cutOr(col(s, "N_TYP"), 50, noData));
        row.setText(u"tip_otd", cutOr(col(s, "N_MKOL"), 50, noData));
        // The brackets are added before the test, so two empty columns give " ()". The comparison
        // below expects "()" and thus counts on CutText taking off the leading blank. When either
        // column has text, the joined text is sent.
        const QString insulation =
            CutText(col(s, "N_TGI") + QStringLiteral(" (") + col(s, "N_MATGI") + QStringLiteral(")"), 50);
        row.setText(u"tip_izol", insulation == QStringLiteral("()") ? noData : insulation);
        row.setInt(u"kol_vo_kolez", BookInt(s, QStringLiteral("KKOL")));
        row.setDouble(u"dlinna_y4astka", BookFloat(s, QStringLiteral("L")));
    }
    // As with table1, an empty list is sent as one row with number 0; its wording goes into
    // se4enije and the other texts are dashes.
    if (sections.empty()) {
        SoapObject& row = req.append(u"table2");
        row.setInt(u"nomer_y4astka", 0);
        row.setText(u"se4enije", textOf(BookText::AbsentSingular));
        row.setText(u"tip_otd", kDash);
        row.setText(u"tip_izol", kDash);
        row.setInt(u"kol_vo_kolez", 0);
        row.setDouble(u"dlinna_y4astka", 0);
    }
    finish();
}

// Fills one message for a small structure; most values come straight from the common row, while
// the tube length and the support materials are worked out here.
void TBookBigAndMidReport::buildSmallCharacteristicsBlank()
{
    const BookRow c = common();
    auto r = NewQelMessage("PU13_7Request");
    SoapObject& req = *r;
    append(std::move(r), prefix() + number() + textOf(BookText::SmallCharacteristicsSuffix));
    fillHeader(req,
               {QStringLiteral("f1a_INT2"), QStringLiteral("f2a_INT6"), QStringLiteral("f3_S50"),
                QStringLiteral("f4_INT5"), QStringLiteral("f5_INT2"), QStringLiteral("f6_F32"),
                QStringLiteral("f7_S65"), QStringLiteral("f8_S15"), QStringLiteral("f9_S20")},
               obstacle(c, QStringLiteral(" ("), 65));
    const double length = BookFloat(c, QStringLiteral("DLINA_P"));
    req.setDouble(u"f10_F52", length);
    const double sections = BookFloat(c, QStringLiteral("TRUBA_EXP_LEN"));
    // When TRUBA_EXP_LEN is 0 the length is worked out as tracks times structure length: KOL_PUT 2
    // and DLINA_P 12.5 give 25. Any other value is sent as it stands.
    req.setDouble(u"f11_F52", sections == 0 ? double(BookInt(c, QStringLiteral("KOL_PUT"))) * length : sections);
    req.setText(u"f12_S60", cutOr(col(c, "CHEMA"), 60, kDash));
    req.setText(u"f13_S7", col(c, "N_ZUVO"));
    req.setText(u"f14_S25", col(c, "ZUVO"));
    QString materials;
    const BookRows mats = cardRows(QStringLiteral("QueryV_MAT_OP"));
    // This loop has no step of its own: the inner loop moves i past the rows of one support. The
    // rows of a support must therefore lie next to each other in the query, or its label would be
    // written again for each separate run.
    for (size_t i = 0; i < mats.size();) {
        const Variant support = BookValue(mats[i], QStringLiteral("N_DET"));
        // The label and number are written once per support, followed by " name - quantity unit"
        // for each of its materials. A support 1 with A, 5, m and B, 2, m gives the label, then "1
        // A - 5 m B - 2 m".
        materials += textOf(BookText::SupportLabel) + col(mats[i], "N_DET");
        for (; i < mats.size() && BookValue(mats[i], QStringLiteral("N_DET")) == support; ++i)
            materials += QStringLiteral(" ") + col(mats[i], "MAT_NAME") + QStringLiteral(" - ") +
                         col(mats[i], "QUANT") + QStringLiteral(" ") + col(mats[i], "RAZ_NAME");
    }
    // mid(2) drops the first two characters of the text, which come from the first SupportLabel,
    // so a change to how that label begins must be matched here. Without rows the text is empty
    // and stays empty.
    req.setText(u"f15_z_S", CutText(materials.mid(2), 254));
    req.setDouble(u"f16_z_F33", BookFloat(c, QStringLiteral("RAIL_LEVEL")));
    req.setDouble(u"f17_z_F33", BookFloat(c, QStringLiteral("BOTTOM_LEVEL")));
    req.setDouble(u"f18_z_F33", BookFloat(c, QStringLiteral("DOWN_LEVEL")));
    // The table gets exactly one row, made from the build year and not from a query.
    req.append(u"table").setText(u"i19_S250", textOf(BookText::BuildYear) + col(c, "DAT_EXP"));
    finish();
}

// ---- the row blanks ------------------------------------------------------------------------

void TBookBigAndMidReport::buildDeckBlank(int formIndex)
{
    const BookRow c = common();
    // Form 23 selects the small-structure message. The bridge message is built in either case, and
    // for form 23 it serves only as the source of the values copied below.
    const bool small = formIndex == 23;
    const QString noData = textOf(BookText::NoData);
    const QString name = prefix() + number() + textOf(BookText::DeckSuffix);
    // The query is walked directly because the key values need each field's position and data
    // type, which a BookRow of names and values does not give. It is not opened here, so it must
    // already be open.
    Query& q = q_->query19;
    int rows = 0;
    for (q.first(); !q.eof(); q.next()) {
        ++rows;
        const BookRows one = [&] {
            BookRow r;
            const QStringList names = q.fieldNames();
            // Copies the current record under upper-case column names. When a column name occurs
            // twice the first column wins, since later ones are skipped.
            for (int i = 0; i < names.size(); ++i)
                if (!r.contains(names[i].toUpper()))
                    r.insert(names[i].toUpper(), q.field(i).value());
            return BookRows{r};
        }();
        const BookRow& w = one.front();
        auto bridge = NewQelMessage("PU12_19docRequest");
        SoapObject& b = *bridge;
        b.setText(u"SourceTable", col(w, "SOURCE_TABLE"));
        b.setText(u"PkFields", col(w, "PK_FIELDS"));
        const int keyCount = int(BookInt(w, QStringLiteral("PK_FIELD_COUNT")));
        std::vector<Variant> key;
        // The key columns start at position 3 of the query, so its column order matters. Each one
        // adds two entries, type and then value: with PK_FIELD_COUNT 2 the array holds type and
        // value of field 3, then of field 4. The second condition stops the loop when the count
        // exceeds the columns there are.
        for (int i = 0; i < keyCount && i + 3 < q.fieldCount(); ++i) {
            key.emplace_back(int(q.field(i + 3).dataType()));
            key.push_back(q.field(i + 3).value());
        }
        b.setValue(u"PkValues", Variant::arrayOf(key));
        fillHeader(b, kShortHeader, cutOr(col(c, "T_PR"), 30, kDash), true);
        b.setText(u"date1", dottedDate(w, "DATE_ND"));
        b.setText(u"chto_ulogeno", CutText(col(w, "WHAT_IS_IT"), 20));
        // Number, label and track are joined before the cut, so the 20 characters cover all three.
        b.setText(u"n_proleta", CutText(col(w, "N_DET") + textOf(BookText::TrackLabel) + col(w, "NOM"), 20));
        b.setText(u"sechenie", cutOr(col(w, "N_SECTION"), 40, noData));
        b.setText(u"kolvo", CutText(col(w, "VAL"), 20));
        b.setText(u"poroda", cutOr(col(w, "N_MAT_ELEM"), 20, noData));
        b.setText(u"rod", cutOr(col(w, "N_PROP"), 20, noData));
        b.setText(u"date2", CutText(col(w, "YEAR_REPLACED"), 20));
        // For the bridge book the message is complete here; the rest of the loop body belongs to
        // the small-structure book.
        if (!small) {
            append(std::move(bridge), name);
            continue;
        }
        // Values are read back from the bridge message, so cuts and substitutes are already
        // applied and both books show the same texts. Three fields change their names: ychastok to
        // uchastok, chto_ulogeno to chto_ulozheno and date2 to god.
        auto r = NewQelMessage("PU13_19docRequest");
        r->setInt(u"dor_id", b.intValue(u"dor_id"));
        r->setInt(u"dist_id", b.intValue(u"dist_id"));
        r->setText(u"uchastok", b.text(u"ychastok"));
        r->setInt(u"km", b.intValue(u"km"));
        r->setInt(u"pk", b.intValue(u"pk"));
        r->setDouble(u"m", b.doubleValue(u"m"));
        // These text fields have the same name in both messages.
        for (const char16_t* f :
             {u"opp", u"n_putey", u"znach_put", u"date1", u"sechenie", u"n_proleta", u"kolvo", u"poroda", u"rod"})
            r->setText(QStringView(f), b.text(QStringView(f)));
        r->setText(u"chto_ulozheno", b.text(u"chto_ulogeno"));
        r->setText(u"god", b.text(u"date2"));
        r->setText(u"nom_kar", col(c, "N_ZUVO"));
        r->setText(u"tip_soor", col(c, "ZUVO"));
        r->setText(u"SourceTable", b.text(u"SourceTable"));
        r->setText(u"PkFields", b.text(u"PkFields"));
        r->setValue(u"PkValues", b.value(u"PkValues"));
        append(std::move(r), name);
    }
    // The records are counted during the walk, as there is no list whose emptiness could be
    // tested.
    if (TestMode && rows == 0)
        addPreviousDocument(previousName(formIndex), formIndex);
    finish();
}

namespace {

// The materials of a work from the norms catalogue: name, grade in quotation marks,
// standard.
QString materialsOf(const BookRows& materials, const Variant& work)
{
    QString text;
    // The whole list is scanned for each work, so the materials need no order by work. A material
    // with name Paint, grade A and standard S adds: Paint "A", S; and a blank, ready for the next
    // one.
    for (const BookRow& m : materials) {
        if (BookValue(m, QStringLiteral("I_RWORK")) != work)
            continue;
        if (!col(m, "N_MATERIAL").isEmpty())
            text += col(m, "N_MATERIAL");
        if (!col(m, "MARKA").isEmpty())
            text += QStringLiteral(" \"") + col(m, "MARKA") + QStringLiteral("\"");
        if (!col(m, "GOST").isEmpty())
            text += QStringLiteral(", ") + col(m, "GOST") + QStringLiteral("; ");
    }
    return text;
}

}  // namespace

// Makes one message per work of group 20, unlike buildRepairWorksBlank, which puts its works into
// a single message. Here book 1 sends the PU12 message and other values the PU13 one; in
// buildRepairWorksBlank book 0 stands for PU12 and 1 for PU13, so the numbers must not be mixed
// up.
void TBookBigAndMidReport::buildPaintingBlank(int book)
{
    const BookRow c = common();
    const QString name = prefix() + number() + textOf(BookText::PaintingSuffix);
    // buildRepairWorksBlank uses the same two queries with another work group, so they are closed
    // before the parameter is set and then opened afresh.
    q_->worksDone.close();
    q_->worksMaterials.close();
    SetBookParam(q_->worksDone, "I_WORKGROUP", Variant(20));
    q_->worksDone.open();
    q_->worksMaterials.open();
    // Both results are copied to memory and the queries closed before any message is built; the
    // materials can then be searched again for every work.
    const BookRows works = ReadBookRows(q_->worksDone);
    const BookRows materials = ReadBookRows(q_->worksMaterials);
    q_->worksDone.close();
    q_->worksMaterials.close();
    for (const BookRow& w : works) {
        auto bridge = NewQelMessage("PU12_18Request");
        SoapObject& b = *bridge;
        b.setInt(u"RworkId", BookInt(w, QStringLiteral("I_RWORK")));
        fillHeader(b, kPHeader, obstacle(c, QStringLiteral("("), 65));
        b.setText(u"P_10_date", col(w, "D_VP"));
        b.setText(u"P_11_str30", cutOr(col(w, "N_EL"), 30, kDash));
        // With an empty EL_LOCATION the text ends in ", ". CutText is expected to take off the
        // blank, and withoutFinalComma then removes the comma.
        b.setText(u"P_12_str250",
                  withoutFinalComma(CutText(col(w, "N_ELEM") + QStringLiteral(", ") + col(w, "EL_LOCATION"), 250)));
        const QString m = CutText(materialsOf(materials, BookValue(w, QStringLiteral("I_RWORK"))) +
                                      QStringLiteral("; ") + col(w, "PRIM"),
                                  250);
        // With neither materials nor a remark only the joining ";" is left after the cut, and this
        // counts as no data.
        b.setText(u"P_13_str250", m.isEmpty() || m == QStringLiteral(";") ? textOf(BookText::NoData) : m);
        b.setText(u"P_14_str40", col(w, "VAL"));
        if (book == 1) {
            append(std::move(bridge), name);
            continue;
        }
        // The header and work texts come from the finished bridge message, so its limits hold here
        // too, for example 65 characters for opp and 250 for name_okr.
        auto r = NewQelMessage("PU13_18docRequest");
        r->setInt(u"dor_id", b.intValue(u"P_1_int2"));
        r->setInt(u"dist_id", b.intValue(u"P_2_int6"));
        r->setText(u"uchastok", b.text(u"P_3_str50"));
        r->setInt(u"km", b.intValue(u"P_4_int5"));
        r->setInt(u"pk", b.intValue(u"P_5_int2"));
        r->setDouble(u"m", b.doubleValue(u"P_6_fl3_2"));
        r->setText(u"opp", b.text(u"P_7_str65"));
        r->setText(u"n_putey", b.text(u"P_8_str15"));
        r->setText(u"znach_put", b.text(u"P_9_str20"));
        r->setText(u"date1", b.text(u"P_10_date"));
        r->setText(u"n_proleta", b.text(u"P_11_str30"));
        r->setText(u"name_okr", b.text(u"P_12_str250"));
        r->setText(u"rod", b.text(u"P_13_str250"));
        r->setText(u"ves", b.text(u"P_14_str40"));
        r->setText(u"nom_kar", col(c, "N_ZUVO").isEmpty() ? kDash : col(c, "N_ZUVO"));
        r->setText(u"tip_soor", col(c, "ZUVO"));
        r->setInt(u"RworkId", b.intValue(u"RworkId"));
        append(std::move(r), name);
    }
    // The fallback kind follows the same choice as above: 6 for book 1 and 22 for the other.
    if (TestMode && works.empty())
        addPreviousDocument(previousName(book == 1 ? 6 : 22), book == 1 ? 6 : 22);
    finish();
}

// Collects the works of group 2 as rows of one bridge message, then sends it as it is for book 0
// or copies it into the small-structure message for book 1 or the tunnel message for other values.
void TBookBigAndMidReport::buildRepairWorksBlank(int book)
{
    const BookRow c = common();
    const QString name = prefix() + number() + textOf(BookText::RepairSuffix);
    // The queries may still hold the painting works, so they are closed before the group changes.
    q_->worksDone.close();
    q_->worksMaterials.close();
    SetBookParam(q_->worksDone, "I_WORKGROUP", Variant(2));
    q_->worksDone.open();
    q_->worksMaterials.open();
    const BookRows works = ReadBookRows(q_->worksDone);
    q_->worksDone.close();
    q_->worksMaterials.close();
    // Without works no message is made, so an empty table is not sent.
    if (!works.empty()) {
        auto bridge = NewQelMessage("PU12_21docRequest");
        SoapObject& b = *bridge;
        fillHeader(b, kShortHeader, obstacle(c, QStringLiteral("("), 65));
        for (const BookRow& w : works) {
            SoapObject& row = b.append(u"table1");
            row.setText(u"date1", col(w, "D_PL"));
            // With N_WORK A, N_ELEM B, N_EL 3, an empty EL_LOCATION and PRIM C, the joined text is
            // "A, B №3, , C". The replacement below leaves "A, B №3,  C", and the second CutText
            // is there to bring the double blank down to one.
            QString text = withoutFinalComma(CutText(col(w, "N_WORK") + QStringLiteral(", ") + col(w, "N_ELEM") +
                                                         QStringLiteral(" №") + col(w, "N_EL") + QStringLiteral(", ") +
                                                         col(w, "EL_LOCATION") + QStringLiteral(", ") + col(w, "PRIM"),
                                                     250));
            // An empty part leaves ", ,": one separator stays, and the blank it leaves
            // doubled is normalised again.
            text.replace(QStringLiteral(", ,"), QStringLiteral(", "));
            row.setText(u"opisanie_neispr", CutText(text, 250));
            row.setText(u"date2", col(w, "D_VP"));
            // The work's id goes with each row and is carried over into the rows of the other two
            // messages.
            row.setInt(u"RworkId", BookInt(w, QStringLiteral("I_RWORK")));
        }
        if (book == 0) {
            append(std::move(bridge), name);
        } else if (book == 1) {
            auto r = NewQelMessage("PU13_21docRequest");
            // The target names stand in the order of kShortHeader, so each index matches the field
            // read from the bridge message; index 5 is the one set as a double.
            const char16_t* to[] = {u"p1aint2", u"p2aint6", u"p3str50", u"p4int5", u"p5int2",
                                    u"p6flt32", u"p7str65", u"p8str15", u"p9str20"};
            r->setInt(to[0], b.intValue(u"dor_id"));
            r->setInt(to[1], b.intValue(u"dist_id"));
            r->setText(to[2], b.text(u"ychastok"));
            r->setInt(to[3], b.intValue(u"km"));
            r->setInt(to[4], b.intValue(u"pk"));
            r->setDouble(to[5], b.doubleValue(u"m"));
            r->setText(to[6], b.text(u"opp"));
            r->setText(to[7], b.text(u"n_putey"));
            r->setText(to[8], b.text(u"znach_put"));
            r->setText(u"p15str7", col(c, "N_ZUVO").isEmpty() ? kDash : col(c, "N_ZUVO"));
            r->setText(u"p16str25", col(c, "ZUVO"));
            // The rows are copied from the bridge message and not built again, so the description
            // has already been joined, cleaned and cut to 250 characters.
            for (const auto& item : b.items(u"table1")) {
                SoapObject& row = r->append(u"row");
                row.setText(u"p10date", item->text(u"date1"));
                row.setText(u"p11str254", item->text(u"opisanie_neispr"));
                row.setText(u"p12date", item->text(u"date2"));
                row.setInt(u"RworkId", item->intValue(u"RworkId"));
            }
            append(std::move(r), name);
        } else {
            auto r = NewQelMessage("PU12a_21Request");
            r->setInt(u"P_1_int2", b.intValue(u"dor_id"));
            r->setInt(u"P_2_int6", b.intValue(u"dist_id"));
            r->setText(u"P_3_str50", b.text(u"ychastok"));
            r->setInt(u"P_4_int5", b.intValue(u"km"));
            r->setInt(u"P_5_int2", b.intValue(u"pk"));
            r->setDouble(u"P_6_fl3_2", b.doubleValue(u"m"));
            // This message carries the tunnel's name where the other two carry the obstacle, so
            // opp is not copied.
            QString tunnel = CutText(col(c, "TONNEL_NAME"), 30);
            // A tunnel without a name gets one made from section, kilometre, picket, metres and
            // tracks. The general format writes 12.5 without padding zeros, which saves room
            // within the 30 characters the result is cut to.
            if (tunnel.isEmpty())
                tunnel = CutText(textOf(BookText::TunnelFormat)
                                     .arg(b.text(u"ychastok"))
                                     .arg(b.intValue(u"km"))
                                     .arg(b.intValue(u"pk"))
                                     .arg(FloatToStrF(b.doubleValue(u"m"), ffGeneral, 15, 0))
                                     .arg(b.text(u"n_putey")),
                                 30);
            r->setText(u"P_7_str30", tunnel);
            r->setText(u"P_8_str15", b.text(u"n_putey"));
            r->setText(u"P_9_str20", b.text(u"znach_put"));
            for (const auto& item : b.items(u"table1")) {
                SoapObject& row = r->append(u"Table1");
                row.setText(u"P_10_date", item->text(u"date1"));
                row.setText(u"P_11_str254", item->text(u"opisanie_neispr"));
                row.setText(u"P_12_date", item->text(u"date2"));
                row.setInt(u"RworkId", item->intValue(u"RworkId"));
            }
            append(std::move(r), name);
        }
    }
    if (TestMode && works.empty()) {
        // The kinds follow the same three-way choice as the messages above: 9 for book 0, 25 for
        // book 1 and 17 for the tunnel. A new book value needs a branch in both places.
        const int kind = book == 0 ? 9 : book == 1 ? 25 : 17;
        addPreviousDocument(previousName(kind), kind);
    }
    finish();
}
