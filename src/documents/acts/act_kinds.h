#pragma once
// The inspection act (with its report on eliminated defects), the act of an inspection
// object and the two inspection reports, as document kinds.
class DocumentKindRegistry;

void RegisterActKinds(DocumentKindRegistry& kinds);
