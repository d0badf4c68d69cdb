// LeakSanitizer's suppressions for test programs in which a Qt application is made and deleted (read
// in the sanitized build only). Qt's platform plugins keep a few allocations of their own past the
// application's end: the offscreen platform's screen and cursor, the buffer of the X11 platform's
// D-Bus connection, and fontconfig's font cache of a host that exits with the dialog shown. Only
// those are skipped. The sanitizer's runtime finds the function among the program's exported
// symbols.
//
// The allocation stacks are taken by the fast (frame-pointer) unwinder: each names the library that
// allocated, which is all a suppression needs. The full unwinder would follow Debian's Qt further,
// at the price of an unwinding per allocation, which makes the dialog tests several times slower.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n";
}
