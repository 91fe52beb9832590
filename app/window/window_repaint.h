#pragma once

// Asks for a new frame of a main window. Everything a window shows is drawn from its state in one
// pass, so any change repaints the whole client area; the frame is drawn when the queue is empty.

namespace quorl {

class AppState;

// Invalidates the window's client area; nothing for a state whose window is not created yet or is
// already gone.
void Repaint(const AppState& state);

}  // namespace quorl
