#include "winui/Subclass.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace ardeno::winui {

namespace {

struct Hook {
    HWND control;
    const void* owner;
    SubclassHandler handler;
    int depth = 0;  // calls of the handler on the stack
    bool removed = false;
};

// The hooks of this thread's windows; a window belongs to one thread.
thread_local std::vector<Hook*> hooks;

// Takes the hook off its control and out of the list. A handler still
// running (a message sent from inside it) frees the hook when it returns.
void Release(Hook* hook);

LRESULT CALLBACK HookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
    auto* hook = reinterpret_cast<Hook*>(id);
    if (message == WM_NCDESTROY || hook->removed) {
        if (!hook->removed) Release(hook);
        return DefSubclassProc(hwnd, message, wParam, lParam);
    }
    ++hook->depth;
    const LRESULT result = hook->handler(hwnd, message, wParam, lParam);
    if (--hook->depth == 0 && hook->removed) delete hook;
    return result;
}

void Release(Hook* hook) {
    RemoveWindowSubclass(hook->control, HookProc, reinterpret_cast<UINT_PTR>(hook));
    hooks.erase(std::remove(hooks.begin(), hooks.end(), hook), hooks.end());
    hook->removed = true;
    if (hook->depth == 0) delete hook;
}

}  // namespace

bool AddSubclass(HWND control, const void* owner, SubclassHandler handler) {
    if (!control || !handler) return false;
    auto* hook = new Hook{control, owner, std::move(handler)};
    if (!SetWindowSubclass(control, HookProc, reinterpret_cast<UINT_PTR>(hook), 0)) {
        delete hook;
        return false;
    }
    hooks.push_back(hook);
    return true;
}

void RemoveSubclasses(const void* owner, HWND control) {
    std::vector<Hook*> matching;
    for (Hook* hook : hooks) {
        if (hook->owner == owner && (!control || hook->control == control)) matching.push_back(hook);
    }
    for (Hook* hook : matching) Release(hook);
}

void RemoveSubclassesWithin(HWND window) {
    std::vector<Hook*> matching;
    for (Hook* hook : hooks) {
        if (hook->control == window || IsChild(window, hook->control)) matching.push_back(hook);
    }
    for (Hook* hook : matching) Release(hook);
}

int SubclassCount(const void* owner) {
    return static_cast<int>(
        std::count_if(hooks.begin(), hooks.end(), [owner](const Hook* h) { return !owner || h->owner == owner; }));
}

}  // namespace ardeno::winui
