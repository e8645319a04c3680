/*
 * Compiles HLSL with D3DCompile from d3dcompiler_47.dll at optimisation level 3. The bytecode
 * comes back in code; otherwise an error text and a result that tells a missing compiler apart
 * from rejected source.
 */
#include "shader_compiler_win32.hpp"

#include <windows.h>
#include <d3dcompiler.h>

#include <atomic>
#include <cstring>

namespace kvgext {

CompileResult CompileShader(const char* source, const char* name, const char* entry, const char* target,
                            Microsoft::WRL::ComPtr<ID3DBlob>& code, std::string& error,
                            const D3D_SHADER_MACRO* defines)
{
    // Found once and kept (the library stays loaded); while it is missing it is
    // looked for again on each call, so that one installed later is used.
    static std::atomic<pD3DCompile> found{nullptr};
    pD3DCompile compile = found.load();
    if (compile == nullptr) {
        if (HMODULE compiler = LoadLibraryW(L"d3dcompiler_47.dll")) {
            compile = reinterpret_cast<pD3DCompile>(reinterpret_cast<void*>(GetProcAddress(compiler, "D3DCompile")));
            // If the export is missing, the library is freed and null is stored, so the next call
            // looks again.
            if (compile == nullptr) FreeLibrary(compiler);
            found.store(compile);
        }
    }
    if (compile == nullptr) {
        error = "the shader compiler d3dcompiler_47.dll is not available";
        return CompileResult::no_compiler;
    }
    Microsoft::WRL::ComPtr<ID3DBlob> messages;
    // source must be NUL-terminated, since its length comes from strlen.
    if (FAILED(compile(source, std::strlen(source), name, defines, nullptr, entry, target,
                       D3DCOMPILE_OPTIMIZATION_LEVEL3, 0, &code, &messages))) {
        error = std::string("shader ") + entry + " does not compile";
        if (messages) {
            const char* text = static_cast<const char*>(messages->GetBufferPointer());
            // strnlen bounds the message by the blob's size in case it carries no terminator.
            error += ": " + std::string(text, strnlen(text, messages->GetBufferSize()));
        }
        return CompileResult::rejected;
    }
    return CompileResult::ok;
}

} // namespace kvgext
