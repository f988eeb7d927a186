#pragma once
// The statement lists' document kinds.
class DocumentKindRegistry;

void RegisterListKinds(DocumentKindRegistry& kinds);
