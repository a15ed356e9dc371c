#pragma once

#include <cstddef>

// One line of text, built in a buffer of fixed size. The paths that report a failure use it
// instead of std::string: they must still say their line when the failure is that memory has run
// out, or when they run in one of the library's threads, where an exception would end the process
// with an abort instead of the line.
class FixedLine {
public:
    static constexpr std::size_t capacity = 1024;

    FixedLine() = default;
    explicit FixedLine(const char* text) { *this << text; }

    // Appends as much of the text as fits; what does not fit is dropped, not the line's end.
    FixedLine& operator<<(const char* text);

    // The text, ending with a newline however long it grew. Add nothing after it.
    const char* terminated();

    // Writes the terminated line to the descriptor in one write, going straight past stdio,
    // whose locks another thread may hold.
    void write_to(int descriptor);

private:
    char text_[capacity] = {};
    std::size_t size_ = 0;  // not counting the terminating '\0'
};
