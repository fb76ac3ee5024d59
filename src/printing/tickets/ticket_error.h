#pragma once
// A ticket that cannot be built from what was given: a design or a list of card-receipt lines holding a value of
// the wrong kind where a number or a list is required. The message says which value.

#include <stdexcept>

namespace tavrin {

class TicketError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tavrin
