// Keeps exceptions (out of memory, a library throwing) inside a command body.
#pragma once

#include "base/command.h"

#include <exception>
#include <string>

namespace kestrium::db {

template <typename F>
Outcome guarded(F&& body) noexcept {
    try {
        return body();
    } catch (const std::exception& e) {
        return Outcome::failure(std::string("Internal error: ") + e.what());
    } catch (...) {
        return Outcome::failure("Internal error");
    }
}

}  // namespace kestrium::db
