// Buffer algorithms of the sample base and the record: DC removal, running
// sums, peak normalisation, trimming, reversal, zero crossings and sharing
// one file's data between layers.
#include "samples/WaveSample_c.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace {

// A deterministic test signal with a DC offset.
std::vector<float> offsetSignal(int n, float offset) {
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = offset + 0.3f * std::sin(0.37f * float(i)) + 0.1f * std::cos(1.3f * float(i));
    return v;
}

TEST(SampleBuffer, MakeSymFadesTheOffsetInAndOutAndZeroesTheSum) {
    struct Case {
        int frames;
        int fade; // frames over which the offset is faded in and out
    };
    for (const Case& c : {Case{100, 25}, Case{200, 40}, Case{500, 50}, Case{2000, 100}}) {
        SCOPED_TRACE(c.frames);
        const std::vector<float> in = offsetSignal(c.frames, 0.25f);
        std::vector<float> out = in;
        WaveBase_c base;
        base.makeSym(out.data(), c.frames);

        const double sum = std::accumulate(in.begin(), in.end(), 0.0);
        const double d = static_cast<float>(sum / (c.frames - c.fade));
        const double g = 1.0f / (std::fabs(static_cast<float>(d)) + 1.0f);
        // The end frames are only scaled; from the end of the fade on the
        // whole offset is removed.
        EXPECT_NEAR(out[0], in[0] * g, 1e-6);
        EXPECT_NEAR(out[c.frames - 1], in[c.frames - 1] * g, 1e-6);
        EXPECT_NEAR(out[c.fade - 1], (in[c.fade - 1] - d) * g, 1e-6);
        EXPECT_NEAR(out[c.frames - c.fade], (in[c.frames - c.fade] - d) * g, 1e-6);
        EXPECT_NEAR(out[c.fade / 2], (in[c.fade / 2] - d * (c.fade / 2) / (c.fade - 1.0)) * g, 1e-6);
        EXPECT_NEAR(std::accumulate(out.begin(), out.end(), 0.0), 0.0, 1e-4);
    }
}

TEST(SampleBuffer, MakeSymLeavesShortBlocksAlone) {
    WaveBase_c base;
    const std::vector<float> in = offsetSignal(40, 0.5f);
    std::vector<float> out = in;
    base.makeSym(out.data(), 40);
    EXPECT_EQ(out, in);
    base.makeSym(nullptr, 1000); // no crash
}

TEST(SampleBuffer, RunningSumsRoundTrip) {
    WaveBase_c base;
    std::vector<float> v{1.0f, 2.0f, 3.0f};
    base.changeToJ(v.data(), 3);
    EXPECT_EQ(v, (std::vector<float>{1.0f, 3.0f, 6.0f}));
    base.changeFromJ(v.data(), 3);
    EXPECT_EQ(v, (std::vector<float>{1.0f, 2.0f, 3.0f}));

    const std::vector<float> in = offsetSignal(5000, -0.1f);
    std::vector<float> out = in;
    base.changeToJ(out.data(), 5000);
    base.changeFromJ(out.data(), 5000);
    for (int i = 0; i < 5000; ++i)
        ASSERT_NEAR(out[i], in[i], 2e-4) << i;
}

TEST(SampleBuffer, PeakNormalisation) {
    struct Case {
        const char* name;
        std::vector<float> left, right; // right empty: the mono form
        double gain;                    // expected factor on the data
        double result;                  // mono result
    };
    const std::vector<Case> cases{
        {"mono 0.995 unchanged", {0.995f, -0.995f, 0.5f}, {}, 1.0, 1.0},
        {"mono half", {0.5f, -0.25f, 0.1f}, {}, 2.0, 2.0},
        {"mono negative peak", {0.1f, -0.25f}, {}, 4.0, 4.0},
        {"mono silence", {0.0f, 0.0f, 0.0f}, {}, 1000.0, 1000.0},
        {"stereo 0.995 scaled", {0.995f, 0.2f}, {-0.5f, 0.1f}, 1.0 / 0.995f, 0.0},
        {"stereo peak in right", {0.1f, 0.2f}, {-0.5f, 0.1f}, 2.0, 0.0},
        // Blocks longer than one pass of lanes: the peak inside, at the
        // very end, or on the negative side in the right channel.
        {"mono long, peak inside",
         {0.01f, 0.02f, -0.03f, 0.04f, 0.05f, 0.06f, -0.07f, 0.08f, 0.09f, 0.1f, 0.11f, -0.12f, 0.13f, 0.25f,
          0.14f, 0.15f, -0.16f, 0.17f, 0.18f, 0.19f, -0.2f},
         {}, 4.0, 4.0},
        {"mono long, negative peak last",
         {0.01f, 0.02f, -0.03f, 0.04f, 0.05f, 0.06f, -0.07f, 0.08f, 0.09f, 0.1f, 0.11f, -0.12f, 0.13f, 0.14f,
          0.15f, 0.16f, -0.5f},
         {}, 2.0, 2.0},
        {"stereo long, negative peak in right",
         {0.1f, 0.2f, 0.1f, 0.2f, 0.1f, 0.2f, 0.1f, 0.2f, 0.1f, 0.2f, 0.1f, 0.2f, 0.1f, 0.2f, 0.1f, 0.2f, 0.1f},
         {0.1f, -0.1f, 0.1f, -0.1f, 0.1f, -0.1f, 0.1f, -0.1f, 0.1f, -0.4f, 0.1f, -0.1f, 0.1f, -0.1f, 0.1f, -0.1f,
          0.1f},
         2.5, 0.0},
    };
    WaveBase_c base;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> l = c.left, r = c.right;
        const int n = int(l.size());
        if (r.empty()) {
            EXPECT_DOUBLE_EQ(base.norm0dBPeak(l.data(), n), c.result);
        } else {
            base.norm0dBPeak(l.data(), r.data(), n);
        }
        for (int i = 0; i < n; ++i) {
            EXPECT_FLOAT_EQ(l[i], static_cast<float>(c.left[i] * c.gain));
            if (!r.empty()) {
                EXPECT_FLOAT_EQ(r[i], static_cast<float>(c.right[i] * c.gain));
            }
        }
    }
    EXPECT_EQ(base.norm0dBPeak(nullptr, 10), 0.0);
}

TEST(SampleBuffer, TrimStartMovesDataToTheFirstLoudFrame) {
    WaveBase_c base;
    std::vector<float> v{0.0f, 0.05f, -0.2f, 0.3f, 0.4f};
    EXPECT_EQ(base.trimStart(v.data(), 5, -20.0f), 2); // threshold 0.1
    EXPECT_EQ(v, (std::vector<float>{-0.2f, 0.3f, 0.4f, 0.3f, 0.4f}));

    std::vector<float> quiet{0.0f, 0.05f, -0.09f};
    EXPECT_EQ(base.trimStart(quiet.data(), 3, -20.0f), 0);
    EXPECT_EQ(quiet, (std::vector<float>{0.0f, 0.05f, -0.09f}));
    std::vector<float> loud{0.5f, 0.0f};
    EXPECT_EQ(base.trimStart(loud.data(), 2, -20.0f), 0);
    EXPECT_EQ(base.trimStart(nullptr, 2, -20.0f), 0);
}

// A record holding the given channels, as a decoder would fill it.
void fill(WaveSample_c& s, const std::vector<float>& l, const std::vector<float>& r = {}) {
    float* a = nullptr;
    float* b = nullptr;
    ASSERT_TRUE(s.getBufferFor(int(l.size()), r.empty() ? 1 : 2, &a, &b));
    std::copy(l.begin(), l.end(), a);
    std::copy(r.begin(), r.end(), b);
}

std::vector<float> channel(const float* p, int n) { return std::vector<float>(p, p + n); }

TEST(SampleBuffer, ReversalOfPlainAndRunningSumData) {
    WaveSample_c s;
    fill(s, {1.0f, 3.0f, 6.0f}, {2.0f, 4.0f, 8.0f});
    s.doReverseJ(true);
    EXPECT_TRUE(s.reversed);
    EXPECT_EQ(channel(s.left, 3), (std::vector<float>{3.0f, 5.0f, 6.0f})); // samples 3, 2, 1
    EXPECT_EQ(channel(s.right, 3), (std::vector<float>{4.0f, 6.0f, 8.0f}));
    s.doReverseJ(true); // already reversed: nothing
    EXPECT_EQ(channel(s.left, 3), (std::vector<float>{3.0f, 5.0f, 6.0f}));
    s.doReverseJ(false);
    EXPECT_EQ(channel(s.left, 3), (std::vector<float>{1.0f, 3.0f, 6.0f}));

    WaveSample_c p;
    fill(p, {1.0f, 2.0f, 3.0f, 4.0f});
    p.doReverse(true);
    EXPECT_EQ(channel(p.left, 4), (std::vector<float>{4.0f, 3.0f, 2.0f, 1.0f}));
    p.doReverse(false);
    EXPECT_EQ(channel(p.left, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
}

TEST(SampleBuffer, ClosestZeroCrossing) {
    struct Case {
        const char* name;
        bool runningSum, bothDirections;
        std::vector<int> marks; // frames set to the marker value
        float base, marker;     // value of all other frames, of the marks
        int from, expected;
    };
    const std::vector<Case> cases{
        // A negative frame before k makes k a rising crossing.
        {"tie 97/103 picks the lower", false, false, {96, 102}, 1.0f, -1.0f, 100, 97},
        {"tie 98/102 picks the lower", false, false, {97, 101}, 1.0f, -1.0f, 100, 98},
        {"closer above wins", false, false, {90, 101}, 1.0f, -1.0f, 100, 102},
        {"on a crossing stays", false, false, {99}, 1.0f, -1.0f, 100, 100},
        {"no rising crossing: frame 0", false, false, {}, -1.0f, 1.0f, 100, 0},
        // A negative frame at 103 falls through zero there and rises after
        // it: the falling crossing counts only with both directions.
        {"falling skipped one way", false, false, {103}, 1.0f, -1.0f, 100, 104},
        {"falling found both ways", false, true, {103}, 1.0f, -1.0f, 100, 103},
        // Running sums: a local minimum is where the samples turn upwards.
        {"running-sum minimum", true, false, {95}, 1.0f, 0.5f, 100, 95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> data(200, c.base);
        for (int m : c.marks)
            data[m] = c.marker;
        if (c.runningSum) // otherwise flat: every frame a minimum
            for (int i = 0; i < 200; ++i)
                data[i] += 0.001f * float((i - 95) * (i - 95)) * (i == 95 ? 0.0f : 1.0f);
        WaveSample_c s;
        fill(s, data);
        int pos = c.from;
        s.matchClosestZeroCrossLM(c.runningSum, c.bothDirections, &pos);
        EXPECT_EQ(pos, c.expected);
    }
}

TEST(SampleBuffer, ZeroCrossingEdgesAndShortSamples) {
    WaveSample_c s;
    fill(s, std::vector<float>(20, 1.0f));
    EXPECT_TRUE(s.ZeroCrossAt(false, true, s.left, 0));
    EXPECT_FALSE(s.ZeroCrossAt(false, true, s.left, 19));
    EXPECT_FALSE(s.ZeroCrossAt(false, true, s.left, -3));

    WaveSample_c shortOne;
    fill(shortOne, {1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f});
    int pos = 4;
    shortOne.matchClosestZeroCrossLM(false, true, &pos);
    EXPECT_EQ(pos, 4) << "fewer than 8 frames: no search";
}

// A sample memory of a few layers, with the re-homing rules of the real one:
// the first user of a master takes a copy and becomes the new master, later
// users borrow from it, and a single user ends up normal.
class OwnerDouble : public WaveBase_c {
public:
    explicit OwnerDouble(int count) : layers(count) {
        for (int i = 0; i < count; ++i) {
            SampleInfo_c id;
            id.set(0, i, SampleInfo_c::Normal);
            layers[i].setBackRef(id, this);
        }
    }

    WaveSample_c& operator[](int i) { return layers[i]; }

    // The layer the loading layer can borrow from, made master.
    WaveSample_c* findSetMaster(int layer) {
        for (int i = 0; i < int(layers.size()); ++i) {
            if (i != layer && layers[layer].isVirtuallySame(&layers[i])) {
                if (layers[i].info.isNormal())
                    layers[i].info.setMaster();
                return &layers[i];
            }
        }
        return nullptr;
    }

    using WaveBase_c::prepareDestructiveOperation;
    void prepareDestructiveOperation(SampleInfo_c& info) override {
        if (info.isVirtual())
            prepareDestructiveVirtual(info);
        else if (info.isMaster())
            prepareDestructiveMaster(info);
    }
    void prepareDestructiveVirtual(SampleInfo_c& info) override { layers[info.getSampleIdx()].unVirtual(); }
    void prepareDestructiveMaster(SampleInfo_c& info) override {
        if (!info.isMaster() || info.getFilename().empty())
            return;
        WaveSample_c* old = &layers[info.getSampleIdx()];
        WaveSample_c* heir = nullptr;
        int users = 0;
        for (WaveSample_c& l : layers) {
            if (&l == old || l.info.getMasterPtr() != old)
                continue;
            ++users;
            if (!heir) {
                l.unVirtual();
                l.info.setMaster();
                heir = &l;
            } else {
                l.beVirtual(heir);
            }
        }
        if (users == 1)
            heir->info.setNormal();
    }

private:
    std::vector<WaveSample_c> layers;
};

void loadAs(OwnerDouble& owner, int layer, const char* file, const std::vector<float>& data) {
    fill(owner[layer], data);
    owner[layer].info.setFilename(file);
}

void loadShared(OwnerDouble& owner, int layer, const char* file) {
    owner[layer].info.setFilename(file);
    WaveSample_c* master = owner.findSetMaster(layer);
    ASSERT_NE(master, nullptr);
    owner[layer].beVirtual(master);
}

TEST(SampleSharing, MastersHandTheirDataOnWhenFreed) {
    OwnerDouble owner(3);
    const std::vector<float> data{0.1f, 0.2f, 0.3f, 0.4f};
    loadAs(owner, 0, "/s/kick.wav", data);
    loadShared(owner, 1, "/s/kick.wav");
    loadShared(owner, 2, "/s/kick.wav");
    EXPECT_TRUE(owner[0].info.isMaster());
    EXPECT_TRUE(owner[1].info.isVirtual());
    EXPECT_EQ(owner[1].left, owner[0].left);
    EXPECT_EQ(owner[2].left, owner[0].left);
    EXPECT_EQ(owner[2].frames, 4);
    EXPECT_EQ(owner[2].info.getFilename(), "/s/kick.wav");

    // Freeing the master: the second layer takes a copy and lends it on.
    owner[0].freeSample();
    EXPECT_EQ(owner[0].left, nullptr);
    EXPECT_TRUE(owner[1].info.isMaster());
    EXPECT_TRUE(owner[2].info.isVirtual());
    EXPECT_EQ(owner[2].info.getMasterPtr(), &owner[1]);
    EXPECT_EQ(owner[2].left, owner[1].left);
    EXPECT_EQ(channel(owner[1].left, 4), data);

    // Freeing that one leaves the last layer normal with its own copy.
    owner[1].freeSample();
    EXPECT_TRUE(owner[2].info.isNormal());
    EXPECT_NE(owner[2].left, nullptr);
    EXPECT_EQ(channel(owner[2].left, 4), data);
}

TEST(SampleSharing, EditingABorrowedSampleCopiesItFirst) {
    OwnerDouble owner(2);
    loadAs(owner, 0, "/s/a.wav", {1.0f, 2.0f, 3.0f});
    loadShared(owner, 1, "/s/a.wav");
    owner[1].doReverse(true);
    EXPECT_TRUE(owner[1].info.isNormal());
    EXPECT_NE(owner[1].left, owner[0].left);
    EXPECT_EQ(channel(owner[1].left, 3), (std::vector<float>{3.0f, 2.0f, 1.0f}));
    EXPECT_EQ(channel(owner[0].left, 3), (std::vector<float>{1.0f, 2.0f, 3.0f}));
}

TEST(SampleSharing, AReversedSampleIsNeverAMaster) {
    OwnerDouble owner(2);
    loadAs(owner, 0, "/s/a.wav", {1.0f, 2.0f, 3.0f});
    owner[0].doReverse(true);
    owner[1].info.setFilename("/s/a.wav");
    EXPECT_EQ(owner.findSetMaster(1), nullptr);
    EXPECT_TRUE(owner[0].info.isNormal());
}

TEST(SampleSharing, WhoCanBorrow) {
    struct Case {
        const char* name;
        const char* mine;
        const char* theirs;
        int myChannels;
        bool otherVirtual;
        bool expected;
    };
    for (const Case& c : {Case{"same file", "/a.wav", "/a.wav", 0, false, true},
                          // Two names of two files on a file system that
                          // tells case apart.
                          Case{"case differs", "/A.WAV", "/a.wav", 0, false, false},
                          Case{"other file", "/b.wav", "/a.wav", 0, false, false},
                          Case{"no file", "", "", 0, false, false},
                          Case{"same channel count", "/a.wav", "/a.wav", 1, false, true},
                          Case{"other channel count", "/a.wav", "/a.wav", 2, false, false},
                          Case{"other is virtual", "/a.wav", "/a.wav", 0, true, false}}) {
        SCOPED_TRACE(c.name);
        WaveSample_c master;
        WaveSample_c other;
        fill(other, {0.5f, 0.25f});
        other.info.setFilename(c.theirs);
        if (c.otherVirtual) {
            fill(master, {0.5f, 0.25f});
            other.beVirtual(&master);
        }
        WaveSample_c loading;
        loading.channels = static_cast<uint16_t>(c.myChannels);
        loading.info.setFilename(c.mine);
        EXPECT_EQ(loading.isVirtuallySame(&other), c.expected);
    }
    WaveSample_c empty;
    empty.info.setFilename("/a.wav");
    WaveSample_c loading;
    loading.info.setFilename("/a.wav");
    EXPECT_FALSE(loading.isVirtuallySame(&empty));
}

TEST(SampleSharing, AVirtualSampleNeverChangesOrReleasesItsMastersBuffers) {
    // An owner that does nothing, or none at all: the user still takes its
    // own copy before an edit, and the master keeps its data.
    WaveBase_c idleOwner;
    for (WaveBase_c* owner : {&idleOwner, static_cast<WaveBase_c*>(nullptr)}) {
        SCOPED_TRACE(owner ? "idle owner" : "no owner");
        WaveSample_c master;
        fill(master, {1.0f, 2.0f});
        master.info.setFilename("/a.wav");
        WaveSample_c user;
        SampleInfo_c id;
        id.set(0, 1, SampleInfo_c::Normal);
        user.setBackRef(id, owner);
        user.beVirtual(&master);
        user.doReverse(true);
        EXPECT_TRUE(user.info.isNormal());
        EXPECT_NE(user.left, master.left);
        EXPECT_EQ(channel(user.left, 2), (std::vector<float>{2.0f, 1.0f}));
        user.freeSample();
        EXPECT_EQ(channel(master.left, 2), (std::vector<float>{1.0f, 2.0f}));
    }
}

} // namespace
