/*
 * Keeps sets of structures as rows of IPI0.I_USER_EXT keyed by user and number, either under a
 * random free number that the destructor clears or under a number the caller names.
 */
#include "structures/selections.h"

#include "core/data/db_helpers.h"
#include "structures/texts.h"

#include <QRandomGenerator>

namespace {

// Temporary selections take numbers far above those clients and documents use.
constexpr int kFirstTemporary = 1000000;
constexpr int kLastTemporary = 2000000000;
constexpr int kAttempts = 20;

}  // namespace

TemporarySelection::TemporarySelection(const DocumentContext& context) : module_(context)
{
    for (int i = 0; i < kAttempts; ++i) {
        // The upper bound is excluded, so candidates run from 1000000 to 1999999999.
        const int candidate = int(QRandomGenerator::global()->bounded(kFirstTemporary, kLastTemporary));
        module_.Modifier = candidate;
        if (module_.SelectionCount() == 0)
            return;
    }
    // Thrown from the constructor, so the destructor does not run and the rows found under the
    // last number tried, which are another selection's, stay.
    throw Exception(textOf(StructText::SelectionNumbersTaken));
}

TemporarySelection::~TemporarySelection()
{
    module_.ClearSelection();
}

QString TemporarySelection::idsTable() const
{
    return QStringLiteral("(SELECT DISTINCT I_ZUVO FROM IPI0.I_USER_EXT WHERE USER_ID=%1 AND MODIFIER=%2)")
        .arg(module_.UserID)
        .arg(module_.Modifier);
}

void SetZuvoSelection(const DocumentContext& context, const Variant& zuvo, int modifier)
{
    if (!zuvo.isArray())
        return;
    TDocDataModule module(context);
    module.Modifier = modifier;
    module.FillUserSelection(zuvo);
}
