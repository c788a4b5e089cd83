#include "base/FileDialog_c.h"

#include "base/OsLib_c.h"
#include "base/Utf8Cut.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A save panel's answer must name a file the caller can write. A new name is
// created empty at once, which proves the folder writable; an existing file
// is left as it is (the caller replaces it when it writes) and only checked
// for writability.
bool prepareSaveTarget(const std::string& chosen) {
    const int fd = ::open(chosen.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    struct stat info {};
    return errno == EEXIST && ::stat(chosen.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) &&
           ::access(chosen.c_str(), W_OK) == 0;
}

} // namespace

FileDialog_c::FileDialog_c(Synth* engine) : owner(engine), answeredFolder(std::make_shared<Tool::Disk::Path_c>()) {}

FileDialog_c::~FileDialog_c() {
    // A panel that ended after its start chose the folder last.
    if (!answeredFolder->empty())
        folder = *answeredFolder;
    // Remembering it needs memory, which may have run out: then the folder
    // is not remembered, rather than the host ended (nothing may leave a
    // destructor).
    try {
        if (!folder.empty())
            OsLib_c::remindStringCore(key, folder);
    } catch (const std::bad_alloc&) {
    }
}

void FileDialog_c::setRegKey(const char* newKey) {
    if (!newKey)
        return;
    ownKey = newKey;
    key = ownKey.c_str();
}

void FileDialog_c::setPath(const Tool::Disk::Path_c& path) { startPath = path; }

void FileDialog_c::setExt(const char* patterns) { extensions.setExtensions(patterns); }

void FileDialog_c::setExt(const Tool::Disk::Extension_c& patterns) { extensions.setExtensions(patterns); }

bool FileDialog_c::prepare(FileDialogRequest_t& request) {
    if (!owner || extensions.empty())
        return false;
    *answeredFolder = Tool::Disk::Path_c();

    if (!startPath.empty())
        folder = startPath;
    else
        OsLib_c::recallPathCore(key, &folder);

    request.title = OsLib_c::toDisplayText(title);
    request.startFolder = folder;
    request.owner = owner;
    switch (mode) {
    case OpenFile:
        request.mode = FileDialogRequest_t::Open;
        break;
    case SaveFile:
        request.mode = FileDialogRequest_t::Save;
        request.canCreateFolders = true;
        request.hidesExtension = true;
        request.suggestedName = "Untitled";
        break;
    case ChooseFolder:
        request.mode = FileDialogRequest_t::ChooseFolder;
        break;
    default:
        return false;
    }
    request.executablesOnly = executablesOnly && request.mode == FileDialogRequest_t::Open;
    if (request.mode != FileDialogRequest_t::ChooseFolder && !request.executablesOnly) {
        for (const Kel::String_c& pattern : extensions.entries())
            if (pattern.size() > 2)
                request.allowedTypes.push_back(pattern.substr(2));
    }
    return true;
}

void FileDialog_c::Finish_t::refuse(const std::string& chosen, const std::string& text,
                                    const std::string& advice) const {
    const size_t shown = Kel::utf8CutLength(chosen.data(), chosen.size(), ShownPathBytes);
    // Control characters spelled out; a text that is no UTF-8 is shown
    // as the boxes show one, read as ISO Latin-1.
    std::string answer = Kel::controlsEscaped(std::string_view(chosen).substr(0, shown));
    if (shown < chosen.size())
        answer += "...";
    const std::string message = text + answer + advice;
    OsLib_c::tellUserFor(request.owner, request.title.c_str(), message.c_str());
}

Tool::Disk::Path_c FileDialog_c::Finish_t::take(const std::string& chosen) const {
    if (chosen.empty())
        return {};
    if (!isPanelPath(chosen)) {
        if (chosen.find_first_of("\n\r") != std::string::npos)
            refuse(chosen, LineBreakText, LineBreakAdvice);
        else
            refuse(chosen, NotHandedOverText, NotHandedOverAdvice);
        return {};
    }
    if (chosen.size() > MaxPathBytes) {
        // No file of the system has such a path.
        refuse(chosen,
               "The path chosen is longer than any path the system opens (" + std::to_string(MaxPathBytes) +
                   " bytes), so it is not taken:\n",
               "");
        return {};
    }

    struct stat info {};
    if (request.executablesOnly &&
        (::stat(chosen.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(chosen.c_str(), X_OK) != 0))
        return {};
    if (request.mode == FileDialogRequest_t::Save && !prepareSaveTarget(chosen))
        std::fputs("[Kelvara] Cannot create save filepath!\n", stderr);

    const Tool::Disk::Path_c result(chosen);
    if (remembers) {
        const Tool::Disk::Path_c parent = result.getParent();
        if (!parent.empty())
            OsLib_c::remindStringCore(key, parent);
    }
    return result;
}

Tool::Disk::Path_c FileDialog_c::run() {
    Finish_t finish;
    if (!prepare(finish.request))
        return {};
    finish.key = key;
    finish.remembers = startPath.empty();
    const Tool::Disk::Path_c result = finish.take(Responder_c::current().runFileDialog(finish.request));
    if (finish.remembers && !result.empty() && !result.getParent().empty())
        folder = result.getParent();
    return result;
}

bool FileDialog_c::start(std::function<bool(const Tool::Disk::Path_c&)> chosen) {
    auto finish = std::make_shared<Finish_t>();
    if (!prepare(finish->request))
        return false;
    finish->key = key;
    finish->remembers = startPath.empty();
    // The panel may end after this dialog is gone: its answer is finished
    // from the copy, once, and handed on until it is taken.
    auto taken = std::make_shared<std::optional<Tool::Disk::Path_c>>();
    std::shared_ptr<Tool::Disk::Path_c> answered = answeredFolder;
    Responder_c::current().startFileDialog(finish->request, [finish, taken, answered, chosen](const std::string& answer) {
        if (!*taken) {
            *taken = finish->take(answer);
            if (finish->remembers && !(*taken)->empty())
                *answered = (*taken)->getParent();
        }
        return !chosen || chosen(**taken);
    });
    return true;
}

bool performDrag(ViewPoint_t point, const Kel::String_c& path, void* view) {
    if (!view || path.empty() || !path.isUTF8Compliant())
        return false;
    DragRequest_t request;
    request.view = view;
    request.point = point;
    request.imagePoint = ViewPoint_t{point.x - 16, point.y + 16};
    request.path = path;
    return Responder_c::current().startDrag(request);
}
