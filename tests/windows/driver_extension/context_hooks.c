#define COBJMACROS
#include "context_hooks.h"

#include <windows.h>

static ContextHookRecord record;
/* The patched table, shared by every context that uses it; non-NULL means the patch is in place. */
static ID3D11DeviceContextVtbl* table;
/* Taken before patching, so the hooks still reach the real functions. */
static ID3D11DeviceContextVtbl original;

/* A stand-in device child: reference counting only. */
typedef struct FakeChild {
    void* vtbl;
    LONG refs;
} FakeChild;

/* Answers every interface with itself, adding a reference as QueryInterface's contract requires. */
static HRESULT STDMETHODCALLTYPE FakeQueryInterface(void* self, REFIID riid, void** out)
{
    (void)riid;
    *out = self;
    InterlockedIncrement(&((FakeChild*)self)->refs);
    return S_OK;
}
static ULONG STDMETHODCALLTYPE FakeAddRef(void* self) { return (ULONG)InterlockedIncrement(&((FakeChild*)self)->refs); }
static ULONG STDMETHODCALLTYPE FakeRelease(void* self) { return (ULONG)InterlockedDecrement(&((FakeChild*)self)->refs); }
static void STDMETHODCALLTYPE FakeGetDevice(void* self, ID3D11Device** device)
{
    (void)self;
    *device = NULL;
}
static HRESULT STDMETHODCALLTYPE FakeGetPrivateData(void* self, REFGUID g, UINT* size, void* data)
{
    (void)self, (void)g, (void)size, (void)data;
    return E_FAIL;
}
static HRESULT STDMETHODCALLTYPE FakeSetPrivateData(void* self, REFGUID g, UINT size, const void* data)
{
    (void)self, (void)g, (void)size, (void)data;
    return E_FAIL;
}
static HRESULT STDMETHODCALLTYPE FakeSetPrivateDataInterface(void* self, REFGUID g, const IUnknown* data)
{
    (void)self, (void)g, (void)data;
    return E_FAIL;
}

/* Seven entries: IUnknown's three, then ID3D11DeviceChild's four, in interface order. */
static void* fakeTable[] = {(void*)FakeQueryInterface, (void*)FakeAddRef,         (void*)FakeRelease,
                            (void*)FakeGetDevice,      (void*)FakeGetPrivateData, (void*)FakeSetPrivateData,
                            (void*)FakeSetPrivateDataInterface};
/* Static and starting at one reference; Release only counts down and never frees. */
static FakeChild fakeHull = {fakeTable, 1};
static FakeChild fakeDomain = {fakeTable, 1};

static int IsFake(const void* p) { return p == &fakeHull || p == &fakeDomain; }

static void STDMETHODCALLTYPE HookHSSetShader(ID3D11DeviceContext* self, ID3D11HullShader* shader,
                                              ID3D11ClassInstance* const* instances, UINT count)
{
    record.hullBound = (ID3D11DeviceChild*)shader;
    original.HSSetShader(self, IsFake(shader) ? NULL : shader, instances, count);
}
static void STDMETHODCALLTYPE HookHSGetShader(ID3D11DeviceContext* self, ID3D11HullShader** shader,
                                              ID3D11ClassInstance** instances, UINT* count)
{
    if (record.hullBound != NULL && IsFake(record.hullBound)) {
        *shader = (ID3D11HullShader*)record.hullBound;
        FakeAddRef(record.hullBound);
        if (count) *count = 0;
        return;
    }
    original.HSGetShader(self, shader, instances, count);
}
static void STDMETHODCALLTYPE HookDSSetShader(ID3D11DeviceContext* self, ID3D11DomainShader* shader,
                                              ID3D11ClassInstance* const* instances, UINT count)
{
    record.domainBound = (ID3D11DeviceChild*)shader;
    original.DSSetShader(self, IsFake(shader) ? NULL : shader, instances, count);
}
static void STDMETHODCALLTYPE HookDSGetShader(ID3D11DeviceContext* self, ID3D11DomainShader** shader,
                                              ID3D11ClassInstance** instances, UINT* count)
{
    if (record.domainBound != NULL && IsFake(record.domainBound)) {
        *shader = (ID3D11DomainShader*)record.domainBound;
        FakeAddRef(record.domainBound);
        if (count) *count = 0;
        return;
    }
    original.DSGetShader(self, shader, instances, count);
}
static void STDMETHODCALLTYPE HookDraw(ID3D11DeviceContext* self, UINT vertices, UINT start)
{
    ++record.draws;
    if (record.hullBound != NULL || record.domainBound != NULL) ++record.drawsWithHullOrDomain;
    original.Draw(self, vertices, start);
}

int context_hooks_install(ID3D11DeviceContext* context)
{
    record.hullBound = NULL;
    record.domainBound = NULL;
    record.draws = 0;
    record.drawsWithHullOrDomain = 0;
    /* Already patched: only the reset above happens, whatever context is passed. */
    if (table != NULL) return 1;
    table = context->lpVtbl;
    original = *table;
    DWORD old = 0;
    /* The table is made writable for the five stores; on failure nothing is patched, table is
       cleared and a later call tries again. */
    if (!VirtualProtect(table, sizeof(*table), PAGE_READWRITE, &old)) {
        table = NULL;
        return 0;
    }
    table->HSSetShader = HookHSSetShader;
    table->HSGetShader = HookHSGetShader;
    table->DSSetShader = HookDSSetShader;
    table->DSGetShader = HookDSGetShader;
    table->Draw = HookDraw;
    /* Puts back the protection the table had before. */
    VirtualProtect(table, sizeof(*table), old, &old);
    return 1;
}

ContextHookRecord* context_hooks_record(void) { return &record; }
ID3D11HullShader* context_hooks_fake_hull_shader(void) { return (ID3D11HullShader*)&fakeHull; }
ID3D11DomainShader* context_hooks_fake_domain_shader(void) { return (ID3D11DomainShader*)&fakeDomain; }
