#pragma once
// The statistical forms' document kinds: AGU-4 tables 12 and 13 and AGO-1 table 12.
class DocumentKindRegistry;

void RegisterStatformKinds(DocumentKindRegistry& kinds);
