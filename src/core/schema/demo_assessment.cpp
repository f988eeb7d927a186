#include "core/schema/demo_assessment.h"

#include "platform/db/connection.h"
#include "platform/variant.h"

#include <QStringList>

#include <cmath>
#include <vector>

namespace {

constexpr int kTunnelKind = 210;

// splitmix64: the same numbers on every platform.
class Draws {
public:
    explicit Draws(uint64_t seed) : state_(seed ^ 0xA55E55ED0B1D6E75ull) { }
    int below(int n)
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return int((z ^ (z >> 31)) % uint64_t(n));
    }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }

private:
    uint64_t state_;
};

// Rows of one table written several to a statement.
class Rows {
public:
    Rows(Connection& c, const QString& table, const QStringList& columns) : c_(c), table_(table), columns_(columns) { }
    void add(std::vector<Variant> row)
    {
        values_.insert(values_.end(), row.begin(), row.end());
        if (++rows_ == 50)
            flush();
    }
    void flush()
    {
        if (rows_ == 0)
            return;
        const QString one = QStringLiteral("(") + QStringList(columns_.size(), QStringLiteral("?")).join(u',') + u')';
        c_.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                       .arg(table_, columns_.join(u','), QStringList(rows_, one).join(u',')),
                   values_);
        values_.clear();
        rows_ = 0;
    }

private:
    Connection& c_;
    QString table_;
    QStringList columns_;
    std::vector<Variant> values_;
    int rows_ = 0;
};

double round3(double v)
{
    return std::round(v * 1000) / 1000;
}

}  // namespace

void AddDemoAssessmentRows(Connection& c, const DemoDataContext& context)
{
    Draws rnd(context.seed);
    const QStringList key = {QStringLiteral("I_ZUVO"), QStringLiteral("H_I_ZUVO")};
    Rows abs(c, QStringLiteral("IPI0.I_ZUVO_ABS"),
             key + QStringList{"B_POS", "D_TIME", "G_KAT", "R_OTS", "DATE_ND", "DATE_KD"});
    Rows parts(c, QStringLiteral("IPI0.I_TONEL_PART"), key + QStringList{"N_DET", "N_PART", "DATE_ND", "DATE_KD"});
    static const char* const kCategories[] = {"I", "II", "III", "IV"};
    for (const DemoStructureVersion& v : context.versions) {
        if (!v.current)
            continue;
        const Variant k = Variant::fromBytes(v.key);
        const Variant nd = Variant::fromDate(v.dateNd), kd = Variant::fromDate(v.dateKd);
        if (rnd.chance(70)) {
            abs.add({Variant(v.id), k, Variant(round3(0.9 + rnd.below(10000) / 100000.0)),
                     Variant(rnd.between(50, 1000) / 10.0), Variant(kCategories[rnd.below(4)]),
                     Variant(rnd.between(0, 5000000) / 1000.0), nd, kd});
        }
        // A tunnel of four sections in two parts.
        if (v.kind == kTunnelKind)
            for (int section = 1; section <= 4; ++section)
                parts.add({Variant(v.id), k, Variant(section), Variant(section <= 2 ? 1 : 2), nd, kd});
    }
    abs.flush();
    parts.flush();
}
