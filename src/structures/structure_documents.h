#pragma once
// The structure subsystem's document kinds (the data-integrity report), registered with
// the document factory by their family (documents/document_kinds.cpp).
class DocumentModuleClasses;

void RegisterStructureDocumentKinds(DocumentModuleClasses& classes);
