/*
 * Turns a Result into the one line that the user reads, thrown as WorkFailed or printed as a
 * warning. Check and CheckOrWarn take their words from the same table, so a cause reads alike in
 * both; they differ in whether the command goes on.
 */
#include "cli/failure.h"

#include <cstdio>

namespace zv::cli {
namespace {

// Searched from the top, so the first entry for a code wins. kOk has no entry, because the callers
// of ReasonFor rule it out first.
constexpr std::pair<Result, const char*> kReasons[] = {
    {kBadParameter, "a value is out of range, or the file is of a kind that is not supported"},
    {kOutOfMemory, "not enough memory"},
    {kResourceMissing, "a resource of the library is missing"},
    {kBadContainer, "its metadata or settings are damaged"},
    {kEndOfData, "the file ends too early"},
    {kFileNotFound, "no such file or folder"},
    {kUnresolvedDataRef, "no such file"},
    {kNoDataHandler, "it refers to data that is not a file"},
    {kPastOutputLimit, "the output is too large"},
    {kIOFailed, "reading or writing failed"},
    {kDiskFull, "the disk is full"},
    {kNoPermission, "permission denied"},
    {kNotAFile, "not a regular file"},
    {kComponentMissing, "a component that is needed is missing"},
    {kCannotOpenComponent, "a component that is needed cannot be opened"},
    {kBadImageDesc, "the image's description is damaged"},
    {kCodecFailed, "the codec failed"},
    {kNoCodec, "there is no codec for this kind of image data"},
    {kNotAvailable, "the codec cannot do this"},
    {kDataProcFailed, "the image data cannot be read or written"},
    {kAborted, "stopped"},
    {kBadImageData, "the image data is damaged, or of a kind that is not supported"},
    {kUnsupportedFeature, "the file uses a feature that is not supported"},
    {kUnsupportedDepth, "the pixel depth is not supported"},
    {kUnreadableFile, "the file is damaged, or of a kind that is not supported"},
    {kImageTooLarge, "the image is too large"},
    {kNoSampleAtTime, "there is nothing to export"},
};

std::string ReasonFor(Result result) {
    for (const auto& [code, words] : kReasons) {
        if (code == result) return words;
    }
    // A code without an entry still reaches the user as a number, which both callers append to
    // these words.
    return "the work failed";
}

}  // namespace

// For kDiskFull and the subject "a.png" the message is "a.png: the disk is full (N)", where N is
// the code in decimal.
void Fail(const std::string& subject, const std::string& reason, Result code) {
    throw WorkFailed(subject + ": " + reason + " (" + std::to_string(static_cast<int>(code)) + ")");
}

void Check(Result result, const std::string& subject) {
    if (result != kOk) Fail(subject, ReasonFor(result), result);
}

void Warn(const std::string& subject, const std::string& words) {
    std::fprintf(stderr, "zvimage: warning: %s: %s\n", subject.c_str(), words.c_str());
}

// For work that the output can do without: it returns normally whatever the result, so the caller
// carries on.
void CheckOrWarn(Result result, const std::string& subject, const std::string& what) {
    if (result == kOk) return;
    Warn(subject,
         what + " left out: " + ReasonFor(result) + " (" + std::to_string(static_cast<int>(result)) + ")");
}

}  // namespace zv::cli
