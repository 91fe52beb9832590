#pragma once

// Input synthesised through SendInput for the tests that drive real windows with the display's
// pointer and keyboard: the pointer moved to a screen point, mouse buttons and the wheel, and keys
// pressed, held or released. The system routes the events as it routes a user's, so they reach
// whichever window is under the pointer, holds the capture or has the focus, and the key states
// that GetKeyState and GetAsyncKeyState report follow them.

#include <windows.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace quorl::test {

// Moves the pointer to a point of the primary screen. Absolute coordinates run from 0 to 65535
// across the screen; rounding to the nearest step lands the pointer on the pixel asked for.
inline void MovePointerTo(POINT screen) {
    const int w = GetSystemMetrics(SM_CXSCREEN);
    const int h = GetSystemMetrics(SM_CYSCREEN);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>((screen.x * 65535 + w / 2) / std::max(1, w - 1));
    input.mi.dy = static_cast<LONG>((screen.y * 65535 + h / 2) / std::max(1, h - 1));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof(input));
}

// Sends one mouse event for each of the flags (MOUSEEVENTF_LEFTDOWN, ...), in order and in one
// call, so that no other input comes between them: {down, up} is a click.
inline void SendMouseEvents(std::initializer_list<DWORD> flags) {
    std::vector<INPUT> inputs;
    for (const DWORD flag : flags) {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = flag;
        inputs.push_back(input);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// The left button goes down or up where the pointer is.
inline void LeftButton(bool down) { SendMouseEvents({down ? DWORD{MOUSEEVENTF_LEFTDOWN} : DWORD{MOUSEEVENTF_LEFTUP}}); }

// Turns the wheel by `delta` (WHEEL_DELTA a notch, negative towards the user).
inline void Wheel(int delta) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_WHEEL;
    input.mi.mouseData = static_cast<DWORD>(delta);
    SendInput(1, &input, sizeof(input));
}

// The keys go down in order, or up in order, and stay so.
inline void SendKeys(const std::vector<WORD>& keys, bool up) {
    std::vector<INPUT> inputs;
    for (const WORD key : keys) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    }
    if (!inputs.empty()) SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Presses and releases the key with the modifiers held around it, in one call.
inline void PressKey(WORD key, const std::vector<WORD>& modifiers = {}) {
    std::vector<INPUT> inputs;
    const auto add = [&inputs](WORD vk, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    for (const WORD modifier : modifiers) add(modifier, false);
    add(key, false);
    add(key, true);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) add(*it, true);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

}  // namespace quorl::test
