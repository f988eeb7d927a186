#pragma once
// The statement lists' document kinds, registered with the document factory.
class DocumentModuleClasses;

void RegisterListKinds(DocumentModuleClasses& classes);
