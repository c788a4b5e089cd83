#pragma once
// The metadata of the loaded kit (name, type, rating, style, user fields)
// and the kit librarian's search fields and criteria (block "SKG2", plain
// header). The block also ends every kit file.

#include "Source/Synth/Part_c.h"

class KitGlo_c : public Part_c {
public:
    static constexpr int ParameterCount = 28;
    static constexpr int UserFields = 4;

    // Parameter 0 is not declared: it has no name and stores the word 0.
    enum : int {
        pUndeclared = 0,
        pKitName = 1,
        pType = 2,
        pMultisampled = 3,
        pRating = 4,
        pStyle = 5,
        pUser1 = 6,           // 6..9
        pSName = 10,
        pSType = 11,
        pSMultisampled = 12,
        pSRating = 13,
        pSStyle = 14,         // named "Style" like parameter 5
        pSUser1 = 15,         // 15..18
        pNameCriteria = 19,
        pRatingCriteria = 20,
        pStyleCriteria = 21,
        pUser1Criteria = 22,  // 22..25
        pCriteriaMode = 26,
        pSavedToLibrary = 27,
    };

    static constexpr int user(int k) { return pUser1 + k; }
    static constexpr int searchUser(int k) { return pSUser1 + k; }
    static constexpr int userCriteria(int k) { return pUser1Criteria + k; }

    // Values of "Type" ("SType" adds -1 for not set).
    enum KitType_t : int { KitNotSet = -1, KitSampled = 0, KitSynthesized = 1 };

    KitGlo_c() = default;
    ~KitGlo_c() override = default;

    // Creates or joins the shared set, always one row, and defines it once.
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    using Part_c::getParaSetPtr;
    int getChunkId() override;
};
