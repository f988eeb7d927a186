#pragma once
// The document kinds of the passport cards: "Карточка" (printed) and the form list's
// card entry (exported to the documentation service).
class DocumentKindRegistry;

void RegisterCardKinds(DocumentKindRegistry& kinds);
