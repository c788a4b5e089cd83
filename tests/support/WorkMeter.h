#pragma once
// The work some code does, as a test measures it without a clock: the
// bytes the C library's memory functions go over for it (memchr, memcmp,
// memcpy and memmove, which the finds, compares, copies, inserts and
// erases of std::string and std::string_view come down to), counted while
// a Watch lives. Together with the
// bytes asked of the heap (AllocCounter.h) it tells work that grows with
// the square of an input from work in proportion to it: run an input of
// size n and one of 4n and compare.
//
// A program counts them when it links the work meter (qdv_work_meter),
// which replaces those functions, and runs without a sanitizer: the
// sanitizers bring their own (countsBytesGoneOver() says which).
//
// The meter also counts the opens of one file (Opens): the calls of open()
// that name it, through which the program's file readers open every file
// they read. A reader that reads a file once per use of it shows there.

namespace workmeter {

// True when this program counts the bytes gone over.
bool countsBytesGoneOver();

// Counts the bytes gone over, on every thread, between construction and
// destruction.
class Watch {
public:
    Watch();
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    long long bytesGoneOver() const;
};

// True when this program counts the opens of a file.
bool countsOpens();

// Counts the calls of open() that name `path` exactly as given (at most
// MaxPathBytes bytes), on every thread, between construction and
// destruction; one counter at a time.
class Opens {
public:
    static constexpr unsigned long MaxPathBytes = 4095;
    explicit Opens(const char* path);
    ~Opens();
    Opens(const Opens&) = delete;
    Opens& operator=(const Opens&) = delete;
    long long count() const;
};

} // namespace workmeter
