#pragma once
#include <windows.h>

#include <functional>

namespace ardeno::winui {

// A control's messages routed to a method of its owner before the control's
// own procedure: LRESULT T::Method(HWND, UINT, WPARAM, LPARAM). The method
// passes what it does not handle on with DefSubclassProc. The subclass goes
// away with the control (the method never sees WM_NCDESTROY) or with
// RemoveSubclasses(owner); a Dialog removes its own before it is destroyed.
using SubclassHandler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

bool AddSubclass(HWND control, const void* owner, SubclassHandler handler);

template <class T>
bool Subclass(HWND control, T* owner, LRESULT (T::*method)(HWND, UINT, WPARAM, LPARAM)) {
    return AddSubclass(control, owner, [owner, method](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        return (owner->*method)(hwnd, message, wParam, lParam);
    });
}

// Takes every subclass `owner` put on `control` off it (all of the owner's
// controls when `control` is null).
void RemoveSubclasses(const void* owner, HWND control = nullptr);

// Takes every subclass off `window` and its controls, whoever put it there.
void RemoveSubclassesWithin(HWND window);

// How many subclasses `owner` has in place (all owners when null).
int SubclassCount(const void* owner = nullptr);

}  // namespace ardeno::winui
