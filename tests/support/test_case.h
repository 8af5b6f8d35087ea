// The cases of a parameterised test, named. A case struct derives from wbt::NamedCase, its name
// first, and the suite is instantiated with wbt::case_name:
//
//   struct Move : wbt::NamedCase { const char* keys; int x; };
//   INSTANTIATE_TEST_SUITE_P(Flight, Moves, ::testing::Values(Move{"LeftStopsAt29", "LEFT", 29}),
//                            wbt::case_name);
//
// so that the test is Flight/Moves.Name/LeftStopsAt29, and GoogleTest's lists and failure
// lines show the case by its name ("where GetParam() = LeftStopsAt29"), not by its bytes.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace wbt {

struct NamedCase {
    const char* name;  // letters, digits and '_' only (GoogleTest's rule for a test's name)

    friend std::ostream& operator<<(std::ostream& os, const NamedCase& c) { return os << c.name; }
};

// The name generator of INSTANTIATE_TEST_SUITE_P for cases derived from NamedCase.
inline constexpr auto case_name = [](const auto& info) { return std::string(info.param.name); };

}  // namespace wbt
