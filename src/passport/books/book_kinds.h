#pragma once
// The document kinds of the passport books: the template-mode book "Книга ЗУВО", the
// blanks of the three structure books and the inspection book PU-30.
class DocumentKindRegistry;

void RegisterBookKinds(DocumentKindRegistry& kinds);
