/*
 * Passes the instance and show command on; the result becomes the exit code.
 */
#include <windows.h>

#include "app/window/startup.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
    return quorl::RunMainProgram(instance, show_command);
}
