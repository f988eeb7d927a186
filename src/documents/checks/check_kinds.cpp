/*
 * Registers the data-integrity check as the single document kind of the family "checks", with the
 * name it answers to, its place and its maker.
 */
#include "documents/checks/check_kinds.h"

#include "documents/checks/data_validate.h"
#include "documents/common/document_kind.h"

void RegisterCheckKinds(DocumentKindRegistry& kinds)
{
    const std::vector<DocumentKind> checks = {
        DocumentKind("TDataValidateModule")
            .named(NameEquals(23, "Проверка целостности данных"))
            .placed(22, "Проверка целостности данных")
            .madeBy(MakerOf<TDataValidateModule>()),
    };
    kinds.addFamily(QStringLiteral("checks"), checks);
}
