/*
 * Keeps two handles in one file-local object, both null until their setters run, so the getters
 * are useful only after that.
 */
#include "ProgramState.h"

namespace {

struct ProgramState {
    HINSTANCE instance = nullptr;
    HWND mainWindow = nullptr;
};

ProgramState g_program;

} // namespace

HINSTANCE ProgramInstance() {
    return g_program.instance;
}
HWND MainWindow() {
    return g_program.mainWindow;
}

void SetProgramInstance(HINSTANCE instance) {
    g_program.instance = instance;
}
void SetMainWindow(HWND window) {
    g_program.mainWindow = window;
}
