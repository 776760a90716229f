// What the fuzz targets share.
#pragma once

#include "frame/host/component.h"
#include "frame/host/movies.h"
#include "frame/owners.h"
#include "host/test_controls.h"

namespace zv::fuzz {

using OwnedMovie = Owner<Movie, HostMovieDispose>;

// Opens each component of a type in turn, and gives visit(instance) each one that opens.
template <class Visit>
void ForEachComponent(FourCC type, Visit visit) {
    for (Component component = kNoComponent;
         (component = HostCompFindNext(component, {type})) != kNoComponent;) {
        OwnedInstance instance;
        if (HostCompOpen(component, instance.Out()) == kOk) visit(instance.Get());
    }
}

// The subtypes of the components of a type, in the order of registration.
std::vector<FourCC> SubtypesOf(FourCC type);

// Makes the host hand data to decompressors through the loading procedure, in the smallest bands, for as
// long as it lives.
class DeliveryScope {
public:
    DeliveryScope(bool loads, bool smallestBands) {
        HostTestControls().forcesDataLoading = loads;
        HostTestControls().smallestBands = smallestBands;
    }
    ~DeliveryScope() {
        HostTestControls().forcesDataLoading = false;
        HostTestControls().smallestBands = false;
    }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;
};

}  // namespace zv::fuzz
