// How many text rows a card has, in a header without Qt, so that code that reads rows as plain
// C++ (the service's request readers, which the fuzzer builds without Qt) counts them the same.
#pragma once

namespace card {

// The rows in the order they are written: nickname, forum name, forum title, QQ number,
// signature.
inline constexpr int rowCount = 5;

}  // namespace card
