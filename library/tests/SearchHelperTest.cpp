// The search helper menus: their values from the library after a scan,
// the linked menu, a choice written into the search field of the edited
// pad, a value added by a save, and a helper whose menu's window is gone.
#include "editor/CMenuSimple.h"
#include "library/tests/ScanTestSupport.h"
#include "platform/gui/testing/GuiTestDriver.h"

using namespace scantest;

namespace {

struct Forget {
    void operator()(CMenuSimple* menu) const { menu->forget(); }
};
using Menu = std::unique_ptr<CMenuSimple, Forget>;

Menu menuFor(SearchHelperListener& helper) {
    return Menu(new CMenuSimple(VSTGUI::CRect(0, 0, 11, 10), &helper, 0, nullptr, VSTGUI::CColor{241, 234, 220, 255},
                                true, nullptr, nullptr, 0, false, VSTGUI::kCenterText));
}

std::vector<std::string> entriesOf(const CMenuSimple& menu) {
    std::vector<std::string> out;
    for (long i = 0; i < menu.getNbEntries(); ++i)
        out.push_back(menu.getEntry(i));
    return out;
}

class SearchHelperTest : public ScanFixture {};

TEST_F(SearchHelperTest, TheScanFillsTheSixHelpersLowerCasedEachValueOnce) {
    {
        Maker make;
        make.pad("A", described("Deep Kick"));
        make.pad("B", withUser1("Zed"));
        Values c = described("deep kick");
        c.user1 = "zed";
        make.pad("C", c);
        make.pad("D", described("Snare"));
        make.loop("Groove", described("Break Beat"));
        make.loop("Other", withUser1("Mine"));
        make.kit("Kit A", withUser1("Live"), "Funk");
        make.kit("Kit B", {}, "FUNK");
    }
    ScanRig rig;
    LibraryEditor& e = *rig.editor;
    EXPECT_EQ(valuesOf(e.padDescriptionHelper), (std::vector<std::string>{"", "deep kick", "snare"}));
    EXPECT_EQ(valuesOf(e.padUser1Helper), (std::vector<std::string>{"", "zed"}));
    EXPECT_EQ(valuesOf(e.loopDescriptionHelper), (std::vector<std::string>{"", "break beat"}));
    EXPECT_EQ(valuesOf(e.loopUser1Helper), (std::vector<std::string>{"", "mine"}));
    EXPECT_EQ(valuesOf(e.kitStyleHelper), (std::vector<std::string>{"funk"}));
    EXPECT_EQ(valuesOf(e.kitUser1Helper), (std::vector<std::string>{"", "live"}));

    // A menu linked later shows them, the empty text on top.
    Menu menu = menuFor(e.padUser1Helper);
    e.padUser1Helper.linkToMenu(menu.get());
    EXPECT_EQ(entriesOf(*menu), (std::vector<std::string>{"", "zed"}));
    EXPECT_EQ(e.padUser1Helper.getMenu(), menu.get());
}

TEST_F(SearchHelperTest, AnEmptyLibraryGivesSixEmptyMenus) {
    ScanRig rig;
    LibraryEditor& e = *rig.editor;
    for (SearchHelperListener* helper : {&e.padDescriptionHelper, &e.padUser1Helper, &e.loopDescriptionHelper,
                                         &e.loopUser1Helper, &e.kitStyleHelper, &e.kitUser1Helper}) {
        Menu menu = menuFor(*helper);
        menu->addEntry("left from before");
        helper->linkToMenu(menu.get());
        EXPECT_EQ(menu->getNbEntries(), 0);
        helper->unlinkMenu();
    }
}

TEST_F(SearchHelperTest, AChoiceSetsTheSearchFieldOfTheEditedPadAndRedraws) {
    {
        Maker make;
        make.pad("A", described("Deep Kick"));
        make.pad("B", described("Snare"));
        make.kit("Kit", {}, "Funk");
    }
    ScanRig rig;
    LibraryEditor& e = *rig.editor;
    Vandrel_c& engine = *rig.engine;
    SearchHelperListener& pads = e.padDescriptionHelper;
    Menu menu = menuFor(pads);
    pads.linkToMenu(menu.get());

    // Without a target a choice does nothing.
    engine.setEditIns(5);
    e.clear();
    menu->deliverChoice(menu.get(), 1);
    EXPECT_EQ(e.fullRedraws, 0);

    pads.setTarget(&engine.getInsSet(), VandrelGloIns_c::pSDescription, -1);
    menu->deliverChoice(menu.get(), 1);
    Kel::String_c field;
    engine.getInsSet().getParaString(5, VandrelGloIns_c::pSDescription, &field);
    EXPECT_EQ(field, "snare");
    engine.getInsSet().getParaString(4, VandrelGloIns_c::pSDescription, &field);
    EXPECT_EQ(field, "");
    EXPECT_GE(e.fullRedraws, 1);

    // A helper with a fixed instrument writes there, whatever is edited.
    Menu kitMenu = menuFor(e.kitStyleHelper);
    e.kitStyleHelper.linkToMenu(kitMenu.get());
    e.kitStyleHelper.setTarget(&engine.getKitSet(), KitGlo_c::pSStyle, 0);
    kitMenu->deliverChoice(kitMenu.get(), 0);
    engine.getKitSet().getParaString(0, KitGlo_c::pSStyle, &field);
    EXPECT_EQ(field, "funk");
    pads.unlinkMenu();
    e.kitStyleHelper.unlinkMenu();
}

TEST_F(SearchHelperTest, ChoicesOutsideTheValuesOrFromOtherControlsAreIgnored) {
    ScanRig rig;
    Vandrel_c& engine = *rig.engine;
    SearchHelperListener helper(&engine);
    helper.setTarget(&engine.getInsSet(), VandrelGloIns_c::pSDescription, 3);
    helper.setStyleStrings({"clap", "hat", "kick"});
    Menu menu = menuFor(helper);
    helper.linkToMenu(menu.get());
    // The values shrink while the menu is still linked: its third entry
    // has no value any more.
    helper.setStyleStrings({"clap"});
    ASSERT_EQ(menu->getNbEntries(), 3);
    menu->deliverChoice(menu.get(), 2);
    Kel::String_c field;
    engine.getInsSet().getParaString(3, VandrelGloIns_c::pSDescription, &field);
    EXPECT_EQ(field, "");
    menu->deliverChoice(menu.get(), 0);
    engine.getInsSet().getParaString(3, VandrelGloIns_c::pSDescription, &field);
    EXPECT_EQ(field, "clap");

    // A value "-" shows as a separator; the entries after it still give
    // their own values.
    helper.setStyleStrings({"-", "ride"});
    helper.linkToMenu(menu.get());
    menu->deliverChoice(menu.get(), 1);
    engine.getInsSet().getParaString(3, VandrelGloIns_c::pSDescription, &field);
    EXPECT_EQ(field, "ride");

    // A control that is no helper menu.
    VSTGUI::COptionMenu plain(VSTGUI::CRect(0, 0, 10, 10), &helper, 0);
    plain.addEntry("anything");
    plain.deliverChoice(&plain, 0);
    engine.getInsSet().getParaString(3, VandrelGloIns_c::pSDescription, &field);
    EXPECT_EQ(field, "ride");
    helper.unlinkMenu();
}

TEST_F(SearchHelperTest, AnAddedValueShowsAtOnceInItsPlaceAndNeverInAMenuThatIsGone) {
    ScanRig rig;
    SearchHelperListener& styles = rig.editor->kitStyleHelper;
    styles.setStyleStrings({"hip hop", "rock"});
    Menu menu = menuFor(styles);
    styles.linkToMenu(menu.get());
    styles.addValueString("Funk");
    EXPECT_EQ(entriesOf(*menu), (std::vector<std::string>{"funk", "hip hop", "rock"}));
    styles.addValueString("FUNK");
    EXPECT_EQ(entriesOf(*menu), (std::vector<std::string>{"funk", "hip hop", "rock"}));

    // The window closes: the pages clear the link before the menu goes.
    styles.unlinkMenu();
    menu.reset();
    styles.addValueString("Jazz");
    EXPECT_EQ(valuesOf(styles), (std::vector<std::string>{"funk", "hip hop", "jazz", "rock"}));
    EXPECT_EQ(styles.getMenu(), nullptr);
    styles.linkToMenu(nullptr);
    EXPECT_EQ(styles.getMenu(), nullptr);
}

// The product editor takes its menus down with its window: every helper
// forgets its menu, so a value a save adds later reaches no menu of the
// closed window.
TEST_F(SearchHelperTest, ClosingTheWindowUnlinksEveryHelper) {
    ScanRig rig;
    LibraryEditor& e = *rig.editor;
    VSTGUI::GuiTestDriver driver;
    driver.attach(&e);
    ASSERT_EQ(rig.engine->dispatcher(effEditOpen, 0, 0, nullptr, 0.0f), 1);
    SearchHelperListener* helpers[] = {&e.padDescriptionHelper, &e.padUser1Helper, &e.loopDescriptionHelper,
                                       &e.loopUser1Helper,      &e.kitStyleHelper, &e.kitUser1Helper};
    std::vector<Menu> menus;
    for (SearchHelperListener* helper : helpers) {
        menus.push_back(menuFor(*helper));
        helper->linkToMenu(menus.back().get());
        ASSERT_EQ(helper->getMenu(), menus.back().get());
    }
    rig.engine->dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    for (size_t i = 0; i < std::size(helpers); ++i) {
        EXPECT_EQ(helpers[i]->getMenu(), nullptr) << i;
        helpers[i]->addValueString("Added");
        EXPECT_EQ(menus[i]->getNbEntries(), 0) << i;
        EXPECT_EQ(valuesOf(*helpers[i]), std::vector<std::string>{"added"}) << i;
    }
}

} // namespace
