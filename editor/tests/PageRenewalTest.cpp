// The renewal switch of the page pictures: a page that differs from its
// reference makes it the new reference only when QDV_RENEW_PAGE_REFERENCES
// is exactly "1" and CI is not set; under any other value the test fails
// and the reference stays as it was.

#include "editor/tests/PageReference.h"
#include "platform/gui/CFrame.h"
#include "tests/support/RenewalCases.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qdvtest::ScopedEnv;

// A plain page of one colour, drawn into `pictures` and held against
// `references`; the failures it reports, intercepted.
std::vector<std::string> holdPage(VSTGUI::CColor colour, const std::string& pictures, const std::string& references) {
    auto* frame = new VSTGUI::CFrame(VSTGUI::CRect(0, 0, 40, 30), nullptr, nullptr);
    frame->setBackgroundColor(colour);
    std::vector<std::string> failures = qdvtest::failuresReportedBy(
        [&] { editortest::expectPageMatchesReferenceIn(*frame, "page", pictures, references); });
    frame->forget();
    return failures;
}

TEST(PageRenewal, APageThatDiffersRenewsItsReferenceOnlyWhenAskedWithOne) {
    const qdvtest::RenewalCase cases[] = {
        {nullptr, nullptr, false, "pixels differ"},
        {"0", nullptr, false, "pixels differ"},
        {"false", nullptr, false, "QDV_RENEW_PAGE_REFERENCES=false renews nothing"},
        {"yes", nullptr, false, "QDV_RENEW_PAGE_REFERENCES=yes renews nothing"},
        {"1", nullptr, true, nullptr},
        {"1", "true", false, "QDV_RENEW_PAGE_REFERENCES=1 is refused where CI is set"},
    };
    const VSTGUI::CColor dark(20, 40, 60), light(230, 200, 90);
    for (const qdvtest::RenewalCase& c : cases) {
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
        qdvtest::expectFailuresOfCase(failures, c);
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
