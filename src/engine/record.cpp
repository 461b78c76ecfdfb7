// The model result record addressed by name, and its JSON form.
#include <cmath>
#include <string>
#include <unordered_map>

#include "base/static_index.h"
#include "engine/model.h"

namespace trevna::engine {
namespace {

// Each of these helpers sets the kind together with the one member pointer that kind uses. Readers
// must check `kind` before following a pointer.
RecordField series_field(std::string_view name, Series ModelResult::*member) {
  RecordField f{name, RecordKind::RealSeries};
  f.series = member;
  return f;
}
// Flags and plain integers share the `ints` pointer; the kind alone decides whether record_to_json
// writes true/false or numbers.
RecordField int_series_field(std::string_view name, std::vector<int> ModelResult::*member, bool flag) {
  RecordField f{name, flag ? RecordKind::FlagSeries : RecordKind::IntSeries};
  f.ints = member;
  return f;
}
RecordField scalar_field(std::string_view name, double ModelResult::*member) {
  RecordField f{name, RecordKind::Scalar};
  f.scalar = member;
  return f;
}
RecordField int_scalar_field(std::string_view name, int ModelResult::*member) {
  RecordField f{name, RecordKind::IntScalar};
  f.int_scalar = member;
  return f;
}

// Built once, on the first call, and constant afterwards. The table order is the order in which
// record_to_json writes the fields.
const std::vector<RecordField>& fields() {
  static const std::vector<RecordField> table = [] {
    std::vector<RecordField> t{
        int_series_field("yr", &ModelResult::yr, false),
        int_series_field("is_constr", &ModelResult::is_constr, true),
        int_series_field("is_op", &ModelResult::is_op, true),
        int_series_field("k", &ModelResult::k, false),
        int_scalar_field("n", &ModelResult::n),
        int_scalar_field("t", &ModelResult::t),
        int_scalar_field("a", &ModelResult::a),
        int_scalar_field("last", &ModelResult::last),
        int_scalar_field("ytot", &ModelResult::ytot),
    };
// Adding a name to the lists in record_list.h is enough to make it reachable here, as long as
// ModelResult has a member of that name.
#define TREVNA_SERIES_ROW(name) t.push_back(series_field(#name, &ModelResult::name));
    TREVNA_RECORD_SERIES(TREVNA_SERIES_ROW)
#undef TREVNA_SERIES_ROW
#define TREVNA_SCALAR_ROW(name) t.push_back(scalar_field(#name, &ModelResult::name));
    TREVNA_RECORD_SCALARS(TREVNA_SCALAR_ROW)
#undef TREVNA_SCALAR_ROW
    return t;
  }();
  return table;
}

// Metrics have a table of their own because names can repeat across the two: wacc_capm is both a
// record scalar and a metric.
const MetricField kMetricFields[] = {
#define TREVNA_METRIC_ROW(name) MetricField{#name, &Metrics::name},
    TREVNA_METRICS(TREVNA_METRIC_ROW)
#undef TREVNA_METRIC_ROW
};

}  // namespace

std::span<const RecordField> record_fields() {
  return fields();
}

const RecordField* find_record_field(std::string_view name) {
  static const base::StaticIndex<RecordField> index(fields(), &RecordField::name);
  return index.find(name);
}

// The pointer leads into `m` itself, so it is valid only while that result lives. Integer and flag
// series give nullptr, like an unknown name.
const Series* find_series(const ModelResult& m, std::string_view name) {
  const RecordField* f = find_record_field(name);
  return (f && f->kind == RecordKind::RealSeries) ? &(m.*(f->series)) : nullptr;
}

// Integer scalars are widened to double, so a caller can ask for `n` as it would for `debt`. A
// series name gives nullopt.
std::optional<double> find_scalar(const ModelResult& m, std::string_view name) {
  const RecordField* f = find_record_field(name);
  if (!f) return std::nullopt;
  if (f->kind == RecordKind::Scalar) return m.*(f->scalar);
  if (f->kind == RecordKind::IntScalar) return static_cast<double>(m.*(f->int_scalar));
  return std::nullopt;
}

std::span<const MetricField> metric_fields() {
  return kMetricFields;
}

std::optional<double> find_metric(const Metrics& m, std::string_view name) {
  for (const auto& f : kMetricFields)
    if (f.name == name) return m.*(f.member);
  return std::nullopt;
}

// JSON has no literal for NaN or infinity. NaN becomes null, while infinities become strings so
// that their sign survives.
Json number_json(double v) {
  if (std::isnan(v)) return Json();
  if (std::isinf(v)) return v > 0 ? Json("inf") : Json("-inf");
  return Json(v);
}

Json record_to_json(const ModelResult& m) {
  Json out = Json::object();
  out["p"] = params_to_json(m.p);
  for (const auto& f : fields()) {
    // The reference stays good for this pass because no other key is added to `out` until the next
    // one.
    Json& slot = out[std::string(f.name)];
    switch (f.kind) {
      case RecordKind::RealSeries: {
        slot = Json::array();
        for (double v : m.*(f.series)) slot.push_back(number_json(v));
        break;
      }
      case RecordKind::IntSeries:
        slot = m.*(f.ints);
        break;
      case RecordKind::FlagSeries: {
        slot = Json::array();
        for (int v : m.*(f.ints)) slot.push_back(v != 0);
        break;
      }
      case RecordKind::Scalar:
        slot = number_json(m.*(f.scalar));
        break;
      case RecordKind::IntScalar:
        slot = m.*(f.int_scalar);
        break;
    }
  }
  Json metrics = Json::object();
  for (const auto& f : kMetricFields) metrics[std::string(f.name)] = number_json(m.metrics.*(f.member));
  // Nested under a key of its own, so a metric cannot overwrite a record field of the same name.
  out["metrics"] = std::move(metrics);
  return out;
}

}  // namespace trevna::engine
