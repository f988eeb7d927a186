#pragma once
// The condition assessment as the document kinds call it: each module gets an
// assessment of its own, whose queries run on the module's connection with the module's
// hook, so that a document thread never shares the queries the session answers Assess
// with.
#include "documents/common/doc_module.h"

// `guide1991`: the database has the 1991 category column (as the session found at login).
StructureAssessorFactory DocumentAssessorFactory(bool guide1991);
