// A shared library that is no plugin module: it has none of the entry points.
extern "C" __attribute__((visibility("default"))) int VireoNotAPlugin() { return 1; }
