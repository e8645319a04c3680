// The system's run-time HLSL compiler (d3dcompiler_47.dll), loaded on first use
// (and looked for again while it is missing).
#pragma once

#include <d3dcommon.h>
#include <wrl/client.h>

#include <string>

namespace kvgext {

enum class CompileResult { ok, no_compiler, rejected };

// `defines`: null, or macros ended by a {nullptr, nullptr} entry.
CompileResult CompileShader(const char* source, const char* name, const char* entry, const char* target,
                            Microsoft::WRL::ComPtr<ID3DBlob>& code, std::string& error,
                            const D3D_SHADER_MACRO* defines = nullptr);

} // namespace kvgext
