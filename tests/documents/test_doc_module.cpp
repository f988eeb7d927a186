// The build of every document kind: begin, fill, and the finish that always follows a
// begun build, with the fill's failure going on to the caller.
#include "documents/common/doc_module.h"
#include "documents/common/record_set.h"
#include "support/test_schema_env.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A kind whose steps do what the case says and write down what ran.
class StepsModule : public TDocumentModule {
public:
    using TDocumentModule::TDocumentModule;

    enum Fill { Fills, Refuses, FailsNoData, FailsOther };
    bool begins = true;
    Fill fill = Fills;
    bool finishFails = false;
    QStringList steps;

    void SetPageSetup(TDocRecordSet&) override { }

protected:
    bool BeginBuild(const Variant&) override
    {
        steps << QStringLiteral("begin");
        return begins;
    }
    bool FillDocument(const Variant&, TDocRecordSet& docData) override
    {
        steps << QStringLiteral("fill");
        docData.Append().DocName = QStringLiteral("лист");
        switch (fill) {
        case Fills: return true;
        case Refuses: return false;
        case FailsNoData: throw ENoActualDataError(QStringLiteral("нет данных"));
        case FailsOther: throw std::runtime_error("сбой");
        }
        return true;
    }
    void FinishBuild(TDocRecordSet&, bool filled) override
    {
        steps << (filled ? QStringLiteral("finish filled") : QStringLiteral("finish failed"));
        if (finishFails)
            throw Exception(QStringLiteral("уборка не удалась"));
    }
};

}  // namespace

TEST(DocumentBuild, BeginFillAndAFinishThatAlwaysFollows)
{
    testenv::TestDatabase db(DbEngine::SQLite);
    const struct {
        const char* name;
        bool begins;
        StepsModule::Fill fill;
        bool finishFails;
        const char* steps;
        const char* outcome;  // "true", "false" or the text of what reaches the caller
    } cases[] = {
        {"refused at the beginning", false, StepsModule::Fills, false, "begin", "false"},
        {"built", true, StepsModule::Fills, false, "begin fill finish filled", "true"},
        {"refused by the fill", true, StepsModule::Refuses, false, "begin fill finish filled", "false"},
        {"no current data", true, StepsModule::FailsNoData, false, "begin fill finish failed", "no data: нет данных"},
        {"a failure", true, StepsModule::FailsOther, false, "begin fill finish failed", "сбой"},
        // The clean-up's own failure after another does not take its place.
        {"a failure and a failed clean-up", true, StepsModule::FailsOther, true, "begin fill finish failed", "сбой"},
        // After a build that went well, a failed clean-up fails the build.
        {"a failed clean-up", true, StepsModule::Fills, true, "begin fill finish filled", "уборка не удалась"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StepsModule m(DocumentContext{&db.connection, 1, 0});
        m.begins = c.begins;
        m.fill = c.fill;
        m.finishFails = c.finishFails;
        TDocRecordSet out;
        QString outcome;
        try {
            outcome = m.BuildDocument(Variant(1), out) ? QStringLiteral("true") : QStringLiteral("false");
        } catch (const ENoActualDataError& e) {
            // The failure's own class reaches the caller (the thread tells no data apart).
            outcome = QStringLiteral("no data: ") + e.message();
        } catch (const Exception& e) {
            outcome = e.message();
        } catch (const std::exception& e) {
            outcome = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(outcome, QString::fromUtf8(c.outcome));
        EXPECT_EQ(m.steps.join(u' '), QString::fromUtf8(c.steps));
    }
}
