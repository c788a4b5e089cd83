// The user's sample folders and the folders searched for missing samples
// (shared by every instance of the process; the user's folders kept in
// "Samples.cfg", shared by every instance of either plug-in in every
// process), the quick sample folder, the external sample editor with the
// "ExtEditor" menus of the layer rows, the data folder that follows the
// start-up kit, and the performance set's file, moves and program changes.
//
// Everything runs on the user-interface thread; the process-wide lists are
// touched under their locks, the user sample folders' lock first.
// "Samples.cfg" is read and written only under that lock and the lock file
// beside it ("Samples.cfg.lock"), which every process and both plug-in
// libraries of one process take in turn: each change of the user's is
// made to the list as the file holds it then, and written at once.

#include "Source/Synth/SafeFile.h"
#include "base/Disk.h"
#include "base/FileDialog_c.h"
#include "base/FileLock_c.h"
#include "base/KeptLines.h"
#include "base/NewFile_c.h"
#include "base/OsLib_c.h"
#include "base/Utf8Cut.h"
#include "base/WriteFailure.h"
#include "engine/SampleFolderEdit.h"
#include "engine/VandrelCmdCodes.h"
#include "engine/FileWords.h"
#include "engine/VandrelEditor_i.h"
#include "engine/Vandrel_c.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* QuickDirKey = "QDVQuickDir";
constexpr const char* ExternalEditorKey = "QDVExEditor";
constexpr const char* ApplicationsKey = "ApplicationsPath";
constexpr const char* DataRootKey = "QDVData";
// Where the external editor's dialog starts the first time: the system's
// programs.
constexpr const char* ProgramsFolder = "/usr/bin";
constexpr const char* SaveConfigFailedTitle = "Could not save QDV samples config file!";
// What follows for the user of a failed write: a change refused, or the
// first start's defaults used unsaved.
constexpr const char* ChangeNotMadeText = "The sample folders stay as they were.";
constexpr const char* DefaultsNotKeptText = "The default sample folders apply until QDV is closed, but are not kept.";
// Without a library there is no file to keep the folders in.
constexpr const char* NoLibraryFileReason = "There is no library folder to keep it in. ";
// A copy for the external editor that the library cannot take.
constexpr const char* NoLibraryCopyText = "The sample is not copied for the external editor.";
// A change whose folder no line of "Samples.cfg" can hold is refused, told
// under this title: the folder would vanish at the next start, or come
// back as another. A line longer than the file is read with (every version
// reads lines of at most Vandrel_c::MaxSamplesConfigLine bytes and passes
// over longer ones):
constexpr const char* FolderLineTitle = "Kelvara QDV Error changing the sample folders";
constexpr const char* LongFolderLineLead = "Each sample folder takes one line of at most ";
constexpr const char* LongFolderLineMiddle = " bytes in\n";
constexpr const char* LongFolderLineAfterPath = "\nand this folder would take ";
constexpr const char* LongFolderLineEnd = " bytes, so the change is not made:\n";
// A path that holds the separator of a line's fields or a line end (the
// name never does: it is written with blanks for them):
constexpr const char* SplitFolderLineLead = "A sample folder whose path holds \"|\" or a line break cannot be kept in\n";
constexpr const char* SplitFolderLineEnd =
    "\nwhere each folder takes one line, its path ending at a \"|\", so the change is not made:\n";
// Why a list holding such a folder is not written, before the path.
constexpr const char* UnfitFolderReason = "It takes a folder a line, its path ending at a \"|\", so it cannot keep "
                                          "a folder whose path holds \"|\" or a line break:\n";
// The most of the folder's line, or path, the message shows.
constexpr size_t LongFolderLineShown = 200;
constexpr const char* CutMark = "...";
constexpr const char* SetSaveErrorTitle = "Kelvara QDV Error saving performance set";
constexpr const char* SetWriteErrorText = "Could not write the performance set file:\n";
constexpr const char* SetLoadErrorTitle = "Kelvara QDV Error loading performance set";
constexpr const char* SetReadErrorText = "This file is no performance set the instrument can read:\n";
// The library's folders: a kit of a library lies in
// <root>/QD V Groove Harvest/QD V Kits/.
constexpr const char* LibraryMainFolder = "QD V Groove Harvest";
// What the folder list's messages about its lines begin with.
constexpr const char* KeptLinesLabel = "Sample folders";
constexpr const char* LibraryKitsFolder = "QD V Kits";
constexpr const char* LibraryPadsFolder = "QD V Pads";
constexpr const char* LibraryLoopsFolder = "QD V Loops";
constexpr const char* FloatSampleExtension = "d4t";

// The default user sample folders: the pad-type folders 0..14 below the
// pads folder, then the loops folder.
constexpr int PadTypeFolders = 15;
constexpr const char* PadTypeNames[PadTypeFolders] = {"Others", "Kicks",  "Snares", "ClosedHats", "OpenHats",
                                                      "Claps",  "Ride/Cymbals", "Crash", "Toms", "Bells",
                                                      "Rimshots", "Claves", "Fx", "Latin", "Glitch"};
constexpr const char* LoopsFolderName = "Loops";

// Dialogs.
struct FolderDialog_t {
    const char* title;
    const char* typeText;
};
constexpr FolderDialog_t QuickDirDialog{"Quick Sample Dir", "Directories"};
constexpr FolderDialog_t AddSamplePathDialog{"Add new Samples path", "Directories"};
constexpr const char* SaveSetTitle = "Save Performance Set";
constexpr const char* LoadSetTitle = "Load Performance Set";
constexpr const char* SetTypeText = "Sets";
constexpr const char* SetPatterns = "*.QD_V_Set";
constexpr const char* ExternalEditorTitle = "External Sample Editor";
constexpr const char* ExternalEditorTypeText = "Audio File Editor Application";

// What this process (this plug-in library) knows of "Samples.cfg": the
// lines of the file this version does not take, which a write keeps where
// they stood, and the file's stamp when it was last read or written here;
// a file with another stamp was changed by another instance (of the other
// plug-in, or in another process) and is read again. Read and written under
// the user sample folders' lock.
struct SamplesConfigRecord_t {
    bool read = false;  // the process's list came from the file, or was made for want of it
    Tool::Disk::FileStamp_t seen;
    std::vector<UserSamplePath_c::RefusedLine_t> refused;
};
SamplesConfigRecord_t& samplesConfigRecord() {
    static SamplesConfigRecord_t record;
    return record;
}

// The user sample folders' lock of this process, then the lock file beside
// "Samples.cfg", held for a scope: while both are held no other instance
// anywhere reads the file to change it or writes it.
class SamplesConfigGuard_c {
public:
    explicit SamplesConfigGuard_c(const Tool::Disk::Path_c& config)
        : process(Tool::SharedVector_c<UserSamplePath_c, 1>::AccessLock()),
          file(std::string(config.c_str()) + LockFileSuffix) {}
    // False when the lock file could not be made or locked: the file is
    // then read, never written.
    bool held() const { return file.held(); }
    // Why it is not held, as the user is told.
    std::string reason() const { return WriteFailure::reasonOf(file); }

private:
    static constexpr const char* LockFileSuffix = ".lock";
    LockGuard_c process;
    FileLock_c file;
};

// Two pads folders differ when their texts differ ignoring case, or their
// texts are equal and one is absolute and the other not.
bool foldersDiffer(const Tool::Disk::Path_c& a, const Tool::Disk::Path_c& b) {
    if (a.compare(b, false) != 0)
        return true;
    return a.isAbsolute() != b.isAbsolute();
}

// A file's bytes when it is a regular file of at most `limit` bytes; false
// for anything else (missing, a folder, a FIFO, too long, unreadable).
bool readRegularFile(const Tool::Disk::Path_c& path, size_t limit, std::string& bytes) {
    SafeFile::File_t file = SafeFile::openRegular(path.c_str());
    if (!file)
        return false;
    struct stat info {};
    if (::fstat(::fileno(file.get()), &info) != 0 || info.st_size < 0 || static_cast<uint64_t>(info.st_size) > limit)
        return false;
    bytes.assign(static_cast<size_t>(info.st_size), '\0');
    const size_t read = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (read != bytes.size() || std::ferror(file.get()))
        return false;
    // A file that grew meanwhile is refused rather than cut.
    return std::fgetc(file.get()) == EOF;
}

// The first `limit` bytes of a regular file (all of a shorter one).
bool readRegularPrefix(const Tool::Disk::Path_c& path, size_t limit, std::string& bytes) {
    SafeFile::File_t file = SafeFile::openRegular(path.c_str());
    if (!file)
        return false;
    bytes.assign(limit, '\0');
    const size_t read = std::fread(bytes.data(), 1, limit, file.get());
    if (std::ferror(file.get()))
        return false;
    bytes.resize(read);
    return true;
}

// "Samples.cfg" as it is now: its folders and the lines this version
// refuses. Missing: no file. NotRegular: a folder, FIFO, device (or a link
// to one) in its place, which holds no list to lose. Unreadable: a regular
// file that cannot be read whole within the limit, which is never written
// over.
enum class ConfigRead_t { Read, Missing, NotRegular, Unreadable };
struct ConfigFile_t {
    std::vector<UserSamplePath_c> folders;
    std::vector<UserSamplePath_c::RefusedLine_t> refused;
    std::string whyUnreadable;  // for Unreadable: why, as the user is told
};
ConfigRead_t readConfigFile(const Tool::Disk::Path_c& path, ConfigFile_t& out) {
    out = ConfigFile_t();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return ConfigRead_t::Missing;
        out.whyUnreadable = WriteFailure::reasonOf(errno);
        return ConfigRead_t::Unreadable;
    }
    if (!S_ISREG(info.st_mode))
        return ConfigRead_t::NotRegular;
    std::string bytes;
    errno = 0;
    if (!readRegularFile(path, Vandrel_c::MaxSamplesConfigBytes, bytes)) {
        out.whyUnreadable = static_cast<uint64_t>(info.st_size) > Vandrel_c::MaxSamplesConfigBytes
                                ? "It is larger than a folder list can be (" +
                                      std::to_string(Vandrel_c::MaxSamplesConfigBytes) +
                                      " bytes), so it is not written over."
                                : "It cannot be read whole, so it is not written over. " +
                                      WriteFailure::reasonOf(errno != 0 ? errno : EIO);
        return ConfigRead_t::Unreadable;
    }
    out.folders =
        UserSamplePath_c::readList(bytes.data(), bytes.size(), Vandrel_c::MaxSamplesConfigLine, &out.refused);
    // A line the user wrote that names no folder this version reads is
    // kept where it stands, and told once; blank lines are only kept.
    for (size_t k = 0; k < out.refused.size(); ++k) {
        const std::string& text = out.refused[k].text;
        if (text.find_first_not_of(" \t\r") != std::string::npos)
            KeptLines::tellUnread(KeptLinesLabel, path.c_str(), static_cast<int>(out.refused[k].takenBefore + k + 1),
                                  text);
    }
    return ConfigRead_t::Read;
}

// Starts `program` with `argument` as its one argument, detached: an
// intermediate child starts the program and leaves at once, so the program
// is nobody's child here and the caller waits only for that intermediate
// step, never for the program. Everything the children use is made before
// the fork; they call only async-signal-safe functions (execvp with a path
// that holds a slash searches nothing).
bool launchDetached(const std::string& program, const std::string& argument) {
    std::string programCopy = program;
    std::string argumentCopy = argument;
    char* const argv[] = {programCopy.data(), argumentCopy.data(), nullptr};
    sigset_t none;
    sigemptyset(&none);

    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const pid_t grandchild = ::fork();
        if (grandchild != 0)
            ::_exit(grandchild > 0 ? 0 : 1);
        // The program starts in a session of its own, with no signal
        // blocked, without the host's open files and reading nothing.
        ::setsid();
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0 && devNull != STDIN_FILENO) {
            ::dup2(devNull, STDIN_FILENO);
            ::close(devNull);
        }
        ::close_range(STDERR_FILENO + 1, ~0U, 0);
        ::execvp(argv[0], argv);
        ::_exit(127);
    }
    int status = 0;
    pid_t reaped = -1;
    do {
        reaped = ::waitpid(child, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    return reaped == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// The folder lists

void Vandrel_c::followSamplesConfig(bool makeDefaults) {
    SamplesConfigRecord_t& record = samplesConfigRecord();
    const Tool::Disk::FileStamp_t now = Tool::Disk::stampOf(samplesConfigPath);
    if (record.read && now == record.seen)
        return;
    std::vector<UserSamplePath_c>& shared = UserSampleFolders_t::SharedVector();
    ConfigFile_t file;
    switch (readConfigFile(samplesConfigPath, file)) {
    case ConfigRead_t::Read:
        shared = file.folders;
        record.refused = file.refused;
        break;
    case ConfigRead_t::Missing:
        // The first start makes the defaults; a file removed later leaves
        // the list as it was.
        if (!record.read && makeDefaults)
            shared = defaultSampleFolders(dataRoot);
        break;
    case ConfigRead_t::NotRegular:
    case ConfigRead_t::Unreadable:
        // Not taken: the list stays as it was (empty at the first start).
        break;
    }
    record.read = true;
    record.seen = now;
}

bool Vandrel_c::writeSamplesConfigLocked(const std::vector<UserSamplePath_c>& folders,
                                         const std::vector<UserSamplePath_c::RefusedLine_t>& refused,
                                         std::string* why) {
    // A folder no line can hold as it is would come back as another, or
    // none: such a list is not written.
    for (const UserSamplePath_c& folder : folders)
        if (!UserSamplePath_c::fitsALine(folder.path)) {
            if (why != nullptr)
                *why = UnfitFolderReason + Kel::controlsEscaped(folder.path.c_str());
            return false;
        }
    const std::string text = UserSamplePath_c::writeList(folders, refused);
    // A file that already holds the list is left as it is.
    std::string current;
    int error = 0;
    const bool written =
        (readRegularFile(samplesConfigPath, MaxSamplesConfigBytes, current) && current == text) ||
        SafeFile::replaceThroughLinks(samplesConfigPath.c_str(), text.data(), text.size(), &error);
    if (!written && why != nullptr)
        *why = WriteFailure::reasonOf(error != 0 ? error : EIO);
    if (written) {
        UserSampleFolders_t::SharedVector() = folders;
        SamplesConfigRecord_t& record = samplesConfigRecord();
        record.refused = refused;
        record.read = true;
        record.seen = Tool::Disk::stampOf(samplesConfigPath);
    }
    return written;
}

void Vandrel_c::readSamplesConfig() {
    if (samplesConfigPath.empty()) {
        // Without a library: no file, and no library folder to search; the
        // process's lists stay as they are.
        {
            LockGuard_c processGuard(UserSampleFolders_t::AccessLock());
            userSampleFolders.pullShared();
            LockGuard_c searchGuard(SearchFolders_t::AccessLock());
            searchFolders.pullShared();
        }
        takeSearchFolders();
        return;
    }
    std::string why;
    bool failed = false;
    {
        SamplesConfigGuard_c guard(samplesConfigPath);
        // What writers killed while they wrote the file left beside it goes
        // at every start.
        if (std::string written; Tool::Disk::replacedByWrite(samplesConfigPath.c_str(), written))
            NewFile_c::clearAbandonedBeside(written);
        const bool firstStart = !samplesConfigRecord().read && Tool::Disk::exists(samplesConfigPath) == 0;
        followSamplesConfig(true);
        // The defaults of a first start are kept at once: another instance
        // starting meanwhile, here or elsewhere, finds them.
        if (firstStart && !guard.held()) {
            failed = true;
            why = guard.reason();
        } else if (firstStart) {
            failed = !writeSamplesConfigLocked(UserSampleFolders_t::SharedVector(), samplesConfigRecord().refused,
                                               &why);
        }
        userSampleFolders.pullShared();
        // The library is searched whatever became of the file.
        LockGuard_c searchGuard(SearchFolders_t::AccessLock());
        if (SearchFolders_t::SharedVector().empty())
            SearchFolders_t::SharedVector().push_back(getMainDataFolder());
        searchFolders.pullShared();
    }
    if (failed)
        WriteFailure::tellOnce(SaveConfigFailedTitle, samplesConfigPath.c_str(), why, DefaultsNotKeptText);
    takeSearchFolders();
}

std::vector<Tool::Disk::Path_c> Vandrel_c::sampleSearchFolders() const {
    std::vector<Tool::Disk::Path_c> folders;
    const auto add = [&folders](const Tool::Disk::Path_c& folder) {
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    };
    for (const Tool::Disk::Path_c& folder : searchFolders.items())
        add(folder);
    for (const UserSamplePath_c& folder : userSampleFolders.items())
        add(folder.path);
    return folders;
}

void Vandrel_c::takeSearchFolders() { sampleMemory.setSearchPaths(sampleSearchFolders()); }

void Vandrel_c::forgetProcessSampleFolders() {
    LockGuard_c guard(UserSampleFolders_t::AccessLock());
    UserSampleFolders_t::SharedVector().clear();
    samplesConfigRecord() = SamplesConfigRecord_t();
    LockGuard_c searchGuard(SearchFolders_t::AccessLock());
    SearchFolders_t::SharedVector().clear();
}

bool Vandrel_c::refreshUserSampleFolders() {
    const std::vector<UserSamplePath_c> before = userSampleFolders.items();
    {
        LockGuard_c processGuard(UserSampleFolders_t::AccessLock());
        SamplesConfigRecord_t& record = samplesConfigRecord();
        // Unchanged since this process last read or wrote it: the process's
        // list is the file's (another instance here may have changed it).
        if (!samplesConfigPath.empty() &&
            (!record.read || !(Tool::Disk::stampOf(samplesConfigPath) == record.seen))) {
            SamplesConfigGuard_c guard(samplesConfigPath);
            followSamplesConfig(false);
        }
        userSampleFolders.pullShared();
    }
    if (userSampleFolders.items() == before)
        return false;
    takeSearchFolders();
    return true;
}

namespace {

// At most `most` bytes of a text as a message shows it, cut at a whole
// character, with a mark where it was cut.
std::string shownCut(const std::string& text, size_t most) {
    std::string shown(text.c_str(), Kel::utf8CutLength(text.c_str(), text.size(), most));
    if (shown.size() < text.size())
        shown += CutMark;
    return shown;
}

// The message that refuses a list holding a folder that no line of the
// file can hold as it is: a path that holds "|" or a line end, or a line
// longer than the file's lines are read. Empty when every folder fits.
std::string folderLineMessage(const std::vector<UserSamplePath_c>& folders, const Tool::Disk::Path_c& config) {
    for (const UserSamplePath_c& folder : folders)
        if (!UserSamplePath_c::fitsALine(folder.path))
            return SplitFolderLineLead + std::string(config.c_str()) + SplitFolderLineEnd +
                   shownCut(Kel::controlsEscaped(folder.path.c_str()), LongFolderLineShown);
    for (const UserSamplePath_c& folder : folders) {
        const Kel::String_c line = folder.store();
        if (line.size() <= Vandrel_c::MaxSamplesConfigLine)
            continue;
        return LongFolderLineLead + std::to_string(Vandrel_c::MaxSamplesConfigLine) + LongFolderLineMiddle +
               config.c_str() + LongFolderLineAfterPath + std::to_string(line.size()) + LongFolderLineEnd +
               shownCut(line, LongFolderLineShown);
    }
    return {};
}

} // namespace

bool Vandrel_c::changeSamplesConfig(const FolderListChange_t& change) {
    if (samplesConfigPath.empty()) {
        // No file to make the change in: refused, told once in the process
        // as every failed write of the file is.
        WriteFailure::tellOnce(SaveConfigFailedTitle,
                               getMissingLibraryFolder() + "/" + SamplesConfigName,
                               NoLibraryFileReason + getMissingLibraryReason(), ChangeNotMadeText);
        LockGuard_c processGuard(UserSampleFolders_t::AccessLock());
        userSampleFolders.pullShared();
        return false;
    }
    std::string why;
    bool failed = false;
    std::string refused;
    {
        SamplesConfigGuard_c guard(samplesConfigPath);
        // The list as the file holds it now; without a file (or with no
        // regular file in its place, which the write replaces), as this
        // process last knew it. A file that cannot be read is never
        // written over.
        ConfigFile_t file;
        const ConfigRead_t read = guard.held() ? readConfigFile(samplesConfigPath, file) : ConfigRead_t::Unreadable;
        if (read == ConfigRead_t::Unreadable) {
            failed = true;
            why = guard.held() ? file.whyUnreadable : guard.reason();
        } else {
            if (read == ConfigRead_t::Missing || read == ConfigRead_t::NotRegular) {
                file.folders = UserSampleFolders_t::SharedVector();
                file.refused = samplesConfigRecord().refused;
            }
            ConfigFile_t changed = file;
            const bool changes = change(changed.folders, changed.refused);
            if (changes)
                refused = folderLineMessage(changed.folders, samplesConfigPath);
            if (changes && refused.empty()) {
                failed = !writeSamplesConfigLocked(changed.folders, changed.refused, &why);
            } else {
                // Nothing to write (or a change refused); the list shown
                // becomes the file's.
                UserSampleFolders_t::SharedVector() = file.folders;
                samplesConfigRecord().refused = file.refused;
                samplesConfigRecord().read = true;
                samplesConfigRecord().seen = Tool::Disk::stampOf(samplesConfigPath);
            }
            // A write that failed leaves the file, and the list shown, as
            // they were.
            if (failed)
                followSamplesConfig(false);
        }
        userSampleFolders.pullShared();
    }
    if (failed)
        WriteFailure::tellOnce(SaveConfigFailedTitle, samplesConfigPath.c_str(), why, ChangeNotMadeText);
    if (!refused.empty())
        OsLib_c::tellUser(FolderLineTitle, refused.c_str());
    takeSearchFolders();
    return !failed && refused.empty();
}

std::vector<UserSamplePath_c> Vandrel_c::defaultSampleFolders(const Tool::Disk::Path_c& root) {
    const Tool::Disk::Path_c main = root / Tool::Disk::Path_c(LibraryMainFolder);
    const Tool::Disk::Path_c loops = main / Tool::Disk::Path_c(LibraryLoopsFolder);
    const Tool::Disk::Path_c pads = main / Tool::Disk::Path_c(LibraryPadsFolder);
    std::vector<UserSamplePath_c> folders;
    for (int n = 0; n < PadTypeFolders; ++n)
        folders.emplace_back(pads / Tool::Disk::Path_c(std::to_string(n)), PadTypeNames[n]);
    folders.emplace_back(loops, LoopsFolderName);
    return folders;
}

void Vandrel_c::initSamplePaths(Tool::Disk::Path_c root, bool force) {
    // A relative root would give folders below whatever folder the host
    // runs in.
    if (!root.isAbsolute())
        return;
    const Tool::Disk::Path_c pads =
        root / Tool::Disk::Path_c(LibraryMainFolder) / Tool::Disk::Path_c(LibraryPadsFolder);
    const bool changed = foldersDiffer(pads, padFolder);
    if (!changed && !force)
        return;
    // Another data root's defaults take the list's place; forced on the
    // same root they are added after it.
    const std::vector<UserSamplePath_c> defaults = defaultSampleFolders(root);
    changeSamplesConfig([&](std::vector<UserSamplePath_c>& folders, std::vector<UserSamplePath_c::RefusedLine_t>&) {
        if (changed)
            folders.clear();
        folders.insert(folders.end(), defaults.begin(), defaults.end());
        return true;
    });
    if (changed && vandrelEditor != nullptr)
        vandrelEditor->updateSamplePaths();
}

bool Vandrel_c::editUserSampleFolders(const SampleFolderEdit_t& edit) {
    const bool reached = changeSamplesConfig(
        [&edit](std::vector<UserSamplePath_c>& folders, std::vector<UserSamplePath_c::RefusedLine_t>& refused) {
            return SampleFolderEdit::apply(edit, folders, refused);
        });
    if (vandrelEditor != nullptr)
        vandrelEditor->updateSamplePaths();
    return reached;
}

Tool::Disk::Path_c Vandrel_c::getFirstSamplePath() const {
    const std::vector<UserSamplePath_c>& folders = userSampleFolders.items();
    return folders.empty() ? Tool::Disk::Path_c() : folders.front().path;
}

void Vandrel_c::addUserSampleFolder(const Tool::Disk::Path_c& folder) {
    if (folder.empty())
        return;
    SampleFolderEdit_t edit;
    edit.kind = SampleFolderEdit_t::Add;
    edit.folder = UserSamplePath_c(folder, folder.getLeaf());
    editUserSampleFolders(edit);
}

// ---------------------------------------------------------------------------
// Quick folder, external editor

namespace {

void setUpQuickDirDialog(FileDialog_c& dialog) {
    dialog.title = QuickDirDialog.title;
    dialog.message = QuickDirDialog.typeText;
    dialog.mode = FileDialog_c::ChooseFolder;
}

} // namespace

bool Vandrel_c::setupQuickDir() {
    FileDialog_c dialog(this);
    setUpQuickDirDialog(dialog);
    const Tool::Disk::Path_c chosen = dialog.run();
    if (chosen.empty())
        return false;
    quickFolder = chosen;
    OsLib_c::remindStringCore(QuickDirKey, chosen);
    return true;
}

void Vandrel_c::askForQuickDir(std::function<void()> whenSet) {
    FileDialog_c dialog(this);
    setUpQuickDirDialog(dialog);
    askForFile(dialog, [this, whenSet](const Tool::Disk::Path_c& chosen) {
        if (chosen.empty())
            return;
        quickFolder = chosen;
        OsLib_c::remindStringCore(QuickDirKey, chosen);
        if (whenSet)
            whenSet();
    });
}

Tool::Disk::Path_c Vandrel_c::getExternalEditor() const {
    Tool::Disk::Path_c program;
    if (!OsLib_c::recallPathCore(ExternalEditorKey, &program))
        return Tool::Disk::Path_c();
    return program;
}

bool Vandrel_c::openExtSample(const Tool::Disk::Path_c& sample) {
    if (sample.empty())
        return false;
    const Tool::Disk::Path_c program = getExternalEditor();
    if (program.empty())
        return false;
    // The program is handed an absolute path, so no name ("-x.wav") can
    // read as an option. A library path is found below the main data
    // folder or in the search folders.
    Tool::Disk::Path_c file = sample;
    if (!file.isAbsolute()) {
        const Tool::Disk::Path_c inLibrary = hasLibrary() ? getMainDataFolder() / sample : Tool::Disk::Path_c();
        Tool::Disk::Path_c found;
        if (!inLibrary.empty() && Tool::Disk::exists(inLibrary) == 1)
            file = inLibrary;
        else if (sampleMemory.autoLocateSample(sample, found) && found.isAbsolute())
            file = found;
        else
            return false;
    }
    return launchDetached(program, file);
}

Vandrel_c::ExtEditorResult_t Vandrel_c::extEditor(int row) {
    if (row < 0 || row >= VandrelGlo_c::ExtEditorRows)
        return ExtEditorNothing;
    const int e = getEditIns();
    if (e < 0 || e >= Instruments)
        return ExtEditorNothing;
    const int action = engineSet.getParaVal(0, VandrelGlo_c::extEditor(row));
    // A slice plays a part of its loop's sample: every row edits the loop.
    if (e >= FirstSlice)
        return extEditorLoop((e - FirstSlice) / SlicesPerLoop, action);
    const int layer = row + LayerPageRows * insSet.getParaVal(e, VandrelGloIns_c::pVelZone);
    if (!WaveRAM2_c::validLayer(layer))
        return ExtEditorNothing;
    Tool::Disk::Path_c file;
    sampleMemory.getParaPath(e, WaveRAM2_c::layerPara(layer, WaveRAM2_c::Filename), &file);
    const int loadPara = WaveRAM2_c::layerPara(layer, WaveRAM2_c::CmdLoadFilename);

    if (action == VandrelGlo_c::ExtEditorReload) {
        if (e >= Pads || file.empty())
            return ExtEditorNothing;
        sampleMemory.freeSample(e, layer);
        sampleMemory.setParaPath(e, loadPara, file);
        updatePadAttributes(e);
        return ExtEditorReloaded;
    }
    const bool copyFirst = action == VandrelGlo_c::ExtEditorCopyEdit ||
                           file.getExt().compare(FloatSampleExtension, false) == 0;
    if (action == VandrelGlo_c::ExtEditorEdit && e >= Pads)
        return ExtEditorNothing;
    if (file.empty())
        return ExtEditorNothing;
    if (!copyFirst)
        return openExtSample(file) ? ExtEditorOpened : ExtEditorNothing;

    // Other editors cannot read the own float format: they get an AIFF copy
    // in the pad-type folder, which becomes the layer's sample. A failed
    // copy leaves the layer as it is and opens nothing.
    if (!hasLibrary()) {
        tellNoLibrary(NoLibraryCopyText);
        return ExtEditorCopyFailed;
    }
    const int type = insSet.getParaVal(e, VandrelGloIns_c::pType);
    const Tool::Disk::Path_c folder = padFolder / Tool::Disk::Path_c(std::to_string(type));
    if (!Tool::Disk::isDirectory(folder) && !Tool::Disk::createDirTree(folder))
        return ExtEditorCopyFailed;
    const Tool::Disk::Path_c copy = sampleMemory.saveSampleCopy(e, layer, folder, true);
    if (copy.empty())
        return ExtEditorCopyFailed;
    sampleMemory.setParaPath(e, loadPara, copy);
    openExtSample(copy);
    updateEditor();
    return ExtEditorOpened;
}

Vandrel_c::ExtEditorResult_t Vandrel_c::extEditorLoop(int loop, int action) {
    WaveSlicer_c& slicer = slicers[clampIndex(loop, Loops)];
    if (!slicer.isBound())
        return ExtEditorNothing;
    Tool::Disk::Path_c file;
    slicer.getParaPath(0, WaveSlicer_c::pFilename, &file);
    if (file.empty())
        return ExtEditorNothing;

    // The loop is emptied and loaded afresh from its file, sliced anew.
    if (action == VandrelGlo_c::ExtEditorReload) {
        slicer.freeLoop();
        slicer.setParaPath(0, WaveSlicer_c::pCmdLoadFilename, file);
        updateLoopAttributes(loop);
        return ExtEditorReloaded;
    }
    const bool copyFirst = action == VandrelGlo_c::ExtEditorCopyEdit ||
                           file.getExt().compare(FloatSampleExtension, false) == 0;
    if (!copyFirst)
        return openExtSample(file) ? ExtEditorOpened : ExtEditorNothing;

    // An AIFF copy of the loop's sample in the loops folder becomes the
    // loop's file. A failed copy leaves the loop as it is and opens nothing.
    if (!hasLibrary()) {
        tellNoLibrary(NoLibraryCopyText);
        return ExtEditorCopyFailed;
    }
    if (!Tool::Disk::isDirectory(loopFolder) && !Tool::Disk::createDirTree(loopFolder))
        return ExtEditorCopyFailed;
    const Tool::Disk::Path_c copy = sampleMemory.saveSampleCopy(slicer.getFirstInstrument(), 0, loopFolder, true);
    if (copy.empty())
        return ExtEditorCopyFailed;
    slicer.setParaPath(0, WaveSlicer_c::pCmdLoadFilename, copy);
    openExtSample(copy);
    updateEditor();
    return ExtEditorOpened;
}

void Vandrel_c::followDefaultPresetPath() {
    Tool::Disk::Path_c preset;
    sysGlo.getParaPath(0, SysGlo_c::pDefaultPresetPath, &preset);
    // Only a kit in a library's kits folder names a library; any other
    // start-up kit leaves the data folder where it is.
    const Tool::Disk::Path_c kits = preset.getParent();
    const Tool::Disk::Path_c main = kits.getParent();
    if (preset.empty() || kits.getLeaf().compare(LibraryKitsFolder, false) != 0 ||
        main.getLeaf().compare(LibraryMainFolder, false) != 0)
        return;
    const Tool::Disk::Path_c root = main.getParent();
    if (root.empty() || !root.isAbsolute())
        return;
    OsLib_c::remindStringCore(DataRootKey, root);
    initSamplePaths(root, false);
}

// ---------------------------------------------------------------------------
// Performance set

bool Vandrel_c::exportPerfSet(const Tool::Disk::Path_c& path) {
    if (path.empty())
        return false;
    const std::string text = perfSet.toText();
    int error = 0;
    if (SafeFile::replace(path.c_str(), text.data(), text.size(), &error))
        return true;
    tellUserSafe(SetSaveErrorTitle,
                 VandrelFiles::fileMessage(SetWriteErrorText, path, VandrelFiles::systemReason(error)).c_str());
    return false;
}

bool Vandrel_c::importPerfSet(const Tool::Disk::Path_c& path) {
    if (path.empty())
        return false;
    std::string bytes;
    const char* why = VandrelFiles::CannotOpenReason;
    if (readRegularPrefix(path, GUI::PerfSet::MaxReadBytes, bytes) && perfSet.fromText(bytes.data(), bytes.size(), &why))
        return true;
    tellUserSafe(SetLoadErrorTitle, VandrelFiles::fileMessage(SetReadErrorText, path, why).c_str());
    return false;
}

void Vandrel_c::movePerfSetItem(int from, int to) {
    if (vandrelEditor == nullptr)
        return;
    if (from == to) {
        vandrelEditor->addSingleToPerfSet(false);
        return;
    }
    if (perfSet.move(from, to))
        vandrelEditor->updatePerfSet();
}

// ---------------------------------------------------------------------------
// Commands

bool Vandrel_c::sampleFolderCommand(int command, int value) {
    if (vandrelEditor == nullptr)
        return false;
    switch (command) {
    // The panels leave the host running: what they choose is taken when
    // they end, with the editor there then.
    case VandrelCmd::AddSamplePath: {
        FileDialog_c dialog(this);
        dialog.title = AddSamplePathDialog.title;
        dialog.message = AddSamplePathDialog.typeText;
        dialog.mode = FileDialog_c::ChooseFolder;
        askForFile(dialog, [this](const Tool::Disk::Path_c& folder) { addUserSampleFolder(folder); });
        return true;
    }
    case VandrelCmd::SavePerfSet:
    case VandrelCmd::LoadPerfSet: {
        const bool save = command == VandrelCmd::SavePerfSet;
        FileDialog_c dialog(this);
        dialog.title = save ? SaveSetTitle : LoadSetTitle;
        dialog.message = SetTypeText;
        dialog.setExt(SetPatterns);
        dialog.mode = save ? FileDialog_c::SaveFile : FileDialog_c::OpenFile;
        askForFile(dialog, [this, save](const Tool::Disk::Path_c& file) {
            if (file.empty())
                return;
            if (save) {
                exportPerfSet(file);
            } else {
                importPerfSet(file);
                if (vandrelEditor != nullptr)
                    vandrelEditor->updatePerfSet();
            }
        });
        return true;
    }
    case VandrelCmd::ChooseExternalEditor: {
        // The dialog starts among the system's programs the first time and
        // offers executable files.
        Kel::String_c start;
        if (!OsLib_c::recallStringCore(ApplicationsKey, &start) || start.empty())
            OsLib_c::remindDefaultString(ApplicationsKey, ProgramsFolder);
        FileDialog_c dialog(this);
        dialog.setRegKey(ApplicationsKey);
        dialog.title = ExternalEditorTitle;
        dialog.message = ExternalEditorTypeText;
        dialog.executablesOnly = true;
        dialog.mode = FileDialog_c::OpenFile;
        askForFile(dialog, [this](const Tool::Disk::Path_c& program) {
            if (program.empty())
                return;
            OsLib_c::remindStringCore(ExternalEditorKey, program);
            if (vandrelEditor != nullptr)
                vandrelEditor->updateExternalEditor();
        });
        return true;
    }
    case VandrelCmd::QuickSampleFolder:
    case VandrelCmd::SetupQuickSampleFolder: {
        const bool pads = value != 0;
        const auto show = [this, pads] {
            if (vandrelEditor != nullptr)
                vandrelEditor->goToQuickDir(pads);
        };
        // The quick folder button shows the folder it has, or first asks
        // for one; the other button always asks.
        if (command == VandrelCmd::QuickSampleFolder &&
            (!quickFolder.empty() || OsLib_c::recallPathCore(QuickDirKey, &quickFolder)))
            show();
        else
            askForQuickDir(show);
        return true;
    }
    default:
        return false;
    }
}
