#include <windows.h>

#include "CConverterApp.h"

namespace {

CConverterApp theApp;

}  // namespace

// The command line is not read: the program behaves the same whatever it is given.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    theApp.InitInstance();
    return 0;
}
