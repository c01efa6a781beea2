/*
 * Keeps one process-wide table from control kind to maker; registering a kind again replaces its
 * maker.
 */
#include "toolkit/ControlMakers.h"

#include <map>

namespace toolkit {

namespace {

std::map<ControlKind, ControlMaker>& makers() {
    static std::map<ControlKind, ControlMaker> registered;
    return registered;
}

}  // namespace

void registerControlMaker(ControlKind kind, ControlMaker maker) {
    makers()[kind] = std::move(maker);
}

const ControlMaker& registeredControlMaker(ControlKind kind) {
    // A shared empty function, so that a kind with no maker can still be returned by reference.
    static const ControlMaker none;
    const auto found = makers().find(kind);
    return found == makers().end() ? none : found->second;
}

}  // namespace toolkit
