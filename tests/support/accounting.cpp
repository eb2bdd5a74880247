#include "tests/support/accounting.h"

#include <gtest/gtest.h>

namespace orbtest {

void AccountingGuard::check() const {
    lisphost::Accounting after = lisphost::accounting();
    EXPECT_EQ(after.records, before_.records) << "records left over";
    EXPECT_EQ(after.texts, before_.texts) << "texts left over";
    EXPECT_EQ(after.faults, before_.faults) << "releases of memory the host never handed out";
}

} // namespace orbtest
