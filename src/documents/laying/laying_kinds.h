#pragma once
// The laying and painting statements, as document kinds.
class DocumentKindRegistry;

void RegisterLayingKinds(DocumentKindRegistry& kinds);
