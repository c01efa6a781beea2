// The fields a card is made from, as a request names them, each checked before it reaches the
// renderer: a client's text is hostile until proved otherwise.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "assets/Assets.h"
#include "card/RowCount.h"
#include "server/Limits.h"
#include "server/request/Problem.h"

namespace server {

inline constexpr std::size_t maxTextBytes = limits::textBytes;
inline constexpr std::size_t maxAvatarPathBytes = limits::avatarPathBytes;

// The text fields' names, in the order of the card's rows.
inline constexpr std::array<std::string_view, card::rowCount> textFieldNames = {
    "nickname", "forum", "title", "qq", "signature"};

enum class CardFormat { Png, Bmp };

struct CardFields {
    int templateNumber = 1;                         // 1 to assets::templateCount
    std::array<std::string, card::rowCount> texts;  // UTF-8, no control characters
    std::string avatar;  // relative to the avatar folder; empty: the default avatar
};

// What setting one field did.
enum class FieldUse { Set, Unknown };

struct FieldOutcome {
    FieldUse use = FieldUse::Set;
    Problem problem;  // none when the value was taken (or the name is not ours)

    bool ok() const { return problem.none(); }
};

// Checks `value` for the field called `name` and stores it in `fields`. Names we do not know
// are ignored (a page may carry its own); a bad value gives the reason, naming the field.
// `format` takes the "format" field where the request may carry one (a form), else null.
FieldOutcome setCardField(CardFields& fields, std::string_view name, std::string_view value,
                          CardFormat* format);

// Whether `text` is well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUtf8(std::string_view text);

// Whether `text` (valid UTF-8) holds a C0 or C1 control character or DEL, none of which a card
// can draw.
bool hasControlCharacter(std::string_view text);

// Why `path` cannot name a file inside the avatar folder (absolute, a ".." step, a NUL, too
// long), or none when it may.
std::optional<Problem> avatarPathProblem(std::string_view path);

}  // namespace server
