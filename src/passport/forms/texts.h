#pragma once
// The texts of the card forms and the cards document, looked up by name.
#include "platform/text_table.h"

enum class CardFormText { EmptyIdArray, NoStructureRows, SignatureUnset, DocName, PageSuffix, Count };

QString textOf(CardFormText name);
