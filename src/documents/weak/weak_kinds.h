#pragma once
// The statement of weak and defective structures as a document kind.
class DocumentModuleClasses;

void RegisterWeakKinds(DocumentModuleClasses& classes);
