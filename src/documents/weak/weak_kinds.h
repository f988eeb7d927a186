#pragma once
// The statement of weak and defective structures, the plan of recommended works and
// the kilometre assessment that reads the statement, as document kinds.
class DocumentKindRegistry;

void RegisterWeakKinds(DocumentKindRegistry& kinds);
