// The user's nation position, the default centre of the map.
#pragma once

// Fills the requested coordinates (either may be null); false when the nation or a coordinate is not known.
bool GetNationLocation(double* latitude, double* longitude);
