#pragma once
// The document kinds this server builds. Each document family registers its classes
// into the class registry of the document factory from a function of its own, listed in
// document_kinds.cpp; the registry calls them once, when it is first used, so that a
// class registered later (a test's stand-in) takes the place of the built one.
class DocumentModuleClasses;

using DocumentFamilyRegistration = void (*)(DocumentModuleClasses& classes);

void RegisterBuiltDocumentKinds(DocumentModuleClasses& classes);
