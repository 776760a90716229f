// The names by which the parts of a FlashPix file are found. A leading 5 stands for the character U+0005.
#pragma once

#include <cstdio>
#include <string>

namespace zv::flashpix {

// The format must hold exactly one unsigned conversion. The remainder keeps the number to six
// digits, so that each name here fits the 64 bytes. The width in a format is a minimum: "%04u"
// turns 3 into "0003" but leaves 12345 at five digits.
inline std::string NumberedName(const char* format, unsigned number) {
    std::array<char, 64> name{};
    std::snprintf(name.data(), name.size(), format, number % 1000000);
    return name.data();
}

// An octal escape takes up to three octal digits; it ends after the 5 because a letter follows. A
// name starting with a digit would need "\005".
inline std::string FPXNameSummaryInfo() {
    return "\5SummaryInformation";
}
inline std::string FPXNameImageContents() {
    return "\5Image Contents";
}
inline std::string FPXNameImageInfo() {
    return "\5Image Info";
}
inline std::string FPXNameGlobalInfo() {
    return "\5Global Info";
}
inline std::string FPXNameResolution(unsigned level) {
    return NumberedName("Resolution %04u", level);
}
inline std::string FPXNameSubimageHeader(unsigned number) {
    return NumberedName("Subimage %04u Header", number);
}
inline std::string FPXNameSubimageData(unsigned number) {
    return NumberedName("Subimage %04u Data", number);
}
inline std::string FPXNameIccProfile(unsigned number) {
    return NumberedName("ICC Profile %04u", number);
}
// Object and transform ids are padded to six digits, levels and subimages to four.
inline std::string FPXNameDataObject(unsigned id) {
    return NumberedName("\5Data Object %06u", id);
}
inline std::string FPXNameDataObjectStore(unsigned id) {
    return NumberedName("Data Object Store %06u", id);
}
inline std::string FPXNameTransform(unsigned id) {
    return NumberedName("\5Transform %06u", id);
}

}  // namespace zv::flashpix
