#pragma once
// The summary statements of a selection by track distance, as document kinds.
class DocumentKindRegistry;

void RegisterSummaryKinds(DocumentKindRegistry& kinds);
