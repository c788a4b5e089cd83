// The kit folder reader and its JSON reader: well-formed descriptions read
// back exactly; every damaged or hostile description refused with a message
// that says where, and the result left untouched.
#include "tests/support/TempDir.h"
#include "tests/support/WorkMeter.h"
#include "tools/kit/Json.h"
#include "tools/kit/KitFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include <string>

namespace {

using qdvkit::JsonValue;

// ---- JSON ----

TEST(Json, ReadsEveryKindOfValue) {
    JsonValue v;
    std::string error;
    ASSERT_TRUE(qdvkit::parseJson(
        R"( {"a": [1, -2.5e1, 0.125, true, false, null], "s": "x\"\\\/\b\f\n\r\t\u00e9\ud83e\udd41", "o": {}} )", v,
        &error))
        << error;
    ASSERT_TRUE(v.isObject());
    const JsonValue* a = v.find("a");
    ASSERT_NE(a, nullptr);
    // Six elements in the order written: arrays keep their order, so elements()[i] is the i-th
    // value of the text.
    ASSERT_EQ(a->elements().size(), 6u);
    EXPECT_EQ(a->elements()[0].number(), 1.0);
    // -2.5e1 is -2.5 times ten, so -25 exactly. Exact equality is sound here because 1, -25 and
    // 0.125 are all exact in binary floating point.
    EXPECT_EQ(a->elements()[1].number(), -25.0);
    EXPECT_EQ(a->elements()[2].number(), 0.125);
    EXPECT_TRUE(a->elements()[3].boolean());
    EXPECT_FALSE(a->elements()[4].boolean());
    EXPECT_TRUE(a->elements()[5].isNull());
    // The escaped slash \/ comes back as a plain '/'. The other escapes become their single
    // control bytes, so the string is plain UTF-8 with no escapes left in it.
    EXPECT_EQ(v.find("s")->string(), "x\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\xA5\x81");
    EXPECT_TRUE(v.find("o")->isObject());
    // Asking for a member the object lacks gives a null pointer, not a failure, so callers can
    // test for optional members.
    EXPECT_EQ(v.find("none"), nullptr);
}

// An object of many members, names of one length, read with n members and
// with 4n: the bytes the C library compares and copies for it grow about
// four times, never sixteen (each name looked for among all before it).
TEST(Json, AnObjectOfManyMembersIsReadInProportionToThem) {
    if (!workmeter::countsBytesGoneOver())
        GTEST_SKIP() << "this build's sanitizer brings its own memcmp and memcpy: nothing to count";
    // Every name is "m" and seven zero-padded digits in quotes, so all names have one length and
    // comparing two of them costs the same whichever two they are.
    const auto object = [](int members) {
        std::string text = "{";
        char name[16];
        for (int k = 0; k < members; ++k) {
            // The largest k, 15999, still fits in seven digits. Each name is then 10 characters
            // plus the NUL, well inside the 16-byte buffer.
            std::snprintf(name, sizeof name, "\"m%07d\"", k);
            text += (k == 0 ? "" : ",") + std::string(name) + ":0";
        }
        return text + "}";
    };
    const auto goneOver = [](const std::string& text) {
        JsonValue v;
        // The meter starts only after the text is built, so the bytes it counts come from parsing
        // alone.
        workmeter::Watch meter;
        // A null error pointer is passed: the text is well formed, and only the byte count
        // matters.
        EXPECT_TRUE(qdvkit::parseJson(text, v, nullptr));
        return meter.bytesGoneOver();
    };
    constexpr int Members = 4000;
    const long long small = goneOver(object(Members));
    const long long large = goneOver(object(4 * Members));
    ASSERT_GT(small, 0);
    // 4000 members against 16000 gives a ratio near 4 if the work grows linearly and near 16 if it
    // grows with the square. A bound of 5 leaves room for fixed costs.
    EXPECT_LE(double(large) / double(small), 5.0) << small << " then " << large;
}

// text is a std::string because one case is built at run time; message only needs to appear
// somewhere in the error.
struct BadJson {
    const char* what;
    std::string text;
    const char* message;
};

TEST(Json, RefusesWhatTheGrammarDoesNotAllow) {
    // Several messages come from where the reader stops. "012" reads as the number 0 with "12"
    // left over, so it is "text after the value". "1e999" overflows a double. Forty brackets go
    // deeper than kJsonMaxDepth allows.
    const BadJson cases[] = {
        {"empty text", "", "a value is missing"},
        {"trailing comma in an array", "[1,]", "unexpected character"},
        {"trailing comma in an object", "{\"a\":1,}", "a member name in double quotes"},
        {"comment", "{} // x", "text after the value"},
        {"second value", "{} {}", "text after the value"},
        {"single quotes", "{'a':1}", "a member name in double quotes"},
        {"repeated key", "{\"a\":1,\"a\":2}", "a member name is repeated"},
        {"leading zero", "012", "text after the value"},
        {"bare point", "1.", "no digits after its point"},
        {"plus sign", "+1", "unexpected character"},
        {"empty exponent", "1e", "no digits in its exponent"},
        {"huge number", "1e999", "out of range"},
        {"NaN word", "NaN", "unexpected character"},
        {"misspelt word", "tru", "unknown word"},
        {"raw line end in a string", "\"a\nb\"", "control character"},
        {"unknown escape", "\"\\x\"", "unknown escape"},
        {"short unicode escape", "\"\\u12\"", "four hex digits"},
        {"lone high surrogate", "\"\\ud83e\"", "without its low half"},
        {"lone low surrogate", "\"\\udd41\"", "lone low surrogate"},
        {"unclosed string", "\"abc", "not closed"},
        {"unclosed array", "[1, 2", "not closed"},
        {"overlong UTF-8", "\"\xC0\xAF\"", "not valid UTF-8"},
        {"UTF-8 surrogate", "\"\xED\xA0\x80\"", "not valid UTF-8"},
        {"cut UTF-8", "\"\xE2\x82", "not valid UTF-8"},
        {"nested too deeply", std::string(40, '[') + std::string(40, ']'), "nested too deeply"},
    };
    for (const BadJson& c : cases) {
        JsonValue v;
        std::string error;
        EXPECT_FALSE(qdvkit::parseJson(c.text, v, &error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        // A refused text leaves the output as a null value, so no half-built tree reaches the
        // caller.
        EXPECT_TRUE(v.isNull()) << c.what;
    }
}

TEST(Json, TellsLineAndColumnAndBoundsItsInput) {
    JsonValue v;
    std::string error;
    EXPECT_FALSE(qdvkit::parseJson("{\n  \"a\": 1,\n  \"b\" 2\n}", v, &error));
    EXPECT_EQ(error, "line 3, column 7: ':' is expected after a member name");
    // The string holds kJsonMaxBytes letters plus its two quotes, so it is two bytes over the
    // bound. It is refused for its length, although it is otherwise valid.
    const std::string big = "\"" + std::string(qdvkit::kJsonMaxBytes, 'a') + "\"";
    EXPECT_FALSE(qdvkit::parseJson(big, v, &error));
    EXPECT_NE(error.find("longer than"), std::string::npos);
    // Exactly at the depth bound is still read.
    const std::string deep = std::string(qdvkit::kJsonMaxDepth, '[') + std::string(qdvkit::kJsonMaxDepth, ']');
    // Opening and closing kJsonMaxDepth arrays reads, while the forty brackets refused above do
    // not. Together the two cases pin the bound.
    EXPECT_TRUE(qdvkit::parseJson(deep, v, &error)) << error;
}

// A UTF-8 byte-order mark before the text is passed over and counts as no
// column; anywhere else, or in another encoding's form, it is no JSON.
TEST(Json, PassesOverAByteOrderMarkBeforeTheText) {
    const std::string mark = "\xEF\xBB\xBF";
    const struct {
        const char* what;
        std::string text;
        // An empty error marks a case that must read. A non-empty one is the whole message
        // expected, position included.
        const char* error;  // empty: read
    } cases[] = {
        {"before an object", mark + "{\"a\": 1}", ""},
        {"before blanks", mark + "\n  [true]", ""},
        {"its fault told without it", mark + "{\"a\" 1}", "line 1, column 6: ':' is expected after a member name"},
        {"after blanks", " " + mark + "{}", "line 1, column 2: unexpected character"},
        {"twice", mark + mark + "{}", "line 1, column 1: unexpected character"},
        {"after the value", "{}" + mark, "line 1, column 3: text after the value"},
        {"the UTF-16 mark", "\xFF\xFE{}", "line 1, column 1: unexpected character"},
        {"alone", mark, "line 1, column 1: a value is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JsonValue v;
        std::string error;
        const bool read = qdvkit::parseJson(c.text, v, &error);
        // Success and an empty expected message must agree. Since error starts empty, a read text
        // must also leave it empty.
        EXPECT_EQ(read, c.error[0] == 0) << error;
        EXPECT_EQ(error, c.error);
    }
}

// ---- kit folders ----

class KitFolder : public ::testing::Test {
protected:
    KitFolder() {
        // Four bytes are no playable WAV. The reader accepts them in these tests, so for a kit
        // description it only needs the named files to be present.
        dir.write("soft.wav", "RIFF");
        dir.write("loud.wav", "RIFF");
    }
    // Each call writes kit.json again over the last one, so one fixture can run many descriptions
    // in a loop.
    bool read(const std::string& json, qdvkit::Kit& kit, std::string& error) {
        dir.write("kit.json", json);
        return qdvkit::readKit(dir.path(), kit, &error);
    }
    qdvtest::TempDir dir;
};

TEST_F(KitFolder, ReadsLayersModelsPansAndNotes) {
    qdvkit::Kit kit;
    std::string error;
    ASSERT_TRUE(read(R"({"instruments": [
        {"note": 36, "pan": -0.5, "layers": [{"file": "soft.wav"}, {"file": "loud.wav"}]},
        {"note": 42, "model": "Closed Hat"},
        {"note": 0, "pan": 1, "model": "Kick 2"}]})",
                     kit, error))
        << error;
    ASSERT_EQ(kit.instruments.size(), 3u);
    const qdvkit::KitInstrument& a = kit.instruments[0];
    EXPECT_EQ(a.note, 36);
    EXPECT_EQ(a.pan, -0.5);
    ASSERT_EQ(a.layers.size(), 2u);
    // Layer file names come back joined to the kit folder's path, as full paths.
    EXPECT_EQ(a.layers[0], dir.file("soft.wav"));
    EXPECT_EQ(a.layers[1], dir.file("loud.wav"));
    // A sampled instrument keeps generator 0 and an empty model. A model instrument gets the
    // number of its label and no layers.
    EXPECT_EQ(a.generator, 0);
    EXPECT_TRUE(a.model.empty());
    EXPECT_EQ(kit.instruments[1].generator, 7);  // "Closed Hat"
    EXPECT_EQ(kit.instruments[1].pan, 0.0);
    EXPECT_TRUE(kit.instruments[1].layers.empty());
    EXPECT_EQ(kit.instruments[2].generator, 2);  // "Kick 2"
    // Note 0 is accepted as the lowest note. A pan of 1, the right end, is kept, and a pan left
    // out reads as 0.
    EXPECT_EQ(kit.instruments[2].pan, 1.0);
}

// A pad's level is its "Main Vol." in dB, taken to the control's steps of
// 0.2 dB; a pad without one has a new pad's -3 dB.
TEST_F(KitFolder, ReadsAPadsLevelInStepsOfTheLevelControl) {
    const struct {
        const char* level;  // the member's text; empty: left out
        double db;
    } cases[] = {
        {"", -3.0}, {"-6", -6.0}, {"0", 0.0}, {"6", 6.0}, {"-48", -48.0}, {"-12.55", -12.6}, {"0.35", 0.4}, {"1e0", 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // An empty level leaves the member out entirely, so the -3 dB default applies rather than
        // any parsed value.
        const std::string member = c.level[0] == 0 ? "" : std::string(", \"level\": ") + c.level;
        qdvkit::Kit kit;
        std::string error;
        ASSERT_TRUE(read(R"({"instruments": [{"note": 36)" + member + R"(, "model": "Tom"}]})", kit, error)) << error;
        // The tolerance is needed because steps times 0.2 are not exact in binary.
        EXPECT_NEAR(kit.instruments[0].level, c.db, 1e-9);
    }
}

// Editors that write UTF-8 with a byte-order mark write kits that read.
TEST_F(KitFolder, ReadsADescriptionThatBeginsWithAByteOrderMark) {
    qdvkit::Kit kit;
    std::string error;
    // The trailing \r\n after the object must be taken as blanks, as the mark before it is passed
    // over.
    ASSERT_TRUE(read("\xEF\xBB\xBF{\"instruments\": [{\"note\": 38, \"model\": \"Snare 1\"}]}\r\n", kit, error)) << error;
    ASSERT_EQ(kit.instruments.size(), 1u);
    EXPECT_EQ(kit.instruments[0].note, 38);
}

TEST_F(KitFolder, ReadsLoops) {
    qdvkit::Kit kit;
    std::string error;
    ASSERT_TRUE(read(R"({"instruments": [{"note": 42, "model": "Closed Hat"}],
        "loops": [{"loop": 5, "file": "soft.wav"}, {"loop": 0, "file": "loud.wav"}]})",
                     kit, error))
        << error;
    ASSERT_EQ(kit.loops.size(), 2u);
    // Loops keep the order of the description rather than being sorted by number, and loop 0 is
    // valid.
    EXPECT_EQ(kit.loops[0].loop, 5);
    EXPECT_EQ(kit.loops[0].file, dir.file("soft.wav"));
    EXPECT_EQ(kit.loops[1].loop, 0);
    EXPECT_EQ(kit.loops[1].file, dir.file("loud.wav"));
}

// Each pad is named, as a pad loaded from a file is: a drum model by its
// label, a sampled pad by its first layer's file as kit.json names it,
// without the extension.
TEST_F(KitFolder, NamesEachPadByItsModelOrItsFirstSample) {
    ::mkdir(dir.file("hats").c_str(), 0755);
    ::mkdir(dir.file("v1.2").c_str(), 0755);
    // The files must exist, since the reader looks for each layer file. The two folders above are
    // made first so the nested names can be written.
    for (const char* file : {"hats/closed.aif", "kick.take2.wav", "v1.2/rim", ".wav"})
        dir.write(file, "RIFF");
    const struct {
        const char* instrument;  // its members but the note
        const char* name;
    } cases[] = {
        {R"("model": "Closed Hat")", "Closed Hat"},
        {R"("layers": [{"file": "soft.wav"}, {"file": "loud.wav"}])", "soft"},
        {R"("layers": [{"file": "hats/closed.aif"}])", "hats/closed"},
        {R"("layers": [{"file": "kick.take2.wav"}])", "kick.take2"},
        {R"("layers": [{"file": "v1.2/rim"}])", "v1.2/rim"},
        {R"("layers": [{"file": ".wav"}])", ".wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.instrument);
        qdvkit::Kit kit;
        std::string error;
        ASSERT_TRUE(read(std::string(R"({"instruments": [{"note": 36, )") + c.instrument + "}]}", kit, error)) << error;
        EXPECT_EQ(kit.instruments[0].name, c.name);
    }
}

TEST_F(KitFolder, EveryModelLabelNamesItsGenerator) {
    // The labels of "Gen 0 Type" 1 to 12, in order.
    const auto& labels = qdvkit::modelLabels();
    ASSERT_EQ(labels.size(), 12u);
    for (size_t i = 0; i < labels.size(); ++i)
        EXPECT_EQ(qdvkit::generatorOfModel(labels[i]), static_cast<int>(i) + 1) << labels[i];
    EXPECT_EQ(qdvkit::generatorOfModel("Sampler"), -1);
    // The match is exact: a change of case or a trailing blank gives -1, as does "Sampler", which
    // is no model label.
    EXPECT_EQ(qdvkit::generatorOfModel("kick 2"), -1);
    EXPECT_EQ(qdvkit::generatorOfModel("Kick 2 "), -1);
}

TEST(KitZones, SplitOneTo127EvenlySoftestFirst) {
    EXPECT_EQ(qdvkit::layerZone(0, 1), (qdvkit::VelocityZone{1, 127}));
    // With two layers, 127 / 2 = 63, so the soft layer takes 1 to 63 and the loud layer 64 to 127.
    EXPECT_EQ(qdvkit::layerZone(0, 2), (qdvkit::VelocityZone{1, 63}));
    EXPECT_EQ(qdvkit::layerZone(1, 2), (qdvkit::VelocityZone{64, 127}));
    for (int n = 1; n <= qdvkit::kKitMaxLayers; ++n) {
        int next = 1;
        for (int i = 0; i < n; ++i) {
            const qdvkit::VelocityZone z = qdvkit::layerZone(i, n);
            EXPECT_EQ(z.low, next) << i << " of " << n;
            EXPECT_GE(z.high, z.low) << i << " of " << n;
            // Even: no zone is more than one velocity wider than another.
            EXPECT_LE(std::abs((z.high - z.low + 1) - 127 / n), 1) << i << " of " << n;
            next = z.high + 1;
        }
        // The zones are contiguous from 1, so next reaching 128 shows the last zone ends at 127
        // with no velocity left over.
        EXPECT_EQ(next, 128) << n;
    }
    // Index 10 of 10, one past the last layer, is answered with the whole range.
    EXPECT_EQ(qdvkit::layerZone(10, 10), (qdvkit::VelocityZone{1, 127}));
}

struct BadKit {
    const char* what;
    std::string json;
    std::string message;
};

// The notes run from 0 up and every instrument is a Tom, so only the count can fault.
// instruments(49) is one over the limit of 48.
std::string instruments(int count) {
    std::string text = "{\"instruments\": [";
    for (int i = 0; i < count; ++i)
        text.append(i ? "," : "").append("{\"note\": ").append(std::to_string(i)).append(", \"model\": \"Tom\"}");
    return text + "]}";
}

// layers(31) is one over the 30-layer limit on a single instrument.
std::string layers(int count) {
    std::string text = "{\"instruments\": [{\"note\": 36, \"layers\": [";
    for (int i = 0; i < count; ++i)
        text += (i ? "," : "") + std::string("{\"file\": \"soft.wav\"}");
    return text + "]}]}";
}

TEST_F(KitFolder, RefusesDamagedAndHostileDescriptions) {
    const BadKit cases[] = {
        {"not JSON", "{\"instruments\": [", "kit.json: line 1"},
        {"not an object", "[]", "must hold an object"},
        {"no instruments", "{}", "\"instruments\" is missing"},
        {"unknown top member", R"({"instruments": [], "name": "x"})", "unknown member \"name\""},
        {"empty instrument list", R"({"instruments": []})", "at least one instrument"},
        {"too many instruments", instruments(49), "more than 48 instruments"},
        {"instrument not an object", R"({"instruments": [36]})", "instrument 1: must be an object"},
        {"no note", R"({"instruments": [{"model": "Tom"}]})", "\"note\" is missing"},
        {"note too high", R"({"instruments": [{"note": 128, "model": "Tom"}]})", "from 0 to 127"},
        {"negative note", R"({"instruments": [{"note": -1, "model": "Tom"}]})", "from 0 to 127"},
        {"fractional note", R"({"instruments": [{"note": 36.5, "model": "Tom"}]})", "whole number"},
        {"note as text", R"({"instruments": [{"note": "36", "model": "Tom"}]})", "whole number"},
        {"repeated note", R"({"instruments": [{"note": 36, "model": "Tom"}, {"note": 36, "model": "Plop"}]})",
         "instrument 2: note 36 is taken"},
        {"pan too far", R"({"instruments": [{"note": 36, "pan": 1.5, "model": "Tom"}]})", "from -1 to 1"},
        {"pan as text", R"({"instruments": [{"note": 36, "pan": "left", "model": "Tom"}]})", "from -1 to 1"},
        {"level too high", R"({"instruments": [{"note": 36, "level": 6.1, "model": "Tom"}]})",
         "instrument 1: \"level\" must be a number of dB from -48 to 6"},
        {"level too low", R"({"instruments": [{"note": 36, "level": -48.1, "model": "Tom"}]})", "from -48 to 6"},
        {"level as text", R"({"instruments": [{"note": 36, "level": "-6 dB", "model": "Tom"}]})", "from -48 to 6"},
        {"misspelt member", R"({"instruments": [{"note": 36, "modle": "Tom"}]})", "unknown member \"modle\""},
        {"both layers and model",
         R"({"instruments": [{"note": 36, "model": "Tom", "layers": [{"file": "soft.wav"}]}]})", "either"},
        {"neither layers nor model", R"({"instruments": [{"note": 36}]})", "either"},
        {"unknown model", R"({"instruments": [{"note": 36, "model": "Cowbell"}]})", "\"Kick 1\""},
        {"sampler as a model", R"({"instruments": [{"note": 36, "model": "Sampler"}]})", "\"model\" must be"},
        {"empty layer list", R"({"instruments": [{"note": 36, "layers": []}]})", "1 to 30 layers"},
        {"too many layers", layers(31), "1 to 30 layers"},
        {"layer not an object", R"({"instruments": [{"note": 36, "layers": ["soft.wav"]}]})",
         "instrument 1 (note 36): layer 1: must be an object"},
        {"layer without file", R"({"instruments": [{"note": 36, "layers": [{}]}]})", "\"file\" must be"},
        {"unknown layer member", R"({"instruments": [{"note": 36, "layers": [{"file": "soft.wav", "gain": 1}]}]})",
         "unknown member \"gain\""},
        {"absolute file", R"({"instruments": [{"note": 36, "layers": [{"file": "/etc/passwd"}]}]})",
         "relative to the kit folder"},
        {"file outside the folder", R"({"instruments": [{"note": 36, "layers": [{"file": "../soft.wav"}]}]})",
         "inside the kit folder"},
        {"empty file name", R"({"instruments": [{"note": 36, "layers": [{"file": ""}]}]})", "is empty"},
        // Shown escaped: a NUL, a line break or a terminal's escape of a
        // name never reaches the message raw.
        {"control character in a name",
         R"({"instruments": [{"note": 36, "layers": [{"file": "soft\u0000.wav"}]}]})",
         "instrument 1 (note 36): layer 1: the file name \"soft\\x00.wav\" holds a character not allowed in a "
         "file name"},
        {"escape and line break in a loop's name",
         R"({"instruments": [{"note": 36, "model": "Tom"}], "loops": [{"loop": 0, "file": "\u001b[2J\n.wav"}]})",
         "loop entry 1: the file name \"\\x1B[2J\\x0A.wav\" holds"},
        {"control characters in a member name", R"({"instruments": [{"note": 36, "model": "Tom", "a\u0000\u009b": 1}]})",
         "instrument 1: unknown member \"a\\x00\\x9B\""},
        {"missing sample",
         R"({"instruments": [{"note": 36, "layers": [{"file": "soft.wav"}, {"file": "gone.wav"}]}]})",
         "instrument 1 (note 36): layer 2: the sample file"},
        {"folder as a sample", R"({"instruments": [{"note": 36, "layers": [{"file": "sub"}]}]})",
         std::string("instrument 1 (note 36): layer 1: the sample file ")
             .append(dir.file("sub"))
             .append(" cannot be read: it is a folder")},
        {"loops not a list", R"({"instruments": [{"note": 36, "model": "Tom"}], "loops": {}})", "at most 6 loops"},
        {"loop 6", R"({"instruments": [{"note": 36, "model": "Tom"}], "loops": [{"loop": 6, "file": "soft.wav"}]})",
         "from 0 to 5"},
        {"loop taken twice",
         R"({"instruments": [{"note": 36, "model": "Tom"}],
             "loops": [{"loop": 1, "file": "soft.wav"}, {"loop": 1, "file": "loud.wav"}]})",
         "loop entry 2: loop 1 is taken"},
        {"loop outside the folder",
         R"({"instruments": [{"note": 36, "model": "Tom"}], "loops": [{"loop": 0, "file": "../x.wav"}]})",
         "inside the kit folder"},
        {"missing loop file",
         R"({"instruments": [{"note": 36, "model": "Tom"}], "loops": [{"loop": 0, "file": "gone.wav"}]})",
         "loop entry 1: the sample file"},
        {"unknown loop member",
         R"({"instruments": [{"note": 36, "model": "Tom"}], "loops": [{"loop": 0, "file": "soft.wav", "bpm": 1}]})",
         "unknown member \"bpm\""},
    };
    ::mkdir(dir.file("sub").c_str(), 0755);
    // Before each read the kit is given a known folder, so the loop can check that a refusal
    // leaves the result untouched.
    for (const BadKit& c : cases) {
        qdvkit::Kit kit;
        kit.folder = "untouched";
        std::string error;
        EXPECT_FALSE(read(c.json, kit, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        // No byte from 0 to 0x1F may reach the message, so names holding NULs, line breaks or
        // escapes must be shown escaped. The b >= 0 test matters because char may be signed, which
        // makes bytes from 0x80 up negative.
        EXPECT_TRUE(std::none_of(error.begin(), error.end(), [](char b) { return b >= 0 && b < 0x20; })) << c.what;
        EXPECT_EQ(kit.folder, "untouched") << c.what;
        // A refused description adds no instruments, even when its earlier entries were valid.
        EXPECT_TRUE(kit.instruments.empty()) << c.what;
    }
}

TEST_F(KitFolder, TellsAMissingFolderAFileForAFolderOrAMissingDescription) {
    // The kit.json at the top is used only as a file given where a folder is wanted. Its contents
    // are never reached.
    dir.write("kit.json", "{}");
    ::mkdir(dir.file("empty").c_str(), 0755);
    const struct {
        const char* what;
        std::string folder;
        std::string message;
    } cases[] = {
        {"missing folder", dir.file("none"), "kit folder " + dir.file("none") + " is missing"},
        {"kit.json for the folder", dir.file("kit.json"),
         "kit folder " + dir.file("kit.json") + " is not a folder (a kit is the folder that holds kit.json)"},
        {"a device for the folder", "/dev/null", "kit folder /dev/null is not a folder"},
        {"folder without kit.json", dir.file("empty"),
         "cannot read " + dir.file("empty/kit.json") + ": No such file or directory"},
        {"a folder for kit.json", dir.file("nested"), "cannot read " + dir.file("nested/kit.json") + ": it is a folder"},
    };
    ::mkdir(dir.file("nested").c_str(), 0755);
    ::mkdir(dir.file("nested/kit.json").c_str(), 0755);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qdvkit::Kit kit;
        std::string error;
        EXPECT_FALSE(qdvkit::readKit(c.folder, kit, &error));
        // Only the start of the message is compared, so text the reader may add after it does not
        // fail the case.
        EXPECT_EQ(error.substr(0, c.message.size()), c.message) << error;
    }
}

} // namespace
