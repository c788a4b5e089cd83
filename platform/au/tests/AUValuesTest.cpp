// Counted values: holders keep a value alive and the last release frees
// it, containers hold what they are given, copies are deep and equal.
#include "platform/au/AUValues.h"

#include <gtest/gtest.h>

namespace {

// A value that counts its own destruction.
class Counted final : public AUText {
public:
    explicit Counted(int* gone) : gone(gone) {}
    ~Counted() override { ++*gone; }
    Kind kind() const override { return Kind::Text; }
    AUValue* copy() const override { return AUText::Create("counted"); }
    bool equals(const AUValue& other) const override { return &other == this; }
    std::string_view text() const override { return "counted"; }

private:
    int* gone;
};

TEST(AUValues, ContainersHoldWhatTheyAreGivenAndReleaseItOnce) {
    int gone = 0;
    AURef<AUValue> value(new Counted(&gone));
    {
        AURef<AUDictionary> d(AUDictionary::Create());
        AURef<AUArray> a(AUArray::Create());
        d->set("k", value.get());
        a->append(value.get());
        d->set("k", value.get());  // replacing with itself keeps it
        EXPECT_EQ(d->get("k"), value.get());
    }
    EXPECT_EQ(gone, 0);
    {
        AURef<AUDictionary> d(AUDictionary::Create());
        d->set("k", value.release());
        EXPECT_EQ(gone, 0);
        // The dictionary held the count handed over plus its own.
        d->get("k")->release();
        EXPECT_TRUE(d->remove("k"));
        EXPECT_FALSE(d->remove("k"));
        EXPECT_EQ(gone, 1);
    }
}

TEST(AUValues, CopiesAreDeepAndKindsAreKept) {
    AURef<AUDictionary> d(AUDictionary::Create());
    AURef<AUArray> list(AUArray::Create());
    AURef<AUValue> one(AUNumber::CreateInteger(1)), half(AUNumber::CreateReal(0.5));
    list->append(one.get());
    list->append(half.get());
    d->set("list", list.get());
    AURef<AUValue> bytes(AUData::Create("\0\1\2", 3));
    d->set("data", bytes.get());
    AURef<AUValue> url(AUURL::CreateWithPath("/tmp/x"));
    d->set("url", url.get());
    AURef<AUValue> copy(d->copy());
    EXPECT_TRUE(copy->equals(*d));
    AUValueAs<AUArray>(AUValueAs<AUDictionary>(copy.get())->get("list"))->append(one.get());
    EXPECT_FALSE(copy->equals(*d));
    EXPECT_EQ(list->count(), 2u);
    // An integer and a real of the same value are different numbers.
    AURef<AUValue> realOne(AUNumber::CreateReal(1.0));
    EXPECT_FALSE(one->equals(*realOne));
    EXPECT_EQ(AUValueAs<AUNumber>(half.get())->integerValue(), 0);
    EXPECT_EQ(AUValueAs<AUText>(one.get()), nullptr);
    EXPECT_EQ(AUValueAs<AUData>(bytes.get())->size(), 3u);
    EXPECT_EQ(AUValueAs<AUURL>(url.get())->path(), "/tmp/x");
    // Keys in byte order.
    EXPECT_EQ(d->keyAt(0), "data");
    EXPECT_EQ(d->keyAt(2), "url");
    EXPECT_EQ(d->keyAt(3), "");
    EXPECT_EQ(d->valueAt(3), nullptr);
}

} // namespace
