#pragma once
// The data-integrity report over the checks of the structure data, as a document kind.
class DocumentKindRegistry;

void RegisterCheckKinds(DocumentKindRegistry& kinds);
