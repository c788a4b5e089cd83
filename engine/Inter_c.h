#pragma once
// The base of the foreign kit interpreters: the file is read whole, with
// the checks of every file reader, before anything is interpreted, so a
// file that cannot be read changes nothing.

#include "base/Path_c.h"

#include <string>

class Vandrel_c;

class Inter_c {
public:
    explicit Inter_c(Vandrel_c* engine) : engine(engine) {}
    virtual ~Inter_c() = default;
    Inter_c(const Inter_c&) = delete;
    Inter_c& operator=(const Inter_c&) = delete;

    // Reads the file whole and interprets it; false, nothing done, for an
    // empty path or a file that cannot be read.
    virtual bool interpret(const Tool::Disk::Path_c& path);
    // Interprets a file's text that was read before.
    void interpretText(std::string text);
    // Interprets the text held.
    virtual void processData() = 0;

protected:
    Vandrel_c* engine;
    // The file's bytes.
    std::string data;
};
