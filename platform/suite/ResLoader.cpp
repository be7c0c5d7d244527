#include "platform/suite/ResLoader.h"

#include "platform/automation/AutomationError.h"
#include "platform/suite/PoCatalogue.h"

#include <map>
#include <mutex>
#include <optional>
#include <variant>

namespace {

// Catalogues are read once per file and shared by every loader of the process; a file that
// failed keeps its error so each lookup reports it without reading again.
struct CatalogueCache {
    std::mutex lock;
    std::filesystem::path folder;
    using Slot = std::variant<std::shared_ptr<const PoCatalogue>, AutomationError>;
    std::map<std::filesystem::path, Slot> files;
};

CatalogueCache& Cache() {
    static CatalogueCache cache;
    return cache;
}

// "lang" beside the program; the program does not move while it runs.
const std::filesystem::path& DefaultFolder() {
    static const std::filesystem::path folder = [] {
        std::error_code ec;
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::filesystem::path("lang") : exe.parent_path() / "lang";
    }();
    return folder;
}

// A base name or language code names one file in the folder, never a path.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace

ResLoader::ResLoader() {
    DefineProperty(
        "ResFileBaseName", [this] { return Variant(m_sResFileBaseName); },
        [this](const Variant& value) { SetResFileBaseName(value.ToString()); });
    DefineProperty(
        "LanguageID", [this] { return Variant(m_sLanguageID); },
        [this](const Variant& value) { SetLanguageID(value.ToString()); });
    DefineMethod("LoadString", [this](VariantArgs& args) {
        RequireArgs(args, 1);
        return Variant(LoadString(args[0].ToString()));
    });
}

void ResLoader::SetCatalogueFolder(const std::filesystem::path& folder) {
    CatalogueCache& cache = Cache();
    std::lock_guard guard(cache.lock);
    cache.folder = folder;
    cache.files.clear();
}

std::filesystem::path ResLoader::CatalogueFolder() {
    CatalogueCache& cache = Cache();
    std::lock_guard guard(cache.lock);
    return cache.folder.empty() ? DefaultFolder() : cache.folder;
}

std::shared_ptr<const PoCatalogue> ResLoader::Catalogue() {
    if (!IsPlainName(m_sResFileBaseName) || !IsPlainName(m_sLanguageID)) {
        return nullptr;
    }
    std::filesystem::path file =
        CatalogueFolder() / (m_sResFileBaseName + "." + LowerAscii(m_sLanguageID) + ".po");
    CatalogueCache& cache = Cache();
    std::lock_guard guard(cache.lock);
    auto it = cache.files.find(file);
    if (it == cache.files.end()) {
        std::error_code ec;
        CatalogueCache::Slot slot;
        if (!std::filesystem::exists(file, ec)) {
            slot = std::shared_ptr<const PoCatalogue>();
        } else {
            try {
                slot = std::make_shared<const PoCatalogue>(PoCatalogue::Load(file));
            } catch (const AutomationError& error) {
                slot = error;
            }
        }
        it = cache.files.emplace(file, std::move(slot)).first;
    }
    if (auto* error = std::get_if<AutomationError>(&it->second)) {
        throw AutomationError(*error);
    }
    return std::get<std::shared_ptr<const PoCatalogue>>(it->second);
}

std::string ResLoader::LoadString(const std::string& key) {
    if (key.empty()) {
        return key;
    }
    std::shared_ptr<const PoCatalogue> catalogue = Catalogue();
    if (!catalogue) {
        return key;
    }
    const std::string* text = catalogue->Find(key);
    return text ? *text : key;
}
