#pragma once
// The user's preferences: one file of integers and texts for the whole
// plug-in, shared by every instance in the process and by every process of
// the same user.
//
// Every write takes the process lock and an advisory lock on a lock file
// beside the preferences (FileLock_c), reads the file afresh, applies its
// one change and replaces the file atomically (temporary file in the same
// folder, fsync, rename), so two processes writing at once keep each
// other's keys. A write of the value the file already holds leaves the
// file untouched. Reads load the file again whenever it changed on disk
// since it was last seen.
//
// File format: one entry a line, "<form> <key> <value>", where the form is
// "i" (integer, decimal, 64 bits) or "s" (text), and key and text are
// escaped so that any byte round-trips: bytes outside "!" to "~", and "%"
// itself, are written as "%" and two upper-case hexadecimal digits. Lines
// starting with "#" are comments. Blanks around the fields are passed over,
// as users write them. The file is read as hostile input: a line that does
// not follow the format is not taken, but kept where it stood in every
// write, and told once in a process (KeptLines), as are comments.
// A key given on more than one line takes the first line's value (a hand
// edit added below the line it meant to change is told, not lost): the
// later lines are kept as they stand and the key is told once.
//
// A write that fails (a full disk, a file or folder the user cannot write,
// a lock that cannot be used or is held past its bound, no home folder) is
// told through the responder once in a process, naming the file and why
// (WriteFailure), and what follows: for a change of the user's, that it
// applies until QDV is closed; for a value the plug-in stores by itself as
// it starts (a default, a count), that nothing the user changed is lost.
// The caller's setting keeps working in the running instance, unsaved.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include <sys/types.h>

class Preferences_c {
public:
    // The preference domain of the plug-in.
    static constexpr const char* Domain = "com.kelvara.qdv";

    // A store on an explicit file; its folder is created on the first write.
    explicit Preferences_c(std::string filePath);
    Preferences_c(const Preferences_c&) = delete;
    Preferences_c& operator=(const Preferences_c&) = delete;

    // The process-wide store on the domain's file (defaultFilePath, taken at
    // the first call).
    static Preferences_c& shared();
    // $XDG_CONFIG_HOME/Kelvara/com.kelvara.qdv.prefs, where an unset or
    // relative XDG_CONFIG_HOME stands for $HOME/.config.
    static std::string defaultFilePath();

    // Writers: true when the change reached the file. An empty key is refused.
    bool setInteger(const std::string& key, int64_t value);
    bool setText(const std::string& key, const std::string& value);
    bool remove(const std::string& key);

    // A value a start stores for want of one (a default): stored only where
    // the file holds no line of the key at all, neither a value nor a line
    // kept unread that names the key (a hand edit the reader cannot take,
    // which no default takes the place of). True when stored now.
    bool setDefaultInteger(const std::string& key, int64_t value);
    bool setDefaultText(const std::string& key, const std::string& value);

    // How an update stores: a change the user made; one a start makes for
    // want of a stored value, which stores nothing where the key has no
    // value but a line kept unread names it; or a value the plug-in keeps
    // by itself (a count of its starts), stored as a change is. A write of
    // the last two kinds that fails is told as a loss of the plug-in's own
    // values, not of the user's changes.
    enum class Store_t { Change, Default, Own };

    // One key changed as the file holds it now, for a value made from the
    // stored one (a count, a block of settings): under the locks every
    // write takes, the file is read afresh and `change` gets the value
    // stored under the key now (null when there is none of this form) and
    // gives the value to store, or false to store nothing. It runs under
    // the store's lock and must not call the store. True when the file
    // holds the result (or nothing was to be stored); false when the file
    // could not be locked, read or written.
    bool updateInteger(const std::string& key, const std::function<bool(const int64_t* now, int64_t* next)>& change,
                       Store_t how = Store_t::Change);
    bool updateText(const std::string& key, const std::function<bool(const std::string* now, std::string* next)>& change,
                    Store_t how = Store_t::Change);
    // updateText, where `change` may also set `keepNow`: the text stored
    // now is of no use to the caller (a hand edit it cannot read). Its line
    // is then kept as it stands, below the new value's, so that the value
    // read from then on is the new one and nothing the user wrote is lost;
    // as a default (Store_t::Default) nothing is stored over it.
    using TextChange_t = std::function<bool(const std::string* now, std::string* next, bool* keepNow)>;
    bool updateTextKeeping(const std::string& key, const TextChange_t& change, Store_t how = Store_t::Change);

    // Tells that the value stored under the key cannot be used by its
    // reader (a number out of its range, a block of settings this version
    // cannot read), as lines that cannot be read are told: once in a
    // process, naming the line and its file, and `why` (what is used
    // instead) below. The line stays as it stands. Nothing is told when the
    // file holds no line of the key.
    void tellUnusable(const std::string& key, const std::string& why);

    // Readers: false, the out value untouched, when there is no value of that
    // form under the key.
    bool getInteger(const std::string& key, int64_t* out);
    bool getText(const std::string& key, std::string* out);

    const std::string& filePath() const { return path; }

    // Whether the lines this copy of the code cannot read are told on
    // standard error (on at first). A tool that loads the plug-in, which
    // reads the same file and tells them itself, turns it off for its own
    // copy, so each line is told once in its output.
    static void setTellUnreadLines(bool on);

    // The encoding of one key or text in the file, exposed for tests.
    static std::string escape(const std::string& bytes);
    static bool unescape(const std::string& text, std::string* out);

private:
    struct Value_t {
        bool isText = false;
        int64_t number = 0;
        std::string text;
        bool operator==(const Value_t& other) const {
            return isText == other.isText && (isText ? text == other.text : number == other.number);
        }
    };
    // A line of the file the reader does not take (a later version's, a
    // hand edit it cannot read) or a comment: kept where it stood, after
    // the entry it followed (none: at the top).
    struct Unread_t {
        std::string after;
        std::string line;
    };
    // The line of the file an entry was read from.
    struct Line_t {
        int number = 0;
        std::string text;
    };
    // The entries of the file by key, the lines they were read from, and
    // the lines kept as they stand.
    struct Map_t : std::map<std::string, Value_t> {
        std::vector<Unread_t> unread;
        std::map<std::string, Line_t> lines;
        // Whether a line kept (no comment) names the key in one of its
        // fields, as written or unescaped.
        bool keepsLineOf(const std::string& key) const;
    };

    // Identity of the file version last read, to notice changes on disk.
    struct Stamp_t {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        int64_t mtimeNs = 0;
        int64_t ctimeNs = 0;
        bool operator==(const Stamp_t&) const = default;
    };

    // Under this store's lock and the file's: the file read again, `change`
    // applied to its entries (answering whether it changed them) and the
    // entries written when it did. False when the file cannot be locked,
    // read or written, which is told (once in a process for the file and
    // the kind of write: the plug-in's own values, `own`, or the user's
    // changes) after the locks are given back.
    bool changeFile(const std::function<bool(Map_t& map)>& change, bool own = false);
    bool changeFileLocked(const std::function<bool(Map_t& map)>& change, std::string* why);
    bool write(const std::string& key, const Value_t* value);
    bool writeDefault(const std::string& key, const Value_t& value);
    // A change of one key's value; `keepNow` set keeps the line of the
    // value stored now (updateTextKeeping).
    using ValueChange_t = std::function<bool(const Value_t* now, Value_t* next, bool* keepNow)>;
    bool update(const std::string& key, const ValueChange_t& change, Store_t how);
    void refresh();
    Stamp_t stampOf() const;
    // The entries of the file's text. A line that cannot be read is kept,
    // and told on standard error, once in a process for each file and line;
    // so is a key given again, told once for the key.
    Map_t parse(const std::string& text) const;
    static std::vector<std::string> fieldsOf(const std::string& line);
    // True the first time `what` of this file is to be told (and while the
    // file's count of tellings is under its cap).
    bool firstTelling(const std::string& what) const;
    void tellUnread(int number, const std::string& line) const;
    void tellRepeated(const std::string& key, int used, const std::string& usedText,
                      const std::vector<int>& lines) const;
    // Tells what the reading found, once the store's lock is given back.
    void tellPending();
    static std::string serialise(const Map_t& map);
    bool readFile(std::string* out, std::string* why = nullptr) const;
    bool replaceFile(const std::string& text) const;

    std::mutex mutex;
    std::string path;
    Map_t entries;
    Stamp_t seen;
    // What parse found to tell (under the lock), told by tellPending.
    mutable std::vector<std::string> pendingTellings;
};
