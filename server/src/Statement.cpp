/*
 * Passes each call on to the store's own statement, which it owns, and adds chained binds and two
 * ways to run to the end. It does no checks of its own except for a missing row in `insertedId`.
 */
#include "server/src/Statement.h"

#include <stdexcept>
#include <utility>

namespace server {

Statement::Statement(std::unique_ptr<StatementImpl> impl) : impl_(std::move(impl)) {}

Statement& Statement::bind(int index, std::string_view text) {
    impl_->bindText(index, text);
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    impl_->bindInteger(index, value);
    return *this;
}

bool Statement::step() {
    return impl_->step();
}

void Statement::run() {
    while (step()) {
    }
}

std::int64_t Statement::insertedId() {
    if (!step()) throw std::runtime_error("[Database] an insert returned no id");
    // Read before `run`, whose next step leaves this row behind.
    const std::int64_t id = integer(0);
    run();
    return id;
}

std::string Statement::text(int column) const {
    return impl_->text(column);
}

std::int64_t Statement::integer(int column) const {
    return impl_->integer(column);
}

}  // namespace server
