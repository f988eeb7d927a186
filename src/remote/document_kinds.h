#pragma once
// The document kinds this server knows: the composition of the document families of
// every subsystem. Each family registers its kinds from a function of its own, listed
// in document_kinds.cpp; the registry calls them once, when it is first used. The
// sessions hand the registry to the document thread and the document objects.
class DocumentKindRegistry;

// The registry of the process.
DocumentKindRegistry& documentKindRegistry();
