// Releasing the COM objects held in plain pointers across the launcher's Direct3D and
// picture code.
#pragma once

// Releases the object, if any, and forgets it.
template <typename T>
void release(T*& object)
{
    if (object) object->Release();
    object = nullptr;
}
