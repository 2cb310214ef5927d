// The stand-in installer of the whole runs under Wine (bench/wine-run-phases): a program of the
// GUI subsystem that exits 0 at once. A console program would first get a console, which under
// Wine takes seconds, and the run's time would be mostly that.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return 0; }
