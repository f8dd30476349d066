#include <windows.h>

#include "win32/CConverterApp.h"

namespace quorrel {

namespace {

CConverterApp theApp;

}  // namespace

}  // namespace quorrel

// The command line is not read: the program behaves the same whatever it is given.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using namespace quorrel;
    theApp.InitInstance();
    return 0;
}
