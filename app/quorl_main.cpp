/*
 * Passes the instance and show command on and returns the program's exit code.
 */
#include <windows.h>

#include "app/startup.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
    return quorl::RunMainProgram(instance, show_command);
}
