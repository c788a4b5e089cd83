#pragma once
// The open, save and choose-folder panels. A dialog remembers the folder of
// its last run in the preferences under its key, so every dialog with the
// same key (across plug-in instances and host restarts) opens where the
// last one left off. The owner fills in the public members, then calls run.
//
// The panels are shown through the process's responder (Responder_c.h).

#include "base/Path_c.h"
#include "base/Responder_c.h"

#include <climits>
#include <functional>
#include <memory>
#include <string>

class Synth;

class FileDialog_c {
public:
    static constexpr const char* DefaultKey = "FileDialog";
    // The longest chosen path accepted, in bytes of UTF-8: every path the
    // system opens (PATH_MAX with its terminating zero). A longer one is
    // refused, and the user told.
    static constexpr size_t MaxPathBytes = PATH_MAX - 1;
    // The most of a refused path its message shows.
    static constexpr size_t ShownPathBytes = 200;
    // A panel's answer is taken only when it is a path (isPanelPath). A
    // panel answers something else for a name it could not hand over
    // (zenity answers "(null)" for one that is not UTF-8): refused, and the
    // user told which name to change. A name with a line break is refused
    // and told too: the files that keep paths (the sample folder list, the
    // library's caches) keep one a line.
    static constexpr const char* NotHandedOverText =
        "The file panel could not hand over the name chosen, so nothing is taken. It answered:\n";
    static constexpr const char* NotHandedOverAdvice =
        "\nA panel cannot hand over the name of a file or folder that is not plain UTF-8 text, nor a name "
        "inside a folder so named: rename it, or choose another.";
    static constexpr const char* LineBreakText =
        "The name chosen holds a line break, which QDV's lists of files and folders cannot keep, so it is "
        "not taken:\n";
    static constexpr const char* LineBreakAdvice = "\nRename the file or folder, or choose another.";

    // Without an owner engine the dialog shows nothing.
    explicit FileDialog_c(Synth* owner);
    // Stores the folder once more under the key.
    virtual ~FileDialog_c();
    FileDialog_c(const FileDialog_c&) = delete;
    FileDialog_c& operator=(const FileDialog_c&) = delete;

    // Shows the panel of the mode and gives the chosen file or folder, or
    // the empty path when cancelled, when there is no owner, no pattern or
    // an unknown mode, or when the answer is refused (no path, or too long:
    // the user is told).
    virtual Tool::Disk::Path_c run();
    // Shows the panel without waiting where the responder can (a window on
    // the screen): `chosen` gets the chosen file or folder, or the empty
    // path when cancelled or refused (as run), when the panel ends, on the
    // thread that pumps the run loop; it answers false when it cannot take
    // it now, and gets it again at a later pump. It never comes when the panel was
    // cancelled first: by Responder_c::cancelDialogs(owner), or because the
    // window it was shown for closed. A responder that waits calls it
    // before this returns. The dialog itself may go meanwhile: the panel
    // works from a copy of its settings. False when nothing was shown (no
    // owner, no pattern or an unknown mode).
    virtual bool start(std::function<bool(const Tool::Disk::Path_c&)> chosen);
    // Remembers the folder under a copy of this key from now on; null is
    // ignored.
    virtual void setRegKey(const char* newKey);
    // An explicit start folder for the runs to come; while one is set, runs
    // do not change the remembered folder.
    virtual void setPath(const Tool::Disk::Path_c& path);
    // Replace the file patterns ("*.fxp *.fxb").
    virtual void setExt(const char* patterns);
    virtual void setExt(const Tool::Disk::Extension_c& patterns);

    const char* title = "File Dialog";
    const char* message = "Any File";  // describes the filter; the panels do not show it
    // What the panel asks for.
    static constexpr int OpenFile = 0;
    static constexpr int SaveFile = 1;
    static constexpr int ChooseFolder = 2;
    int mode = OpenFile;
    // Open panel: offers the files the user may run, whatever their names;
    // an answer that is none is taken as cancelled.
    bool executablesOnly = false;
    Tool::Disk::Extension_c extensions{"*.*"};
    const char* defaultKey = DefaultKey;
    const char* key = DefaultKey;
    Tool::Disk::Path_c startPath;
    Tool::Disk::Path_c folder;  // where the last run started or what it chose
    Synth* owner;

private:
    // What a run needs after its panel: the request shown, where the
    // folder is remembered and whether it is.
    struct Finish_t {
        FileDialogRequest_t request;
        std::string key;
        bool remembers = true;
        // The chosen path as the caller takes it: checked (an answer that
        // is no path is refused, the user told why), the save target
        // prepared and its folder remembered.
        Tool::Disk::Path_c take(const std::string& chosen) const;
        // Refuses the answer: the user told, the text and the refused
        // answer as a message shows it, then the advice.
        void refuse(const std::string& chosen, const std::string& text, const std::string& advice) const;
    };
    // Fills the request of a run; false when nothing is to be shown.
    bool prepare(FileDialogRequest_t& request);

    std::string ownKey;
    // The folder of a panel shown without waiting, set when it ends.
    std::shared_ptr<Tool::Disk::Path_c> answeredFolder;
};

// Starts dragging one file out of a view at a point of the view; the file's
// icon is placed 16 to the left of and 16 below the point. Nothing happens
// without a view or for an empty path or one that is not valid UTF-8. True when the drag
// started.
bool performDrag(ViewPoint_t point, const Kel::String_c& path, void* view);
