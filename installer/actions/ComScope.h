#pragma once
// COM for this thread while an action needs it (shell links, a library's
// registration routine); a thread that has it already keeps its apartment.
#include <objbase.h>

namespace ardeno::installer {

class ComScope {
public:
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT result_;
};

}  // namespace ardeno::installer
