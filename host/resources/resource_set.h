// The contents of a resource file.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "frame/host/resources.h"

namespace zv::host {

struct ComponentResource {
    ComponentKind kind;
    std::string name;  // with "ComponentDispatch" behind it, that of the dispatch entry
    DispatchEntry entry = nullptr;
};

struct MIMEResource {
    std::string description;
    std::vector<std::string> types;
    std::vector<std::string> extensions;
};

enum class ItemKind : uint8_t {
    kButton,
    kCheckBox,
    kRadioButton,
    kPopUp,
    kSlider,
    kField,
    kLabel,
    kUserItem
};

// 'MENU' resources have the form of 'STR#'. Dialogs ('DLOG') and item lists ('dito') are their items one
// after another, each a u8 ItemKind, an i16 menu id or 0, an i32 minimum and maximum, and a text behind its
// length.
struct ResourceSet {
    std::vector<ComponentResource> components;
    std::map<std::pair<FourCC, ResourceId>, std::vector<uint8_t>> resources;
    std::map<ResourceId, MIMEResource> mimeLists;
};

Result ReadResourceFile(const std::filesystem::path& path, ResourceSet* out, std::string* problem);

// Opens the set on this thread and makes it current.
ResourceFile OpenResourceSet(const ResourceSet* set);

Result MakeMIMEContainer(const MIMEResource& list, Handle* out);

// The strings of a 'STR#' or 'MENU' resource.
std::vector<std::string_view> SplitStringList(Bytes list);

}  // namespace zv::host
