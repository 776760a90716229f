// Reads a resource file. Its tables are described in docs/architecture.md.
#include <cstring>
#include <fstream>
#include <sstream>

// Has to stand before the include to take effect; it leaves out the library's output code, which
// reading does not need.
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include "frame/bytes/writer.h"
#include "frame/host/codec.h"
#include "host/resources/resource_set.h"

namespace zv::host {
namespace {

using Data = std::vector<uint8_t>;

// Throws the library's own error type, so that the one handler in ReadResourceFile reports bad
// syntax and bad contents alike, each with its line.
[[noreturn]] void Reject(const toml::node& where, const std::string& what) {
    throw toml::parse_error(what.c_str(), where.source());
}

template <class T>
T ValueOf(const toml::node& node) {
    // Empty also for an integer that does not fit T, so 40000 for an int16_t is rejected and not
    // wrapped.
    std::optional<T> value = node.value<T>();
    if (!value) Reject(node, "a value of the wrong type, or out of range");
    return *value;
}

template <class T>
T Required(const toml::table& table, std::string_view key) {
    // A missing key is reported at its table, a bad value at the value itself.
    if (!table.contains(key)) Reject(table, "'" + std::string(key) + "' is missing");
    return ValueOf<T>(*table.get(key));
}

template <class T>
T Optional(const toml::table& table, std::string_view key, T otherwise) {
    // The default covers a missing key only; a value that is present but wrong is still rejected.
    return table.contains(key) ? Required<T>(table, key) : otherwise;
}

const toml::array& ArrayAt(const toml::table& table, std::string_view key) {
    // Null both for a missing key and for one that is not an array. The reference returned points
    // into the table and lasts as long as it does.
    const toml::array* array = table[key].as_array();
    if (!array) Reject(table, "'" + std::string(key) + "' must be an array");
    return *array;
}

template <class T>
std::vector<T> ListAt(const toml::table& table, std::string_view key) {
    std::vector<T> values;
    for (const toml::node& node : ArrayAt(table, key)) values.push_back(ValueOf<T>(node));
    return values;
}

const toml::table& TableOf(const toml::node& node) {
    if (!node.is_table()) Reject(node, "a table was expected");
    return *node.as_table();
}

FourCC CodeAt(const toml::table& table, std::string_view key) {
    const auto text = Required<std::string>(table, key);
    // The size counts bytes, so a shorter code needs its trailing spaces written out, as in "ext
    // ".
    if (text.size() != 4) Reject(table, "'" + std::string(key) + "' must have four characters");
    return MakeFourCC(text);
}

void Append(Data& data, Bytes bytes) {
    data.insert(data.end(), bytes.begin(), bytes.end());
}

void AppendText(Data& data, const toml::node& where, std::string_view text) {
    // The length has to fit the single byte in front of the text.
    if (text.size() > UINT8_MAX) Reject(where, "a text is longer than 255 bytes");
    data.push_back(text.size());
    Append(data, BytesOf(text));
}

// Builds what SplitStringList takes apart, a big-endian count and then each text behind its
// length: "Yes" and "No" become 00 02 03 59 65 73 02 4E 6F.
Data CompileStrings(const toml::table& table) {
    const auto items = ListAt<std::string>(table, "items");
    Data data(2);
    StoreBig<uint16_t>(data.data(), items.size());
    for (const std::string& item : items) AppendText(data, table, item);
    return data;
}

Data CompileItems(const toml::table& table) {
    // The position in this list is the byte that gets stored, so the order has to stay that of
    // ItemKind: "label" is 6, as kLabel is.
    constexpr std::array<std::string_view, 8> kKinds{"button", "checkbox", "radio", "popup",
                                                     "slider", "field",    "label", "user"};
    Data data;
    for (const toml::node& node : ArrayAt(table, "items")) {
        const toml::table& item = TableOf(node);
        const auto kind = std::ranges::find(kKinds, Required<std::string>(item, "kind"));
        if (kind == kKinds.end()) Reject(item, "an unknown kind of item");
        // Eleven bytes: one for the kind, two for the menu and four for each limit.
        Append(data, FieldWriter<11>()
                         .U8(kind - kKinds.begin())
                         .U16(Optional<ResourceId>(item, "menu", 0))
                         .U32(Optional<int32_t>(item, "minimum", 0))
                         .U32(Optional<int32_t>(item, "maximum", 0)));
        AppendText(data, item, Optional<std::string>(item, "text", ""));
    }
    return data;
}

Data CompileCodecInfo(const toml::table& table) {
    CodecInfoRecord info{.name = CodecName(Required<std::string>(table, "name")),
                         .version = Optional<int16_t>(table, "version", 0),
                         .vendorCode = CodeAt(table, "vendor")};
    const auto depths = ListAt<DepthCode>(table, "depths");
    // With >= instead of >, at least one entry behind the depths keeps its initial value.
    if (depths.size() >= info.depths.size()) Reject(table, "too many depths");
    std::ranges::copy(depths, info.depths.begin());
    Data data(sizeof info);
    // The record is stored as it lies in memory, so whoever reads it has to use the same layout.
    std::memcpy(data.data(), &info, sizeof info);
    return data;
}

// Ties the name of a table in the file to a resource type and to the function that makes its
// bytes.
struct ResourceKind {
    std::string_view table;
    FourCC type;
    Data (*compile)(const toml::table&);
};

// Kinds that share a compiler still differ in type, so a menu and a string list may have the same
// id.
constexpr std::array<ResourceKind, 5> kResourceKinds{{
    {"codec_info", "cdci"_cc, CompileCodecInfo},
    {"strings", "STR#"_cc, CompileStrings},
    {"menu", "MENU"_cc, CompileStrings},
    {"dialog", "DLOG"_cc, CompileItems},
    {"item_list", "dito"_cc, CompileItems},
}};

void AddTable(ResourceSet& set, std::string_view name, const toml::table& table) {
    if (name == "component") {
        // Components have no id, so repeated ones are all kept. Their dispatch entry stays null
        // here.
        set.components.push_back({{CodeAt(table, "type"), CodeAt(table, "subtype"), CodeAt(table, "maker")},
                                  Required<std::string>(table, "name")});
        return;
    }

    const auto id = Required<ResourceId>(table, "id");
    bool isNew = false;
    if (name == "mime") {
        const MIMEResource list{Required<std::string>(table, "description"),
                                ListAt<std::string>(table, "types"),
                                ListAt<std::string>(table, "extensions")};
        // try_emplace keeps the first entry and answers false for a second, which is rejected
        // below. MIME lists have a map of their own, so their ids cannot clash with those of other
        // kinds.
        isNew = set.mimeLists.try_emplace(id, list).second;
    } else {
        const auto kind = std::ranges::find(kResourceKinds, name, &ResourceKind::table);
        if (kind == kResourceKinds.end()) Reject(table, "an unknown kind of resource");
        isNew = set.resources.try_emplace({kind->type, id}, kind->compile(table)).second;
    }
    if (!isNew) Reject(table, "a second resource with the id " + std::to_string(id));
}

}  // namespace

Result ReadResourceFile(const std::filesystem::path& path, ResourceSet* out, std::string* problem) {
    std::ifstream file(path);
    std::ostringstream text;
    // Inserting a stream buffer that yields no characters sets the fail bit, which is how an empty
    // file ends up here.
    if (!file || !(text << file.rdbuf())) {
        *problem = path.string() + ": the resource file is missing or empty";
        return kResourceMissing;
    }
    try {
        const toml::table root = toml::parse(text.view());
        for (const auto& [name, tables] : root) {
            // Each top-level key has to be an array of tables, written [[menu]]; a single [menu]
            // is rejected. Tables added before a faulty one stay in `out`, which is complete only
            // when the result is kOk.
            for (const toml::node& table : ArrayAt(root, name)) AddTable(*out, name, TableOf(table));
        }
    } catch (const toml::parse_error& error) {
        *problem =
            path.string() + ", line " + std::to_string(error.source().begin.line) + ": " + error.what();
        return kResourceMissing;
    }
    return kOk;
}

}  // namespace zv::host
