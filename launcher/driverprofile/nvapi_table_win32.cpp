#include <windows.h>

#include "driverprofile/nvapi_interface.hpp"
#include "shell/system_library_win32.hpp"

const NvApiTable& nvapi_table()
{
    // A function-local static: the first caller fills it, any other thread waits for that.
    static const NvApiTable table =
        make_nvapi_table(system_function<NvApiQueryInterface>(L"nvapi64.dll", "nvapi_QueryInterface"));
    return table;
}
