// The sample record and its identity: initial values, id packing, freeing
// and the buffers handed to decoders.
#include "samples/WaveSample_c.h"

#include <gtest/gtest.h>

namespace {

// The id packs as (slot * 1000 + layer) * 4 + type. For example, Case{47, 29, 1} gives (47000 +
// 29) * 4 + 1 = 188117, and Case{434, 29, 2} gives 1736118. Every case keeps the layer below 1000
// and the type below 4, so the slot, layer and type read back unchanged.
TEST(SampleInfo, IdPacksSlotLayerAndType) {
    struct Case {
        int slot, layer, type;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{47, 29, 1}, Case{434, 29, 2}, Case{51, 7, 0}}) {
        SampleInfo_c info;
        info.set(c.slot, c.layer, c.type);
        EXPECT_EQ(info.getId(), (c.slot * 1000 + c.layer) * 4 + c.type);
        EXPECT_EQ(info.getInsIdx(), c.slot);
        EXPECT_EQ(info.getSampleIdx(), c.layer);
        EXPECT_EQ(info.getType(), c.type);
    }
}

// A fresh info has id 0, no filename and no master.
TEST(SampleInfo, TypeSettersKeepSlotLayerAndFile) {
    SampleInfo_c info;
    EXPECT_EQ(info.getId(), 0);
    EXPECT_TRUE(info.getFilename().empty());
    EXPECT_EQ(info.getMasterPtr(), nullptr);

    info.set(12, 3, SampleInfo_c::Normal);
    info.setFilename("/s/kick.wav");
    WaveSample_c master;
    // setVirtual stores the master pointer and makes the info both virtual and special, while the
    // slot and layer in the id stay as set.
    info.setVirtual(&master);
    EXPECT_TRUE(info.isVirtual());
    EXPECT_TRUE(info.isSpecial());
    EXPECT_EQ(info.getMasterPtr(), &master);
    EXPECT_EQ(info.getInsIdx(), 12);
    EXPECT_EQ(info.getSampleIdx(), 3);

    // setMaster clears the pointer that setVirtual stored.
    info.setMaster();
    EXPECT_TRUE(info.isMaster());
    EXPECT_EQ(info.getMasterPtr(), nullptr);
    info.setNormal();
    EXPECT_TRUE(info.isNormal());
    EXPECT_EQ(info.getSampleIdx(), 3);
    EXPECT_EQ(info.getFilename(), "/s/kick.wav");

    // Copying another info takes its id and file, not its master.
    SampleInfo_c other;
    other.set(5, 6, SampleInfo_c::Master);
    other.setFilename("/s/snare.aif");
    // The info is made virtual again so that a master pointer is present when set(other) copies
    // the id. The id taken carries other's Master type, yet the pointer stays.
    info.setVirtual(&master);
    info.set(other);
    EXPECT_EQ(info.getId(), other.getId());
    EXPECT_EQ(info.getFilename(), "/s/snare.aif");
    EXPECT_EQ(info.getMasterPtr(), &master);
}

// A fresh record has no data. Its zone spans notes 0..127, its velocities 1..127, and its gain is
// 1.
TEST(SampleRecord, StartsEmptyWithTheLayerDefaults) {
    WaveSample_c s;
    EXPECT_EQ(s.channels, 0);
    EXPECT_EQ(s.bits, 0);
    EXPECT_EQ(s.sampleRate, -1);
    EXPECT_EQ(s.left, nullptr);
    EXPECT_EQ(s.right, nullptr);
    EXPECT_EQ(s.frames, 0);
    EXPECT_FALSE(s.runningSum);
    EXPECT_EQ(s.rootFreq, -1.0f);
    EXPECT_EQ(s.rootRecip, -1.0f);
    EXPECT_EQ(s.zoneLo, 0);
    EXPECT_EQ(s.zoneHi, 127);
    EXPECT_EQ(s.veloLo, 1);
    EXPECT_EQ(s.veloHi, 127);
    EXPECT_EQ(s.gain, 1.0f);
    EXPECT_EQ(s.end, 0);
    EXPECT_EQ(s.delay, 0);
    EXPECT_EQ(s.cueTable, nullptr);
    EXPECT_EQ(s.backRef, nullptr);
    EXPECT_TRUE(s.info.isNormal());
}

// Negative values are ignored, so the 10 and 90 set before them remain.
TEST(SampleRecord, StartAndEndIgnoreNegativeValues) {
    WaveSample_c s;
    s.setStart(10);
    s.setEnd(90);
    s.setStart(-1);
    s.setEnd(-5);
    EXPECT_EQ(s.start, 10);
    EXPECT_EQ(s.end, 90);
}

// getBufferFor(100, 2) sets channels to 2 and bits to 16. Freeing keeps those, along with the
// rate, loop, zone and start, but clears the file name and every flag.
TEST(SampleRecord, FreeingDropsDataAndFlagsButKeepsFormatAndPlayValues) {
    WaveSample_c s;
    float* l = nullptr;
    float* r = nullptr;
    ASSERT_TRUE(s.getBufferFor(100, 2, &l, &r));
    s.sampleRate = 48000;
    s.loopStart = 5;
    s.loopEnd = 50;
    s.zoneHi = 72;
    s.start = 3;
    s.aifc = s.bigEndian = s.floatSource = s.reversed = s.hasFileLoop = s.runningSum = true;
    s.info.set(4, 2, SampleInfo_c::Normal);
    s.info.setFilename("/x/y.wav");

    // freeSample returns true only when there was data to drop; the second call below returns
    // false.
    EXPECT_TRUE(s.freeSample());
    EXPECT_EQ(s.frames, 0);
    EXPECT_EQ(s.left, nullptr);
    EXPECT_EQ(s.right, nullptr);
    EXPECT_FALSE(s.aifc || s.bigEndian || s.floatSource || s.reversed || s.hasFileLoop || s.runningSum);
    EXPECT_TRUE(s.info.getFilename().empty());
    EXPECT_EQ(s.info.getInsIdx(), 4);
    EXPECT_EQ(s.channels, 2);
    EXPECT_EQ(s.bits, 16);
    EXPECT_EQ(s.sampleRate, 48000);
    EXPECT_EQ(s.loopStart, 5);
    EXPECT_EQ(s.loopEnd, 50);
    EXPECT_EQ(s.zoneHi, 72);
    EXPECT_EQ(s.start, 3);

    EXPECT_FALSE(s.freeSample()) << "nothing left to drop";
}

// dataSize is frames * 2 bytes per buffer, with at most two buffers. For example, 10 mono frames
// give 20, and 10 frames of 2 or 6 channels give 40, while channels still records 6.
TEST(SampleRecord, DecoderBuffersAreZeroedAndSized) {
    struct Case {
        int frames, channels;
        bool ok;
        int dataSize;
    };
    for (const Case& c : {Case{10, 1, true, 20}, Case{10, 2, true, 40}, Case{10, 6, true, 40},
                          Case{0, 2, false, 0}, Case{10, 0, false, 0}, Case{-3, 1, false, 0}}) {
        WaveSample_c s;
        // Both pointers start out non-null, pointing at the record itself. The r != nullptr check
        // below therefore shows that getBufferFor writes nullptr into r for mono.
        float* l = reinterpret_cast<float*>(&s);
        float* r = reinterpret_cast<float*>(&s);
        ASSERT_EQ(s.getBufferFor(c.frames, c.channels, &l, &r), c.ok) << c.frames << " " << c.channels;
        if (!c.ok) {
            EXPECT_EQ(s.frames, 0);
            continue;
        }
        EXPECT_EQ(l, s.left);
        EXPECT_EQ(r, s.right);
        EXPECT_EQ(r != nullptr, c.channels >= 2);
        EXPECT_EQ(s.frames, c.frames);
        EXPECT_EQ(s.channels, c.channels);
        EXPECT_EQ(s.bits, 16);
        EXPECT_EQ(s.dataSize, c.dataSize);
        // Zeroed, with spare room the player's interpolation may read.
        for (int i = 0; i < c.frames + 16; ++i) {
            ASSERT_EQ(l[i], 0.0f);
            if (r) {
                ASSERT_EQ(r[i], 0.0f);
            }
        }
    }
    // Passing a null right pointer fails, even for a mono buffer.
    WaveSample_c s;
    float* l = nullptr;
    EXPECT_FALSE(s.getBufferFor(10, 1, &l, nullptr));
}

} // namespace
