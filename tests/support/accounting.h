// The host's account of what it handed out, checked around a test: every record and text
// released again, and nothing released that the host never handed out. Shared by every
// fixture that loads or attaches an application.
#pragma once

#include "lisphost/apps/host.h"

namespace orbtest {

class AccountingGuard {
  public:
    AccountingGuard() { begin(); }
    // Takes the account as it stands, to compare with at check().
    void begin() { before_ = lisphost::accounting(); }
    // Adds a test failure for each difference.
    void check() const;

  private:
    lisphost::Accounting before_;
};

} // namespace orbtest
