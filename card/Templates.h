// The built-in card templates.
#pragma once

#include <QString>

#include "card/CardTemplate.h"

namespace card {

// The name a chooser shows for built-in template `number` (from 1).
QString templateName(int number);

// Empties `list` and fills it with the four built-in templates.
void fillBuiltInTemplates(TemplateList& list);

}  // namespace card
