// The renewal switches of the stored references: only "1" renews, and not
// where CI is set; a render that differs from its reference under any other
// value fails and leaves the reference as it was, whatever the value.

#include "tests/support/ReferenceRenewal.h"
#include "tests/support/RenewalCases.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SoundReference.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace qdvtest {
// Google Test finds this PrintTo by argument-dependent lookup in the namespace of Renewal::Kind,
// so a failed EXPECT_EQ on two kinds prints "compare", "renew" or "refused" instead of raw bytes.
void PrintTo(Renewal::Kind kind, std::ostream* os) {
    *os << (kind == Renewal::Kind::Compare ? "compare" : kind == Renewal::Kind::Renew ? "renew" : "refused");
}
} // namespace qdvtest

namespace {

using qdvtest::Renewal;
using qdvtest::ScopedEnv;
using Kind = Renewal::Kind;

// renewalAsked is handed this name, so each case below sets only this variable and the CI
// variable, and both go back to how they were when the case's ScopedEnv objects end.
constexpr const char* Switch = "QDV_TEST_RENEWAL_SWITCH";

// One row of the switch table: the value the switch variable holds, the value of the CI variable,
// and the kind of renewal that pair is to give.
struct SwitchCase {
    const char* value;  // null: unset
    const char* ci;     // null: unset
    Kind kind;
};

// Lets PrintToString show a case in SCOPED_TRACE; quoting the values keeps an empty string ("")
// apart from a variable that is unset.
std::ostream& operator<<(std::ostream& os, const SwitchCase& c) {
    return os << "switch " << (c.value ? std::string("\"") + c.value + "\"" : "unset") << ", CI "
              << (c.ci ? std::string("\"") + c.ci + "\"" : "unset");
}

// Only the exact text "1" renews; near misses such as "01", " 1", "1 ", "true" and "yes" compare.
// "1" is refused wherever CI is set, even to an empty string, while a value that renews nothing
// stays a plain compare with CI set.
const SwitchCase SwitchCases[] = {
    {nullptr, nullptr, Kind::Compare}, {"", nullptr, Kind::Compare},     {"0", nullptr, Kind::Compare},
    {"1", nullptr, Kind::Renew},       {"false", nullptr, Kind::Compare}, {"true", nullptr, Kind::Compare},
    {"yes", nullptr, Kind::Compare},   {"01", nullptr, Kind::Compare},    {" 1", nullptr, Kind::Compare},
    {"1 ", nullptr, Kind::Compare},    {"2", nullptr, Kind::Compare},     {"1", "true", Kind::Refused},
    {"1", "", Kind::Refused},          {"false", "true", Kind::Compare},  {nullptr, "true", Kind::Compare},
};

TEST(ReferenceRenewal, OnlyOneRenewsAndNotWhereCiIsSet) {
    // Each row runs in the same test, so the trace names the row behind any failed expectation.
    for (const SwitchCase& c : SwitchCases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        const ScopedEnv value(Switch, c.value);
        const ScopedEnv ci(qdvtest::CiVariable, c.ci);
        const Renewal r = qdvtest::renewalAsked(Switch);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.renews(), c.kind == Kind::Renew);
        EXPECT_EQ(r.refused(), c.kind == Kind::Refused);
        // The raw value is kept as read, and an unset variable reads as an empty string.
        EXPECT_EQ(r.value, c.value ? c.value : "");
        // A value that renews nothing says so where a render differs.
        const bool quiet = c.value == nullptr || *c.value == 0 || std::string(c.value) == "0";
        // The note is empty exactly when the value is unset, empty or "0", or when the kind is
        // Renew or Refused: "yes" with no CI compares and carries a note, and so does "false" with
        // CI "true".
        EXPECT_EQ(r.ignoredNote().empty(), quiet || c.kind != Kind::Compare) << r.ignoredNote();
    }
}

// ---------------------------------------------------------------------------
// Sound references

qdvtest::SoundRender tone(float level) { return {{std::vector<float>(64, level)}, 44100}; }

// The failures a held render reports, intercepted.
std::vector<std::string> failuresOf(const qdvtest::SoundRender& render, const std::string& references,
                                    const std::string& renders) {
    // The expectation runs inside failuresReportedBy, which hands back the failures it reported as
    // texts, so that this test can check them instead of failing on them.
    return qdvtest::failuresReportedBy(
        [&] { qdvtest::expectSoundMatchesReference("tone", render, references, renders); });
}

TEST(ReferenceRenewal, ASoundThatDiffersRenewsItsReferenceOnlyWhenAskedWithOne) {
    // Each case gives the switch value, the CI value, whether the stored reference is to be
    // replaced, and a text for expectFailuresOfCase; that text is null only in the one case that
    // renews.
    const qdvtest::RenewalCase cases[] = {
        {nullptr, nullptr, false, "first differs at frame 0"},
        {"0", nullptr, false, "first differs at frame 0"},
        {"false", nullptr, false, "QDV_RENEW_SOUND_REFERENCES=false renews nothing"},
        {"true", nullptr, false, "QDV_RENEW_SOUND_REFERENCES=true renews nothing"},
        {"1", nullptr, true, nullptr},
        {"1", "true", false, "QDV_RENEW_SOUND_REFERENCES=1 is refused where CI is set"},
    };
    for (const qdvtest::RenewalCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        qdvtest::TempDir dir;
        // Both folders live inside the temporary folder; only the references folder is made here.
        const std::string references = dir.file("references"), renders = dir.file("renders");
        std::filesystem::create_directories(references);
        std::string why;
        // The stored reference is a tone at level 0.25, and the render checked against it is at
        // 0.5, so the two differ from frame 0.
        ASSERT_TRUE(qdvtest::writeSoundWav(tone(0.25f), references + "/tone.wav", why)) << why;
        // The file's bytes before the check, to show that a case that does not renew leaves the
        // reference byte for byte as it was.
        const std::string before = dir.read("references/tone.wav");

        const ScopedEnv value(qdvtest::RenewSoundVariable, c.value);
        const ScopedEnv ci(qdvtest::CiVariable, c.ci);
        const std::vector<std::string> failures = failuresOf(tone(0.5f), references, renders);

        qdvtest::expectFailuresOfCase(failures, c);
        qdvtest::SoundRender stored;
        ASSERT_TRUE(qdvtest::readSoundWav(references + "/tone.wav", stored, why)) << why;
        // The first frame tells which tone is stored: 0.5 only when the case renewed, 0.25
        // otherwise.
        EXPECT_EQ(stored.channels[0].front(), c.replaced ? 0.5f : 0.25f);
        if (!c.replaced) {
            // Reading the level alone would miss a rewrite of the same sound, so the whole file is
            // compared.
            EXPECT_EQ(dir.read("references/tone.wav"), before);
        }
    }
}

// A render that matches its reference still reports exactly one failure when renewal is asked for
// with "1" where CI is set, and that failure names the refusal.
TEST(ReferenceRenewal, ARefusedRenewalOfAMatchingSoundStillFails) {
    qdvtest::TempDir dir;
    std::string why;
    ASSERT_TRUE(qdvtest::writeSoundWav(tone(0.25f), dir.file("tone.wav"), why)) << why;
    const ScopedEnv value(qdvtest::RenewSoundVariable, "1");
    const ScopedEnv ci(qdvtest::CiVariable, "true");
    // The reference folder is the temporary folder itself, and renders go to a folder inside it.
    const std::vector<std::string> failures = failuresOf(tone(0.25f), dir.path(), dir.file("renders"));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("refused where CI is set"), std::string::npos) << failures[0];
}

} // namespace
