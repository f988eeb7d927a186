#pragma once
// The document kinds the system names whose families this server does not build yet:
// their records without a maker, so that their names and their places in the document
// objects' collection answer "not built on this server". When a family is built, its
// block moves to the family's own registration and gains its makers.
class DocumentKindRegistry;

void RegisterUnbuiltKinds(DocumentKindRegistry& kinds);
