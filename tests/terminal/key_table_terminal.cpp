// The one key table's rows as a terminal sends them, decoded as the terminal backend does.
#include <gtest/gtest.h>

#include "tests/keys/key_rows.h"
#include "tests/terminal/termkey_feed.h"

namespace {

using namespace keyrows;

TEST(KeyTable, TheTerminalNamesEachKey) {
    for (const char* term : termfeed::kTerms) {
        for (const Row& r : kRows) {
            if (!r.terminal) continue;
            const termfeed::Decoded d = termfeed::decode(term, r.terminal);
            EXPECT_EQ(d.codes, codes(r)) << r.what << " under TERM=" << term;
            EXPECT_FALSE(d.stop || d.suspend || d.redraws) << r.what;
        }
    }
}

}  // namespace
