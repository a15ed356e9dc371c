// Built into the program in sanitizer builds only. The back buffer is meant to live as long as
// the process: nothing destroys it, and the process's end releases it. LeakSanitizer, which
// looks after main has returned, would report it as lost on every run.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:create_bitmap_ex\n";
}

// Quietly: a run that leaks nothing else ends with nothing on standard error.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
