#pragma once
// The document-kind factory: a document name chooses its kind by the kinds' name rules
// (tested in order; when several match, the last one decides), and the kind's maker
// makes the module. A known document whose kind is not built here is refused with a
// clear text, as is a name that no rule knows.
#include "documents/common/document_kind.h"

#include <QString>

#include <memory>

// The module of a document name, made with the context. Raises the refusal texts.
std::unique_ptr<TDocumentModule> CreateDocumentModuleByName(const DocumentKindRegistry& kinds, const QString& name,
                                                            const DocumentContext& context);
// The module of a class of the registry (the document objects' path); a class that
// is not built here is refused as the name-based path refuses it, naming caption.
std::unique_ptr<TDocumentModule> CreateDocumentModuleOfClassName(const DocumentKindRegistry& kinds,
                                                                 const QString& className, const QString& caption,
                                                                 const DocumentContext& context);
