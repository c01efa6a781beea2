// Templates as the command line names them: by number, from 1.
#pragma once

#include <QString>
#include <optional>

namespace cli {

// A template number from text: 1 to the number of templates; none for anything else.
std::optional<int> templateNumberOf(const QString& text);

// Why `text` names no template, for a usage message or a failed row.
QString templateNumberRule(const QString& text);

// One line per built-in template: its number and the name the window's chooser shows.
QString templateList();

}  // namespace cli
