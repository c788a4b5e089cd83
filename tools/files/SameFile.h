#pragma once
// Whether the files a tool writes are files it reads, or one another,
// judged by what they are rather than by the names typed: the same file
// through another path, a symbolic link or a hard link is the same file.
// An existing file is its device and inode (links followed); a name not
// yet written is its folder's device and inode and its final name; a link
// that names nothing is the name it leads to (a write goes through it and
// makes that file).

#include <string>
#include <vector>

namespace qdvfiles {

// A file named on a command line or in a file the tool reads, with what it
// is to the tool ("--out", "the MIDI file", "the sample") and, where that
// needs it, what it belongs to, told after its path ("of the kit mykit").
struct NamedFile {
    std::string role;
    std::string path;
    std::string of = {};
};

// Whether two paths name one file as above; false when either names no
// file and no folder that exists.
bool sameFile(const std::string& a, const std::string& b);

// Empty when every output is a file of its own, none of them an input;
// else a message naming both files of the first clash found, e.g.
// "--out ./song.mid is the MIDI file song.mid: it would be written over",
// "--out mykit/kick.wav is the sample mykit/kick.wav of the kit mykit: it
// would be written over".
// Inputs that do not exist are passed over (reading them fails anyway).
std::string sharedFile(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs);

} // namespace qdvfiles
