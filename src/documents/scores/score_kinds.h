#pragma once
// The score statements' document kinds, registered with the document factory.
class DocumentModuleClasses;

void RegisterScoreKinds(DocumentModuleClasses& classes);
