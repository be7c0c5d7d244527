#include "platform/files/IniStore.h"

#include "platform/automation/AutomationError.h"
#include "platform/files/PathHelper.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct IniFile {
    std::vector<std::string> lines; // without line ends
    std::string lineEnd = "\n";
    bool bom = false;
};

enum class ReadResult { Read, Missing, Failed };

// Missing only when there is no file of that name; a file that exists but cannot be read is a
// failure, so that a write does not replace it with a file that lacks its content.
ReadResult ReadIniFile(const std::string& fileName, IniFile& file) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) {
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        return ReadResult::Failed;
    }
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        return ReadResult::Failed;
    }
    std::stringstream buffer;
    if (st.st_size > 0 && !(buffer << in.rdbuf())) {
        return ReadResult::Failed;
    }
    if (in.bad()) {
        return ReadResult::Failed;
    }
    std::string text = buffer.str();
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        file.bom = true;
        text.erase(0, 3);
    }
    if (text.find("\r\n") != std::string::npos) {
        file.lineEnd = "\r\n";
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        file.lines.push_back(std::move(line));
        start = end + 1;
    }
    return ReadResult::Read;
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) {
        ++b;
    }
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) {
        --e;
    }
    return s.substr(b, e - b);
}

// "[name]" -> name; false for other lines.
bool SectionName(const std::string& line, std::string& name) {
    const std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') {
        return false;
    }
    const size_t close = t.rfind(']');
    if (close == std::string::npos) {
        return false;
    }
    name = Trim(t.substr(1, close - 1));
    return true;
}

// "key=value" -> key and raw value text; false for comments and other lines.
bool KeyLine(const std::string& line, std::string& key, std::string& raw) {
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') {
        return false;
    }
    const size_t eq = t.find('=');
    if (eq == std::string::npos) {
        return false;
    }
    key = Trim(t.substr(0, eq));
    raw = Trim(t.substr(eq + 1));
    return !key.empty();
}

// Position of a section's header line (the first of that name), or npos.
size_t FindSection(const IniFile& file, const std::string& section) {
    std::string name;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        if (SectionName(file.lines[i], name) && EqualsNoCase(name, section)) {
            return i;
        }
    }
    return std::string::npos;
}

} // namespace

IniStore::IniStore() {
    DefineProperty(
        "FileName", [this] { return Variant(FileName()); },
        [this](const Variant& v) { SetFileName(v.ToString()); });
    DefineMethod("ReadValue", [this](VariantArgs& args) {
        RequireArgs(args, 2);
        const Variant& def = ArgAt(args, 2);
        return Variant(ReadValue(args[0].ToString(), args[1].ToString(),
                                 def.IsEmpty() || def.IsNull() ? std::string() : def.ToString()));
    });
    DefineMethod("WriteValue", [this](VariantArgs& args) {
        RequireArgs(args, 3);
        WriteValue(args[0].ToString(), args[1].ToString(),
                   args[2].IsNull() ? std::string() : args[2].ToString());
        return Variant();
    });
}

std::shared_ptr<IniStore> IniStore::InstanceRef() {
    static std::shared_ptr<IniStore> instance = [] {
        auto store = std::make_shared<IniStore>();
        store->SetFileName(PathHelper::DataFile("NorvShopRpt.ini"));
        return store;
    }();
    return instance;
}

IniStore& IniStore::Instance() {
    return *InstanceRef();
}

std::string IniStore::EscapeValue(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    // Blanks at either end, or quotes around the whole, would be lost on reading: quote it.
    const bool needsQuotes =
        !out.empty() &&
        (out.front() == ' ' || out.front() == '\t' || out.back() == ' ' || out.back() == '\t' ||
         (out.size() >= 2 && out.front() == '"' && out.back() == '"'));
    return needsQuotes ? "\"" + out + "\"" : out;
}

std::string IniStore::UnescapeValue(const std::string& text) {
    std::string t = text;
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') {
        t = t.substr(1, t.size() - 2);
    }
    std::string out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\\' && i + 1 < t.size()) {
            const char n = t[i + 1];
            if (n == '\\' || n == 'n' || n == 'r') {
                out += n == '\\' ? '\\' : (n == 'n' ? '\n' : '\r');
                ++i;
                continue;
            }
        }
        out += t[i]; // any other backslash is kept as written
    }
    return out;
}

std::string IniStore::ReadValue(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    IniFile file;
    if (ReadIniFile(m_sFileName, file) != ReadResult::Read) {
        return defaultValue;
    }
    const size_t header = FindSection(file, section);
    if (header == std::string::npos) {
        return defaultValue;
    }
    std::string name, k, raw;
    for (size_t i = header + 1; i < file.lines.size(); ++i) {
        if (SectionName(file.lines[i], name)) {
            break;
        }
        if (KeyLine(file.lines[i], k, raw) && EqualsNoCase(k, key)) {
            return UnescapeValue(raw);
        }
    }
    return defaultValue;
}

void IniStore::WriteValue(const std::string& section, const std::string& key,
                          const std::string& value) {
    auto fail = [this](const std::string& why) {
        RaiseError(ErrorNumber::FileAccessError, StandardErrorText(ErrorNumber::FileAccessError) +
                                                     ": " + m_sFileName + " (" + why + ")");
    };
    if (m_sFileName.empty()) {
        fail("no file name");
    }
    IniFile file;
    if (ReadIniFile(m_sFileName, file) == ReadResult::Failed) { // a missing file starts empty
        fail("the file cannot be read");
    }
    struct stat existing {};
    const mode_t mode =
        ::stat(m_sFileName.c_str(), &existing) == 0 ? existing.st_mode & 07777 : 0644;
    const std::string line = key + "=" + EscapeValue(value);

    size_t header = FindSection(file, section);
    if (header == std::string::npos) {
        if (!file.lines.empty() && !Trim(file.lines.back()).empty()) {
            file.lines.emplace_back();
        }
        file.lines.push_back("[" + section + "]");
        file.lines.push_back(line);
    } else {
        std::string name, k, raw;
        size_t lastContent = header; // the section's last non-blank line
        bool replaced = false;
        size_t i = header + 1;
        for (; i < file.lines.size(); ++i) {
            if (SectionName(file.lines[i], name)) {
                break;
            }
            if (KeyLine(file.lines[i], k, raw) && EqualsNoCase(k, key)) {
                file.lines[i] = k + "=" + EscapeValue(value); // the key keeps its spelling
                replaced = true;
                break;
            }
            if (!Trim(file.lines[i]).empty()) {
                lastContent = i;
            }
        }
        if (!replaced) {
            file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(lastContent + 1),
                              line);
        }
    }
    file.lines.emplace_back(); // the file's final line end

    std::string text = file.bom ? "\xEF\xBB\xBF" : "";
    for (size_t i = 0; i < file.lines.size(); ++i) {
        text += file.lines[i];
        if (i + 1 < file.lines.size()) {
            text += file.lineEnd;
        }
    }

    // Write beside the target and rename over it, so that readers see the old or the new file.
    const fs::path target(m_sFileName);
    std::error_code ec;
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
    }
    std::string tmpl = m_sFileName + ".XXXXXX";
    const int fd = mkstemp(tmpl.data());
    if (fd < 0) {
        fail(std::strerror(errno));
    }
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(tmpl.c_str());
            fail(why);
        }
        written += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::fchmod(fd, mode) != 0) { // the file keeps its permissions
        const std::string why = std::strerror(errno);
        ::close(fd);
        ::unlink(tmpl.c_str());
        fail(why);
    }
    ::close(fd);
    if (std::rename(tmpl.c_str(), m_sFileName.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(tmpl.c_str());
        fail(why);
    }
}
