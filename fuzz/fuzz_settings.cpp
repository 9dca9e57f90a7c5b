// A settings file as the settings store reads it at the first look-up: parsed, enumerated,
// changed (so saved again) and freed. A damaged file is moved aside; the folder is emptied
// after each input.

#include "FuzzSupport.h"

#include "win/Registry.h"
#include "win/SettingsStore.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    const std::string folder = FuzzFolder() + "/settings";
    std::filesystem::create_directories(folder);
    FuzzWriteFile("settings/Quorvel.reg", data, size);
    FuzzRead([&] {
        SettingsStore store(folder);
        const SettingsStore::KeyRef program{SettingsStore::Root::CurrentUser, {u"Software", u"Solvantric", u"Quorvel"}};
        SettingsStore::Value value;
        store.QueryValue(program, u"", &value);
        std::u16string name;
        for (DWORD i = 0; i < 64 && store.EnumKey(program, i, &name) == ERROR_SUCCESS; ++i) {
            SettingsStore::KeyRef child = program;
            child.path.push_back(name);
            for (DWORD j = 0; j < 64 && store.EnumValue(child, j, &value) == ERROR_SUCCESS; ++j)
                store.QueryValue(child, value.name, &value);
        }
        const DWORD one = 1;
        store.SetValue(program, u"Fuzz", REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    });
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
