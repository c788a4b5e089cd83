#pragma once
// What the renewal tests of the stored references share: a case of the
// switch and CI, the failures a held render or page reports (intercepted,
// so a test holds them against what it expects) and the check that they
// name what the case expects.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qdvtest {

struct RenewalCase {
    const char* value;    // the switch; null: unset
    const char* ci;       // CI; null: unset
    bool replaced;        // the reference holds the new render afterwards
    const char* failure;  // a part of the failure reported; null: none
};

inline std::ostream& operator<<(std::ostream& os, const RenewalCase& c) {
    return os << "switch " << (c.value ? c.value : "unset") << ", CI " << (c.ci ? c.ci : "unset");
}

// The failure messages `check` reports on this thread, kept from the test.
template <class Check>
std::vector<std::string> failuresReportedBy(Check&& check) {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        std::forward<Check>(check)();
    }
    std::vector<std::string> failures;
    for (int i = 0; i < results.size(); ++i)
        failures.push_back(results.GetTestPartResult(i).message());
    return failures;
}

// No failure where the case expects none; else one that names its part.
inline void expectFailuresOfCase(const std::vector<std::string>& failures, const RenewalCase& c) {
    if (c.failure == nullptr) {
        EXPECT_TRUE(failures.empty()) << failures.front();
        return;
    }
    ASSERT_FALSE(failures.empty());
    bool named = false;
    for (const std::string& f : failures)
        named = named || f.find(c.failure) != std::string::npos;
    EXPECT_TRUE(named) << failures.front();
}

} // namespace qdvtest
