#pragma once
// The document kinds this server builds: the composition of the document families of
// every subsystem. Each family registers its classes from a function of its own, listed
// in document_kinds.cpp; the registry calls them once, when it is first used, so that a
// class registered later (a test's stand-in) takes the place of the built one. The
// sessions hand the registry to the document thread and the document objects.
class DocumentModuleClasses;

// The registry of the process.
DocumentModuleClasses& documentModuleClasses();
