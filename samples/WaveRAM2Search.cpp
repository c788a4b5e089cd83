// The sample memory's search for samples that are not where a layer's
// Filename says: the search folders and the folders the user located the
// load's other samples in, tried with ever longer tails of the missing
// path, then the same file name anywhere below the search folders; then,
// when the user agrees, a file dialog, or, with no one to ask, a note for
// the load's report. A sample not found keeps its name in its layer, and
// so does one whose located file cannot be loaded. The loads, whose
// findings are told once each ends. Also the sample file types the memory
// reads. User-interface thread only.
#include "samples/WaveRAM2_c.h"

#include "base/FileDialog_c.h"
#include "base/OsLib_c.h"
#include "base/Responder_c.h"
#include "base/Utf8Cut.h"
#include "base/WriteFailure.h"
#include "samples/SampleUpdates.h"
#include "Source/Synth/Synth.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <new>
#include <fcntl.h>
#include <optional>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* SupportedTypes = "wav aif aiff wav d4t";
constexpr const char* RexTypes = " rex rx2 rcy";

constexpr const char* UnreadableOne = "This sample file could not be loaded:\n";
constexpr const char* UnreadableMany = "These sample files could not be loaded:\n";
constexpr const char* UnreadableEnd = "Each layer keeps the file's name, and plays nothing until it loads.";
// Why a file that is there could not be read, when the reader gave none.
constexpr const char* UnknownFailure = "damaged or not a supported sample file";
constexpr const char* CannotOpenLead = "cannot be opened: ";
constexpr const char* MissingTitle = "File error";
// Where the question names the window of the instance that asks.
constexpr const char* AskedInLead = "\n\nThis sample is used by the QDV in the window \"";
constexpr const char* MissingText = " not found! Do you want to manually locate this sample?";
constexpr const char* AskAgainTitle = "Sample Missing";
constexpr const char* AskAgainText = "Do you want to display this message for other missing samples?";
constexpr const char* DialogTitle = "Sample load";
constexpr const char* DialogDefaultText = "Samples";
// The longest path the system opens (PATH_MAX with its terminating zero).
constexpr size_t LongestPath = PATH_MAX - 1;
// The sample files the walk below the search folders keeps.
constexpr const char* WalkedTypes[] = {"wav", "aif", "aiff", "aifc", "d4t", "d4u", "rex", "rx2", "rcy"};

bool isWalkedType(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr)
        return false;
    for (const char* type : WalkedTypes)
        if (::strcasecmp(dot + 1, type) == 0)
            return true;
    return false;
}

// How many of the folders that hold the two files match, from the file up.
size_t sharedFolders(const std::string& a, const std::string& b) {
    size_t shared = 0;
    size_t ea = a.rfind('/'), eb = b.rfind('/');
    while (ea != std::string::npos && eb != std::string::npos && ea > 0 && eb > 0) {
        const size_t sa = a.rfind('/', ea - 1), sb = b.rfind('/', eb - 1);
        const size_t ba = sa == std::string::npos ? 0 : sa + 1, bb = sb == std::string::npos ? 0 : sb + 1;
        if (a.compare(ba, ea - ba, b, bb, eb - bb) != 0)
            break;
        ++shared;
        ea = sa;
        eb = sb;
    }
    return shared;
}

} // namespace

void WaveRAM2_c::setSearchPath(const Tool::Disk::Path_c& folder) {
    searchRoots.clear();
    if (!folder.empty())
        searchRoots.push_back(folder);
    walkedFor = 0;
}

void WaveRAM2_c::setSearchPaths(std::vector<Tool::Disk::Path_c> folders) noexcept {
    searchRoots = std::move(folders);
    walkedFor = 0;
}

void WaveRAM2_c::addSearchPath(const Tool::Disk::Path_c& folder) {
    if (!folder.empty())
        searchRoots.push_back(folder);
    walkedFor = 0;
}

Tool::Disk::Path_c WaveRAM2_c::latin1Variant(const Tool::Disk::Path_c& path) {
    if (path.isUTF8Compliant())
        return Tool::Disk::Path_c::EmptyPath;
    return Tool::Disk::Path_c(OsLib_c::toDisplayText(path.c_str()));
}

bool WaveRAM2_c::autoLocateSample(const Tool::Disk::Path_c& missing, Tool::Disk::Path_c& found) {
    return locateBelow(missing, found, loadDepth > 0 ? loadNumber : 0);
}

bool WaveRAM2_c::locateBelow(const Tool::Disk::Path_c& missing, Tool::Disk::Path_c& found, uint64_t load) {
    // The search folders, then the folders located for this load.
    std::vector<Tool::Disk::Path_c> roots = searchRoots;
    for (const LocatedFolder_t& l : locatedFolders)
        if (l.load == load && load != 0 && std::find(roots.begin(), roots.end(), l.folder) == roots.end())
            roots.push_back(l.folder);
    const auto below = [&roots, &found](const Tool::Disk::Path_c& path) {
        // The tails, longest first: the whole path made relative, then
        // without its first component (getTopLevelStripped), and so on down
        // to the file name. Each is kept as where it starts in the relative
        // path, so a path of many components costs a word for each, not a
        // copy of its rest.
        Tool::Disk::Path_c relative = path;
        relative.convertToRelative();
        struct Tail_t {
            size_t start;
            bool absolute;  // it begins with "/" (not so the whole path, made relative)
        };
        std::vector<Tail_t> tails;
        for (Tail_t t{0, false}; t.start < relative.size();) {
            tails.push_back(t);
            const size_t slash = relative.find('/', t.absolute ? t.start + 1 : t.start);
            if (slash == std::string::npos || slash + 1 >= relative.size())
                break;
            t = {slash + 1, relative[slash + 1] == '/'};
        }
        for (const Tool::Disk::Path_c& root : roots)
            for (auto t = tails.rbegin(); t != tails.rend(); ++t) {
                // No file has a path longer than the system opens, nor so a
                // longer tail: the search below this root ends there.
                if (relative.size() - t->start > LongestPath)
                    break;
                const Tool::Disk::Path_c candidate =
                    root / (t->start == 0 ? relative : Tool::Disk::Path_c(Kel::String_c(relative.substr(t->start))));
                if (Tool::Disk::exists(candidate) == 1) {
                    found = candidate;
                    return true;
                }
                const Tool::Disk::Path_c converted = latin1Variant(candidate);
                if (!converted.empty() && Tool::Disk::exists(converted) == 1) {
                    found = converted;
                    return true;
                }
            }
        return false;
    };
    // As written first: a name on this disk may hold any byte but "/".
    if (below(missing))
        return true;
    // Then as the system that wrote it meant it, where that differs.
    const Tool::Disk::Path_c meant = Tool::Disk::separatorsRead(missing);
    if (meant != missing) {
        if (meant.isAbsolute() && Tool::Disk::exists(meant) == 1) {
            found = meant;
            return true;
        }
        if (below(meant))
            return true;
    }
    // Last, the file of that name anywhere below the search folders: the
    // one in the folders most like the missing path's.
    if (searchRoots.empty())
        return false;
    if (walkedFor != load || load == 0) {
        walkSearchFolders();
        walkedFor = load;
    }
    const Kel::String_c leaf = meant.getLeaf();
    const auto same = std::equal_range(walked.begin(), walked.end(), std::make_pair(leaf, Tool::Disk::Path_c()),
                                       [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t best = 0;
    const Tool::Disk::Path_c* pick = nullptr;
    for (auto w = same.first; w != same.second; ++w) {
        const size_t shared = sharedFolders(meant, w->second);
        if (pick == nullptr || shared > best) {
            pick = &w->second;
            best = shared;
        }
    }
    if (pick == nullptr || Tool::Disk::exists(*pick) != 1)
        return false;
    found = *pick;
    return true;
}

void WaveRAM2_c::walkSearchFolders() {
    // Breadth first below each search folder in turn, without following
    // links to folders (a link back up would never end) or hidden folders;
    // bounded in folders, depth and files kept.
    walked.clear();
    int folders = 0;
    for (size_t k = 0; k < searchRoots.size(); ++k) {
        const Tool::Disk::Path_c& root = searchRoots[k];
        // A folder below one walked already was walked with it.
        if (std::any_of(searchRoots.begin(), searchRoots.begin() + static_cast<std::ptrdiff_t>(k),
                        [&root](const Tool::Disk::Path_c& earlier) { return root.isAtOrBelowPath(earlier); }))
            continue;
        std::deque<std::pair<std::string, int>> waiting{{std::string(root), 0}};
        while (!waiting.empty() && folders < WalkFolders && walked.size() < WalkFiles) {
            const auto [folder, depth] = waiting.front();
            waiting.pop_front();
            ++folders;
            DIR* d = ::opendir(folder.c_str());
            if (d == nullptr)
                continue;
            // In the order of their names, whatever order the disk keeps.
            std::vector<std::pair<std::string, unsigned char>> entries;
            while (const dirent* e = ::readdir(d))
                if (e->d_name[0] != '.')
                    entries.emplace_back(e->d_name, e->d_type);
            ::closedir(d);
            std::sort(entries.begin(), entries.end());
            for (const auto& [name, type] : entries) {
                const std::string path = folder + "/" + name;
                bool isFolder = type == DT_DIR;
                bool isFile = type == DT_REG || type == DT_LNK;
                if (type == DT_UNKNOWN) {
                    struct stat st {};
                    if (::lstat(path.c_str(), &st) != 0)
                        continue;
                    isFolder = S_ISDIR(st.st_mode);
                    isFile = S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
                }
                if (isFolder && depth < WalkDepth)
                    waiting.emplace_back(path, depth + 1);
                else if (isFile && isWalkedType(name.c_str()) && walked.size() < WalkFiles)
                    walked.emplace_back(Kel::String_c(name), Tool::Disk::Path_c(Kel::String_c(path)));
            }
        }
    }
    std::stable_sort(walked.begin(), walked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

uint64_t WaveRAM2_c::loadNow() { return loadDepth > 0 ? loadNumber : ++loadNumber; }

void WaveRAM2_c::beginLoad() {
    if (loadDepth++ > 0)
        return;
    ++loadNumber;
    // The folders located for loads whose questions are all answered serve
    // none any more; the walk of the last load is made again if needed.
    std::erase_if(locatedFolders, [this](const LocatedFolder_t& l) {
        return std::none_of(missingAsks.begin(), missingAsks.end(),
                            [&l](const MissingAsk_t& a) { return a.load == l.load; });
    });
    walked.clear();
    walkedFor = 0;
}

void WaveRAM2_c::endLoad() {
    if (--loadDepth > 0)
        return;
    // Ends scopes, also one a failed allocation is thrown through: telling
    // that runs out of memory itself is left off (nothing may leave a
    // destructor).
    try {
        if (loadEnded) {
            loadEnded();
            return;
        }
        const std::vector<UnreadableNote_t> notes = takeUnreadable();
        if (notes.empty())
            return;
        const std::string text = unreadableText(notes, [](int slot, int layer) {
            return "slot " + std::to_string(slot) + " layer " + std::to_string(layer + 1);
        });
        if (synth != nullptr)
            synth->tellUserSafe(UnreadableTitle, text.c_str());
        else
            OsLib_c::tellUser(UnreadableTitle, text.c_str());
    } catch (const std::bad_alloc&) {
    }
}

std::string WaveRAM2_c::unreadableText(const std::vector<UnreadableNote_t>& notes,
                                       const std::function<std::string(int, int)>& place) {
    // Each file once, with every place that uses it.
    struct File_t {
        const UnreadableNote_t* note;
        std::vector<std::string> places;
    };
    std::vector<File_t> files;
    for (const UnreadableNote_t& n : notes) {
        auto f = std::find_if(files.begin(), files.end(), [&n](const File_t& other) { return other.note->file == n.file; });
        if (f == files.end()) {
            files.push_back(File_t{&n, {}});
            f = files.end() - 1;
        }
        const std::string at = place(n.slot, n.layer);
        if (std::find(f->places.begin(), f->places.end(), at) == f->places.end())
            f->places.push_back(at);
    }
    constexpr size_t ListedPlaces = 3;
    std::string text = files.size() == 1 ? UnreadableOne : UnreadableMany;
    for (size_t k = 0; k < files.size() && k < ListedFiles; ++k) {
        const File_t& f = files[k];
        text += Kel::controlsEscaped(f.note->file.c_str()) + " (";
        for (size_t p = 0; p < f.places.size() && p < ListedPlaces; ++p)
            text += (p > 0 ? ", " : "") + f.places[p];
        if (f.places.size() > ListedPlaces)
            text += " and " + std::to_string(f.places.size() - ListedPlaces) + " more";
        text += "): " + f.note->why + "\n";
    }
    if (files.size() > ListedFiles)
        text += "and " + std::to_string(files.size() - ListedFiles) + " more (" + std::to_string(files.size()) +
                " files in all)\n";
    return text + UnreadableEnd;
}

bool WaveRAM2_c::loadFound(int slot, int layer, const Tool::Disk::Path_c& found, const Tool::Disk::Path_c& named) {
    Parameter_c* r = row(slot);
    if (r == nullptr || !validLayer(layer))
        return false;
    Parameter_c& filename = r[layerPara(layer, Filename)];
    if (setSampleCore(slot, layer, found)) {
        filename.setPath(found);
        publishLayer(slot, layer);
        // Told with the load: the layer now names another file than it did.
        if (named.isAbsolute() && found != named)
            foundElsewhere.push_back(FoundNote_t{slot, layer, named, found});
        return true;
    }
    // The layer keeps the name it had.
    filename.setPath(named);
    return false;
}

bool WaveRAM2_c::userCanAnswer() { return Responder_c::current().showsNow(); }

bool WaveRAM2_c::handleMissingSample(int slot, int layer, int paraOffset, const Tool::Disk::Path_c& missing) {
    Parameter_c* r = row(slot);
    if (r == nullptr || !validLayer(layer) || paraOffset != LayerParameters * layer)
        return false;
    // What a load meets is told when it ends; met outside one, it is a
    // load of its own.
    std::optional<Load_c> own;
    if (loadDepth == 0)
        own.emplace(*this);
    const uint64_t load = loadNow();
    // A relative name is never looked up below the working folder.
    if (missing.isAbsolute() && Tool::Disk::exists(missing) == 1) {
        setTrouble(slot, layer, Unreadable);
        // Why: the system's words where it cannot be opened (no permission
        // to read it), else the reader's. Opened without waiting: a pipe
        // nobody writes to would keep the open for ever.
        std::string why = lastFailure != nullptr ? lastFailure : UnknownFailure;
        if (const int fd = ::open(missing.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); fd < 0)
            why = CannotOpenLead + WriteFailure::reasonOf(errno);
        else
            ::close(fd);
        std::erase_if(unreadable, [slot, layer](const UnreadableNote_t& n) { return n.slot == slot && n.layer == layer; });
        unreadable.push_back(UnreadableNote_t{slot, layer, missing, why});
        return false;
    }
    Tool::Disk::Path_c found;
    if (locateBelow(missing, found, load) && loadFound(slot, layer, found, pathOf(r, layer, Filename)))
        return true;
    setTrouble(slot, layer, NotFound);
    if (!askForMissing || std::find(declinedMissing.begin(), declinedMissing.end(), missing) != declinedMissing.end())
        return false;
    // No one to answer: the load's report names it. A question asked now
    // would get its default answer unseen.
    if (!userCanAnswer()) {
        noteUntold(slot, layer, missing);
        return false;
    }
    // What a search whose question ended unanswered still had to ask is
    // forgotten with it.
    if (missingAsking.expired())
        missingAsks.clear();
    auto located = std::make_shared<bool>(false);
    missingAsks.push_back(MissingAsk_t{slot, layer, missing, pathOf(r, layer, Filename), located, load});
    if (missingAsking.expired()) {
        missingInLoad = true;
        askNextMissing();
        missingInLoad = false;
    }
    return *located;
}

void WaveRAM2_c::askMissing(const char* title, const char* text, std::function<void(bool)> answered) {
    // The answer's work holds the search's token while it may still come.
    std::shared_ptr<int> token = missingAsking.lock();
    // What the answer's loads find is told when it is done.
    auto step = [this, token, answered](bool yes) {
        const Telling_c telling(*this);
        answered(yes);
    };
    if (synth != nullptr)
        synth->askQuestion(title, text, step);
    else
        step(OsLib_c::askUser(title, text));
}

bool WaveRAM2_c::stillMissing(const MissingAsk_t& ask) {
    return lacksNamedSample(ask.slot, ask.layer) && pathOf(row(ask.slot), ask.layer, Filename) == ask.named;
}

void WaveRAM2_c::askNextMissing() {
    // Asked one after the other; one whose layer moved on meanwhile, or all
    // once the user wants no more of them, are passed over, and so is one
    // found by now below a folder the user located another sample in.
    // The search counts as running meanwhile: a missing sample met by the
    // loads a found one starts waits behind the others.
    auto token = std::make_shared<int>(0);
    missingAsking = token;
    while (!missingAsks.empty()) {
        const MissingAsk_t next = missingAsks.front();
        const bool passed = !askForMissing || (!missingInLoad && !stillMissing(next));
        Tool::Disk::Path_c found;
        if (!passed && (missingInLoad || !locateBelow(next.missing, found, next.load) ||
                        !loadFound(next.slot, next.layer, found, next.named)))
            break;
        missingAsks.pop_front();
        if (!passed)
            sampleFoundLater(next.slot, next.layer);
    }
    if (missingAsks.empty()) {
        missingAsking.reset();
        return;
    }
    // The user declined the last one asked of this load, when no other was
    // known yet: now one is, whether to go on asking comes first.
    if (askAgainLoad != 0 && missingAsks.front().load == askAgainLoad) {
        askAgainLoad = 0;
        askWhetherToGoOn([this] {
            missingAsking.reset();
            askNextMissing();
        });
        return;
    }
    std::string text = Kel::controlsEscaped(missingAsks.front().missing.c_str()) + MissingText;
    // Which track asks: the title the host gave its window.
    if (synth != nullptr)
        if (const std::string window = Responder_c::current().windowTitleOf(synth); !window.empty())
            text += AskedInLead + window + "\".";
    askMissing(MissingTitle, text.c_str(), [this](bool yes) { answerMissing(yes); });
}

void WaveRAM2_c::askWhetherToGoOn(std::function<void()> then) {
    askMissing(AskAgainTitle, AskAgainText, [this, then](bool yes) {
        askForMissing = yes;
        then();
    });
}

void WaveRAM2_c::answerMissing(bool yes) {
    if (missingAsks.empty())
        return;
    if (!missingInLoad && !stillMissing(missingAsks.front()))
        finishMissing();
    else if (!yes)
        askAgainForMissing();
    else
        locateMissing();
}

void WaveRAM2_c::askAgainForMissing() {
    // Other layers of the load that name the same file (a loop's slices)
    // are not asked about again.
    if (missingAsks.empty())
        return;
    const Tool::Disk::Path_c declined = missingAsks.front().missing;
    declinedMissing.push_back(declined);
    for (size_t k = missingAsks.size() - 1; k > 0; --k)
        if (missingAsks[k].missing == declined)
            missingAsks.erase(missingAsks.begin() + static_cast<std::ptrdiff_t>(k));
    // Whether to go on asking is asked only while another missing sample
    // is there to ask about: now, when one waits; otherwise when the load
    // meets the next one, if it does.
    if (missingAsks.size() > 1) {
        askWhetherToGoOn([this] { finishMissing(); });
        return;
    }
    askAgainLoad = missingAsks.front().load;
    finishMissing();
}

void WaveRAM2_c::locateMissing() {
    const Kel::String_c leaf = missingAsks.front().missing.getLeaf();
    const Kel::String_c description = leaf.empty() ? Kel::String_c(DialogDefaultText) : leaf;
    Kel::String_c patterns;
    const Tool::Disk::Extension_c types = getSupportedFileTypes();
    for (const Kel::String_c& type : types.entries())
        patterns = patterns + (patterns.empty() ? "*." : " *.") + type;
    FileDialog_c dialog(synth);
    dialog.title = DialogTitle;
    dialog.message = description.c_str();
    dialog.mode = FileDialog_c::OpenFile;
    dialog.setExt(patterns.c_str());
    if (synth == nullptr) {
        takeLocated(dialog.run());
        return;
    }
    std::shared_ptr<int> token = missingAsking.lock();
    synth->askForFile(dialog, [this, token](const Tool::Disk::Path_c& chosen) { takeLocated(chosen); });
}

void WaveRAM2_c::takeLocated(const Tool::Disk::Path_c& chosen) {
    if (missingAsks.empty())
        return;
    const MissingAsk_t ask = missingAsks.front();
    if (!missingInLoad && !stillMissing(ask)) {
        finishMissing();
        return;
    }
    if (chosen.empty()) {
        askAgainForMissing();
        return;
    }
    // What the answer's loads find is told when it is done.
    const Telling_c telling(*this);
    if (!setSampleCore(ask.slot, ask.layer, chosen)) {
        // The layer keeps the sample's own name (the load wrote the pick's),
        // and the panel opens again.
        row(ask.slot)[layerPara(ask.layer, Filename)].setPath(ask.named);
        publishLayer(ask.slot, ask.layer);
        locateMissing();
        return;
    }
    row(ask.slot)[layerPara(ask.layer, Filename)].setPath(chosen);
    publishLayer(ask.slot, ask.layer);
    // The folder serves the rest of this load: its other missing samples,
    // also those still to be asked about, never a later load's.
    const Tool::Disk::Path_c folder = chosen.getParent();
    locatedFolders.push_back(LocatedFolder_t{ask.load, folder});
    SearchPathInfo_c info;
    info.folder = folder;
    if (updates)
        updates->ProductSpecificUpdate(-1, &info);
    // The load that met it told its slot's samples already.
    if (!missingInLoad)
        sampleFoundLater(ask.slot, ask.layer);
    *ask.located = true;
    finishMissing();
}

void WaveRAM2_c::sampleFoundLater(int slot, int layer) {
    sendSamplesInfo(slot);
    MissingSampleFound_c found;
    found.instrument = slot;
    found.layer = layer;
    if (updates)
        updates->ProductSpecificUpdate(-1, &found);
    // The layer's line no longer says it is missing.
    if (synth != nullptr)
        synth->updateEditor();
}

void WaveRAM2_c::finishMissing() {
    if (!missingAsks.empty())
        missingAsks.pop_front();
    missingAsking.reset();
    askNextMissing();
}

// ---------------------------------------------------------------------------
// Samples named but not there

void WaveRAM2_c::setTrouble(int slot, int layer, Trouble_t trouble) {
    if (validSlot(slot) && validLayer(layer))
        troubles[static_cast<size_t>(slot) * Layers + layer] = trouble;
}

bool WaveRAM2_c::lacksNamedSample(int slot, int layer) const {
    if (!validSlot(slot) || !validLayer(layer) || paraSet == nullptr)
        return false;
    const Parameter_c* r = paraSet->getParaPtr(slot);
    if (r == nullptr || (layersWithData[slot].load(std::memory_order_acquire) & (1u << layer)) != 0)
        return false;
    // A name taken away without a load (a loop freed) takes its trouble.
    const char* named = r[layerPara(layer, Filename)].getCharPtr();
    return named != nullptr && named[0] != 0;
}

WaveRAM2_c::Trouble_t WaveRAM2_c::getTrouble(int slot, int layer) const {
    if (!lacksNamedSample(slot, layer))
        return NoTrouble;
    return static_cast<Trouble_t>(troubles[static_cast<size_t>(slot) * Layers + layer]);
}

bool WaveRAM2_c::InsNamesSamples(int slot) {
    Parameter_c* r = row(slot);
    if (r == nullptr)
        return false;
    for (int layer = 0; layer < Layers; ++layer)
        if (!pathOf(r, layer, Filename).empty())
            return true;
    return false;
}

bool WaveRAM2_c::InsMissesSamples(int slot) const {
    for (int layer = 0; layer < Layers; ++layer)
        if (getTrouble(slot, layer) != NoTrouble)
            return true;
    return false;
}

void WaveRAM2_c::noteUntold(int slot, int layer, const Tool::Disk::Path_c& missing) {
    std::erase_if(untoldMissing, [slot, layer](const MissingNote_t& n) { return n.slot == slot && n.layer == layer; });
    untoldMissing.push_back(MissingNote_t{slot, layer, missing, searchRoots});
}

std::vector<WaveRAM2_c::MissingNote_t> WaveRAM2_c::takeUntoldMissing() {
    std::vector<MissingNote_t> taken;
    taken.swap(untoldMissing);
    return taken;
}

std::vector<WaveRAM2_c::FoundNote_t> WaveRAM2_c::takeFoundElsewhere() {
    std::vector<FoundNote_t> taken;
    taken.swap(foundElsewhere);
    return taken;
}

std::vector<WaveRAM2_c::UnreadableNote_t> WaveRAM2_c::takeUnreadable() {
    std::vector<UnreadableNote_t> taken;
    taken.swap(unreadable);
    return taken;
}

void WaveRAM2_c::getDisplay(int set, int parameter, Kel::String_c& out) {
    Part_c::getDisplay(set, parameter, out);
    const bool filename = parameter >= SlotParameters && parameter < ParaAltMode &&
                          (parameter - SlotParameters) % LayerParameters == Filename;
    if (filename)
        markTrouble(getTrouble(set, (parameter - SlotParameters) / LayerParameters), out);
}

void WaveRAM2_c::markTrouble(Trouble_t trouble, Kel::String_c& shown) {
    if (trouble == NotFound)
        shown = Kel::String_c(MissingMark) + shown;
    else if (trouble == Unreadable)
        shown = Kel::String_c(UnreadableMark) + shown;
}

Kel::String_c WaveRAM2_c::supportedTypesText() const {
    Kel::String_c text = SupportedTypes;
    if (rexAvailable)
        text += RexTypes;
    return text;
}

Tool::Disk::Extension_c WaveRAM2_c::getSupportedFileTypes() { return Tool::Disk::Extension_c(supportedTypesText()); }

bool WaveRAM2_c::isExtSupported(const Kel::String_c& ext) {
    const Tool::Disk::Extension_c types = getSupportedFileTypes();
    for (const Kel::String_c& type : types.entries())
        if (type.compare(ext, false) == 0)
            return true;
    return false;
}
