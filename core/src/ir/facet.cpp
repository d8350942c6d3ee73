/*
 * Reads the facet, brush and lasso records from JSON, stating for each member whether it may be
 * left out.
 */
#include "ir/facet.h"

namespace kiv::ir::read {

ir::FacetSpec Reader<ir::FacetSpec>::read(const Value& v) {
  using F = ir::FacetSpec;
  return record<F>(v, "FacetSpec", optional("col", &F::col), optional("row", &F::row), optional("wrap", &F::wrap));
}

ir::BrushDef Reader<ir::BrushDef>::read(const Value& v) {
  using B = ir::BrushDef;
  // `at` and `levels` are read independently, so choosing between them is left to whoever applies
  // the brush.
  return record<B>(v, "BrushDef", defaulted("field", &B::field), optional("at", &B::at),
                   optional("levels", &B::levels));
}

ir::RegionDef Reader<ir::RegionDef>::read(const Value& v) {
  using R = ir::RegionDef;
  return record<R>(v, "RegionDef", required("x", &R::x), required("y", &R::y), defaulted("path", &R::path));
}

}  // namespace kiv::ir::read
