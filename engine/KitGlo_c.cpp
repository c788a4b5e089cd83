// Defines the kit parameter set.
#include "engine/KitGlo_c.h"

#include "engine/FourCC.h"

namespace {

const char* const KitTypes = "Sampled    Synthesized";
const char* const SearchKitTypes = "Not set    Sampled    Synthesized";
const char* const SearchMultisampled = "Not set     SingleSampleMultisampled";
const char* const TextCriteria = "=  *< <*>";
const char* const NumberCriteria = "< > = <=>=";
const char* const CriteriaModes = "Match AnyMatch All";

// Each table holds one name per user field, indexed by the k of the loops below, so its size must
// stay UserFields.
const char* const UserNames[KitGlo_c::UserFields] = {"User1", "User2", "User3", "User4"};
const char* const SearchUserNames[KitGlo_c::UserFields] = {"SUser1", "SUser2", "SUser3", "SUser4"};
const char* const UserCriteriaNames[KitGlo_c::UserFields] = {"User1 Criteria", "User2 Criteria", "User3 Criteria",
                                                             "User4 Criteria"};

} // namespace

// The block this set is stored in is identified by the four characters "SKG2", packed into an int
// by fourCC.
int KitGlo_c::getChunkId() { return Vandrel::fourCC("SKG2"); }

// The set count is ignored: the set always has one row.
void KitGlo_c::getParaSetPtr(ParaSet_c** shared, int) {
    // Creates, or joins through `shared`, one row of ParameterCount (28) parameters.
    createParaSet(shared, 1, ParameterCount);
    // Leaves without defining when the set is missing or invalid, or when its parameters are
    // already defined. A second part joining the shared set therefore does not define them again.
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    // `p` points at the row's first parameter and the enum values index into it. Parameter 0 is
    // never created here.
    Parameter_c* p = paraSet->getParaPtr(0);
    p[pKitName].createCharPtr("KitName", false, false, "");
    p[pType].createEnu("Type", "", 0, 1, 11, KitSampled, KitTypes);
    p[pMultisampled].createOnOff("Multisampled", 0);
    p[pRating].createNum("Rating", "", 0.0f, 0, 10, 0, 0);
    p[pStyle].createCharPtr("Style", false, false, "");
    // user(k) maps k = 0..3 onto parameters 6..9; for example, k = 2 gives parameter 8.
    for (int k = 0; k < UserFields; ++k)
        p[user(k)].createCharPtr(UserNames[k], false, false, "");
    p[pSName].createCharPtr("SName", false, false, "");
    p[pSType].createEnu("SType", "", -1, 1, 11, KitNotSet, SearchKitTypes);
    p[pSMultisampled].createEnu("SMultisampled", "", -1, 1, 12, -1, SearchMultisampled);
    p[pSRating].createNum("SRating", "", 0.0f, -1, 10, 0, -1);
    p[pSStyle].createCharPtr("Style", false, false, "");
    for (int k = 0; k < UserFields; ++k)
        p[searchUser(k)].createCharPtr(SearchUserNames[k], false, false, "");
    p[pNameCriteria].createEnu("Name Criteria", "", 0, 2, 3, 2, TextCriteria);
    p[pRatingCriteria].createEnu("Rating Criteria", "", 0, 4, 2, 4, NumberCriteria);
    p[pStyleCriteria].createEnu("Style Criteria", "", 0, 2, 3, 2, TextCriteria);
    for (int k = 0; k < UserFields; ++k)
        p[userCriteria(k)].createEnu(UserCriteriaNames[k], "", 0, 2, 3, 2, TextCriteria);
    p[pCriteriaMode].createEnu("Criteria Mode", "", 0, 1, 9, 0, CriteriaModes);
    p[pSavedToLibrary].createOnOff("Saved To Library", 0);
    // Runs only after all 27 declared parameters, 1 to 27, have been created.
    paraSet->spreadPara();
}
