/*
 * Watches what a library does to the immediate context's hull and domain
 * shader stages, which Wine's shader compiler cannot build shaders for: the
 * context's function table is patched so that a stand-in shader object can be
 * "bound" to those stages, and every draw records what was bound at the time.
 * For one test process; the patch stays for its life.
 */
#ifndef CONTEXT_HOOKS_H
#define CONTEXT_HOOKS_H

#include <d3d11.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ContextHookRecord {
    ID3D11DeviceChild* hullBound;   /* what the stage holds now (as the hooks see it) */
    ID3D11DeviceChild* domainBound;
    unsigned draws;                 /* draws since the last reset */
    unsigned drawsWithHullOrDomain; /* of those, draws while one of the stages was bound */
} ContextHookRecord;

/* Patches the table of `context`'s class (once) and resets the record. */
int context_hooks_install(ID3D11DeviceContext* context);
ContextHookRecord* context_hooks_record(void);
/* Stand-in shaders; binding them never reaches the real context. */
ID3D11HullShader* context_hooks_fake_hull_shader(void);
ID3D11DomainShader* context_hooks_fake_domain_shader(void);

#ifdef __cplusplus
}
#endif

#endif
