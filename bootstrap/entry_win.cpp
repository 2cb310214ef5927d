// The Windows entry point: the whole run happens in RunBootstrap.
#include <windows.h>

#include "bootstrap/driver.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  return quillmar::RunBootstrap(quillmar::ModuleHandle(instance));
}
