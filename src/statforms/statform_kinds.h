#pragma once
// The statistical forms' document kinds: AGU-4 table 13 and AGO-1 table 12.
class DocumentKindRegistry;

void RegisterStatformKinds(DocumentKindRegistry& kinds);
