// Preloaded into the window program by its end-to-end tests under the
// sanitizers: dlclose keeps every library mapped. The system's graphics
// driver is otherwise unloaded when the display closes, before the leak
// check at exit runs, and the blocks its data still points to would be
// reported as leaks from an unknown place.
extern "C" int dlclose(void*) { return 0; }
