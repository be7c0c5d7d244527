#pragma once
// NorvResLoader.Loader: the suite's resource loader. Texts of a resource set are kept as one
// PO catalogue per language, "<ResFileBaseName>.<language>.po" (language in lower case), in
// the catalogue folder: "lang" beside the program unless a folder was set. LoadString answers
// a key the catalogue lacks, or a language that has no catalogue, with the key itself.
#include "platform/automation/DispatchObject.h"

#include <filesystem>
#include <memory>
#include <string>

class PoCatalogue;

class ResLoader : public DispatchObject {
public:
    ResLoader();
    std::string ClassName() const override { return "Loader"; }

    const std::string& ResFileBaseName() const { return m_sResFileBaseName; }
    void SetResFileBaseName(std::string name) { m_sResFileBaseName = std::move(name); }
    const std::string& LanguageID() const { return m_sLanguageID; }
    void SetLanguageID(std::string language) { m_sLanguageID = std::move(language); }

    // The text stored under the key for the set language. A catalogue that cannot be read
    // raises (53/75/321 with the file name); a missing catalogue is not an error.
    std::string LoadString(const std::string& key);

    // Process-wide catalogue folder; an empty path restores the default beside the program.
    // Changing it drops the catalogues read so far.
    static void SetCatalogueFolder(const std::filesystem::path& folder);
    static std::filesystem::path CatalogueFolder();

private:
    std::shared_ptr<const PoCatalogue> Catalogue();

    std::string m_sResFileBaseName;
    std::string m_sLanguageID;
};
