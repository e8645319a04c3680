// The GUI backends call a few functions of libraries that Windows does not protect as
// known system libraries, so an import of them would be looked for beside the launcher
// first. These definitions stand in for the import libraries: they are linked into the
// launcher itself and reach the real functions in the system folder at their first use.
#include <windows.h>

#include <d3dcompiler.h>
#include <dwmapi.h>

#include "shell/system_library_win32.hpp"

namespace {
constexpr wchar_t shader_compiler[] = L"d3dcompiler_47.dll";
constexpr wchar_t window_manager[] = L"dwmapi.dll";
}  // namespace

extern "C" {

HRESULT WINAPI D3DCompile(const void* data, SIZE_T data_size, const char* filename, const D3D_SHADER_MACRO* defines,
                          ID3DInclude* include, const char* entrypoint, const char* target, UINT sflags, UINT eflags,
                          ID3DBlob** shader, ID3DBlob** error_messages)
{
    static const auto compile = system_function<pD3DCompile>(shader_compiler, "D3DCompile");
    if (!compile) return E_NOTIMPL;
    return compile(data, data_size, filename, defines, include, entrypoint, target, sflags, eflags, shader,
                   error_messages);
}

HRESULT WINAPI DwmIsCompositionEnabled(BOOL* enabled)
{
    using Fn = HRESULT(WINAPI*)(BOOL*);
    static const auto call = system_function<Fn>(window_manager, "DwmIsCompositionEnabled");
    return call ? call(enabled) : E_NOTIMPL;
}

HRESULT WINAPI DwmGetColorizationColor(DWORD* colour, BOOL* opaque_blend)
{
    using Fn = HRESULT(WINAPI*)(DWORD*, BOOL*);
    static const auto call = system_function<Fn>(window_manager, "DwmGetColorizationColor");
    return call ? call(colour, opaque_blend) : E_NOTIMPL;
}

HRESULT WINAPI DwmEnableBlurBehindWindow(HWND window, const DWM_BLURBEHIND* blur)
{
    using Fn = HRESULT(WINAPI*)(HWND, const DWM_BLURBEHIND*);
    static const auto call = system_function<Fn>(window_manager, "DwmEnableBlurBehindWindow");
    return call ? call(window, blur) : E_NOTIMPL;
}
}
