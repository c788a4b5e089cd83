// The host rules of the Audio Unit shell on their own: version texts
// compared with their numbers as numbers, and each rule's flags.
#include "shells/au/KVAUHostQuirks.h"

#include <gtest/gtest.h>

namespace {

TEST(KVAUHostQuirks, VersionsCompareTheirNumbersAsNumbers) {
    const struct {
        const char* a;
        const char* b;
        // Sign of a against b: -1, 0 or 1. The cases show leading zeros are ignored ("0007" equals
        // "7") and an extra part makes a version greater even when it is zero ("8.0.0" against
        // "8").
        int order;
    } cases[] = {
        {"7.0.1", "7.0.1", 0},  {"7.0.10", "7.0.9", 1}, {"7.2", "7.0.1", 1},   {"10.0", "9.9.9", 1},
        {"6.4", "6.4.1", -1},   {"6.04.1", "6.4.1", 0}, {"7.0b2", "7.0b10", -1}, {"1.0", "1.0", 0},
        {"", "1", -1},          {"a", "1", 1},          {"8.0.0", "8", 1},     {"0007", "7", 0},
    };
    for (const auto& c : cases) {
        // Each pair is also checked swapped, so the result must be exactly negated in the other
        // order.
        EXPECT_EQ(kvau::compareVersions(c.a, c.b), c.order) << c.a << " against " << c.b;
        EXPECT_EQ(kvau::compareVersions(c.b, c.a), -c.order) << c.b << " against " << c.a;
    }
}

TEST(KVAUHostQuirks, OnlyTheNamedHostsChangeAnything) {
    const std::string_view id = "com.apple.garageband", version = "1.0";
    kvau::HostQuirks_t quirks;
    // With either pointer null the rules leave the quirks at their defaults.
    kvau::applyHostRules(&id, nullptr, quirks);
    kvau::applyHostRules(nullptr, &version, quirks);
    EXPECT_TRUE(quirks.hostUseTransportState) << "a host that does not tell both changes nothing";
    EXPECT_EQ(quirks.hostName, "AudioUnit");
    // The upper-case identifier still matches GarageBand, so case is ignored there, while "1.00"
    // does not count as "1.0".
    const std::string_view upper = "COM.APPLE.GARAGEBAND", textual = "1.0", numeric = "1.00";
    kvau::HostQuirks_t a, b;
    kvau::applyHostRules(&upper, &textual, a);
    kvau::applyHostRules(&upper, &numeric, b);
    EXPECT_FALSE(a.hostUseTransportState);
    EXPECT_TRUE(b.hostUseTransportState) << "GarageBand's \"1.0\" is compared as text";
    EXPECT_EQ(a.hostName, "GarageBand");
    const std::string_view inside = "com.example.wrapper.garageband", other = "6.0";
    kvau::HostQuirks_t c;
    kvau::applyHostRules(&inside, &other, c);
    EXPECT_EQ(c.hostName, "AudioUnit") << "GarageBand's identifier must be the whole identifier";
}

} // namespace
