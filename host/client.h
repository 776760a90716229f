// What a program that uses the components needs, beyond the services that components use too.
#pragma once

#include <filesystem>
#include <string>

#include "frame/host/dialogs.h"
#include "frame/host/movies.h"

namespace zv {

// Loads a library of components for good, and registers what the resource file beside it describes: for
// libx.so that is libx.toml. A failure comes with one line that says what is wrong.
Result HostLoadLibrary(const std::filesystem::path& library, std::string* problem);

// Registers a component of the program's own. It has no resource file.
Component HostCompRegister(const ComponentKind& kind, std::string_view name, DispatchEntry entry);

// Dialogs have no window: they take their events from a queue of the calling thread's, and are cancelled when
// it runs dry.
void HostDlgPostEvent(const DialogEvent& event);

// The result that stands for a system error number, as the file services answer it.
Result HostResultOfSystemError(int number);

// An empty value removes the preference.
void HostMovieSetPreference(std::string_view name, std::string_view value);

// A movie as a player leaves it: shown through a matrix, and at a time other than 0 (kBadParameter for one
// before the start).
void HostMovieSetMatrix(Movie movie, const HostMatrix& matrix);
Result HostMovieSetTime(Movie movie, TimeValue time);

// Gives the movie another time scale. Its tracks' stretches of media take the length that their media have
// in it, and its time and empty stretches are converted, rounded towards zero. kBadParameter, changing
// nothing, when a time cannot hold the result.
Result HostMovieSetTimeScale(Movie movie, TimeScale scale);

}  // namespace zv
