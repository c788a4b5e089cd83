#include "base/FileDialog_c.h"

#include "base/OsLib_c.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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

FileDialog_c::FileDialog_c(Synth* engine) : owner(engine) {}

FileDialog_c::~FileDialog_c() {
    if (!folder.empty())
        OsLib_c::remindStringCore(key, folder);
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

Tool::Disk::Path_c FileDialog_c::run() {
    if (!owner || extensions.empty())
        return {};

    if (!startPath.empty())
        folder = startPath;
    else
        OsLib_c::recallPathCore(key, &folder);

    FileDialogRequest_t request;
    request.title = OsLib_c::toDisplayText(title);
    request.startFolder = folder;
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
        return {};
    }
    request.executablesOnly = executablesOnly && request.mode == FileDialogRequest_t::Open;
    if (request.mode != FileDialogRequest_t::ChooseFolder && !request.executablesOnly) {
        for (const Kel::String_c& pattern : extensions.entries())
            if (pattern.size() > 2)
                request.allowedTypes.push_back(pattern.substr(2));
    }

    const std::string chosen = Responder_c::current().runFileDialog(request);
    if (chosen.empty() || chosen.size() > MaxPathBytes)
        return {};

    struct stat info {};
    if (request.executablesOnly &&
        (::stat(chosen.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(chosen.c_str(), X_OK) != 0))
        return {};
    if (request.mode == FileDialogRequest_t::Save && !prepareSaveTarget(chosen))
        std::fputs("[Kelvara] Cannot create save filepath!\n", stderr);

    const Tool::Disk::Path_c result(chosen);
    if (startPath.empty()) {
        const Tool::Disk::Path_c parent = result.getParent();
        if (!parent.empty()) {
            folder = parent;
            OsLib_c::remindStringCore(key, parent);
        }
    }
    return result;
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
