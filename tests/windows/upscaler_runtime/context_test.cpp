// Contexts against differently built driver libraries. The driver library is
// resolved once per process, so every suite runs as its own ctest entry; the
// program's folder has no kvgext64.dll, each suite points the loader at the
// build it needs.
#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "core/version_gate.hpp"
#include "korva_device_wrapper.hpp"
#include "krva_abi.h"
#include "upscaler_test_support.hpp"
#include "win32/context_win32.hpp"

namespace {

using namespace upscaler_test;

constexpr std::uint64_t kSupported = vorx::MakeDriverVersion(31, 0, 101, 6553);
constexpr std::uint64_t kUnsupported = vorx::MakeDriverVersion(31, 0, 101, 6552);

// Each variant folder holds its own build of kvgext64.dll, and the ScopedEnv settings below point
// the loader at one of them through KRVA_ALT_DRIVER_EXTENSIONS_PATH.
std::wstring Variant(const wchar_t* name) { return ExeFolder() + L"\\variants\\" + name; }

// GetModuleHandleW only looks up a module already in the process, so this check neither loads the
// library nor changes its reference count.
bool LibraryLoaded() { return GetModuleHandleW(L"kvgext64.dll") != nullptr; }

// The members initialize in declaration order: the wrapper needs real_, and baseRefs_ is taken
// after wrapping. The tests then compare against it to show that a failed create, or a destroy,
// leaves no extra reference on the device.
class KorvaDevice : public testing::Test {
protected:
    ComPtr<ID3D11Device> real_ = CreateDevice();
    ComPtr<ID3D11Device> korva_ = WrapWithAdapterIds(real_.Get(), KORVA_VENDOR_ID, 0x0470);
    ULONG baseRefs_ = RefCount(korva_.Get());
    // The LUID of the real adapter keys the DirectXRegistryEntry objects, so the runtime finds the
    // driver version for this device.
    LUID luid_ = AdapterLuid(real_.Get());
};

TEST(WrongHandle, ResolvingGivesTheInvalidContextError)
{
    vorx::ContextHandle wrong;
    // The id is one more than the expected id in the message below, so the handle's id check is
    // what fails.
    wrong.contextId = 825317445u;
    const auto handle = reinterpret_cast<vorx_context_handle_t>(&wrong);
    try {
        vorx::ResolveContext(handle);
        FAIL() << "resolved";
    } catch (const vorx::ErrorInvalidContext& e) {
        EXPECT_STREQ(e.what(), "Vorx: Invalid Context. Expected ID: 825317444. Received: 825317445");
        EXPECT_EQ(e.result(), -8);
    }
}

TEST(WrongHandle, ExportsAnswerInvalidContextAndWriteNothing)
{
    vorx::ContextHandle wrong;
    wrong.contextId = 825317445u;
    const auto handle = reinterpret_cast<vorx_context_handle_t>(&wrong);
    DebugOutputCapture debugger;
    // Every field is preset to 7 so the checks below can show that a rejected call left the output
    // untouched.
    vorx_version_t version{7, 7, 7, 7};
    EXPECT_EQ(vorxGetKorvaLuFXVersion(handle, &version), -8);
    EXPECT_EQ(version.major, 7);
    EXPECT_EQ(version.reserved, 7);
    // These exports resolve the handle before doing anything else, so each one returns -8 whatever
    // the other arguments are.
    const vorx_d3d11_init_params_t init{{128, 72}, 103, 0};
    EXPECT_EQ(vorxD3D11Init(handle, &init), -8);
    EXPECT_EQ(vorxIsOptimalDriver(handle), -8);
    EXPECT_EQ(vorxDestroyContext(handle), -8);
    // Operations that do not resolve the handle answer as usual.
    EXPECT_EQ(vorxSetContextParameterF(handle, 0, 1.0f), -7);
    // This one gives its own result even for this handle, and it produces no debugger text either.
    EXPECT_EQ(vorxGetPipelineBuildStatus(handle), -10);
    EXPECT_EQ(debugger.Text(), ""); // a handle that does not resolve logs nowhere
}

TEST(RuntimeLog, WithoutAHandleOnlyInfoReachesTheDebugger)
{
    DebugOutputCapture debugger;
    // With a null handle, error and debug messages are dropped; only the info level is written,
    // with the prefix shown below.
    vorx::LogMessage(nullptr, "quiet", VORX_LOGGING_LEVEL_ERROR);
    vorx::LogMessage(nullptr, "quiet", VORX_LOGGING_LEVEL_DEBUG);
    EXPECT_EQ(debugger.Text(), "");
    vorx::LogMessage(nullptr, "hello", VORX_LOGGING_LEVEL_INFO);
    EXPECT_EQ(debugger.Text(), "[Vorx][libvorx_dx11.dll][INFO] hello\n");
}

TEST_F(KorvaDevice, NoExtensionLibraryGivesExtensionUnavailable)
{
    // A supported version is registered but no alternate path is set, and the program folder has
    // no kvgext64.dll, so creation fails without the library ever being loaded.
    DirectXRegistryEntry driver(L"{vorx-context-test}", luid_, &kSupported);
    vorx_context_handle_t ctx = nullptr;
    EXPECT_EQ(vorxD3D11CreateContext(korva_.Get(), &ctx), VORX_RESULT_ERROR_EXTENSION_UNAVAILABLE);
    EXPECT_EQ(ctx, nullptr);
    EXPECT_EQ(RefCount(korva_.Get()), baseRefs_);
    EXPECT_FALSE(LibraryLoaded());
}

TEST_F(KorvaDevice, UnsupportedDriverNeverLoadsTheLibrary)
{
    ScopedEnv alt(L"KRVA_ALT_DRIVER_EXTENSIONS_PATH", Variant(L"default").c_str());
    vorx_context_handle_t ctx = nullptr;
    {
        // A version one below kSupported in its last field is rejected before any library load,
        // even though the path points at a usable build.
        DirectXRegistryEntry driver(L"{vorx-context-test}", luid_, &kUnsupported);
        EXPECT_EQ(vorxD3D11CreateContext(korva_.Get(), &ctx), VORX_RESULT_ERROR_UNSUPPORTED_DRIVER_VERSION);
    }
    // With the registry entry out of scope, the missing version gives the same unsupported answer.
    EXPECT_EQ(vorxD3D11CreateContext(korva_.Get(), &ctx), VORX_RESULT_ERROR_UNSUPPORTED_DRIVER_VERSION); // no entry
    EXPECT_EQ(ctx, nullptr);
    EXPECT_EQ(RefCount(korva_.Get()), baseRefs_);
    EXPECT_FALSE(LibraryLoaded());
    try {
        // Constructing the context directly throws instead of returning a code; -2 is the same
        // unsupported-driver result.
        vorx::D3D11Context context(korva_.Get());
        FAIL() << "constructed";
    } catch (const vorx::vorxBaseException& e) {
        EXPECT_STREQ(e.what(), "Vorx: Unsupported driver version");
        EXPECT_EQ(e.result(), -2);
    }
    EXPECT_EQ(RefCount(korva_.Get()), baseRefs_);
}

TEST_F(KorvaDevice, FirstOfferedVersionMeetingEachFieldIsChosen)
{
    // Offered: 5.0.0 (minor below 14), 4.15.0, 7.20.3.
    ScopedEnv alt(L"KRVA_ALT_DRIVER_EXTENSIONS_PATH", Variant(L"mixed_versions").c_str());
    DirectXRegistryEntry driver(L"{vorx-context-test}", luid_, &kSupported);
    vorx_context_handle_t ctx = nullptr;
    // 5.0.0 fails on its minor, 4.15.0 meets every field and wins, and 7.20.3 is never reached
    // even though it is higher.
    ASSERT_EQ(vorxD3D11CreateContext(korva_.Get(), &ctx), VORX_RESULT_SUCCESS);
    vorx_version_t version{};
    ASSERT_EQ(KRVA_D3D11_VorxGetVersion(vorx::ResolveContext(ctx).ExtensionContext(), &version), 0);
    EXPECT_EQ(version.major, 4);
    EXPECT_EQ(version.minor, 15);
    EXPECT_EQ(version.patch, 0);
    EXPECT_EQ(vorxDestroyContext(ctx), VORX_RESULT_SUCCESS);
    EXPECT_EQ(RefCount(korva_.Get()), baseRefs_);
}

TEST_F(KorvaDevice, NoQualifyingVersionLeavesNoExtension)
{
    // Offered: 5.0.0 and 4.13.9 only.
    ScopedEnv alt(L"KRVA_ALT_DRIVER_EXTENSIONS_PATH", Variant(L"old_versions").c_str());
    DirectXRegistryEntry driver(L"{vorx-context-test}", luid_, &kSupported);
    vorx_context_handle_t ctx = nullptr;
    // 5.0.0 and 4.13.9 both have a minor below 14, so nothing qualifies.
    EXPECT_EQ(vorxD3D11CreateContext(korva_.Get(), &ctx), VORX_RESULT_ERROR_EXTENSION_UNAVAILABLE);
    EXPECT_EQ(ctx, nullptr);
    // Unlike the unsupported-driver case, the library was loaded to read its versions, and it
    // stays loaded after the failure.
    EXPECT_TRUE(LibraryLoaded());
    EXPECT_EQ(RefCount(korva_.Get()), baseRefs_);
}

TEST_F(KorvaDevice, MissingDriverEntryPointAnswersInvalidContext)
{
    ScopedEnv alt(L"KRVA_ALT_DRIVER_EXTENSIONS_PATH", Variant(L"no_select_network").c_str());
    DirectXRegistryEntry driver(L"{vorx-context-test}", luid_, &kSupported);
    vorx_context_handle_t ctx = nullptr;
    ASSERT_EQ(vorxD3D11CreateContext(korva_.Get(), &ctx), VORX_RESULT_SUCCESS);
    // This variant lacks the select-network entry point, so creation still succeeds but that call
    // answers invalid context. Entry points that do exist, like the jitter setter, keep working.
    EXPECT_EQ(vorxSelectNetworkModel(ctx, VORX_NETWORK_MODEL_SHARP), VORX_RESULT_ERROR_INVALID_CONTEXT);
    EXPECT_EQ(vorxSetJitterScale(ctx, 1.0f, 1.0f), VORX_RESULT_SUCCESS);
    EXPECT_EQ(vorxDestroyContext(ctx), VORX_RESULT_SUCCESS);
}

TEST_F(KorvaDevice, DestroyFreesTheContextEvenWhenTheDriverFails)
{
    ScopedEnv alt(L"KRVA_ALT_DRIVER_EXTENSIONS_PATH", Variant(L"no_destroy_context").c_str());
    DirectXRegistryEntry driver(L"{vorx-context-test}", luid_, &kSupported);
    vorx_context_handle_t ctx = nullptr;
    ASSERT_EQ(vorxD3D11CreateContext(korva_.Get(), &ctx), VORX_RESULT_SUCCESS);
    // A live context holds its own reference on the device.
    EXPECT_GT(RefCount(korva_.Get()), baseRefs_);
    // The no_destroy_context build makes the driver-side destroy fail, and that failure is what
    // gets reported.
    EXPECT_EQ(vorxDestroyContext(ctx), VORX_RESULT_ERROR_INVALID_CONTEXT);
    // Our reference and the driver's extension context are gone all the same.
    EXPECT_EQ(RefCount(korva_.Get()), baseRefs_);
}

} // namespace
