// The program's own start-up sequence, compiled under another name so the probe can run it unchanged.
#define main lumentrove_main
#include "app/main.cpp"
