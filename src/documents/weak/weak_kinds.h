#pragma once
// The statement of weak and defective structures and the kilometre assessment that
// reads it, as document kinds.
class DocumentModuleClasses;

void RegisterWeakKinds(DocumentModuleClasses& classes);
