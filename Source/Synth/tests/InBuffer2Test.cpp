// Named audio buffers: content promotion, folding of narrower writes, lazy
// clearing, offsets, loading, mixing and host-feed mode.

#include "Source/Synth/InBuffer2_c.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int Frames = 64;

class InBuffer2Test : public ::testing::Test {
protected:
    InBuffer2Test() : zeros(InBuffer2_c::ClearPiece, 0.0f) {}

    void make(InBuffer2_c& b, int channels, bool keepA = false, bool keepB = false) {
        b.create("test", Frames, channels, zeros.data(), keepA, keepB);
        ASSERT_TRUE(b.isReady());
        b.prepCycle(Frames);
    }
    static void fill(float* p, float x, int n = Frames) {
        for (int i = 0; i < n; ++i)
            p[i] += x;
    }
    static void writeMono(InBuffer2_c& b, float x, int n = Frames) {
        float* p = nullptr;
        ASSERT_TRUE(b.wantWriteMono(&p, false));
        fill(p, x, n);
        b.doneWriteMono();
    }
    static void writeStereo(InBuffer2_c& b, float l, float r, int n = Frames) {
        float* pl = nullptr;
        float* pr = nullptr;
        ASSERT_TRUE(b.wantWriteStereo(&pl, &pr, false));
        fill(pl, l, n);
        fill(pr, r, n);
        b.doneWriteStereo(false);
    }
    static void write51(InBuffer2_c& b, const float (&x)[6]) {
        float* p[6] = {};
        ASSERT_TRUE(b.wantWrite51(p));
        for (int c = 0; c < 6; ++c)
            fill(p[c], x[c]);
        b.doneWrite51();
    }
    // Reads both channels at frame i.
    static std::pair<float, float> readStereo(InBuffer2_c& b, int i = 0) {
        float* l = nullptr;
        float* r = nullptr;
        if (!b.wantReadStereo(&l, &r))
            return {-999.0f, -999.0f};
        return {l[i], r[i]};
    }
    static std::vector<float> read51(InBuffer2_c& b, int i = 0) {
        float* p[6] = {};
        if (!b.wantRead51(p))
            return {};
        std::vector<float> v;
        for (float* c : p)
            v.push_back(c[i]);
        return v;
    }

    std::vector<float> zeros;
};

TEST_F(InBuffer2Test, MonoContentReadsAsStereoAndRendersToBothChannels) {
    InBuffer2_c b;
    make(b, 2);
    writeMono(b, 0.5f);
    EXPECT_TRUE(b.hasMono());
    EXPECT_EQ(readStereo(b), std::make_pair(0.5f, 0.5f));
    std::vector<float> left(Frames, 0.0f);
    std::vector<float> right(Frames, 0.1f);
    b.renderOut(left.data(), right.data(), Frames);
    EXPECT_FLOAT_EQ(left[10], 0.5f);
    EXPECT_FLOAT_EQ(right[10], 0.6f);
}

TEST_F(InBuffer2Test, MonoThenStereoWidensFirst) {
    InBuffer2_c b;
    make(b, 2);
    writeMono(b, 0.25f);
    float* l = nullptr;
    float* r = nullptr;
    ASSERT_TRUE(b.wantWriteStereo(&l, &r, false));
    EXPECT_FLOAT_EQ(r[5], 0.25f) << "slot 2 holds a copy of the mono signal";
    fill(l, 0.5f);
    fill(r, -0.5f);
    b.doneWriteStereo(false);
    EXPECT_TRUE(b.hasStereo());
    EXPECT_FALSE(b.hasMono());
    EXPECT_EQ(readStereo(b, 7), std::make_pair(0.75f, -0.25f));
}

TEST_F(InBuffer2Test, StereoThenMonoFoldsOnceEvenWhenRepeated) {
    InBuffer2_c b;
    make(b, 2);
    writeStereo(b, 0.5f, -0.5f);
    writeMono(b, 0.125f);
    EXPECT_EQ(readStereo(b), std::make_pair(0.625f, -0.375f));
    writeMono(b, 0.125f);  // slot 1 is cleared first: the first write is not added again
    EXPECT_EQ(readStereo(b), std::make_pair(0.75f, -0.25f));
}

TEST_F(InBuffer2Test, MonoReadOfStereoNeedsMixing) {
    InBuffer2_c b;
    make(b, 2);
    writeStereo(b, 0.5f, 0.25f);
    float* p = nullptr;
    EXPECT_EQ(b.wantReadMono(&p, false), 0);
    ASSERT_EQ(b.wantReadMono(&p, true), 1);
    EXPECT_FLOAT_EQ(p[3], 0.375f);
    // The mixed read leaves slot 1 holding the average; a mono write after
    // it must not fold that average in as well.
    writeMono(b, 0.125f);
    EXPECT_EQ(readStereo(b), std::make_pair(0.625f, 0.375f));
}

TEST_F(InBuffer2Test, SixChannelPromotionAndFolding) {
    InBuffer2_c b;
    make(b, 6);
    writeStereo(b, 0.5f, 0.25f);
    write51(b, {0.0f, 0.0f, 0.1f, 0.2f, 0.0f, 0.0f});
    EXPECT_TRUE(b.hasSix());
    EXPECT_EQ(read51(b), (std::vector<float>{0.5f, 0.25f, 0.1f, 0.2f, 0.5f, 0.25f}));

    // A stereo write into six channels goes to the front and rear pairs.
    writeStereo(b, 1.0f, 2.0f);
    EXPECT_EQ(read51(b), (std::vector<float>{1.5f, 2.25f, 0.1f, 0.2f, 1.5f, 2.25f}));
    // A mono write goes into every channel; the earlier stereo write in
    // the auxiliary slots is not folded in again.
    writeMono(b, 1.0f);
    EXPECT_EQ(read51(b), (std::vector<float>{2.5f, 3.25f, 1.1f, 1.2f, 2.5f, 3.25f}));
    float* l = nullptr;
    float* r = nullptr;
    EXPECT_EQ(b.wantReadStereo(&l, &r), 0) << "six channels are not read as stereo";
    EXPECT_TRUE(b.isSilent()) << "six-channel content counts as silent";
}

TEST_F(InBuffer2Test, MonoWidensToSixChannels) {
    InBuffer2_c b;
    make(b, 6);
    writeMono(b, 0.5f);
    EXPECT_EQ(read51(b), (std::vector<float>{0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f}));
    write51(b, {0.0f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(read51(b), (std::vector<float>{0.5f, 0.5f, 0.25f, 0.0f, 0.5f, 0.5f}));
}

TEST_F(InBuffer2Test, ClearingIsLazy) {
    // A zero source whose content is changed after creation shows which
    // slots a block start really clears.
    std::vector<float> marker(InBuffer2_c::ClearPiece, 0.0f);
    InBuffer2_c written;
    InBuffer2_c untouched;
    written.create("written", Frames, 2, marker.data(), false, false);
    untouched.create("untouched", Frames, 2, marker.data(), false, false);
    written.prepCycle(Frames);
    untouched.prepCycle(Frames);
    writeMono(written, 0.5f);
    std::fill(marker.begin(), marker.end(), 7.0f);

    written.prepCycle(Frames);
    untouched.prepCycle(Frames);
    EXPECT_FLOAT_EQ(written.getSlot(0)[3], 7.0f) << "written last block: cleared";
    EXPECT_FLOAT_EQ(written.getSlot(2)[3], 0.0f) << "only the slot that was used";
    EXPECT_FLOAT_EQ(untouched.getSlot(0)[3], 0.0f) << "never written: never cleared";

    // Written in one block, not in the next: cleared once, then left alone.
    std::fill(marker.begin(), marker.end(), 0.0f);
    InBuffer2_c b;
    make(b, 2);
    writeStereo(b, 0.5f, 0.5f);
    b.prepCycle(Frames);
    EXPECT_TRUE(b.isSilent());
    EXPECT_FLOAT_EQ(b.getSlot(0)[0], 0.0f);
    EXPECT_FLOAT_EQ(b.getSlot(2)[Frames - 1], 0.0f);
    EXPECT_EQ(b.getWriteState(), InBuffer2_c::WriteNone);
}

TEST_F(InBuffer2Test, ClearingCopiesThePatternOverExactlyTheLastBlock) {
    // Short blocks (the pieces at events) and long ones take different
    // copies: each must lay the pattern over the last block's frames, on
    // both channels, and leave the frames after them alone.
    std::vector<float> pattern(InBuffer2_c::ClearPiece);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = 0.25f + static_cast<float>(i);
    for (int n : {1, 3, 7, 8, 9, Frames}) {
        InBuffer2_c b;
        b.create("pattern", Frames, 2, pattern.data(), false, false);
        b.prepCycle(Frames);
        writeStereo(b, 100.0f, 200.0f);
        b.prepCycle(n);  // the whole last block: the pattern everywhere
        // Marks on every frame, past the block too, to see where the next
        // clear reaches.
        writeStereo(b, 1.0f, 2.0f, Frames);
        b.prepCycle(n);
        for (int i = 0; i < Frames; ++i) {
            const float p = pattern[static_cast<size_t>(i)];
            EXPECT_EQ(b.getSlot(0)[i], i < n ? p : p + 1.0f) << n << " frames, frame " << i;
            EXPECT_EQ(b.getSlot(2)[i], i < n ? p : p + 2.0f) << n << " frames, frame " << i;
        }
    }
}

TEST_F(InBuffer2Test, PiecesOfChangingLengthSeeNoStaleSample) {
    // A voice slot's buffer is prepared for pieces of every length in turn:
    // a long piece, the one-frame pieces of the next instrument's notes, a
    // long piece again. At every preparation each frame a reader of the
    // coming piece can see, in every slot, holds the silence pattern: nothing
    // of an earlier, longer write may survive a shorter piece into a longer
    // one. Each writer fills every frame it is given.
    std::vector<float> pattern(InBuffer2_c::ClearPiece);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = (i & 1) != 0 ? 1e-7f : -1e-7f;
    using Writer = void (*)(InBuffer2_c&, int);
    struct Case {
        const char* name;
        int channels;
        Writer write;
    };
    const Case cases[] = {
        {"mono buffer", 1, [](InBuffer2_c& b, int n) { writeMono(b, 0.5f, n); }},
        {"mono", 2, [](InBuffer2_c& b, int n) { writeMono(b, 0.5f, n); }},
        {"stereo", 2, [](InBuffer2_c& b, int n) { writeStereo(b, 0.5f, -0.25f, n); }},
        {"mono into stereo (auxiliary slot)", 2,
         [](InBuffer2_c& b, int n) {
             writeStereo(b, 0.5f, -0.25f, n);
             writeMono(b, 0.125f, n);
         }},
        {"mono then stereo (widened)", 2,
         [](InBuffer2_c& b, int n) {
             writeMono(b, 0.5f, n);
             writeStereo(b, 0.25f, 0.75f, n);
         }},
        {"six channels, stereo into them (auxiliary pair)", 6,
         [](InBuffer2_c& b, int n) {
             float* p[6] = {};
             ASSERT_TRUE(b.wantWrite51(p));
             for (int c = 0; c < 6; ++c)
                 fill(p[c], 0.5f + static_cast<float>(c), n);
             b.doneWrite51();
             writeStereo(b, 0.25f, 0.75f, n);
         }},
    };
    // Buffer sizes and the piece lengths prepared in turn; the pattern
    // repeats every ClearPiece frames in buffers longer than that.
    constexpr int LongBuffer = 2 * InBuffer2_c::ClearPiece + 88;
    const std::pair<int, std::vector<int>> sequences[] = {
        {Frames, {56, 1, 56}},
        {Frames, {56, 1, 1, 1, 56}},
        {Frames, {64, 8, 9, 64}},
        {Frames, {1, 56, 3, 64}},
        {Frames, {56, 7, 0, 56}},
        {LongBuffer, {LongBuffer, 1, LongBuffer - 8, 300, LongBuffer}},
    };
    for (const Case& c : cases) {
        for (const auto& [capacity, lengths] : sequences) {
            InBuffer2_c b;
            b.create("slot", capacity, c.channels, pattern.data(), true, false);
            ASSERT_TRUE(b.isReady());
            for (size_t piece = 0; piece < lengths.size(); ++piece) {
                const int n = lengths[piece];
                b.prepCycle(n);
                for (int slot = 0; slot < InBuffer2_c::SlotCount; ++slot) {
                    const float* p = b.getSlot(slot);
                    if (p == nullptr)
                        continue;
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ(p[i], pattern[static_cast<size_t>(i % InBuffer2_c::ClearPiece)])
                            << c.name << ", piece " << piece << " of " << n << " frames, slot " << slot << ", frame "
                            << i;
                }
                ASSERT_EQ(b.room(), n) << c.name;
                if (n > 0)
                    c.write(b, n);
            }
        }
    }
}

TEST_F(InBuffer2Test, OffsetsAndKeepStart) {
    InBuffer2_c moving;
    make(moving, 1);
    moving.incOffs(16);
    float* p = nullptr;
    ASSERT_TRUE(moving.wantWriteMono(&p, false));
    EXPECT_EQ(p, moving.getSlot(0) + 16);
    EXPECT_EQ(moving.room(), Frames - 16);
    moving.doneWriteMono();
    moving.incOffs(1000);
    EXPECT_EQ(moving.getOffset(), Frames) << "the offset never passes the capacity";

    InBuffer2_c kept;
    make(kept, 1, false, true);
    kept.incOffs(64);
    EXPECT_EQ(kept.getOffset(), 0);
}

TEST_F(InBuffer2Test, LoadingNeedsAnAudibleSample) {
    struct Case {
        float sample;
        bool loads;
    };
    for (const Case c : {Case{0.00001f, false}, Case{0.00002f, true}, Case{-0.00002f, true}}) {
        InBuffer2_c b;
        make(b, 2);
        std::vector<float> block(Frames, 0.0f);
        block[40] = c.sample;
        b.loadMono(block.data(), Frames);
        EXPECT_EQ(b.getWriteState() != InBuffer2_c::WriteNone, c.loads) << c.sample;
        if (c.loads) {
            EXPECT_FLOAT_EQ(b.getSlot(0)[40], c.sample);
        }
    }
    InBuffer2_c b;
    make(b, 2);
    std::vector<float> left(Frames, 0.25f);
    std::vector<float> right(Frames, -0.25f);
    b.loadStereo(left.data(), right.data(), Frames);
    EXPECT_EQ(readStereo(b), std::make_pair(0.25f, -0.25f));
    b.loadStereo(left.data(), right.data(), Frames + 1);  // past the capacity: refused
    EXPECT_EQ(readStereo(b), std::make_pair(0.25f, -0.25f));
}

TEST_F(InBuffer2Test, SilenceThreshold) {
    for (const auto& [level, silent] : {std::pair{0.0009f, true}, std::pair{0.0011f, false}}) {
        InBuffer2_c mono;
        make(mono, 2);
        writeMono(mono, level);
        EXPECT_EQ(mono.isSilent(), silent) << level;
        InBuffer2_c stereo;
        make(stereo, 2);
        writeStereo(stereo, 0.0f, -level);
        EXPECT_EQ(stereo.isSilent(), silent) << level;
    }
    InBuffer2_c empty;
    make(empty, 2);
    EXPECT_TRUE(empty.isSilent());
}

TEST_F(InBuffer2Test, AddAndReplaceFollowTheSourceContent) {
    InBuffer2_c source;
    InBuffer2_c dest;
    make(source, 2);
    make(dest, 2);
    writeMono(source, 0.5f);
    writeStereo(dest, 0.25f, -0.25f);
    dest.add(&source, Frames, false, nullptr);
    EXPECT_EQ(readStereo(dest), std::make_pair(0.75f, 0.25f));

    InBuffer2_c forced;
    make(forced, 2);
    forced.add(&source, Frames, true, nullptr);
    EXPECT_TRUE(forced.hasStereo());
    EXPECT_EQ(readStereo(forced), std::make_pair(0.5f, 0.5f));

    // Replace with a modulation stream of one value per 8 frames.
    std::vector<float> modulation(Frames / 8, 1.0f);
    modulation[2] = 0.5f;  // frames 16..23
    InBuffer2_c replaced;
    make(replaced, 2);
    writeMono(replaced, 9.0f);
    replaced.rpl(&source, Frames, false, modulation.data());
    float* p = nullptr;
    ASSERT_TRUE(replaced.wantReadMono(&p, false));
    EXPECT_FLOAT_EQ(p[15], 0.5f);
    EXPECT_FLOAT_EQ(p[16], 0.25f);
    EXPECT_FLOAT_EQ(p[24], 0.5f);
}

TEST_F(InBuffer2Test, SixChannelSourcesNeedSixChannelDestinations) {
    InBuffer2_c six;
    make(six, 6);
    write51(six, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f});
    InBuffer2_c wide;
    make(wide, 6);
    wide.add(&six, Frames, false, nullptr);
    EXPECT_EQ(read51(wide), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}));

    InBuffer2_c narrow;
    make(narrow, 2);
    narrow.add(&six, Frames, false, nullptr);
    EXPECT_FALSE(narrow.hasSix());
    EXPECT_EQ(readStereo(narrow), std::make_pair(0.0f, 0.0f));
}

TEST_F(InBuffer2Test, RefusalsAreResults) {
    InBuffer2_c notReady;
    float* p = nullptr;
    float* q = nullptr;
    EXPECT_EQ(notReady.wantWriteMono(&p, false), 0);
    EXPECT_EQ(notReady.wantReadStereo(&p, &q), 0);
    notReady.create("bad", 0, 2, zeros.data(), false, false);
    EXPECT_FALSE(notReady.isReady());
    notReady.create("bad", 16, 7, zeros.data(), false, false);
    EXPECT_FALSE(notReady.isReady());

    InBuffer2_c mono;
    make(mono, 1);
    EXPECT_EQ(mono.wantWriteStereo(&p, &q, false), 0);
    EXPECT_EQ(mono.wantWriteMono(&p, true), 0) << "direct writes only in host-feed mode";
    float* six[6] = {};
    EXPECT_EQ(mono.wantWrite51(six), 0);

    // A block longer than the capacity is ignored: the previous state stays.
    InBuffer2_c b;
    make(b, 2);
    writeMono(b, 0.5f);
    b.prepCycle(Frames + 1);
    EXPECT_TRUE(b.hasMono());

    // Mixing that would run past either buffer is refused.
    InBuffer2_c source;
    make(source, 2);
    writeMono(source, 0.5f);
    InBuffer2_c dest;
    make(dest, 2);
    dest.incOffs(32);
    dest.add(&source, 40, false, nullptr);
    EXPECT_EQ(dest.getWriteState(), InBuffer2_c::WriteNone);
    dest.add(&source, 32, false, nullptr);
    EXPECT_FLOAT_EQ(dest.getSlot(0)[Frames - 1], 0.5f);
    EXPECT_FLOAT_EQ(dest.getSlot(0)[0], 0.0f);

    // addVol takes only stereo sources.
    InBuffer2_c vol;
    make(vol, 2);
    vol.addVol(&source, Frames, 2.0f);
    EXPECT_EQ(vol.getWriteState(), InBuffer2_c::WriteNone);
    InBuffer2_c stereoSource;
    make(stereoSource, 2);
    writeStereo(stereoSource, 0.25f, 0.5f);
    vol.addVol(&stereoSource, Frames, 2.0f);
    EXPECT_EQ(readStereo(vol), std::make_pair(0.5f, 1.0f));
}

TEST_F(InBuffer2Test, ForceMonoAveragesAndClears) {
    InBuffer2_c b;
    make(b, 2);
    writeStereo(b, 0.5f, 0.25f);
    writeMono(b, 0.25f);
    b.forceMono(true);
    EXPECT_TRUE(b.hasMono());
    EXPECT_FALSE(b.hasStereo());
    EXPECT_FLOAT_EQ(b.getSlot(0)[0], 0.625f);
    EXPECT_FLOAT_EQ(b.getSlot(1)[0], 0.0f);
    EXPECT_FLOAT_EQ(b.getSlot(2)[0], 0.0f);
}

TEST_F(InBuffer2Test, HostFeedBorrowsTheMainChannels) {
    InBuffer2_c b;
    b.create("host", Frames, 2, zeros.data());
    ASSERT_TRUE(b.isReady());
    EXPECT_TRUE(b.isHostFeed());
    b.prepCycle(Frames);
    float* p = nullptr;
    EXPECT_EQ(b.wantWriteMono(&p, true), 0) << "no host channels bound yet";

    std::vector<float> left(Frames, 0.0f);
    std::vector<float> right(Frames, 0.0f);
    float* channels[2] = {left.data(), right.data()};
    b.setBufPtr(channels);
    b.incOffs(8);  // host-feed buffers advance despite the keep-start flag
    ASSERT_EQ(b.wantWriteMono(&p, true), 1);
    EXPECT_EQ(p, left.data() + 8);
    p[0] = 0.5f;
    b.doneWriteMono();
    writeStereo(b, 0.25f, 0.25f, Frames - 8);
    EXPECT_FLOAT_EQ(left[8], 0.75f);
    EXPECT_FLOAT_EQ(right[8], 0.75f) << "the mono content was widened into the host's right channel";
}

TEST_F(InBuffer2Test, ResizeAndRecreateKeepTheBufferUsable) {
    InBuffer2_c b;
    make(b, 2);
    writeStereo(b, 0.5f, 0.5f);
    b.resize(128);
    EXPECT_EQ(b.getCapacity(), 128);
    b.prepCycle(128);
    writeMono(b, 0.25f, 128);
    EXPECT_FLOAT_EQ(b.getSlot(0)[127], 0.25f);
    b.create("again", 32, 1, zeros.data(), false, false);  // frees the first memory
    EXPECT_EQ(b.getChannelsMax(), 1);
    EXPECT_EQ(b.getSlot(2), nullptr);
    // A stereo block longer than the capacity of a second create: the next
    // clear stays inside the new memory and the buffer starts silent.
    b.create("short", 8, 2, zeros.data(), false, false);
    b.prepCycle(8);
    writeStereo(b, 0.5f, 0.5f, 8);
    b.create("shorter", 2, 2, zeros.data(), false, false);
    b.prepCycle(2);
    EXPECT_EQ(readStereo(b, 1), std::make_pair(0.0f, 0.0f));
    writeStereo(b, 0.25f, 0.25f, 2);
    b.prepCycle(2);
    EXPECT_EQ(readStereo(b, 1), std::make_pair(0.0f, 0.0f));
}

TEST_F(InBuffer2Test, RecreatingSwitchesBetweenHostChannelsAndOwnMemory) {
    std::vector<float> left(Frames, 0.0f);
    std::vector<float> right(Frames, 0.0f);
    float* channels[2] = {left.data(), right.data()};
    InBuffer2_c b;
    b.create("host", Frames, 2, zeros.data());
    b.setBufPtr(channels);
    // The host's channels are borrowed: recreating must neither free them
    // nor go on writing into them.
    b.create("own", Frames, 2, zeros.data(), false, false);
    ASSERT_TRUE(b.isReady());
    EXPECT_FALSE(b.isHostFeed());
    ASSERT_NE(b.getSlot(0), nullptr);
    EXPECT_NE(b.getSlot(0), left.data());
    EXPECT_NE(b.getSlot(2), right.data());
    b.prepCycle(Frames);
    writeStereo(b, 0.5f, 0.25f);
    EXPECT_EQ(readStereo(b, 3), std::make_pair(0.5f, 0.25f));
    EXPECT_EQ(left[3], 0.0f);
    EXPECT_EQ(right[3], 0.0f);

    b.create("host again", Frames, 2, zeros.data());
    EXPECT_TRUE(b.isHostFeed());
    EXPECT_EQ(b.getSlot(0), nullptr) << "the main channels wait for the host's again";
    EXPECT_EQ(b.getSlot(2), nullptr);
    ASSERT_NE(b.getSlot(1), nullptr) << "the auxiliary slot stays the buffer's own";
}

} // namespace

namespace {

// A mono write of more frames than the block (the buffer has room for them)
// leaves nothing past the block for a later, longer block to pick up.
struct PastTheBlock {
    const char* what;
    void (*write)(InBuffer2_c& b, InBuffer2_c& source, const float* ones);
    int slot;  // the slot to look at past the first block
};

const PastTheBlock kPastTheBlock[] = {
    {"mix of a mono source", [](InBuffer2_c& b, InBuffer2_c& source, const float*) { b.add(&source, 128, false, nullptr); },
     0},
    {"mix into stereo content", [](InBuffer2_c& b, InBuffer2_c& source, const float* ones) {
         b.loadStereo(ones, ones, 64);
         b.add(&source, 128, false, nullptr);
     },
     0},
    {"loadMono", [](InBuffer2_c& b, InBuffer2_c&, const float* ones) { b.loadMono(ones, 128); }, 0},
    {"copyMono2Stereo", [](InBuffer2_c& b, InBuffer2_c&, const float*) {
         // The writer's own loop may run to the room it was given.
         float* p = nullptr;
         ASSERT_TRUE(b.wantWriteMono(&p, false));
         for (int i = 0; i < 128; ++i)
             p[i] = 1.0f;
         b.doneWriteMono();
         b.copyMono2Stereo(128);
     },
     2},
};

class MonoPastTheBlock : public ::testing::TestWithParam<PastTheBlock> {};

TEST_P(MonoPastTheBlock, LeavesNothingForALongerBlock) {
    const PastTheBlock& c = GetParam();
    const std::vector<float> zeros(InBuffer2_c::ClearPiece, 0.0f);
    const std::vector<float> ones(256, 1.0f);
    InBuffer2_c source;
    source.create("source", 256, 1, zeros.data(), false, false);
    source.prepCycle(256);
    source.loadMono(ones.data(), 256);
    InBuffer2_c b;
    b.create("target", 256, 2, zeros.data(), false, false);
    b.prepCycle(64);
    c.write(b, source, ones.data());
    b.prepCycle(128);
    ASSERT_NE(b.getSlot(c.slot), nullptr);
    EXPECT_EQ(b.getSlot(c.slot)[100], 0.0f) << c.what;
    EXPECT_EQ(b.getSlot(c.slot)[127], 0.0f) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Buffers, MonoPastTheBlock, ::testing::ValuesIn(kPastTheBlock),
                         [](const auto& param) { return "Case" + std::to_string(param.index); });

} // namespace

namespace {

// The same for every wider write: a block of 64 frames gets 128 frames of
// ones (the buffer has room for them), and the next, longer block finds no
// trace of them in any slot past the first 64 frames, and the first 64
// frames written in full.
struct WidePastTheBlock {
    const char* what;
    int channels;  // of the target buffer
    void (*write)(InBuffer2_c& b, InBuffer2_c& stereoSource, InBuffer2_c& monoSource, const float* ones);
};

const WidePastTheBlock kWidePastTheBlock[] = {
    {"loadStereo", 2,
     [](InBuffer2_c& b, InBuffer2_c&, InBuffer2_c&, const float* ones) { b.loadStereo(ones, ones, 128); }},
    {"mix of a stereo source", 2,
     [](InBuffer2_c& b, InBuffer2_c& stereo, InBuffer2_c&, const float*) { b.add(&stereo, 128, false, nullptr); }},
    {"mix of a mono source forced to stereo", 2,
     [](InBuffer2_c& b, InBuffer2_c&, InBuffer2_c& mono, const float*) { b.add(&mono, 128, true, nullptr); }},
    {"replacing mix of a stereo source", 2,
     [](InBuffer2_c& b, InBuffer2_c& stereo, InBuffer2_c&, const float*) { b.rpl(&stereo, 128, false, nullptr); }},
    {"addVol", 2,
     [](InBuffer2_c& b, InBuffer2_c& stereo, InBuffer2_c&, const float*) { b.addVol(&stereo, 128, 1.0f); }},
    {"a stereo writer's own loop over room()", 2,
     [](InBuffer2_c& b, InBuffer2_c&, InBuffer2_c&, const float*) {
         float* l = nullptr;
         float* r = nullptr;
         ASSERT_TRUE(b.wantWriteStereo(&l, &r, false));
         for (int i = 0; i < b.room(); ++i)
             l[i] = r[i] = 1.0f;
         b.doneWriteStereo(false);
     }},
    {"mix of a stereo source into six channels", 6,
     [](InBuffer2_c& b, InBuffer2_c& stereo, InBuffer2_c&, const float*) {
         // Six-channel content first, then the stereo source into it.
         float* p[InBuffer2_c::MaxChannels] = {};
         ASSERT_TRUE(b.wantWrite51(p));
         b.doneWrite51();
         b.add(&stereo, 128, false, nullptr);
     }},
};

class WidePastTheBlockTest : public ::testing::TestWithParam<WidePastTheBlock> {};

TEST_P(WidePastTheBlockTest, LeavesNothingForALongerBlock) {
    const WidePastTheBlock& c = GetParam();
    const std::vector<float> zeros(InBuffer2_c::ClearPiece, 0.0f);
    const std::vector<float> ones(256, 1.0f);
    InBuffer2_c stereo;
    stereo.create("stereo source", 256, 2, zeros.data(), false, false);
    stereo.prepCycle(256);
    stereo.loadStereo(ones.data(), ones.data(), 256);
    InBuffer2_c mono;  // two channels holding mono content
    mono.create("mono source", 256, 2, zeros.data(), false, false);
    mono.prepCycle(256);
    mono.loadMono(ones.data(), 256);
    InBuffer2_c b;
    b.create("target", 256, c.channels, zeros.data(), false, false);
    b.prepCycle(64);
    EXPECT_EQ(b.room(), 64) << c.what << ": a writer may fill the block, no more";
    c.write(b, stereo, mono, ones.data());
    EXPECT_EQ(b.getSlot(0)[63], 1.0f) << c.what << ": the block itself is written";
    EXPECT_EQ(b.getSlot(2)[63], 1.0f) << c.what;
    b.prepCycle(128);
    for (int slot = 0; slot < InBuffer2_c::SlotCount; ++slot) {
        const float* p = b.getSlot(slot);
        if (p == nullptr)
            continue;
        for (int f = 0; f < 128; ++f)
            ASSERT_EQ(p[f], 0.0f) << c.what << ": slot " << slot << " frame " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Buffers, WidePastTheBlockTest, ::testing::ValuesIn(kWidePastTheBlock),
                         [](const auto& param) { return "Case" + std::to_string(param.index); });

} // namespace
