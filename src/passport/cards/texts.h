#pragma once
// The texts of the passport cards (their data modules, report pages and pictures),
// looked up by name.
#include "platform/text_table.h"

enum class CardText { UnknownSqlToken, UnclosedSqlToken, BadFieldDeclaration, UnknownQuery, UnknownFieldObject, Count };

QString textOf(CardText name);
