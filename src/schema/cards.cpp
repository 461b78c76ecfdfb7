/*
 * Keeps the constant tables behind the headline metrics: one row per metric with label, number
 * kind and merit, and a second row with its unit. The two tables share nothing but the key and the
 * row order, so a metric added to one needs its row at the same place in the other. card_unit
 * resolves a key against the unit table, while card_text turns a value into text by the kind named
 * in the first table.
 */
#include "schema/cards.h"

#include "schema/format.h"

namespace trevna::schema {
namespace {

// clang-format off
constexpr CardDef kCards[] = {
    {"project_irr", "全投资 IRR（税后）", "pct", "收益", "higher"},
    {"mirr_project", "全投资 MIRR", "pct", "收益", "higher"},
    {"mirr_equity", "资本金 MIRR", "pct", "收益", "higher"},
    {"equity_irr", "资本金 IRR", "pct", "收益", "higher"},
    {"project_npv", "全投资 NPV", "num0", "收益", "higher"},
    {"equity_npv", "资本金 NPV", "num0", "收益", "higher"},
    {"lcoe", "LCOE", "raw4", "收益", "lower"},
    {"project_payback", "全投资回收期", "num2", "收益", "lower"},
    {"min_dscr", "最小 DSCR", "num2", "偿债", "higher"},
    {"avg_dscr", "平均 DSCR", "num2", "偿债", "higher"},
    {"min_icr", "最低 ICR（长期借款利息）", "num2", "偿债", "higher"},
    {"peak_debt_ratio", "峰值资产负债率", "pct", "偿债", "lower"},
    {"total_investment", "项目总投资", "num0", "规模", "lower"},
    {"station_invest", "电站总投资", "num0", "规模", "lower"},
    {"storage_invest", "储能投资（含电池更换按折现率计的现值）", "num0", "规模", "lower"},
    {"equity_total", "权益资金", "num0", "规模", "neutral"},
    {"unit_cost_w", "单位造价", "num2", "规模", "lower"},
    {"wacc_capm", "折现率 WACC", "pct", "回报", "lower"},
    {"avg_roe", "平均 ROE", "pct", "回报", "higher"},
};

// A metric without a row here still compiles; card_unit would then quietly answer kNone for it.
constexpr CardUnit kCardUnits[] = {
    {"project_irr", &unit::kNone},
    {"mirr_project", &unit::kNone},
    {"mirr_equity", &unit::kNone},
    {"equity_irr", &unit::kNone},
    {"project_npv", &unit::kMoney},
    {"equity_npv", &unit::kMoney},
    {"lcoe", &unit::kPricePerKwh},
    {"project_payback", &unit::kYears},
    {"min_dscr", &unit::kMultiple},
    {"avg_dscr", &unit::kMultiple},
    {"min_icr", &unit::kMultiple},
    {"peak_debt_ratio", &unit::kNone},
    {"total_investment", &unit::kMoney},
    {"station_invest", &unit::kMoney},
    {"storage_invest", &unit::kMoney},
    {"equity_total", &unit::kMoney},
    {"unit_cost_w", &unit::kPricePerWp},
    {"wacc_capm", &unit::kNone},
    {"avg_roe", &unit::kNone},
};
// clang-format on

}  // namespace

// Both spans point into the static arrays above and own nothing, so copies stay valid for the
// whole run.
const std::span<const CardDef> CARD_DEFS{kCards};
const std::span<const CardUnit> CARD_UNITS{kCardUnits};

const UnitDef& card_unit(std::string_view key) {
  for (const auto& u : kCardUnits)
    if (u.key == key) return *u.unit;
  return unit::kNone;
}

std::string card_text(std::string_view kind, std::optional<double> value) {
  if (kind == "pct") return fmt_pct(value, 2);
  if (kind == "num0") return fmt_num(value, 0);
  if (kind == "num1") return fmt_num(value, 1);
  if (kind == "num2") return fmt_num(value, 2);
  // Also reached by a misspelt kind, which gets four decimals and no error.
  return fmt_num(value, 4);  // raw4
}

}  // namespace trevna::schema
