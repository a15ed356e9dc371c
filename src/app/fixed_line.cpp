#include "app/fixed_line.h"

#include <unistd.h>

namespace {

// Room kept back for the newline and the '\0' that end every line.
constexpr std::size_t ending = 2;

}  // namespace

FixedLine& FixedLine::operator<<(const char* text) {
    while (*text != '\0' && size_ + ending < capacity) {
        text_[size_++] = *text++;
    }
    text_[size_] = '\0';
    return *this;
}

const char* FixedLine::terminated() {
    if (size_ == 0 || text_[size_ - 1] != '\n') {
        text_[size_++] = '\n';
        text_[size_] = '\0';
    }
    return text_;
}

void FixedLine::write_to(int descriptor) {
    terminated();
    [[maybe_unused]] const ssize_t written = write(descriptor, text_, size_);
}
