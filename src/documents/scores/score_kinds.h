#pragma once
// The score statements' document kinds.
class DocumentKindRegistry;

void RegisterScoreKinds(DocumentKindRegistry& kinds);
