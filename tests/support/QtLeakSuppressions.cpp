// LeakSanitizer's defaults for test programs in which a Qt application is made and deleted (read in
// the sanitized build only). Qt's platform plugins keep a few allocations of their own past the
// application's end: the offscreen platform's screen and cursor, and the buffer of the X11
// platform's D-Bus connection. Only those are skipped. Their allocation stacks run through Qt's
// libraries, which the fast unwinder cannot follow to the plugin's frames, so the full unwinder is
// on. The sanitizer's runtime finds both functions among the program's exported symbols.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:libdbus-1.so\n";
}

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
