#include "base/MD5.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string digestOf(const std::string& message) {
    Tool::MD5 md5;
    md5.update(message.data(), message.size());
    return md5.getDigestString();
}

// Bytes (i * 7 + 3) mod 256, a message that is not all one value.
std::string patterned(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + 3) & 255);
    return s;
}

struct Vector {
    const char* message;
    const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
const Vector RfcSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

class RfcSuiteTest : public ::testing::TestWithParam<Vector> {};

TEST_P(RfcSuiteTest, WholeMessageGivesTheRfcDigest) {
    EXPECT_EQ(digestOf(GetParam().message), GetParam().digest);
}

TEST_P(RfcSuiteTest, ByteByByteGivesTheSameDigest) {
    Tool::MD5 md5;
    for (const char* p = GetParam().message; *p; ++p)
        md5.update(p, 1);
    EXPECT_EQ(md5.getDigestString(), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(Rfc1321, RfcSuiteTest, ::testing::ValuesIn(RfcSuite));

// Lengths around the 56-byte padding limit and the 64-byte block size, where
// the length must spill into an extra block. Digests from an independent
// MD5 implementation.
TEST(MD5, PaddingBoundaries) {
    const struct {
        size_t length;
        const char* digest;
    } cases[] = {
        {55, "52c0e574e1198de5fe3f8f11440dcb1b"},  {56, "46c9907fc908ee68b1e7b8e71286a518"},
        {57, "1c805dd236c35cab25fcb1bc73802c51"},  {63, "a62f6d59e837867693f042f5b8f5a236"},
        {64, "7160b8fb5e9e4023d549c3971fbaeead"},  {65, "70bd662e7aefbda85a0f7244167b7897"},
        {127, "acce2474d6cc8302120d09c818d17ef7"}, {128, "10b2da1a82f16d99a81a7203fe9f02cb"},
        {129, "03fefbbcebe2959cf2270241aafe0250"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(digestOf(patterned(c.length)), c.digest) << "length " << c.length;
}

TEST(MD5, MillionAs) {
    EXPECT_EQ(digestOf(std::string(1000000, 'a')), "7707d6ae4e027c70eea2a935c2296f21");
}

// Feeding the same message in two pieces split anywhere must not change the
// digest: this exercises every way a partly filled block is completed.
TEST(MD5, AnySplitGivesTheSameDigest) {
    const std::string message = patterned(200);
    const std::string whole = digestOf(message);
    for (size_t split = 0; split <= message.size(); ++split) {
        Tool::MD5 md5;
        md5.update(message.data(), split);
        md5.update(message.data() + split, message.size() - split);
        ASSERT_EQ(md5.getDigestString(), whole) << "split at " << split;
    }
}

TEST(MD5, FinalizedDigestIgnoresFurtherInputUntilReset) {
    Tool::MD5 md5;
    md5.update("abc", 3);
    md5.finalize();
    EXPECT_TRUE(md5.isFinalized());
    md5.update("def", 3);
    md5.finalize();
    EXPECT_EQ(md5.getDigestString(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(md5.getDigestString(), "900150983cd24fb0d6963f7d28e17f72");

    md5.reset();
    EXPECT_FALSE(md5.isFinalized());
    md5.update("a", 1);
    EXPECT_EQ(md5.getDigestString(), "0cc175b9c0f1b6a831c399e269772661");
}

TEST(MD5, NullInputAddsNothing) {
    Tool::MD5 md5;
    md5.update(nullptr, 10);
    md5.update("abc", 0);
    EXPECT_EQ(md5.getDigestString(), "d41d8cd98f00b204e9800998ecf8427e");
}

} // namespace
