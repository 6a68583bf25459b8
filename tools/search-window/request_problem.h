// What is wrong with a request, said for the line under the search field:
// a quote or parenthesis left open, a parenthesis closed that was never
// opened, an operator (AND, OR, NOT in any case) without the term it
// needs. Only faults the engine refuses are named; a request it would
// refuse for another reason gets its general message when the search
// answers. Pure function.
#ifndef SEARCH_WINDOW_REQUEST_PROBLEM_H_
#define SEARCH_WINDOW_REQUEST_PROBLEM_H_

#include <string>

namespace search_window {

// Empty when none of those faults is there. Positions are counted in
// characters from 1.
std::string RequestProblem(const std::string& request);

}  // namespace search_window

#endif  // SEARCH_WINDOW_REQUEST_PROBLEM_H_
