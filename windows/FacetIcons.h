// The small pictures that tell a member's visibility and kind apart in the
// variable trees: a green disc for public, an amber diamond for protected, a
// red square for private, an "S" over it for static, a "C" for a constant,
// and a bent arrow for the value a function returned.
#pragma once

#include <QIcon>

#include "protocol/DbgpTypes.h"

// A null icon for a property without visibility or kind (a local variable).
QIcon FacetIcon(const TFacets& facets);
