#pragma once
// The renderer's choice of field statistic for a layer that reads a field
// over both positions; the transforms run it group by group.
#include "transform/field.h"

namespace kiv::render::plan {

using FieldStat = transform::FieldStat;

}  // namespace kiv::render::plan
