// Leaks that the sanitizer build does not count, because they are the
// toolkit's and not the program's. While a screen reader listens, the
// toolkit's accessibility bridge keeps a copy of each key event, and the
// bus call that asks the screen reader about it, until the reply comes; a
// program that ends before it comes (Alt+F4 on the main window) leaves both.
// Only allocations made inside an application-wide event filter, where the
// bridge copies the event, and inside the bus library are let through.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QCoreApplicationPrivate::sendThroughApplicationEventFilters\n"
           "leak:libdbus-1.so.3\n";
}

// What was let through is the toolkit's affair; the program's output stays
// its own.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
