#pragma once

// A data folder of the test's own for the catalog, its files and its journal: GetUserDataDirectory
// names it for as long as the object lives, so that no test reads or changes another's files.

#include <string>

#include "common/data_folder.h"
#include "tests/support/temp_dir.h"

namespace quorl::test {

// Points the data folder at a fresh temporary folder for one test and back afterwards.
class CatalogDataFolder {
public:
    CatalogDataFolder() { app::SetUserDataDirectoryForTesting(dir_.Path()); }
    ~CatalogDataFolder() { app::SetUserDataDirectoryForTesting(std::wstring()); }
    CatalogDataFolder(const CatalogDataFolder&) = delete;
    CatalogDataFolder& operator=(const CatalogDataFolder&) = delete;
    std::wstring Child(const std::wstring& name) const { return dir_.Child(name); }
    const std::wstring& Path() const { return dir_.Path(); }

private:
    TempDir dir_;
};

}  // namespace quorl::test
