/*
 * Reads the parameter records that a layer keeps beside its transform list, with one reader per
 * record type. Each pairs JSON names with struct members, so a new parameter needs both a field in
 * the struct and an entry here. An `optional` member stays unset when left out, while a
 * `defaulted` one keeps a default value.
 */
#include "ir/params.h"

// No field of these records is required, so every array form may stop after
// any element; only the five list, flag and text fields with a default refuse
// null.
namespace kiv::ir::read {

ir::BinSpec Reader<ir::BinSpec>::read(const Value& v) {
  using S = ir::BinSpec;
  // `bins` and `width` may both be present, and nothing here picks between them.
  return record<S>(v, "BinSpec", optional("bins", &S::bins), optional("width", &S::width),
                   optional("tiling", &S::tiling));
}

ir::DensitySpec Reader<ir::DensitySpec>::read(const Value& v) {
  using S = ir::DensitySpec;
  // Values are stored without a range check: a `reach` of -1 is kept as read, and slot_reach later
  // falls back to 0.4.
  return record<S>(v, "DensitySpec", optional("adjust", &S::adjust), optional("bandwidth", &S::bandwidth),
                   optional("levels", &S::levels), optional("compare", &S::compare), optional("reach", &S::reach));
}

ir::RangeSpec Reader<ir::RangeSpec>::read(const Value& v) {
  using S = ir::RangeSpec;
  return record<S>(v, "RangeSpec", optional("low", &S::low), optional("high", &S::high));
}

ir::ConfidenceSpec Reader<ir::ConfidenceSpec>::read(const Value& v) {
  using S = ir::ConfidenceSpec;
  // Serves both the `confidence` and the `smooth_band` member of a layer. An empty object still
  // makes a record, so an empty `confidence` wins in level_record with its level unset.
  return record<S>(v, "ConfidenceSpec", optional("level", &S::level));
}

ir::DeviationSpec Reader<ir::DeviationSpec>::read(const Value& v) {
  using S = ir::DeviationSpec;
  return record<S>(v, "DeviationSpec", optional("multiplier", &S::multiplier));
}

ir::QuantileSpec Reader<ir::QuantileSpec>::read(const Value& v) {
  using S = ir::QuantileSpec;
  return record<S>(v, "QuantileSpec", optional("p", &S::p));
}

ir::BoxSpec Reader<ir::BoxSpec>::read(const Value& v) {
  using S = ir::BoxSpec;
  return record<S>(v, "BoxSpec", optional("whiskers", &S::whiskers));
}

ir::JitterSpec Reader<ir::JitterSpec>::read(const Value& v) {
  using S = ir::JitterSpec;
  return record<S>(v, "JitterSpec", optional("amount", &S::amount));
}

ir::PartitionSpec Reader<ir::PartitionSpec>::read(const Value& v) {
  using S = ir::PartitionSpec;
  // These two, with `stages`, `from` and `to` below, are the five fields that refuse null.
  return record<S>(v, "PartitionSpec", defaulted("levels", &S::levels), defaulted("cross", &S::cross));
}

ir::FlowSpec Reader<ir::FlowSpec>::read(const Value& v) {
  using S = ir::FlowSpec;
  return record<S>(v, "FlowSpec", defaulted("stages", &S::stages));
}

ir::LayoutSpec Reader<ir::LayoutSpec>::read(const Value& v) {
  using S = ir::LayoutSpec;
  return record<S>(v, "LayoutSpec", defaulted("from", &S::from), defaulted("to", &S::to));
}

ir::ClusterSpec Reader<ir::ClusterSpec>::read(const Value& v) {
  using S = ir::ClusterSpec;
  return record<S>(v, "ClusterSpec", optional("value", &S::value), optional("over", &S::over));
}

ir::StackSpec Reader<ir::StackSpec>::read(const Value& v) {
  using S = ir::StackSpec;
  return record<S>(v, "StackSpec", optional("share", &S::share), optional("baseline", &S::baseline));
}

ir::BoundsSpec Reader<ir::BoundsSpec>::read(const Value& v) {
  using S = ir::BoundsSpec;
  // The four members are independent, so giving only `lower` leaves the other three unset.
  return record<S>(v, "BoundsSpec", optional("lower", &S::lower), optional("upper", &S::upper),
                   optional("start", &S::start), optional("end", &S::end));
}

}  // namespace kiv::ir::read
