// The renewal switch of the page pictures: a page that differs from its
// reference makes it the new reference only when QDV_RENEW_PAGE_REFERENCES
// is exactly "1" and CI is not set; under any other value the test fails
// and the reference stays as it was.

#include "editor/tests/PageReference.h"
#include "platform/gui/CFrame.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using qdvtest::ScopedEnv;

// A plain page of one colour, drawn into `pictures` and held against
// `references`; the failures it reports, intercepted.
std::vector<std::string> holdPage(VSTGUI::CColor colour, const std::string& pictures, const std::string& references) {
    auto* frame = new VSTGUI::CFrame(VSTGUI::CRect(0, 0, 40, 30), nullptr, nullptr);
    frame->setBackgroundColor(colour);
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        editortest::expectPageMatchesReferenceIn(*frame, "page", pictures, references);
    }
    frame->forget();
    std::vector<std::string> failures;
    for (int i = 0; i < results.size(); ++i)
        failures.push_back(results.GetTestPartResult(i).message());
    return failures;
}

struct Case {
    const char* value;  // null: unset
    const char* ci;     // null: unset
    bool replaced;        // the reference holds the new page afterwards
    const char* failure;  // a part of the failure; null: none
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << "switch " << (c.value ? c.value : "unset") << ", CI " << (c.ci ? c.ci : "unset");
}

TEST(PageRenewal, APageThatDiffersRenewsItsReferenceOnlyWhenAskedWithOne) {
    const Case cases[] = {
        {nullptr, nullptr, false, "pixels differ"},
        {"0", nullptr, false, "pixels differ"},
        {"false", nullptr, false, "QDV_RENEW_PAGE_REFERENCES=false renews nothing"},
        {"yes", nullptr, false, "QDV_RENEW_PAGE_REFERENCES=yes renews nothing"},
        {"1", nullptr, true, nullptr},
        {"1", "true", false, "QDV_RENEW_PAGE_REFERENCES=1 is refused where CI is set"},
    };
    const VSTGUI::CColor dark(20, 40, 60), light(230, 200, 90);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        qdvtest::TempDir dir;
        const std::string pictures = dir.file("pictures"), references = dir.file("references");
        {
            const ScopedEnv value(editortest::RenewPageVariable, "1");
            const ScopedEnv ci(qdvtest::CiVariable, nullptr);
            ASSERT_TRUE(holdPage(dark, pictures, references).empty());
        }
        const std::string before = dir.read("references/page.png");

        const ScopedEnv value(editortest::RenewPageVariable, c.value);
        const ScopedEnv ci(qdvtest::CiVariable, c.ci);
        const std::vector<std::string> failures = holdPage(light, pictures, references);
        if (c.failure == nullptr) {
            EXPECT_TRUE(failures.empty()) << failures.front();
        } else {
            ASSERT_FALSE(failures.empty());
            bool named = false;
            for (const std::string& f : failures)
                named = named || f.find(c.failure) != std::string::npos;
            EXPECT_TRUE(named) << failures.front();
        }
        VSTGUI::CBitmap::Image_t stored;
        std::string why;
        ASSERT_TRUE(VSTGUI::loadPngFile(references + "/page.png", stored, why)) << why;
        EXPECT_EQ(stored.pixels.at(0) & 0xFFFFFFu, c.replaced ? 0xE6C85Au : 0x14283Cu);
        if (!c.replaced) {
            EXPECT_EQ(dir.read("references/page.png"), before);
        }
        // The page drawn is kept beside the others in every case.
        EXPECT_TRUE(std::filesystem::is_regular_file(pictures + "/page.png"));
    }
}

} // namespace
