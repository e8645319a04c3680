// Files in `logs` beside the launcher. The elevated copy writes there with administrator
// rights, and any program of the player's account can turn `logs` into a link to another
// folder or give a file in it a second name elsewhere: so nothing is written through a link.
#pragma once

#include <windows.h>

// Opens `logs\<name>` beside the launcher (creating `logs` when it is missing) with `access`,
// `share` and `disposition` as CreateFileW takes them. Links are not followed, and the handle
// itself is checked, not a path looked at before: INVALID_HANDLE_VALUE when `logs` or the file
// is a reparse point, when the opened object is not where it was asked for (a link the system
// resolved all the same), or when the file has more than one name.
HANDLE open_in_logs(const wchar_t* name, DWORD access, DWORD share, DWORD disposition);
