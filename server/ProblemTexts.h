// What each problem code says to a person, in Chinese: the plain form's refusal pages and the
// page's script (which finds this table in the page) say the same words.
#pragma once

#include <string>
#include <string_view>

#include "server/request/Problem.h"

namespace server {

// The sentence for `code`, "{field}" standing for the field's caption; empty for a code that
// has none.
std::string_view problemSentence(std::string_view code);

// The caption of a field as the page shows it ("论坛昵称"), or empty.
std::string fieldCaption(std::string_view field);

// The sentence with its field named; a general one for a code without a sentence.
std::string problemText(const Problem& problem);

// {"problems":{code:sentence,...},"fields":{name:caption,...}} for the page's script.
std::string problemTableJson();

}  // namespace server
